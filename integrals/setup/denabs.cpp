/*
 * Adds element magnitudes, so that entries of opposite sign cannot cancel.
 */
#include "integrals/setup/denabs.h"

#include <cmath>

namespace xal {

void DenAbsSum(int n, const double* a, const double* b, double* c) {
  for (int i = 0; i < n; ++i) c[i] = std::fabs(a[i]) + std::fabs(b[i]);
}

}  // namespace xal
