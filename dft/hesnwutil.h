// Helpers of the exchange-correlation Hessian kernels (dft/xchesnw.h):
// packed indices, the derivative component tables and the pass layout.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "dft/dfthess.h"
#include "framework/fatal.h"
#include "framework/numeric.h"

namespace xal::hesnw {

constexpr double kTiny = 1.0e-15;  // magnitudes not above it switch a part off
constexpr double kOff = 1.0e17;    // the ratio of a part switched off

// Positions of the second derivatives (xx, xy, yy, xz, yz, zz) and of the
// third ones (xxx, xxy, xyy, yyy, xxz, xyz, yyz, xzz, yzz, zzz) by
// direction (0 x, 1 y, 2 z).
constexpr int kD2[3][3] = {{0, 1, 3}, {1, 2, 4}, {3, 4, 5}};
constexpr int kD3[3][3][3] = {{{0, 1, 4}, {1, 2, 5}, {4, 5, 7}},
                              {{1, 2, 5}, {2, 3, 6}, {5, 6, 8}},
                              {{4, 5, 7}, {5, 6, 8}, {7, 8, 9}}};

inline double max3(const double *d) {
  return std::max({std::abs(d[0]), std::abs(d[1]), std::abs(d[2])});
}
inline double max6(const double *d) {
  return std::max({std::abs(d[0]), std::abs(d[1]), std::abs(d[2]), std::abs(d[3]), std::abs(d[4]),
                   std::abs(d[5])});
}
inline double largest(int n, const double *v) {
  int at = 0;
  double m = 0.0;
  absmax(n, v, at, m);
  return m;
}

// Element (mu, nu) (from 1, either order) of a packed lower triangle.
inline double packed(const double *p, int mu, int nu) {
  return mu >= nu ? p[std::ptrdiff_t(mu) * (mu - 1) / 2 + nu - 1]
                  : p[std::ptrdiff_t(nu) * (nu - 1) / 2 + mu - 1];
}
// 0-based packed position of mu >= nu (from 1).
inline std::size_t pair0(int mu, int nu) {
  return std::size_t(mu) * std::size_t(mu - 1) / 2 + std::size_t(nu - 1);
}
// (r, c) of an (n, n) matrix by columns, 0-based.
inline std::size_t sq(int n, int r, int c) {
  return std::size_t(r) + std::size_t(n) * std::size_t(c);
}
// Row j + 3a + 9A (0-based) of GrhoD2.
inline std::size_t grow(int n, int j, int a, int atom) {
  (void)n;
  return std::size_t(j + 3 * a + 9 * atom);
}

// Calls f(r, c) for the rows r = 3a + x and columns c = 3b + y of the
// blocks a <= b (atoms from 0) of a (3n, 3n) matrix.
template <class F>
void upper_blocks(int n, F &&f) {
  for (int b = 0; b < n; ++b)
    for (int a = 0; a <= b; ++a)
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) f(3 * a + x, 3 * b + y);
}
// Block (a, b) of a (3n, 3n) matrix by columns: m(3a + x, 3b + y) +=
// s u[x] v[y].
inline void add_outer(double *m, int n3, int a, int b, double s, const double *u, const double *v) {
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) m[sq(n3, 3 * a + x, 3 * b + y)] += s * u[x] * v[y];
}
// Diagonal block a: m(3a + x, 3a + y) += s h(xy), h the six second
// derivatives.
inline void add_second(double *m, int n3, int a, double s, const double *h) {
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) m[sq(n3, 3 * a + x, 3 * a + y)] += s * h[kD2[x][y]];
}

// The atoms s1..s2 (from 1) of a pass and the FdXC layout (3, natcurr,
// npair).
struct Pass {
  int s1, s2, ncf;
  bool holds(int atom0) const { return atom0 + 1 >= s1 && atom0 + 1 <= s2; }
  double *at(double *fdxc, int atom0, std::size_t p0) const {
    const std::size_t nc = std::size_t(s2 - s1 + 1);
    return fdxc + 3 * (std::size_t(atom0 + 1 - s1) + nc * p0);
  }
};

// The weight-derivative terms of a batch point (the weight kernels of
// dft/dfthess.h); gc < 0 for the kernels without them. wgrad (3, N) and
// whess (3N, 3N) are the point's columns; fdp/fdpb (3N each) collect a
// pair's derivative-Fock terms in pass mode 2.
struct WtPoint {
  int gc = -1;  // grid atom, from 0
  double *wgrad = nullptr;
  const double *whess = nullptr;
  double *fdp = nullptr, *fdpb = nullptr;
};

// Largest |wgrad(., C)| over the atoms C != gc that `use` accepts.
template <class U>
double weight_max(int n, int gc, const double *wgrad, U &&use) {
  double m = 0.0;
  for (int c = 0; c < n; ++c)
    if (c != gc && use(c)) m = std::max(m, max3(wgrad + 3 * c));
  return m;
}

// Hessian weight terms of a point, blocks A <= B with A, B != gc:
// wgrad(A) s e(B) + wgrad(B) s e(A) + whess, e (3N) the first-order change
// of the energy density (times s).
inline void add_weight_hessian(double *hes, int n, int gc, const double *wgrad,
                               const double *whess, const double *e, double s) {
  const int n3 = 3 * n;
  upper_blocks(n, [&](int r, int c) {
    if (r / 3 == gc || c / 3 == gc) return;
    const std::size_t at = sq(n3, r, c);
    hes[at] += s * (wgrad[r] * e[c] + wgrad[c] * e[r]) + whess[at];
  });
}

// Pass mode 2: the grid atom's component of a pair's terms is minus the
// sum of the other atoms' ones; the pass atoms' components go to FdXC.
inline void complete_pair(double *fdp, int n, int gc, const Pass &pass, double *fd,
                          std::size_t p0) {
  double s[3] = {0.0, 0.0, 0.0};
  for (int c = 0; c < n; ++c)
    if (c != gc)
      for (int a = 0; a < 3; ++a) s[a] += fdp[3 * c + a];
  for (int a = 0; a < 3; ++a) fdp[3 * gc + a] = -s[a];
  for (int c = pass.s1 - 1; c < pass.s2; ++c) {
    double *f = pass.at(fd, c, p0);
    for (int a = 0; a < 3; ++a) f[a] += fdp[3 * c + a];
  }
}

// The weight terms of a weight kernel's batch (mode 1 all atoms, 2 the
// grid atom in the pass, 3 outside it); a grid atom on the wrong side of
// the pass stops (fatal 1 under the kernel's name, "icntr is wrong").
// Pass mode 2 collects a pair's terms in HessWT2's pair tables.
inline WtPoint weight_point(const HesWeightBatch &hb, int mode, const char *name) {
  const HesBatch &b = *hb.batch;
  const bool inside = hb.gridatom >= b.s1 && hb.gridatom <= b.s2;
  if ((mode == 2 && !inside) || (mode == 3 && inside))
    fatalerr(1, name, "icntr is wrong", hb.gridatom, b.s1);
  WtPoint w;
  w.gc = hb.gridatom - 1;
  w.wgrad = hb.wtd1;
  w.whess = hb.wtd2;
  if (mode == 2) {
    w.fdp = hb.pair1;
    w.fdpb = hb.pair2;
  }
  return w;
}

// Sum of three numbers: their magnitudes when kAbs (a bound), else the
// signed sum.
template <bool kAbs>
inline double sum3(double a, double b, double c) {
  if constexpr (kAbs) return std::abs(a) + std::abs(b) + std::abs(c);
  return std::abs(a + b + c);
}

}  // namespace xal::hesnw
