// Internal: the B auxiliary integrals of the overlap routines,
// B_k(x) = integral over t from -1 to 1 of t^k exp(-x t).
#pragma once

namespace xal::semov {

// Power series sum over j = 0..jmax of (-x)^j / j! * 2 / (j + k + 1) for
// j + k even, k = 0..kmax.
void bseries(double x, int kmax, int jmax, double* b);
// Upward recursion from B_0 = (e^x - e^-x) / x (|x| well away from 0).
void brecur(double x, int kmax, double* b);
// Series length for |x| in the interval above 1e-6 whose upper end is the
// first of 0.5, 1, 2, 3 not below |x|: the first omitted term is below
// 1e-17 of the sum at the interval's end.
int bterms(double ax);
// |x| <= 1e-6: the series to second order (at x = 0 the limit values
// 2 / (k + 1) for even k, 0 for odd k).
void blimit(double x, int kmax, double* b);

}  // namespace xal::semov
