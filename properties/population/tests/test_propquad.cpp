// Polar angles, Legendre functions, real harmonics and the radial grid of
// the properties at the nuclei against closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "dft/lebedev.h"
#include "properties/population/propquad.h"

namespace {

using std::numbers::pi;

// One direction with the cosine of its polar angle and its azimuth as expected. The vector need
// not have unit length: {0, 1, 1} must give a cosine of 1/sqrt(2).
struct PolarCase {
  double x, y, z, cost, phi;
};

// The azimuth is expected on the branch from -pi/2 up to 3pi/2, not on that of atan2. For {-1, -1,
// 0} the answer is atan(1) + pi = 5pi/4, where atan2 would return -3pi/4, so the two are not
// interchangeable here.
TEST(PropQuad, PolarAngEdges) {
  const double s = 1.0 / std::sqrt(2.0);
  const PolarCase cases[] = {
      {0, 0, 0, 1.0, -pi / 2},           // no direction
      {0, 0, -2, -1.0, -pi / 2},         // along -z
      {0, 1, 1, s, pi / 2},              // y-z plane, y > 0
      {0, -1, 0, 0.0, -pi / 2},          // y-z plane, y < 0
      {-1, 1, 0, 0.0, 3 * pi / 4},       // x < 0: between pi/2 and 3pi/2
      {-1, -1, 0, 0.0, 5 * pi / 4},
      {1, -1, 0, 0.0, -pi / 4},
      {0, 0, -1e-12, 1.0, -pi / 2},      // shorter than 1e-10: as no direction
  };
  for (const auto& c : cases) {
    double ct = 0, ph = 0;
    xal::PolarAng(c.x, c.y, c.z, ct, ph);
    EXPECT_NEAR(ct, c.cost, 1e-14) << c.x << " " << c.y << " " << c.z;
    EXPECT_NEAR(ph, c.phi, 1e-14) << c.x << " " << c.y << " " << c.z;
  }
}

TEST(PropQuad, LegendreClosedForms) {
  const int L = 3;
  for (double x : {-0.9, -0.3, 0.0, 0.45, 1.0}) {
    std::vector<double> P((L + 1) * (L + 1), 0.0);
    xal::LegendreP(L, P.data(), x);
    const double s = std::sqrt(1 - x * x);
    // The degree l runs fastest and each order m takes a column of L + 1 entries, so with L = 3
    // the value for l = 2, m = 1 sits at 2 + 1 * 4 = 6.
    auto p = [&](int l, int m) { return P[l + m * (L + 1)]; };
    EXPECT_NEAR(p(0, 0), 1.0, 1e-15);
    EXPECT_NEAR(p(1, 0), x, 1e-15);
    // Odd orders carry a minus sign (the Condon-Shortley phase), as the -3 and -15 below do too.
    EXPECT_NEAR(p(1, 1), -s, 1e-15);
    EXPECT_NEAR(p(2, 0), 0.5 * (3 * x * x - 1), 1e-14);
    EXPECT_NEAR(p(2, 1), -3 * x * s, 1e-14);
    EXPECT_NEAR(p(2, 2), 3 * s * s, 1e-14);
    EXPECT_NEAR(p(3, 0), 0.5 * (5 * x * x * x - 3 * x), 1e-14);
    EXPECT_NEAR(p(3, 3), -15 * s * s * s, 1e-13);
  }
}

TEST(PropQuad, HarmonicsOfLowOrder) {
  // lmax 0 writes Y(0,0) alone.
  double y0[1] = {-7.0};
  xal::RealYlm(0.3, -0.2, 0.9, 0, y0);
  EXPECT_NEAR(y0[0], 0.28209479177387814, 1e-16);
  const int L = 2;
  // The table has 3 * 5 = 15 slots but only 9 harmonics exist up to l = 2. The fill value -7 shows
  // whether the other slots are written.
  std::vector<double> Y((L + 1) * (2 * L + 1), -7.0);
  const double x = 0.3, y = -0.5, z = 0.7, d = std::sqrt(x * x + y * y + z * z);
  xal::RealYlm(x, y, z, L, Y.data());
  const double c1 = std::sqrt(3 / (4 * pi));
  // The expected values divide by d because the input is not normalised. The m = 1 and m = -1
  // harmonics are negative along +x and +y, while m = 0 is positive along +z.
  EXPECT_NEAR(Y[xal::ylm_at(1, 1, L)], -c1 * x / d, 1e-15);
  EXPECT_NEAR(Y[xal::ylm_at(1, -1, L)], -c1 * y / d, 1e-15);
  EXPECT_NEAR(Y[xal::ylm_at(1, 0, L)], c1 * z / d, 1e-15);
  // Entries with |m| > l keep what the caller had.
  EXPECT_EQ(Y[xal::ylm_at(0, 1, L)], -7.0);
  EXPECT_EQ(Y[xal::ylm_at(1, -2, L)], -7.0);
  // The addition theorem for l = 2, over several directions.
  for (const double* u : {std::array<double, 3>{0.3, -0.5, 0.7}.data(),
                          std::array<double, 3>{-1, 0, 0}.data(),
                          std::array<double, 3>{0, 0, -1}.data(),
                          std::array<double, 3>{-0.2, 0.9, -0.1}.data()}) {
    xal::RealYlm(u[0], u[1], u[2], L, Y.data());
    double s = 0;
    for (int m = -2; m <= 2; ++m) s += Y[xal::ylm_at(2, m, L)] * Y[xal::ylm_at(2, m, L)];
    EXPECT_NEAR(s, 5 / (4 * pi), 1e-14);
  }
}

TEST(PropQuad, HarmonicsOrthonormalOn434Points) {
  std::vector<double> w(xal::kLebTotal), x(3 * xal::kLebTotal);
  xal::LebGrids(w.data(), x.data());
  const int L = 6, nc = (L + 1) * (2 * L + 1);
  std::vector<double> Y(nc), G(nc * nc, 0.0);
  // The grids lie one after another in w and x, so two neighbouring start offsets bound a single
  // grid.
  for (int p = xal::kLebStart[6]; p < xal::kLebStart[7]; ++p) {
    xal::RealYlm(x[3 * p], x[3 * p + 1], x[3 * p + 2], L, Y.data());
    // Products of two harmonics with l up to 6 reach degree 12, which the grid has to integrate
    // exactly. The factor 4 * pi is needed because the weights of a grid sum to one.
    for (int i = 0; i < nc; ++i)
      for (int j = 0; j < nc; ++j) G[i * nc + j] += 4 * pi * w[p] * Y[i] * Y[j];
  }
  for (int l1 = 0; l1 <= L; ++l1)
    for (int m1 = -l1; m1 <= l1; ++m1)
      for (int l2 = 0; l2 <= L; ++l2)
        for (int m2 = -l2; m2 <= l2; ++m2) {
          const int i = xal::ylm_at(l1, m1, L), j = xal::ylm_at(l2, m2, L);
          EXPECT_NEAR(G[i * nc + j], (l1 == l2 && m1 == m2) ? 1.0 : 0.0, 1e-12)
              << l1 << "," << m1 << " " << l2 << "," << m2;
        }
}

TEST(PropQuad, GaussLegendreRadialGrid) {
  {
    double r = 0, W = 0;
    xal::GaussLeg(1, 0.0, 3.0, &r, &W);
    EXPECT_NEAR(r, 1.5, 1e-15);
    // The weights already contain 4 * pi * r^2: the midpoint 1.5 with interval length 3 gives 4 *
    // pi * 2.25 * 3 = 27 * pi.
    EXPECT_NEAR(W, pi * 27.0, 1e-12);
  }
  {
    // A count of zero or less must leave the output as it was.
    double r[2] = {-1, -1}, W[2] = {-1, -1};
    xal::GaussLeg(0, 0.0, 3.0, r, W);
    xal::GaussLeg(-2, 0.0, 3.0, r, W);
    EXPECT_EQ(r[0], -1);
    EXPECT_EQ(W[0], -1);
  }
  for (int n : {2, 5, 37, 200}) {
    const double b = 5.25;
    std::vector<double> r(n), W(n);
    xal::GaussLeg(n, 0.0, b, r.data(), W.data());
    double s = 0, s2 = 0;
    for (int k = 0; k < n; ++k) {
      s += W[k];
      s2 += W[k] * r[k] * r[k];
      if (k > 0) {
        EXPECT_LT(r[k - 1], r[k]);
      }
      // Nodes mirror each other about b / 2, so each pair adds up to b.
      EXPECT_NEAR(r[k] + r[n - 1 - k], b, 1e-13);
    }
    EXPECT_NEAR(s, 4 * pi * b * b * b / 3, 1e-11 * b * b * b) << n;
    // n points are exact up to degree 2n - 1. The volume needs r^2, which two points manage, but
    // this sum needs r^4 and so at least three.
    if (n >= 3) {
      EXPECT_NEAR(s2, 4 * pi * std::pow(b, 5) / 5, 1e-11 * std::pow(b, 5)) << n;
    }
  }
}

}  // namespace
