#include "derivatives/force/frcsvc.h"

#include <filesystem>

#include "dft/graddft.h"
#include "ecp/pspderiv.h"
#include "framework/fatal.h"
#include "ftc/ftcgrad.h"
#include "jobfiles/fileio.h"

namespace xal {
namespace {

void cosmo_rdata_standin(double*, double*, double*, double*, int*, int*, int, int) {
  force_standin_stop("cosmo_rdata", "The COSMO gradient");
}
void reasude_standin(int, double*, int*, int&, std::string&) {
  force_standin_stop("reasude", "The COSMO gradient");
}
void cosmo_dsurf_standin(int, const double*, int, const double*, const int*, const double*,
                         const double*, int, const double*, const int*, int, double*, const int*) {
  force_standin_stop("cosmo_dsurf", "The COSMO gradient");
}
void cosmo_dpot_standin(const double*, double*, const double*, const double*, const int*,
                        const double*, const int*, int, int, int, int) {
  force_standin_stop("cosmo_dpot", "The COSMO gradient");
}
// The plane-wave term: both grid potentials checked first, so that a
// missing or foreign one stops with .grad deleted, as a stand-in does.
void ftc_forces_checked(int nreal, int ictr, const FtcGradSetupArgs& setup) {
  for (const char* which : {"potS", "potM"}) {
    const std::string why = ftc_potfile_problem(which, setup.grid);
    if (!why.empty()) {
      std::error_code ec;
      std::filesystem::remove(jfio::job_file(".grad"), ec);
      fatalerr(1, "ftc_forces", why);
    }
  }
  ftc_forces(nreal, ictr, setup);
}
void mp2grad_standin(int, int, bool, int) { force_standin_stop("mp2grad", "The MP2 gradient"); }

constexpr ForceServices kStandins{pspforcd,            cosmo_rdata_standin, reasude_standin,
                                  cosmo_dsurf_standin, cosmo_dpot_standin, ftc_forces_checked,
                                  GRADDFT,             mp2grad_standin};
ForceServices table = kStandins;

}  // namespace

ForceServices& frcsvc() { return table; }

std::string force_term_missing(const ForceTermsNeeded& need) {
  const ForceServices& t = table;
  if (need.cosmo && (t.cosmo_rdata == kStandins.cosmo_rdata || t.reasude == kStandins.reasude ||
                     t.cosmo_dsurf == kStandins.cosmo_dsurf || t.cosmo_dpot == kStandins.cosmo_dpot))
    return "The COSMO gradient";
  if (need.mp2 && t.mp2grad == kStandins.mp2grad) return "The MP2 gradient";
  return {};
}

void force_standin_stop(const char* routine, const char* what) {
  std::error_code ec;
  std::filesystem::remove(jfio::job_file(".grad"), ec);
  fatalerr(1, routine, std::string(what) + " is not available in this build");
}
void frcsvc_reset() { table = kStandins; }

}  // namespace xal
