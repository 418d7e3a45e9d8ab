// Cartesian-to-spherical kernels: harmonic outputs, norms and cosines on the
// unit sphere, both index kernels alike, and the layout cases.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "integrals/onel/sphtr.h"
#include "tests/support/gauss_ref.h"

namespace {

using Kernel = void (*)(double*, double*, int);

// One row per shell type with both kernels. ncart = (l+1)(l+2)/2 and nsph = 2l+1, so l = 2 gives 6
// and 5. The slow kernel takes a(n, ncart), the fast one a(ncart, n); swapping the two members
// would feed each the wrong layout.
struct Type {
  int code, l, ncart, nsph;
  Kernel slow, fast;
};

const Type kTypes[] = {
    {4, 2, 6, 5, xal::sphtrd1, xal::sphtrd2},
    {6, 3, 10, 7, xal::sphtrf1, xal::sphtrf2},
    {11, 4, 15, 9, xal::sphtrg1, xal::sphtrg2},
    {12, 5, 21, 11, xal::sphtrh1, xal::sphtrh2},
};

// coef[k][c]: Cartesian c in output k, from the slow kernel on the identity.
std::vector<std::vector<double>> coefficients(const Type& t) {
  // With n = ncart the input is the unit matrix, so row c of the result holds what Cartesian c
  // alone contributes to each output.
  std::vector<double> a(std::size_t(t.ncart * t.ncart), 0.0), w(a.size());
  for (int c = 0; c < t.ncart; ++c) a[std::size_t(c + t.ncart * c)] = 1.0;
  t.slow(w.data(), a.data(), t.ncart);
  std::vector<std::vector<double>> coef(std::size_t(t.nsph), std::vector<double>(std::size_t(t.ncart)));
  // The kernel overwrites a in place; output k is now column k, with the column length still
  // ncart.
  for (int k = 0; k < t.nsph; ++k)
    for (int c = 0; c < t.ncart; ++c) coef[std::size_t(k)][std::size_t(c)] = a[std::size_t(c + t.ncart * k)];
  return coef;
}

// For n = -1 the loop does not run and the result is 1, which sphere() relies on when a coordinate
// has total power 0.
double dfact(int n) {  // (n)!! for odd n >= -1
  double r = 1;
  for (int i = n; i > 1; i -= 2) r *= i;
  return r;
}

// <m|m'> of two monomials of one degree on the unit sphere, up to a common factor.
double sphere(const std::array<int, 3>& p, const std::array<int, 3>& q) {
  double r = 1;
  for (int d = 0; d < 3; ++d) {
    const int s = p[std::size_t(d)] + q[std::size_t(d)];
    // An odd total power in one coordinate integrates to zero by symmetry.
    if (s % 2) return 0;
    // x² with x² gives 3!! = 3, x² with y² gives 1. The dropped factor depends only on the total
    // degree, so it cancels in the ratios and cosines taken below.
    r *= dfact(s - 1);
  }
  return r;
}

TEST(Sphtr, EveryOutputIsHarmonic) {
  for (const Type& t : kTypes) {
    const auto pw = xaltest::cart_powers(t.l);
    const auto coef = coefficients(t);
    for (int k = 0; k < t.nsph; ++k) {
      // Laplacian of one output, keyed by the exponents left over. Different Cartesians can share
      // a key and must be summed before the check: for l = 2 the three squares all land on
      // {0,0,0}.
      std::map<std::array<int, 3>, double> lap;
      for (int c = 0; c < t.ncart; ++c)
        for (int d = 0; d < 3; ++d) {
          auto p = pw[std::size_t(c)];
          const int e = p[std::size_t(d)];
          // Powers 0 and 1 vanish in the second derivative; skipping them also keeps negative
          // exponents out of the keys.
          if (e < 2) continue;
          p[std::size_t(d)] -= 2;
          lap[p] += coef[std::size_t(k)][std::size_t(c)] * e * (e - 1);
        }
      for (const auto& [p, v] : lap) EXPECT_NEAR(v, 0.0, 1e-12) << t.code << " out " << k + 1;
    }
  }
}

TEST(Sphtr, NormsAndCosines) {
  const double h = 5.0 / (8.0 * std::sqrt(10.0));
  // Non-zero cosines (1-based output pairs).
  const std::map<int, std::map<std::pair<int, int>, double>> want = {
      {4, {}},
      {6, {{{1, 6}, -0.25}, {{2, 4}, -0.25}, {{3, 5}, -0.25}}},
      {11,
       {{{1, 2}, 0.125}, {{1, 3}, 0.125}, {{2, 3}, 0.125}, {{4, 5}, 0.75}, {{6, 7}, 0.75},
        {{8, 9}, 0.75}}},
      {12,
       {{{1, 2}, 1.0 / 16}, {{3, 4}, 1.0 / 16}, {{5, 6}, 1.0 / 16}, {{1, 9}, h}, {{2, 9}, h},
        {{3, 8}, h}, {{4, 8}, h}, {{5, 7}, h}, {{6, 7}, h}}},
  };
  for (const Type& t : kTypes) {
    const auto pw = xaltest::cart_powers(t.l);
    const auto coef = coefficients(t);
    // Monomials of one degree are not orthogonal on the sphere (x² with y² gives 1), so the full
    // double sum is needed.
    auto dot = [&](int k, int m) {
      double s = 0;
      for (int c = 0; c < t.ncart; ++c)
        for (int e = 0; e < t.ncart; ++e)
          s += coef[std::size_t(k)][std::size_t(c)] * coef[std::size_t(m)][std::size_t(e)] *
               sphere(pw[std::size_t(c)], pw[std::size_t(e)]);
      return s;
    };
    // Output 1 sets the scale for the other norms; only the d case ties that scale to an absolute
    // value, sphere(xy, xy) = 1.
    const double n0 = dot(0, 0);
    if (t.code == 4) {
      EXPECT_NEAR(n0, sphere({1, 1, 0}, {1, 1, 0}), 1e-14);  // the norm of xy
    }
    for (int k = 0; k < t.nsph; ++k) {
      EXPECT_NEAR(dot(k, k) / n0, 1.0, 1e-13) << t.code << " out " << k + 1;
      for (int m = k + 1; m < t.nsph; ++m) {
        const auto& w = want.at(t.code);
        // Keys are 1-based with the smaller output first, matching m > k. A pair that is absent
        // from the table must be orthogonal.
        const auto it = w.find({k + 1, m + 1});
        const double cosine = dot(k, m) / std::sqrt(dot(k, k) * dot(m, m));
        EXPECT_NEAR(cosine, it == w.end() ? 0.0 : it->second, 1e-13)
            << t.code << " (" << k + 1 << "," << m + 1 << ")";
      }
    }
  }
}

TEST(Sphtr, FastKernelIsTheSlowOneTransposed) {
  const int n = 4;
  for (const Type& t : kTypes) {
    std::vector<double> s(std::size_t(n * t.ncart)), f(s.size()), w(s.size());
    for (int j = 0; j < n; ++j)
      for (int c = 0; c < t.ncart; ++c) {
        const double v = std::sin(1.0 + j + 0.37 * c);
        s[std::size_t(j + n * c)] = v;        // a(n, ncart)
        f[std::size_t(c + t.ncart * j)] = v;  // a(ncart, n)
      }
    t.slow(w.data(), s.data(), n);
    t.fast(w.data(), f.data(), n);
    // Results are packed: the fast layout's leading dimension shrinks from ncart to nsph, while
    // the slow one keeps n.
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < t.nsph; ++k)
        EXPECT_DOUBLE_EQ(s[std::size_t(j + n * k)], f[std::size_t(k + t.nsph * j)]) << t.code;
  }
}

