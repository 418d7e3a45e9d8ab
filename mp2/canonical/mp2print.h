// The matrix dumps of the canonical MP2 step at high print levels.
#pragma once

#include <string_view>

namespace xal {

// Prints the n x m matrix x (column-major) times scale on `unit` in the
// layout of the named-matrix print, under `name` (a temporary named matrix
// of the pool, removed again).
void mp2matprint(std::string_view name, int n, int m, const double* x, double scale, int unit);

}  // namespace xal
