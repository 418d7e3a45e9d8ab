#include "framework/unpktri.h"

#include <algorithm>
#include <cstddef>

namespace xal {

void unpktri(const double* P, double* S, int n) {
  // Column j (0-based) holds j + 1 packed elements starting at j(j+1)/2.
  for (int j = 0; j < n; ++j) {
    const double* col = P + std::size_t(j) * (j + 1) / 2;
    double* s = S + std::size_t(j) * n;
    std::copy(col, col + j + 1, s);
    std::fill(s + j + 1, s + n, 0.0);
  }
}

}  // namespace xal
