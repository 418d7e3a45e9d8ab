// GDIIS on an exact quadratic E = x^T A x / 2 - b^T x, whose Newton error
// vectors A^-1 g(x) = x - A^-1 b make every extrapolated point A^-1 b.
//   Gdiis.QuadraticMinimum    the step lands on A^-1 b from two and three points
//   Gdiis.Pruning             points beyond 0.3 or within 0.001 rejected, the
//                             newest stored point never examined
//   Gdiis.FullHistory         the oldest point dropped when the history is full
//   Gdiis.EqualPointsSwitchOff  a singular DIIS matrix ends GDIIS
//   Gdiis.CoefficientSum      nearly equal points: the coefficients' warning
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "framework/linalg.h"
#include "optimizer/step/optstep.h"
#include "tests/support/xaltest.h"

namespace {

using Vec = std::vector<double>;
constexpr int kN = 4;

class Gdiis : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    // A = Q diag(0.5, 1, 2, 3) Q^T with a fixed rotation Q; b fixed.
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-1, 1);
    Vec M(kN * kN);
    for (double& m : M) m = u(rng);
    for (int i = 0; i < kN; ++i)
      for (int j = 0; j < kN; ++j) {
        double s = 0;
        for (int k = 0; k < kN; ++k) s += M[std::size_t(i + k * kN)] * M[std::size_t(j + k * kN)];
        A[std::size_t(i + j * kN)] = s + (i == j ? 1.0 : 0.0);
      }
    for (double& x : b) x = u(rng);
    // Eigenpairs of A: the modes handed to GDIIS.
    V = A;
    Vec w(kN * kN);
    int info = 0;
    xal::eigsym(V.data(), kN, w.data(), nullptr, B.data(), info);
    ASSERT_EQ(info, 0);
    // x* = A^-1 b.
    Vec LU = A, vv(kN), inv(kN * kN);
    std::vector<int> ix(kN);
    xal::invlu(LU.data(), kN, vv.data(), ix.data(), inv.data(), info);
    for (int i = 0; i < kN; ++i)
      for (int j = 0; j < kN; ++j) xstar[std::size_t(i)] += inv[std::size_t(i + j * kN)] * b[std::size_t(j)];
  }
  Vec grad(const Vec& x) const {
    Vec g(kN, 0.0);
    for (int i = 0; i < kN; ++i) {
      for (int j = 0; j < kN; ++j) g[std::size_t(i)] += A[std::size_t(i + j * kN)] * x[std::size_t(j)];
      g[std::size_t(i)] -= b[std::size_t(i)];
    }
    return g;
  }
  // Points along a curve through x*, so that no three of them are collinear.
  Vec near(double t) const {
    Vec x = xstar;
    for (int i = 0; i < kN; ++i) x[std::size_t(i)] += t * (i + 1) + 20 * t * t * (kN - 2 * i);
    return x;
  }
  // One call; returns the step (NaN where GDIIS left it untouched).
  Vec call(const Vec& x) {
    Vec g = grad(x), d(kN, std::nan("")), hinv(kN * kN), bm((kMax + 1) * (kMax + 1)), e(kN * kMax),
        xw(kN), gw(kN);
    xal::GDIIS(kN, kN, kMax, ndiis, 3, V.data(), B.data(), hinv.data(), x.data(), g.data(),
               xstr.data(), gstr.data(), bm.data(), e.data(), coef.data(), xw.data(), gw.data(), d.data());
    return d;
  }
  Vec stored(int k) const { return Vec(xstr.begin() + (k - 1) * kN, xstr.begin() + k * kN); }

  static constexpr int kMax = 3;
  Vec A = Vec(kN * kN), b = Vec(kN), V, B = Vec(kN), xstar = Vec(kN, 0.0);
  Vec xstr = Vec(kN * kMax, 0.0), gstr = Vec(kN * kMax, 0.0);
  Vec coef = Vec(kMax + 1);  // the coefficients of the last call
  int ndiis = 0;
};

