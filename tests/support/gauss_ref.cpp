/*
 * Computes reference one-electron integrals over a primitive pair from closed formulas, working in
 * long double and rounding each block element to double last. exact_prim_block lists the
 * components of both shells with cart_powers, shifts their powers and builds each element
 * independently: products of s1d for overlap and moments, s1d combined with d1d for kinetic
 * energy, and Herm coefficients contracted with an Rtab for point charges. Rtab gets its starting
 * values from boys_series. The tables live only within a call, so calls may come in any order.
 */
#include "tests/support/gauss_ref.h"

#include <gtest/gtest.h>

#include <cmath>

namespace xaltest {

namespace {

using LD = long double;
const LD kPi = 3.141592653589793238462643383279502884L;

LD binom(int n, int k) {
  LD r = 1;
  // After step i the value is C(n-k+i, i), a whole number, so the division leaves no remainder:
  // binom(4, 2) goes 3/1 = 3, then 3*4/2 = 6.
  for (int i = 1; i <= k; ++i) r = r * LD(n - k + i) / LD(i);
  return r;
}

LD ipow(LD x, int n) {
  // Zero to the power 0 must give 1: when P equals A, only the r = i term of s1d survives, through
  // this value.
  LD r = 1;
  for (int i = 0; i < n; ++i) r *= x;
  return r;
}

// int (x-A)^i (x-B)^j x^g exp(-a(x-A)^2 - b(x-B)^2) dx, expanded about P.
LD s1d(int i, int j, int g, LD a, LD A, LD b, LD B) {
  // d1d asks for power -1 when i or j is 0; that term has a zero factor anyway, and returning here
  // keeps binom and ipow to valid arguments.
  if (i < 0 || j < 0 || g < 0) return 0;
  const LD p = a + b, P = (a * A + b * B) / p;
  LD sum = 0;
  for (int r = 0; r <= i; ++r)
    for (int s = 0; s <= j; ++s)
      for (int t = 0; t <= g; ++t) {
        const int n = r + s + t;
        // Odd powers of x-P integrate to zero over the whole line. For n = 2 the next line gives
        // Gamma(3/2)/p^(3/2) = sqrt(pi)/(2 p^(3/2)).
        if (n % 2) continue;
        const LD m = std::tgamma(LD(n + 1) / 2) / std::pow(p, LD(n + 1) / 2);
        sum += binom(i, r) * ipow(P - A, i - r) * binom(j, s) * ipow(P - B, j - s) * binom(g, t) *
               ipow(P, g - t) * m;
      }
  return std::exp(-a * b / p * (A - B) * (A - B)) * sum;
}

// <d/dx a | d/dx b> in one direction.
LD d1d(int i, int j, LD a, LD A, LD b, LD B) {
  // Each derivative gives two terms, i(x-A)^(i-1) - 2a(x-A)^(i+1) on the bra and likewise on the
  // ket, hence four overlaps. For i = j = 0 only 4ab s1d(1, 1) remains.
  return LD(i) * j * s1d(i - 1, j - 1, 0, a, A, b, B) -
         2 * a * j * s1d(i + 1, j - 1, 0, a, A, b, B) -
         2 * b * i * s1d(i - 1, j + 1, 0, a, A, b, B) +
         4 * a * b * s1d(i + 1, j + 1, 0, a, A, b, B);
}

// Hermite expansion coefficients E(i, j, t) of one direction, i <= ni,
// j <= nj, the Gaussian-product exponential included.
struct Herm {
  int ni, nj, nt;
  std::vector<LD> e;
  LD& at(int i, int j, int t) { return e[std::size_t((i * (nj + 1) + j) * (nt + 1) + t)]; }
  LD get(int i, int j, int t) const {
    // The recurrence reads t-1 and t+1 of a lower entry, which can fall outside 0..i+j; those
    // coefficients are zero by definition.
    if (t < 0 || t > i + j) return 0;
    return e[std::size_t((i * (nj + 1) + j) * (nt + 1) + t)];
  }
  Herm(int ni_, int nj_, LD a, LD A, LD b, LD B) : ni(ni_), nj(nj_), nt(ni_ + nj_ + 1) {
    e.assign(std::size_t((ni + 1) * (nj + 1) * (nt + 1)), 0);
    const LD p = a + b, P = (a * A + b * B) / p;
    at(0, 0, 0) = std::exp(-a * b / p * (A - B) * (A - B));
    // Rows are filled in rising i, then j, so the entry one lower in i (or in j when i is 0) is
    // complete before it is read.
    for (int i = 0; i <= ni; ++i)
      for (int j = 0; j <= nj; ++j) {
        if (i == 0 && j == 0) continue;
        for (int t = 0; t <= i + j; ++t) {
          if (i > 0)
            at(i, j, t) = get(i - 1, j, t - 1) / (2 * p) + (P - A) * get(i - 1, j, t) +
                          (t + 1) * get(i - 1, j, t + 1);
          else
            at(i, j, t) = get(i, j - 1, t - 1) / (2 * p) + (P - B) * get(i, j - 1, t) +
                          (t + 1) * get(i, j - 1, t + 1);
        }
      }
  }
};

// Hermite Coulomb integrals R^0(t, u, v), t + u + v <= n.
struct Rtab {
  int n;
  std::vector<LD> r;  // [m][t][u][v], each 0..n
  std::vector<char> done;
  LD p, X, Y, Z;
  std::size_t idx(int m, int t, int u, int v) const {
    const std::size_t k = std::size_t(n + 1);
    return ((std::size_t(m) * k + std::size_t(t)) * k + std::size_t(u)) * k + std::size_t(v);
  }
  LD get(int m, int t, int u, int v) {
    if (t < 0 || u < 0 || v < 0) return 0;
    const std::size_t k = idx(m, t, u, v);
    // A separate flag is needed because a computed value can itself be 0, for example at t = 1
    // with X = 0.
    if (done[k]) return r[k];
    LD val;
    // Each step lowers t, u or v and raises m by one, so m+t+u+v never grows and m stays within n
    // when the call starts from m = 0. At t = 1 the first term has factor 0 and its index -1 is
    // caught above.
    if (t > 0)
      val = (t - 1) * get(m + 1, t - 2, u, v) + X * get(m + 1, t - 1, u, v);
    else if (u > 0)
      val = (u - 1) * get(m + 1, t, u - 2, v) + Y * get(m + 1, t, u - 1, v);
    else if (v > 0)
      val = (v - 1) * get(m + 1, t, u, v - 2) + Z * get(m + 1, t, u, v - 1);
    else
      val = std::pow(-2 * p, LD(m)) * boys_series(m, p * (X * X + Y * Y + Z * Z));
    done[k] = 1;
    return r[k] = val;
  }
  Rtab(int n_, LD p_, LD X_, LD Y_, LD Z_) : n(n_), p(p_), X(X_), Y(Y_), Z(Z_) {
    const std::size_t k = std::size_t(n + 1);
    r.assign(k * k * k * k, 0);
    done.assign(r.size(), 0);
  }
};

}  // namespace

double pair_prefactor(double a, double b, const Vec3& A, const Vec3& B) {
  double r2 = 0;
  for (std::size_t d = 0; d < 3; ++d) r2 += (A[d] - B[d]) * (A[d] - B[d]);
  return std::pow(2 * a / M_PI, 0.75) * std::pow(2 * b / M_PI, 0.75) * std::pow(a + b, -1.5) *
         std::exp(-a * b / (a + b) * r2);
}

long double boys_series(int m, long double T) {
  // All terms are positive, so the sum suffers no cancellation. T = 0 stops at k = 1 and returns
  // 1/(2m+1).
  LD term = 1.0L / (2 * m + 1), sum = term;
  for (int k = 1; k < 100000; ++k) {
    term *= 2 * T / (2 * m + 2 * k + 1);
    sum += term;
    // Terms may still grow while k is below T, so a small term counts as convergence only past
    // that point.
    if (k > T && term < 1e-24L * sum) break;
  }
  return std::exp(-T) * sum;
}

std::vector<std::array<int, 3>> cart_powers(int l) {
  // The d shell puts the squares first; the loop below would give xx, xy, xz, yy, yz, zz. For l =
  // 1 that loop gives x, y, z.
  if (l == 2) return {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}};
  std::vector<std::array<int, 3>> v;
  for (int i = l; i >= 0; --i)
    for (int j = l - i; j >= 0; --j) v.push_back({i, j, l - i - j});
  return v;
}

