// exp(-T) over a list, four at a time in the avx2 form, eight in the
// avx512 form (cpufeat.h), with the values of std::exp.
#pragma once

namespace xal {

// e[j] = s std::exp(-t[j]) where 0 < t[j] < tmax, else 0 (j < n; s > 0,
// tmax <= 100). Each exponential is rounded once with its exact
// remainder; a value whose remainder lies within 1/32 ulp of a rounding tie is
// taken from std::exp instead, so each e[j] is the expression's value for
// any exp within 0.53 ulp (libm's bound is about 0.51).
void negexp_list(int n, const double* t, double tmax, double s, double* e);

// The four-wide form alone (n >= 4, the processor with the avx2 form): e[j]
// as above except
// at the positions it lists in slow (at most n), which std::exp must give;
// returns their count.
int negexp_vec(int n, const double* t, double tmax, double s, double* e, int* slow);

// The eight-wide form alone (n >= 8, the processor with the avx512 form), as
// negexp_vec.
int negexp_vec8(int n, const double* t, double tmax, double s, double* e, int* slow);

}  // namespace xal
