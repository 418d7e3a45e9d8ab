/*
 * Divides the asymmetry of Y between core and active orbitals by their energy gap, and weights the
 * result with their mean energy.
 */
#include "mp2/gradient/mp2zic.h"

#include <cstddef>

namespace xal {

void mp2zic(double* zic, const double* y, int nocc, int nact, int ncore, const double* eps) {
  const std::size_t ld = std::size_t(nocc), lz = std::size_t(nact);
  for (std::size_t i = 0; i < std::size_t(ncore); ++i)
    for (std::size_t j = 0; j < lz; ++j) {
      const std::size_t a = std::size_t(ncore) + j;
      // The two energies must differ. With ncore = 2, i = 1 and j = 0 give a = 2.
      zic[j + lz * i] = (y[i + ld * a] - y[a + ld * i]) / (eps[a] - eps[i]);
    }
}

void zicweps(double* result, const double* zic, const double* eps, int nact, int ncore) {
  const std::size_t lz = std::size_t(nact);
  for (std::size_t i = 0; i < std::size_t(ncore); ++i)
    for (std::size_t j = 0; j < lz; ++j)
      result[j + lz * i] = 0.5 * (eps[std::size_t(ncore) + j] + eps[i]) * zic[j + lz * i];
}

}  // namespace xal
