/*
 * Checks the seven sphere quadrature levels that LebGrids writes into one pair of arrays, weights
 * and xyz triples. Level n occupies the points from kLebStart[n-1] up to, but excluding,
 * kLebStart[n]. The first two tests read a shared table for exactness, norms, weights and distinct
 * points. The last rebuilds the levels piecewise with LebBase and LebOrbit, whose running count
 * says where the next level goes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dft/lebedev.h"

namespace {

using namespace xal;

// The fill values are impossible results: a weight left at -1 fails the positivity check, and a
// point left at (9, 9, 9) fails the unit norm.
struct Table {
  std::vector<double> w = std::vector<double>(kLebTotal, -1.0);
  std::vector<double> x = std::vector<double>(3 * kLebTotal, 9.0);
  Table() { LebGrids(w.data(), x.data()); }
};

const Table& table() {
  static const Table t;
  return t;
}

// (n)!! with (-1)!! = 1.
long double dfact(int n) {
  long double r = 1;
  for (; n > 1; n -= 2) r *= n;
  return r;
}

// Sphere average of x^a y^b z^c.
double exact_average(int a, int b, int c) {
  // An odd power cancels between mirrored points. Past this line every exponent is even, so dfact
  // sees arguments from -1 up: x^2 gives 1!!/3!! = 1/3, x^2 y^2 gives 1/5!! = 1/15.
  if (a % 2 || b % 2 || c % 2) return 0.0;
  return static_cast<double>(dfact(a - 1) * dfact(b - 1) * dfact(c - 1) / dfact(a + b + c + 1));
}

constexpr int kOrder[7] = {5, 7, 11, 17, 23, 29, 35};

// Largest quadrature error over the monomials of total degree `deg`.
double max_error(int level, int deg) {
  const Table& t = table();
  double err = 0.0;
  for (int a = 0; a <= deg; ++a)
    for (int b = 0; a + b <= deg; ++b) {
      // Fixing c by the total degree visits each monomial once, six of them for degree 2.
      const int c = deg - a - b;
      double q = 0.0;
      for (int j = kLebStart[level - 1]; j < kLebStart[level]; ++j)
        q += t.w[j] * std::pow(t.x[3 * j], a) * std::pow(t.x[3 * j + 1], b) *
             std::pow(t.x[3 * j + 2], c);
      err = std::max(err, std::abs(q - exact_average(a, b, c)));
    }
  return err;
}

TEST(Lebedev, EveryLevelIsExactToItsOrderAndNoFurther) {
  for (int level = 1; level <= 7; ++level) {
    SCOPED_TRACE(level);
    for (int deg = 0; deg <= kOrder[level - 1]; ++deg) EXPECT_LT(max_error(level, deg), 1e-14) << deg;
    // One degree higher has to miss visibly, which pins each level to its own entry of kOrder.
    EXPECT_GT(max_error(level, kOrder[level - 1] + 1), 5e-14);
  }
}

TEST(Lebedev, UnitVectorsAndWeightsSummingToOne) {
  const Table& t = table();
  const int npts[7] = {14, 26, 50, 110, 194, 302, 434};
  for (int level = 1; level <= 7; ++level) {
    EXPECT_EQ(kLebStart[level] - kLebStart[level - 1], npts[level - 1]);
    double sum = 0.0;
    for (int j = kLebStart[level - 1]; j < kLebStart[level]; ++j) {
      sum += t.w[j];
      EXPECT_GT(t.w[j], 0.0);
      EXPECT_NEAR(std::hypot(t.x[3 * j], t.x[3 * j + 1], t.x[3 * j + 2]), 1.0, 1e-15) << j;
      for (int i = kLebStart[level - 1]; i < j; ++i)
        EXPECT_GT(std::hypot(t.x[3 * j] - t.x[3 * i], t.x[3 * j + 1] - t.x[3 * i + 1],
                             t.x[3 * j + 2] - t.x[3 * i + 2]), 1e-3) << i << " " << j;
    }
    EXPECT_NEAR(sum, 1.0, 1e-14) << level;
  }
}

TEST(Lebedev, RunningCountsAndOrbitOrder) {
  std::vector<double> w(kLebTotal), x(3 * kLebTotal);
  // Starts at -1 so that LebBase must set the count, not add to it: 14 + 26 + 50 = 90.
  int count = -1;
  LebBase(count, w.data(), x.data());
  EXPECT_EQ(count, 90);
  for (int j = 0; j < 90; ++j) {
    EXPECT_EQ(w[j], table().w[j]);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(x[3 * j + k], table().x[3 * j + k]);
  }

  // A small level of one a1 and one a3 orbit appended at the count.
  const int rec[7] = {3, 1, 1, 0, 0, 0, 0};
  const double tab[2] = {0.25, 0.5};
  LebOrbit(count, rec, tab, w.data(), x.data());
  EXPECT_EQ(count, 104);

  // Every level begins with a1 (+x, -x, +y, -y, +z, -z), then a3 with the
  // signs of x, y, z running (+,+,+), (+,+,-), (+,-,+), ...
  const double a1[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  const double s = 1.0 / std::sqrt(3.0);
  for (int level = 1; level <= 7; ++level) {
    const int p = kLebStart[level - 1];
    for (int j = 0; j < 6; ++j)
      for (int k = 0; k < 3; ++k) EXPECT_EQ(table().x[3 * (p + j) + k], a1[j][k]) << level;
    for (int j = 0; j < 8; ++j) {
      // The bits of j are the signs, x highest: j = 5 is binary 101 and gives (-s, s, -s).
      const double want[3] = {j & 4 ? -s : s, j & 2 ? -s : s, j & 1 ? -s : s};
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(table().x[3 * (p + 6 + j) + k], want[k], 1e-16) << level;
    }
  }
  for (int j = 90; j < 96; ++j) EXPECT_EQ(w[j], 0.25);
  for (int j = 96; j < 104; ++j) EXPECT_EQ(w[j], 0.5);

  // The full build: 90 after the base, 1130 after the four larger levels.
  LebBase(count, w.data(), x.data());
  LebOrbit(count, kLeb110Rec, kLeb110Tab, w.data(), x.data());
  LebOrbit(count, kLeb194Rec, kLeb194Tab, w.data(), x.data());
  LebOrbit(count, kLeb302Rec, kLeb302Tab, w.data(), x.data());
  LebOrbit(count, kLeb434Rec, kLeb434Tab, w.data(), x.data());
  EXPECT_EQ(count, kLebTotal);
}

}  // namespace
