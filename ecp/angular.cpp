/*
 * Integrates monomials over the unit sphere and combines them with the real harmonics of a
 * direction k. Preomega has to fill T, and yrleg or yzonal has to fill Y, before an omega routine
 * runs, since those routines only read both tables. omega0 and omega1 give a whole range of orders
 * in one call, omega0one and omega1one a single order. omega2one breaks a projector into monomials
 * and sends each to one of the single-order kernels or straight to T. Results and scratch values
 * live in the caller's arrays.
 */
#include "ecp/angular.h"

#include <cmath>

#include "ecp/ecptables.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/units.h"

namespace xal {

namespace {

constexpr double kY00 = 0.2820947917738782;  // 1/sqrt(4 pi)
constexpr double kY10 = 0.4886025119029199;  // sqrt(3/4 pi)
constexpr double kSqrt2 = 1.414213562373095;

// Parity class of a monomial: bit 0 x, bit 1 y, bit 2 z.
inline int parity_class(int i, int j, int k) { return (i & 1) | (j & 1) << 1 | (k & 1) << 2; }

// The limit 14 is written out here, so it has to change together with the tests in omega0one and
// omega1one.
[[noreturn]] void kernel_degree_stop(const char* routine, int s) {
  io::write_line(6, fmt::ld({std::string(routine) + ": maximum l value exceeded", s, 14}));
  fatalerr(1, routine, "maximum l value exceeded", s, 14);
}

}  // namespace

// D[m] serves as (m-1)!!, so for x^2 the entry is D[2]/D[4] = 1/3, the mean of x^2 over the
// sphere. Entries with an odd power integrate to zero and stay unset, so a reader must test parity
// first.
void Preomega(int n, double* T) {
  if (n >= 40) fatalerr(1, "Preomega", "maximum value exceeded", n, 40);
  const long sy = n + 1, sz = sy * sy;
  const double* D = ecptab::kDfm1;
  for (int i = 0; i <= n; i += 2)
    for (int j = 0; j <= n; j += 2)
      for (int k = 0; k <= n; k += 2)
        if (i + j + k <= n) T[i + sy * j + sz * k] = ((D[i] * D[j]) * D[k]) / D[i + j + k + 2];
}

// Works in place in two stages. The m >= 0 half of Y first holds unnormalised Legendre functions
// P(l,m); then each is scaled and split into its cosine and sine harmonic. Scaling earlier would
// spoil the recurrence, which reads degrees l-1 and l-2.
void yrleg(int L, double theta, double phi, double* Y, YrlegWork& w) {
  if (L > 50) fatalerr(1, "yrleg", "maximum l value exceeded", L, 50);
  double c = 0.0, s = 0.0;
  if (L >= 1) {
    c = std::cos(theta);
    s = std::sqrt(1.0 - c * c);
    Y[2] = c;
    Y[3] = -s;
  }
  if (L >= 2) {
    // A temporary P(0,0) = 1 for the l = 2 step; the true harmonic replaces it after the
    // recurrence.
    Y[0] = 1.0;
    for (int l = 2; l <= L; ++l) {
      const int p = l * l + l, p1 = (l - 1) * (l - 1) + (l - 1), p2 = (l - 2) * (l - 2) + (l - 2);
      // Orders m = l and l-1 come from P(l-1,l-1) alone, because degree l-2 has no such orders.
      const double pll = Y[p1 + l - 1] * double(2 * l - 1);
      Y[p + l] = pll * (-s);
      Y[p + l - 1] = pll * c;
      for (int m = l - 2; m >= 0; --m)
        Y[p + m] = ((Y[p1 + m] * double(2 * l - 1)) * c - double(l - 1 + m) * Y[p2 + m]) /
                   double(l - m);
    }
  }
  Y[0] = kY00;
  if (L < 1) return;
  w.c[1] = std::cos(phi);
  w.s[1] = std::sin(phi);
  Y[2] *= kY10;
  const double f = Y[3] * kY10;
  Y[1] = w.s[1] * f;
  Y[3] = w.c[1] * f;
  if (L == 1) return;
  for (int m = 2; m <= L; ++m) {
    const double a = double(m) * phi;
    w.c[m] = std::cos(a);
    w.s[m] = std::sin(a);
  }
  for (int l = 2; l <= L; ++l) {
    const int p = l * l + l;
    const double g = std::sqrt(double(2 * l + 1)) * kY00;
    Y[p] *= g;
    double r = 1.0;
    for (int m = 1; m <= l; ++m) {
      // r runs through (l-m)!/(l+m)!: for l = 2 it is 1/6 at m = 1 and 1/24 at m = 2.
      r = r / double((l - m + 1) * (l + m));
      const double u = ((std::sqrt(r) * g) * Y[p + m]) * kSqrt2;
      Y[p - m] = w.s[m] * u;
      Y[p + m] = u * w.c[m];
    }
  }
}

// L has no upper test here, so Y must reach position L^2 + L.
void yzonal(int L, double theta, double* Y) {
  const double c = std::cos(theta);
  if (L >= 1) Y[2] = c;
  if (L >= 2) {
    Y[0] = 1.0;
    for (int l = 2; l <= L; ++l) {
      const double p1 = Y[(l - 1) * (l - 1) + l - 1], p2 = Y[(l - 2) * (l - 2) + l - 2];
      Y[l * l + l] = (double((l - 1) + l) * p1 * c) / double(l) - (p2 * double(l - 1)) / double(l);
    }
  }
  Y[0] = kY00;
  if (L >= 1) {
    Y[2] *= kY10;
    for (int l = 2; l <= L; ++l) Y[l * l + l] = (std::sqrt(double(1 + l + l)) * kY00) * Y[l * l + l];
  }
}

void omega0(int i, int j, int k, const double* Y, int n, const double* T, double* OMEGA) {
  const int s = i + j + k;
  if (s > 16) fatalerr(1, "omega0", "maximum l value exceeded", s, 16);
  for (int l = 0; l <= s; ++l) OMEGA[l] = 0.0;
  // A zonal harmonic does not depend on the azimuth, so an odd power of x or y integrates to zero.
  // The orders left share the parity of k.
  if ((i & 1) || (j & 1)) return;
  const long sy = n + 1, sz = sy * sy;
  const double* t = T + i + sy * j + sz * k;
  // 3.5449... is 4 pi Y(0,0), which makes OMEGA[0] equal to T(i,j,k); order 1 reads T(i,j,k+1)
  // through t[sz].
  for (int l = k & 1; l <= s; l += 2) {
    if (l == 0)
      OMEGA[0] = (3.544907701811032 * Y[0]) * t[0];
    else if (l == 1)
      OMEGA[1] = (6.139960247678931 * Y[2]) * t[sz];
    else
      OMEGA[l] = ecpform::kZonal[l](t, sz) * Y[l * l + l];
  }
}

void omega1(int i, int j, int k, const double* Y, int n, const double* T, double* OMEGA) {
  const int f = i + j + k;
  if (f > 16) fatalerr(1, "omega1", "maximum l value exceeded", f, 16);
  for (int l = 0; l <= f; ++l) OMEGA[l] = 0.0;
  if (f < 0) return;
  const long sy = n + 1, sz = sy * sy;
  const double* t = T + i + sy * j + sz * k;
  // For x y^2 z^3 the class is 1 + 4 = 5.
  const int cls = parity_class(i, j, k);
  for (int l = f & 1; l <= f; l += 2) OMEGA[l] = ecpform::kOrder[l](cls, t, sy, sz, Y);
}

void omega0one(int i, int j, int k, int lambda, const double* Y, int n, const double* T,
               double& result) {
  const int s = i + j + k;
  if (s > 14) kernel_degree_stop("omega0one", s);
  if (lambda > 14) fatalerr(2, "omega0one", "inconsistent call", lambda, 14);
  result = 0.0;
  if ((i & 1) || (j & 1) || lambda < 0 || ((lambda - k) & 1)) return;
  const long sy = n + 1, sz = sy * sy;
  result = Y[lambda * lambda + lambda] * ecpform::kZonal[lambda](T + i + sy * j + sz * k, sz);
}

void omega1one(int i, int j, int k, int lambda, const double* Y, int n, const double* T,
               double& result) {
  const int s = i + j + k;
  if (s > 14) kernel_degree_stop("omega1one", s);
  if (lambda > 14) fatalerr(2, "omega1one", "inconsistent call", lambda, 14);
  result = 0.0;
  if (lambda < 0 || ((lambda - s) & 1)) return;
  const long sy = n + 1, sz = sy * sy;
  result = ecpform::kOrder[lambda](parity_class(i, j, k), T + i + sy * j + sz * k, sy, sz, Y);
}

void omega2one(int i, int j, int k, int lp, int lambda, int lpmax, int icase, const double* Y,
               int n, const double* T, double& work, double* OMEGA2) {
  if (lp >= 7) fatalerr(1, "omega2one", "maximum lp value exceeded", lp, 6);
  const int s = i + j + k + lp;
  if (s < lambda) fatalerr(2, "omega2one", "inconsistent call", lambda, s);
  if (lp < 0) return;
  // g[0] is m = -lp, so lpmax must not be below lp.
  double* g = OMEGA2 + (lpmax - lp);
  for (int m = 0; m <= 2 * lp; ++m) g[m] = 0.0;
  if (icase == 0 && lambda != 0) return;
  const long sy = n + 1, sz = sy * sy;
  const int deg = i + j + k;
  // One term c x^a y^b z^c of the projector form, d = a + b + c.
  auto term = [&](double& out, double cst, int a, int b, int c, int d) {
    const int ia = i + a, jb = j + b, kc = k + c;
    // For vanishing k the order-0 factor is T itself, as 4 pi Y(0,0)^2 = 1. Preomega leaves odd
    // entries unset, so they must not be read.
    if (icase == 0) {
      if (((ia | jb | kc) & 1) == 0) out += cst * T[ia + sy * jb + sz * kc];
      return;
    }
    // A monomial of degree below lambda has no part of that order. With i+j+k = 1 and lambda = 3,
    // a term with d = 1 is dropped and one with d = 2 is computed.
    if (deg + d < lambda) return;
    if (icase == 1)
      omega0one(ia, jb, kc, lambda, Y, n, T, work);
    else
      omega1one(ia, jb, kc, lambda, Y, n, T, work);
    out += cst * work;
  };
  switch (lp) {
    case 0: ecpform::projector_0(term, g); break;
    case 1: ecpform::projector_1(term, g); break;
    case 2: ecpform::projector_2(term, g); break;
    case 3: ecpform::projector_3(term, g); break;
    case 4: ecpform::projector_4(term, g); break;
    case 5: ecpform::projector_5(term, g); break;
    default: ecpform::projector_6(term, g); break;
  }
}

}  // namespace xal
