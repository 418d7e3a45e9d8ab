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

constexpr ForceServices kStandins{pspforcd,        cosmo_rdata,        reasude, cosmo_dsurf,
                                  cosmo_dpot,      cosmo_dcavity,      ftc_forces_checked,
                                  GRADDFT,         mp2grad_standin,    mp2refusal_standin};

// Why a COSMO gradient (cosmo on) or a gradient without COSMO cannot
// follow the last SCF: the data it needs must be that SCF's, at this
// geometry (the MP2 gradient also takes the factor of its A). Empty when
// it can.
std::string cosmo_refusal(bool cosmo, bool mp2) {
  constexpr const char* kWith = "The COSMO gradient";
  if (std::string why = cosmo_scf_refusal(cosmo, kWith, "The gradient without COSMO", mp2); !why.empty())
    return why;
  const int nip = cosmo ? getivalf(key::c_nip) : 0;
  if (nip >= 1) {
    std::vector<double> reals(4 * std::size_t(nip));
    std::vector<int> ints(4 * std::size_t(nip));
    int status = 0;
    std::string message;
    reasude(nip, reals.data(), ints.data(), status, message);
    if (status != 0)
      return std::string(kWith) + " needs a COSMO SCF at this geometry: the seam file " +
             getchtrim(key::c_sude) + " is missing or short";
  }
  return {};
}
ForceServices table = kStandins;

}  // namespace

ForceServices& frcsvc() { return table; }

std::string force_term_missing(const ForceTermsNeeded& need) {
  const ForceServices& t = table;
  if (std::string why = cosmo_refusal(need.cosmo, need.mp2); !why.empty()) return why;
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
