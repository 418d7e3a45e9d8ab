// The frozen-core block of the MP2 orbital relaxation.
#pragma once

namespace xal {

// Zic(j, i) = (Y(i, ncore+j) - Y(ncore+j, i)) / (eps(ncore+j) - eps(i)) for
// j = 1..nact, i = 1..ncore; Y is nocc x nocc, Zic nact x ncore, eps the
// occupied orbital energies (core first); 1-based indices, column-major.
void mp2zic(double* zic, const double* y, int nocc, int nact, int ncore, const double* eps);

// result(j, i) = (eps(ncore+j) + eps(i)) Zic(j, i) / 2, same ranges.
void zicweps(double* result, const double* zic, const double* eps, int nact, int ncore);

}  // namespace xal
