// Services of other subsystems that the Hessian terms call, through a
// table tests may redirect (like the FORCE module's frcsvc): the
// pseudopotential first-derivative matrices and second derivatives. They
// are reached only when the basis has pseudopotentials (npsp > 0). Both
// entries are the real routines of ecp/pspderiv.h.
#pragma once

namespace xal {

struct HessServices {
  // Pseudopotential derivative matrices of the atoms at positions
  // natb..nate (map: position list) added to fda (and fdb, open shell).
  void (*pspfderd)(bool closed, int na, int natb, int nate, int npsp, int ncf, int ncs,
                   const int* inx, const double* xnuc, const double* basdat, const int* map,
                   double* fda, double* fdb);
  // Pseudopotential second derivatives with the density D added to H.
  void (*psphessd)(int na, int npsp, int ncf, int ncs, const int* inx, const double* xnuc,
                   const double* basdat, const double* D, double* H);
};

HessServices& hessvc();
// The table back to the real routines (the per-test reset list).
void hessvc_reset();

}  // namespace xal
