// Services of other subsystems that the FORCE module calls: pseudopotential
// derivatives, COSMO, the plane-wave Coulomb gradient, the exchange-
// correlation gradient and the MP2 gradient. The module calls them through
// the table frcsvc(), which tests may redirect. Until a subsystem lands its
// entries are stand-ins that delete the job's .grad (no gradient without
// the term is left for a later step to read) and stop naming the
// subsystem; the pseudopotential entry is the real `pspforcd`
// (ecp/pspderiv.h), the exchange-correlation one the real `GRADDFT`
// (dft/graddft.h), the COSMO ones `cosmo_rdata` (properties/cosmo) and
// those of cosmograd.h. Arrays are 1-based in meaning, passed as pointers; force
// arrays hold three reals per centre.
#pragma once
#include <string>
#include <string_view>

#include "ftc/ftcsetup.h"

namespace xal {

// Why a term cannot run: the fatal's number, routine text and message (an
// empty message: it can).
struct ForceRefusal {
  int errnum = 0;
  std::string routine, message;
};

struct ForceServices {
  // Pseudopotential term of the density D (packed) added to F (forces).
  void (*pspforcd)(int na, int npsp, int ncf, int ncs, const int* inx, const double* xnuc,
                   const double* basdat, const double* D, double thres, double* F);
  // COSMO data file: atom coordinates (3 nratom), segment coordinates
  // (3 nps), areas, charges (nps), segment atoms (nps), atom integers.
  void (*cosmo_rdata)(double* acoord, double* scoord, double* sarea, double* scharge, int* satom,
                      int* aint, int nratom, int nps);
  // Segment-pair file: 4 nip reals and integers; ierr not 0 with msg on failure.
  void (*reasude)(int nip, double* preal, int* pint, int& ierr, std::string& msg);
  // Adds the surface-surface and surface-nucleus energy gradient to res.
  void (*cosmo_dsurf)(int nratom, const double* acoord, int nps, const double* scoord,
                      const int* satom, const double* scharge, const double* sarea, int nip,
                      const double* preal, const int* pint, int lcavit, double* res,
                      const int* aint);
  // Adds the segment charges' interaction with the density to res (forces);
  // fseg (3 nps reals, may be null): each segment's part on its own charge.
  void (*cosmo_dpot)(const double* D, double* res, const double* scharge, const double* scoord,
                     const int* inx, const double* basdat, const int* satom, int nps, int ncs,
                     int ncf, int ntri, double* fseg);
  // Adds the cavity geometry's forces beyond the surface terms to res
  // (cosmograd.h); ierr not 0 with msg on failure.
  void (*cosmo_dcavity)(int natoms, int nratom, const double* acoord, const int* aint, int nps,
                        const double* scoord, const int* satom, const double* sarea,
                        const double* scharge, int nip, const double* preal, const int* pint,
                        int lcavit, const double* fseg, double* res, int& ierr, std::string& msg);
  // Adds the plane-wave part to the two-electron forces ("lforc2"), from
  // the gradient's set-up (ftc_gradsetup through slvsharp).
  void (*ftc_forces)(int nreal, int ictr, const FtcGradSetupArgs& setup);
  // Adds the exchange-correlation forces to .grad (nfree words from work).
  void (*GRADDFT)(long long nfree, double* work);
  // The MP2 gradient after a canonical MP2 step.
  void (*mp2grad)(int natoms, int nreal, bool rhf, int ictr);
  // Whether the MP2 gradient can follow the last MP2 step (rhf: a
  // closed-shell reference; wavefunc: the "$wavefunc" kind), asked before
  // any file is touched; the stand-in has no objection of its own.
  ForceRefusal (*mp2refusal)(bool rhf, std::string_view wavefunc);
};

ForceServices& frcsvc();
// What every stand-in does: deletes .grad and stops ("<what> is not
// available in this build", routine word `routine`).
[[noreturn]] void force_standin_stop(const char* routine, const char* what);
// The force terms a run needs that may still be stand-ins: COSMO,
// plane-wave Coulomb, MP2.
struct ForceTermsNeeded {
  bool cosmo = false, ftc = false, mp2 = false;
};
// Why the gradient cannot run, as the message of the stop: a COSMO
// gradient after an SCF without COSMO (c_scf not 1), or with a missing or
// short COSMO data or seam file (and, for the MP2 gradient, the factor
// file); a gradient without COSMO after a COSMO SCF; a needed term that the table still holds as a stand-in ("The MP2
// gradient is not available in this build"). Empty when it can run. The
// FORCE module asks before it touches any file.
std::string force_term_missing(const ForceTermsNeeded& need);
// The table back to the stand-ins (tests).
void frcsvc_reset();

}  // namespace xal
