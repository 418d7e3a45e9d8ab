// exp(-T) over a list, four at a time where the processor has AVX2 and
// FMA, eight with AVX-512, with the values of std::exp.
#pragma once

namespace xal {

// e[j] = s std::exp(-t[j]) where 0 < t[j] < tmax, else 0 (j < n; s > 0,
// tmax <= 100). Each exponential is rounded once with its exact
// remainder; a value whose remainder lies within 1/32 ulp of a rounding tie is
// taken from std::exp instead, so each e[j] is the expression's value for
// any exp within 0.53 ulp (libm's bound is about 0.51).
void negexp_list(int n, const double* t, double tmax, double s, double* e);

// Whether the processor takes the four-wide form.
bool negexp_vec_ok();

// The four-wide form alone (n >= 4, negexp_vec_ok()): e[j] as above except
// at the positions it lists in slow (at most n), which std::exp must give;
// returns their count.
int negexp_vec(int n, const double* t, double tmax, double s, double* e, int* slow);

// Whether the processor takes the eight-wide form (AVX-512).
bool negexp_vec8_ok();

// The eight-wide form alone (n >= 8, negexp_vec8_ok()), as negexp_vec.
int negexp_vec8(int n, const double* t, double tmax, double s, double* e, int* slow);

}  // namespace xal
