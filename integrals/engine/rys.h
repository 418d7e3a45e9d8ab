// Rys quadrature: roots and weights of the n-point Gauss rule for the weight
// exp(-X t^2) on 0 <= t <= 1, n = 1..9.
//
// Usage: rysroots(r, X, n), then read r.U[0..n-1] and r.W[0..n-1].
//   U_i = t_i^2 / (1 - t_i^2), ascending; t_i^2 = U_i / (1 + U_i).
//   W_i the weights, sum W_i = F_0(X) (unscaled Boys function).
//   Integral_0^1 P(t^2) exp(-X t^2) dt = sum_i W_i P(t_i^2), exact for P
//   of degree up to 2n - 1.
// The record belongs to its caller (each kernel's work record holds one);
// a call overwrites U and W at 0..n-1 only; later entries keep older
// values. No allocation, no store look-ups.
#pragma once

namespace xal {

// The quadrature record. U and W are 0-based: U[i-1] is root i.
struct RysCom {
  double X = 0.0;     // argument (also the argument of boyscmn)
  double U[10] = {};  // roots U_i
  double W[10] = {};  // weights W_i
  double F0 = 0.0;    // boyscmn: (2/sqrt(pi)) F_0(X)
  double F1 = 0.0;    // boyscmn: (2/sqrt(pi)) F_1(X); rysfit13: F_1 scratch
  double F2 = 0.0;    // rysfit13 with three roots: F_2 scratch
  int NROOTS = 0;     // root count requested
};

// Stores X and n in r and routes: n <= 3 rysfit13, 4 rysfit4, 5 rysfit5,
// 6..9 rysgen (n <= 0 gives one root; n > 9 is fatal).
void rysroots(RysCom& r, double x, int n);

// Routes r.NROOTS at r.X as rysroots does.
void rysroute(RysCom& r);

// General evaluator for NROOTS = 1..9: moments, Gram-Schmidt and weights
// in quad precision, roots by dnode. Slow path (tens of microseconds).
// NROOTS > 9 stops the job; X < 0 is taken as 0.
void rysgen(RysCom& r);

// Piecewise fits: rysfit13 one (NROOTS < 2), two or three (NROOTS >= 3)
// roots; rysfit4 four and rysfit5 five roots whatever NROOTS holds.
void rysfit13(RysCom& r);
void rysfit4(RysCom& r);
void rysfit5(RysCom& r);

// The K roots in (0, 1) of A[0] + A[1] x + ... + A[K] x^K: regula falsi in
// long double, Newton polishing to quad precision. On entry rt[0..K-2] hold
// the interlacing roots of order K-1 and rt[K-1] = 1; on return rt[0..K-1]
// hold the roots, ascending. Stops the job when a bracket holds no sign
// change, after 500 bracketing steps, or after 60 Newton steps on a root.
void dnode(const __float128* a, __float128* rt, int k);

}  // namespace xal
