// Hessian rotation and the rotation test.
//   RotHESS*   against the explicit product (1 x R) H (1 x R)^T; the unit
//              matrix only mirrors the lower block triangle
//   ChkROT*    the tolerance edge and the print
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/hessrot.h"
#include "tests/support/xaltest.h"

namespace {

using Hess = xaltest::FreshJob;

TEST(RotHESS, ExplicitProduct) {
  const int n = 3, m = 3 * n;
  // A symmetric Hessian with distinct entries.
  std::vector<double> H(m * m);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j <= i; ++j) H[std::size_t(i + m * j)] = H[std::size_t(j + m * i)] = std::sin(1.0 + i * 7 + j * 3);
  // A proper rotation.
  const double c = std::cos(0.4), s = std::sin(0.4), c2 = std::cos(1.1), s2 = std::sin(1.1);
  const double Rz[9] = {c, s, 0, -s, c, 0, 0, 0, 1}, Rx[9] = {1, 0, 0, 0, c2, s2, 0, -s2, c2};
  double R[9] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) R[i + 3 * j] += Rz[i + 3 * k] * Rx[k + 3 * j];
  // T = 1 x R, expected T H T^T.
  std::vector<double> T(m * m, 0.0), TH(m * m, 0.0), E(m * m, 0.0);
  for (int a = 0; a < n; ++a)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) T[std::size_t(3 * a + i + m * (3 * a + j))] = R[i + 3 * j];
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j)
      for (int k = 0; k < m; ++k) TH[std::size_t(i + m * j)] += T[std::size_t(i + m * k)] * H[std::size_t(k + m * j)];
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j)
      for (int k = 0; k < m; ++k) E[std::size_t(i + m * j)] += TH[std::size_t(i + m * k)] * T[std::size_t(j + m * k)];
  double W[9];
  xal::RotHESS(n, R, W, H.data());
  for (int k = 0; k < m * m; ++k) EXPECT_NEAR(H[std::size_t(k)], E[std::size_t(k)], 1e-14);
}

TEST(RotHESS, UnitMatrixMirrorsLowerBlocks) {
  const int m = 6;
  std::vector<double> H(m * m);
  for (int k = 0; k < m * m; ++k) H[std::size_t(k)] = k;  // not symmetric
  const double U[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double W[9];
  std::vector<double> G = H;
  xal::RotHESS(2, U, W, G.data());
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j) {
      const bool upper_block = j / 3 > i / 3;
      EXPECT_EQ(G[std::size_t(i + m * j)], upper_block ? H[std::size_t(j + m * i)] : H[std::size_t(i + m * j)]);
    }
}

TEST_F(Hess, ChkROTTolerance) {
  const double tol = 1e-5;
  double R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  bool rot = true;
  xal::ChkROT(R, 0, tol, rot);
  EXPECT_FALSE(rot);
  R[3] = tol;  // exactly the tolerance off
  xal::ChkROT(R, 0, tol, rot);
  EXPECT_FALSE(rot);
  R[8] = 1.0 - 2e-5;
  xal::ChkROT(R, 0, tol, rot);
  EXPECT_TRUE(rot);
  EXPECT_EQ(output().find("Rotation Matrix"), std::string::npos);
  xal::ChkROT(R, 7, tol, rot);
  EXPECT_NE(output().find("\n Rotation Matrix is:\n"), std::string::npos);
}

}  // namespace
