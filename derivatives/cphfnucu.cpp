// Stand-in for the open-shell nuclear CPHF of the analytic Hessian module.
#include "derivatives/cphfhess.h"
#include "framework/fatal.h"

namespace xal {

bool CphfNucU(int, double, bool, double*, const int*, int, int, int, int, const int*) {
  fatalerr(1, "CphfNucU",
           "CphfNucU is not available in this build (the open-shell CPHF of the analytic "
           "Hessian)");
}

}  // namespace xal