TEST(Sphtr, LayoutCases) {
  for (const Type& t : kTypes)
    for (Kernel k : {t.slow, t.fast}) {
      // n = 0: nothing changes, not even the scratch.
      std::vector<double> a(30, 7.0), w(30, 5.0);
      k(w.data(), a.data(), 0);
      for (double v : a) EXPECT_EQ(v, 7.0);
      for (double v : w) EXPECT_EQ(v, 5.0);
      // Words past n*nsph keep their values; the scratch holds the result.
      const int n = 3;
      // The scratch needs only n*nsph words. For d, b has 18 input words plus 5 guards, and s has
      // 15 words plus 4 guards.
      std::vector<double> b(std::size_t(n * t.ncart + 5)), s(std::size_t(n * t.nsph + 4), -9.0);
      for (std::size_t i = 0; i < b.size(); ++i) b[i] = 0.5 + double(i);
      const std::vector<double> old = b;
      k(s.data(), b.data(), n);
      // For d this covers words 15 to 17, the unused tail of the input, as well as the guards from
      // 18 on.
      for (std::size_t i = std::size_t(n * t.nsph); i < b.size(); ++i) EXPECT_EQ(b[i], old[i]);
      for (int i = 0; i < n * t.nsph; ++i) EXPECT_EQ(s[std::size_t(i)], b[std::size_t(i)]);
      for (std::size_t i = std::size_t(n * t.nsph); i < s.size(); ++i) EXPECT_EQ(s[i], -9.0);
    }
  // The n = 3 d example: a(3, 6) -> a(3, 5), a(j, c) at a[j + 3c].
  std::vector<double> a(18), w(15);
  for (int i = 0; i < 18; ++i) a[std::size_t(i)] = 1.0 + i * i;
  // The kernel overwrites a, so the expected values must come from a copy.
  const std::vector<double> in = a;
  xal::sphtrd1(w.data(), a.data(), 3);
  auto A = [&](int j, int c) { return in[std::size_t(j - 1 + 3 * (c - 1))]; };
  const double delta = 0.28867513459481287;
  // Row 2 holds 2, 17 and 50 in the three squares, giving delta * (100 - 2 - 17) = 81 delta. delta
  // is 1/sqrt(12), which gives this output the norm of xy.
  EXPECT_DOUBLE_EQ(a[1 + 3 * 0], delta * (2 * A(2, 3) - A(2, 1) - A(2, 2)));
  EXPECT_DOUBLE_EQ(a[1 + 3 * 1], 0.5 * (A(2, 1) - A(2, 2)));
  EXPECT_DOUBLE_EQ(a[1 + 3 * 2], A(2, 4));
  EXPECT_DOUBLE_EQ(a[2 + 3 * 4], A(3, 6));
}

TEST(Sphtr, DispatchByShellType) {
  for (int type = 1; type <= 13; ++type) {
    // Sized for the largest case, 21 Cartesians with n = 2, so one size serves every type.
    std::vector<double> a(21 * 2, 1.0), w(a.size());
    const auto c = xal::sphcounts(type);
    const bool has = type == 4 || type == 6 || type == 11 || type == 12;
    EXPECT_EQ(xal::sphtr_slow(type, w.data(), a.data(), 2), has) << type;
    EXPECT_EQ(xal::sphtr_fast(type, w.data(), a.data(), 2), has) << type;
    EXPECT_EQ(c.ncart > 0, has) << type;
    // A type without a kernel must leave the data as it was after both calls.
    if (!has) {
      for (double v : a) EXPECT_EQ(v, 1.0);
    }
  }
  EXPECT_EQ(xal::sphcounts(12).ncart, 21);
  EXPECT_EQ(xal::sphcounts(12).nsph, 11);
}

}  // namespace
