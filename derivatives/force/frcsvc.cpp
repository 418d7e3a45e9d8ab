#include "derivatives/force/frcsvc.h"

#include <filesystem>

#include <string>
#include <vector>

#include "derivatives/force/cosmograd.h"
#include "dft/graddft.h"
#include "ecp/pspderiv.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "ftc/ftcgrad.h"
#include "jobfiles/fileio.h"
#include "properties/cosmo/cosmo.h"

namespace xal {
namespace {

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
ForceRefusal mp2refusal_standin(bool, std::string_view) { return {}; }

constexpr ForceServices kStandins{pspforcd,    cosmo_rdata,        reasude, cosmo_dsurf,
                                  cosmo_dpot,  ftc_forces_checked, GRADDFT, mp2grad_standin,
                                  mp2refusal_standin};

// Why a COSMO gradient (cosmo on) or a gradient without COSMO cannot
// follow the last SCF: the data it needs must be that SCF's, at this
// geometry. Empty when it can.
std::string cosmo_refusal(bool cosmo) {
  const bool cosmo_scf = ivalexf(key::c_scf) && getivalf(key::c_scf) == 1;
  constexpr const char* kAsk = "The COSMO gradient needs a COSMO SCF at this geometry: ";
  if (!cosmo) {
    if (cosmo_scf)
      return "The gradient without COSMO needs an SCF without COSMO at this geometry: the last "
             "SCF ran with COSMO";
    return {};
  }
  if (!cosmo_scf) return std::string(kAsk) + "the last SCF ran without COSMO";
  const int nratom = getivalf(key::c_nratom), nps = getivalf(key::c_nps);
  if (!cosmo_data_complete(nratom, nps))
    return kAsk + std::string("the COSMO data file ") + getchtrim(key::c_data) +
           " is missing or short";
  const int nip = getivalf(key::c_nip);
  if (nip >= 1) {
    std::vector<double> reals(4 * std::size_t(nip));
    std::vector<int> ints(4 * std::size_t(nip));
    int status = 0;
    std::string message;
    reasude(nip, reals.data(), ints.data(), status, message);
    if (status != 0)
      return kAsk + std::string("the seam file ") + getchtrim(key::c_sude) + " is missing or short";
  }
  return {};
}
ForceServices table = kStandins;

}  // namespace

ForceServices& frcsvc() { return table; }

std::string force_term_missing(const ForceTermsNeeded& need) {
  const ForceServices& t = table;
  if (std::string why = cosmo_refusal(need.cosmo); !why.empty()) return why;
  if (need.mp2 && t.mp2grad == kStandins.mp2grad)
    return "The MP2 gradient is not available in this build";
  return {};
}

void force_standin_stop(const char* routine, const char* what) {
  std::error_code ec;
  std::filesystem::remove(jfio::job_file(".grad"), ec);
  fatalerr(1, routine, std::string(what) + " is not available in this build");
}
void frcsvc_reset() { table = kStandins; }

}  // namespace xal
