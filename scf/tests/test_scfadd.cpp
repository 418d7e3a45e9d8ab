// The penalty against a nearly singular overlap: its strength at and
// around the threshold, the matrix alpha S^-2 added to hmat and kept as
// "s**-2" (against the square of the closed-form inverse of S), "u" left
// as it was, and the penalty energy tr(alpha S^-2 D).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "jobfiles/matstore.h"
#include "scf/diagfock.h"
#include "scf/scfadd.h"
#include "tests/support/xaltest.h"

namespace {

TEST(PenaltyStrength, ThresholdAndValue) {
  struct Case {
    double xlows, tlin, alpha;
  };
  const double below = std::nextafter(1.0e-6, 0.0);
  const Case cases[] = {
      {1.0e-6, 1.0e-6, 0.0},       // equal: no penalty
      {below, 1.0e-6, 1.0e-20},    // just below, the default sthr 6
      {0.5, 1.0e-6, 0.0},          // well conditioned
      {1.0e-9, 1.0e-4, 1.0e-16},   // sthr 4
      {-1.0, 1.0e-5, 1.0e-18},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(xal::penalty_strength(c.xlows, c.tlin), c.alpha, 1e-12 * c.alpha)
        << c.xlows << " " << c.tlin;
}

class Penalty : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(20000);
  }
};

// S = [[4,2,1],[2,3,0.5],[1,0.5,2]]: inverse by cofactors, then squared.
TEST_F(Penalty, AddsAlphaTimesInverseSquareAndItsEnergy) {
  const int n = 3;
  const double S[3][3] = {{4.0, 2.0, 1.0}, {2.0, 3.0, 0.5}, {1.0, 0.5, 2.0}};
  double inv[3][3];
  const double det = S[0][0] * (S[1][1] * S[2][2] - S[1][2] * S[2][1]) -
                     S[0][1] * (S[1][0] * S[2][2] - S[1][2] * S[2][0]) +
                     S[0][2] * (S[1][0] * S[2][1] - S[1][1] * S[2][0]);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
      inv[i][j] = (S[r0][c0] * S[r1][c1] - S[r0][c1] * S[r1][c0]) / det;
    }
  double ref[3][3] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) ref[i][j] += inv[i][k] * inv[k][j];

  const auto packed = [](const double A[3][3], double* p) {
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i <= j; ++i) p[j * (j + 1) / 2 + i] = A[i][j];
  };
  xal::matdef("smat", 's', n, n);
  packed(S, xal::matview("smat").data());
  for (const char* m : {"hmat", "dens"}) xal::matdef(m, 's', n, n);
  const double h0[6] = {-1.0, 0.2, -2.0, 0.1, 0.3, -0.5};
  const double D[3][3] = {{1.0, 0.3, -0.2}, {0.3, 0.8, 0.1}, {-0.2, 0.1, 0.5}};
  std::copy(h0, h0 + 6, xal::matview("hmat").data());
  packed(D, xal::matview("dens").data());
  xal::matdef("commut", 'a', n, n);
  double xlow = 0.0;
  xal::Cholesky("smat", "u", n, xlow);
  xal::U_inverse("u", "uinv", n);
  const std::vector<double> u0(xal::matview("u").begin(), xal::matview("u").end());

  // A threshold above the lowest eigenvalue switches the penalty on.
  const double tlin = 10.0;
  ASSERT_LT(xlow, tlin);
  const double alpha = xal::scf_penalty_setup(xlow, tlin, n, 6);
  EXPECT_DOUBLE_EQ(alpha, tlin * tlin * 1.0e-8);
  const std::string out = output();
  EXPECT_NE(out.find("\n Penalty function is used to remove redundant basis function linear "
                     "combinations\n alpha= 1.0E-06\n"),
            std::string::npos)
      << out;

  const double* h = xal::matview("hmat").data();
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i <= j; ++i) {
      const int p = j * (j + 1) / 2 + i;
      EXPECT_NEAR(h[p] - h0[p], alpha * ref[i][j], 1e-13) << i << " " << j;
    }
  const std::vector<double> u1(xal::matview("u").begin(), xal::matview("u").end());
  EXPECT_EQ(u1, u0);

  double P = 0.0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) P += alpha * ref[i][j] * D[j][i];
  EXPECT_NEAR(xal::scf_penalty_energy("dens", "commut", n, 1), P, 1e-15);
  // Printed at print level 1 only; the borrowed name is gone again.
  EXPECT_NEAR(xal::scf_penalty_energy("dens", "commut", n, 0), P, 1e-15);
  const std::string all = output();
  const auto first = all.find("\n penalty=");
  EXPECT_NE(first, std::string::npos);
  EXPECT_EQ(all.find("\n penalty=", first + 1), std::string::npos);
  int index = -1;
  xal::matindx("s**-2", index);
  EXPECT_EQ(index, 0);
}

}  // namespace
