/*
 * Prints a matrix by copying it, scaled, into a temporary named matrix that is removed after the
 * print; x stays unchanged.
 */
#include "mp2/canonical/mp2print.h"

#include <cstddef>
#include <span>

#include "jobfiles/matstore.h"

namespace xal {

void mp2matprint(std::string_view name, int n, int m, const double* x, double scale, int unit) {
  matdef(name, 'r', n, m);
  const std::span<double> v = matview(name);
  for (std::size_t k = 0; k < std::size_t(n) * std::size_t(m); ++k) v[k] = scale * x[k];
  matprint(name, unit);
  matrem(name);
}

}  // namespace xal
