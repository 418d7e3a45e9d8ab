// Boys function, scaled: G_m(T) = (2/sqrt(pi)) F_m(T), with
// F_m(T) = Integral_0^1 t^(2m) exp(-T t^2) dt, so G_0(T) -> 1/sqrt(T).
//
// G is an array of at least m + 1 doubles, filled at 0..m. T <= 0 is taken
// as T = 0. The tables are job-wide: boystab fills them (at every task
// set-up, always with the same values), the evaluators only read them.
#pragma once
#include <cstddef>

namespace xal {

struct RysCom;

// Fast evaluator, orders 0..m: for 0 < T < 44 and m <= 20 a fourth-order
// Taylor step in the tables of boystab at order m, then downward recursion;
// for T >= 44 (m <= 26) 1/sqrt(T) and upward recursion, with exp(-T) below
// T = 100; otherwise boysexact. At most one exponential and m
// multiply-adds on the common paths; no exponential for m = 0.
// boystab must have run before a table-path call.
void boysint(double t, int m, double* g);

// scale[i] G_k(t[i]) for i = 0..n-1 and k = 0..m into out[i + k stride]
// (m <= 63), as boysint gives them (scale null: 1); the table path inline.
void boysscaled(int n, const double* t, int m, const double* scale, double* out,
                std::ptrdiff_t stride);

// out[i] = G_0(t[i]) as boysscaled gives it with m = 1 (scale null), i < n.
void boys0of1(int n, const double* t, double* out);

// Reference evaluator, any m >= 0: downward recursion from a series start
// (scale 1.128379167096), or 1/sqrt(T) and upward recursion where the
// neglected tail Gamma(m + 1/2, T) / Gamma(m + 1/2) is below 1e-16.
void boysexact(double t, int m, double* g);

// Fills the tables of boysint: near grid (j - 1/2) 0.01, j = 1..500, far
// grid 5 + (k - 1/2) 0.02, k = 1..2000, orders 0..24 each.
void boystab();

// G_0 and G_1 of r.X into r.F0 and r.F1.
void boyscmn(RysCom& r);

// boysint with m = 5 and m = 1 into separate arguments.
void boysint6(double t, double& g0, double& g1, double& g2, double& g3, double& g4, double& g5);
void boysint2(double t, double& g0, double& g1);

// Tables back to zero (tests).
void boys_reset();

}  // namespace xal