std::vector<double> exact_prim_block(const RefOperator& op, int la, double a, const Vec3& A, int lb,
                                     double b, const Vec3& B, std::array<int, 3> brashift,
                                     std::array<int, 3> ketshift) {
  const auto pa = cart_powers(la), pb = cart_powers(lb);
  std::vector<double> out(pa.size() * pb.size(), 0.0);
  // The factor ignores angular momentum, so components of d and higher shells are not individually
  // normalised to 1.
  const LD norm = std::pow(LD(2) * a / kPi, 0.75L) * std::pow(LD(2) * b / kPi, 0.75L);
  const LD p = LD(a) + b;
  LD P[3];
  for (int d = 0; d < 3; ++d) P[d] = (LD(a) * A[d] + LD(b) * B[d]) / p;
  for (std::size_t x = 0; x < pa.size(); ++x)
    for (std::size_t y = 0; y < pb.size(); ++y) {
      int i[3], j[3];
      bool neg = false;
      for (int d = 0; d < 3; ++d) {
        i[d] = pa[x][std::size_t(d)] + brashift[std::size_t(d)];
        j[d] = pb[y][std::size_t(d)] + ketshift[std::size_t(d)];
        neg = neg || i[d] < 0 || j[d] < 0;
      }
      // The element keeps its initial 0. Herm must not be built with a negative power, since its
      // table would have no room for the (0, 0, 0) entry.
      if (neg) continue;
      LD v = 0;
      switch (op.op) {
        case RefOp::overlap:
        case RefOp::moment: {
          v = 1;
          for (int d = 0; d < 3; ++d)
            v *= s1d(i[d], j[d], op.op == RefOp::moment ? op.pow[std::size_t(d)] : 0, a, A[d], b,
                     B[d]);
          break;
        }
        case RefOp::kinetic: {
          LD s[3], dd[3];
          for (int d = 0; d < 3; ++d) {
            s[d] = s1d(i[d], j[d], 0, a, A[d], b, B[d]);
            dd[d] = d1d(i[d], j[d], a, A[d], b, B[d]);
          }
          v = 0.5L * (dd[0] * s[1] * s[2] + s[0] * dd[1] * s[2] + s[0] * s[1] * dd[2]);
          break;
        }
        case RefOp::potential: {
          Herm ex(i[0], j[0], a, A[0], b, B[0]), ey(i[1], j[1], a, A[1], b, B[1]),
              ez(i[2], j[2], a, A[2], b, B[2]);
          for (const RefCharge& c : op.charges) {
            const int n = i[0] + j[0] + i[1] + j[1] + i[2] + j[2];
            // The table depends on P minus the charge's position, so it is rebuilt for each
            // charge; n is the largest t+u+w the sum below reaches.
            Rtab r(n, p, P[0] - c.c[0], P[1] - c.c[1], P[2] - c.c[2]);
            LD sum = 0;
            for (int t = 0; t <= i[0] + j[0]; ++t)
              for (int u = 0; u <= i[1] + j[1]; ++u)
                for (int w = 0; w <= i[2] + j[2]; ++w)
                  sum += ex.get(i[0], j[0], t) * ey.get(i[1], j[1], u) * ez.get(i[2], j[2], w) *
                         r.get(0, t, u, w);
            v += LD(c.q) * 2 * kPi / p * sum;
          }
          break;
        }
      }
      out[x * pb.size() + y] = double(norm * v);
    }
  return out;
}

}  // namespace xaltest
