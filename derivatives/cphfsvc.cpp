#include "derivatives/cphfsvc.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"

namespace xal {

void absmax3(const double* X, int n, double* out) {
  for (int i = 0; i < n; ++i)
    out[i] = std::max({std::abs(X[i]), std::abs(X[n + i]), std::abs(X[2 * n + i])});
}

void dscalxyz(double* F, int ntri, const int* itri, double factor) {
  const int ncf = getivalf(key::ncf);
  // The diagonal is doubled first so that the halved factor below leaves it scaled by the full
  // one: factor 0.5 multiplies it by 0.5 and the rest by 0.25.
  for (int c = 0; c < 3; ++c)
    for (int i = 1; i <= ncf; ++i) F[std::size_t(c) * ntri + itri[i - 1] + i - 1] *= 2.0;
  const double f = 0.5 * factor;
  for (std::size_t k = 0; k < 3 * std::size_t(ntri); ++k) F[k] *= f;
}

namespace {
void cphffld_standin(int, bool, double*, int, int, const double*, double*, double*) {
  fatalerr(1, "cphffld", "cphffld is not available in this build");
}
constexpr CphfServices kStandins{cphffld_standin};
CphfServices table = kStandins;
}  // namespace

CphfServices& cphfsvc() { return table; }
void cphfsvc_reset() { table = kStandins; }

}  // namespace xal