TEST_F(Gdiis, QuadraticMinimum) {
  const Vec d1 = call(near(0.05));
  EXPECT_EQ(ndiis, 1);
  EXPECT_TRUE(std::isnan(d1[0])) << "no step on the first call";
  EXPECT_NE(output().find("** Switching on GDIIS **"), std::string::npos);
  for (double t : {0.04, 0.02}) {
    const Vec x = near(t), d = call(x);
    for (int i = 0; i < kN; ++i) EXPECT_NEAR(x[std::size_t(i)] + d[std::size_t(i)], xstar[std::size_t(i)], 1e-10) << t;
  }
  EXPECT_EQ(ndiis, 3);
  EXPECT_NE(output().find(" Minimizing Using GDIIS   Size of DIIS Subspace:   3"), std::string::npos);
  EXPECT_EQ(output().find("Differs from Unity"), std::string::npos);
}

TEST_F(Gdiis, Pruning) {
  // History: far (0.31 away), close (0.0009 away), newest (0.5 away), then
  // the current point at 0.
  const Vec cur = near(0.0);
  auto at = [&](double r) {
    Vec x = cur;
    x[0] += r;
    return x;
  };
  ndiis = 0;
  call(at(0.31));
  Vec x2 = at(0.0009), x3 = at(0.5);
  // Store the two later points without pruning against each other: put
  // them in by hand as a history of three.
  for (int i = 0; i < kN; ++i) {
    xstr[std::size_t(kN + i)] = x2[std::size_t(i)];
    xstr[std::size_t(2 * kN + i)] = x3[std::size_t(i)];
  }
  const Vec g2 = grad(x2), g3 = grad(x3);
  for (int i = 0; i < kN; ++i) gstr[std::size_t(kN + i)] = g2[std::size_t(i)], gstr[std::size_t(2 * kN + i)] = g3[std::size_t(i)];
  ndiis = 3;
  call(cur);
  EXPECT_EQ(ndiis, 2) << "the newest stored point and the current one";
  EXPECT_EQ(stored(1), x3);
  EXPECT_EQ(stored(2), cur);
  const std::string out = output();
  EXPECT_NE(out.find(" Previous point:  1  Distance from Current point:   0.31000000\n point will be rejected\n"
                     " Previous point:  2  Distance from Current point:   0.00090000\n point will be rejected\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find(" Previous point:  3"), std::string::npos);
}

TEST_F(Gdiis, FullHistory) {
  for (double t : {0.05, 0.04, 0.03}) call(near(t));
  ASSERT_EQ(ndiis, 3);
  const Vec x = near(0.02), d = call(x);
  EXPECT_EQ(ndiis, 3);
  EXPECT_EQ(stored(1), near(0.04));
  EXPECT_EQ(stored(2), near(0.03));
  EXPECT_EQ(stored(3), x);
  for (int i = 0; i < kN; ++i) EXPECT_NEAR(x[std::size_t(i)] + d[std::size_t(i)], xstar[std::size_t(i)], 1e-10);
}

TEST_F(Gdiis, EqualPointsSwitchOff) {
  call(near(0.05));
  const Vec d = call(near(0.05));
  EXPECT_EQ(ndiis, 0);
  EXPECT_TRUE(std::isnan(d[0]));
  EXPECT_NE(output().find("**WARNING** Error Matrix Singular - Switching Off GDIIS"), std::string::npos);
  // The history starts again.
  call(near(0.04));
  EXPECT_EQ(ndiis, 1);
}

TEST_F(Gdiis, CoefficientSum) {
  // Two points ever closer: the DIIS matrix becomes singular but for
  // rounding, and then either GDIIS switches off (an exact zero pivot) or
  // the coefficients, about 1/distance in size, may no longer add up to
  // one. The warning must come exactly when they do not. Which distances
  // do so depends on the rounding of the BLAS in use, so the sweep is dense.
  int warned = 0;
  for (int k = 0; k < 40; ++k) {
    const double dl = 1e-9 * std::pow(0.8, k);
    xaltest::FreshJob::TearDown();
    xaltest::FreshJob::SetUp();
    ndiis = 0;
    const Vec x1 = near(0.05);
    Vec x2 = x1;
    x2[1] += dl;
    call(x1);
    call(x2);
    const bool warning = output().find("**WARNING** Sum of GDIIS Coefficients Differs from Unity\n  Sum is ") !=
                         std::string::npos;
    if (ndiis == 2) {
      EXPECT_EQ(warning, std::abs(coef[0] + coef[1] - 1.0) > 1e-6) << dl;
      warned += warning;
    } else {
      EXPECT_EQ(ndiis, 0) << dl;
      EXPECT_FALSE(warning) << dl;
    }
  }
  EXPECT_GE(warned, 1);
}

}  // namespace
