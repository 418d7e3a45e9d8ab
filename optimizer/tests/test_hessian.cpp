// Hessian file reader, Hessian rotation and the rotation test.
//   RdHESS*    layouts read alike, the first section wins, the stops 42-46,
//              a missing file, symmetry of the result
//   RotHESS*   against the explicit product (1 x R) H (1 x R)^T; the unit
//              matrix only mirrors the lower block triangle
//   ChkROT*    the tolerance edge and the print
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "jobfiles/derivfiles.h"
#include "optimizer/optimizer.h"
#include "tests/support/xaltest.h"

namespace {

class Hess : public xaltest::FreshJob {
 protected:
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // reader opens it, and each call replaces the previous content.
  void write(const std::string& text) { std::ofstream("h.hess") << text; }
  static std::string fatal_message() {
    // The stored text has one leading character that the expected messages leave out. The empty
    // case is split off because substr(1) throws on an empty string.
    std::string m = xal::getchtrim("errm2");
    return m.empty() ? m : m.substr(1);
  }
};

// A 3x3 Hessian, lower triangle 1; 2 3; 4 5 6.
const double kFull3[9] = {1, 2, 4, 2, 3, 5, 4, 5, 6};

TEST_F(Hess, RdHESSLayoutsReadAlike) {
  // The layouts vary what must not matter: lines before the marker, text after it, the label
  // before the dimension, rows split over several lines, surplus items after a full row (99, 7,
  // "ignored") and a d exponent. In the last one a second section of dimension 2 must be left
  // unread.
  const char* layouts[] = {
      "$hessian\nDimension      3\n1\n2 3\n4 5 6\n$end\n",
      "junk line\n$hessian approximate\nDimension      3\n1.0\n2.0\n3.0 99\n4.0\n5.0\n6.0\n$end\n",
      "$hessprim\nxxxxxxxxxxx    3\n1d0 ignored\n2 3\n4 5 6 7\n$end\n$hessian\nDimension      2\n",
  };
  for (const char* text : layouts) {
    write(text);
    // The fill of -1 and the istat of 5 prove that all nine elements and the status are really
    // set.
    std::vector<double> H(9, -1.0);
    int istat = 5;
    xal::RdHESS("h.hess", 6, 3, 0, H.data(), istat);
    EXPECT_EQ(istat, 0) << text;
    for (int k = 0; k < 9; ++k) EXPECT_EQ(H[std::size_t(k)], kFull3[k]) << text;
  }
}

TEST_F(Hess, RdHESSRoundTripsWrHESS) {
  const int n = 6;
  std::vector<double> H(n * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) H[std::size_t(i + n * j)] = 1.0 / (1 + i + j) + (i == j ? 2.0 : 0.0);
  // H is symmetric, and G is later compared with it exactly, so the written text must carry enough
  // digits to restore each double.
  xal::WrHESS("h.hess", 6, 0, n, H.data());
  std::vector<double> G(n * n, 0.0);
  int istat = -1;
  xal::RdHESS("h.hess", 6, n, 2, G.data(), istat);
  EXPECT_EQ(istat, 0);
  EXPECT_EQ(G, H);
  EXPECT_NE(output().find(" Hessian read from file h.hess\n"), std::string::npos) << output();
}

TEST_F(Hess, RdHESSStops) {
  // The numbers ending the last two kinds of message locate the trouble: "2 0" is the matrix row
  // being read when the file ended, "4 0" the file line holding "2 x". A Dimension line without a
  // number counts as a mismatch, even for n = 1.
  const struct {
    const char* text;
    int n;
    int num;
    const char* msg;
  } cases[] = {
      {"$hessian\nDimension      9\n", 12, 42,
       "Hessian dimension on file <h.hess> incompatible with current system"},
      {"nothing here\n", 3, 43, "No $hess marker found on Hessian fileh.hess"},
      {"$hessian\nDimension      1\n1\n2\n$end\n", 1, 44,
       "No End-of-File $end found on Hessian fileh.hess"},
      {"$hessian\nDimension      1\n1\n", 1, 44, "No End-of-File $end found on Hessian fileh.hess"},
      {"$hessian\nDimension      2\n1\n2\n", 2, 45,
       "Unexpected end of Hessian file h.hess in row parameters:2 0"},
      {"$hessian\nDimension      2\n1\n2 x\n$end\n", 2, 46,
       "Unreadable value on Hessian file h.hess line parameters:4 0"},
      {"$hessian\nDimension\n1\n$end\n", 1, 42,
       "Hessian dimension on file <h.hess> incompatible with current system"},
  };
  for (const auto& c : cases) {
    write(c.text);
    std::vector<double> H(std::size_t(c.n * c.n));
    int istat = 0;
    // The termination is caught here, so the loop can go on and the messages can be read back from
    // errm1 and errm2.
    const auto t = xaltest::expect_termination(
        [&] { xal::RdHESS("h.hess", 6, c.n, 0, H.data(), istat); });
    EXPECT_EQ(fatal_message(), c.msg);
    EXPECT_EQ(xal::getchtrim("errm1"), "** Error no. " + std::to_string(c.num) + " in OPTIMIZE module **");
  }
}

TEST_F(Hess, RdHESSMissingFile) {
  double H[1] = {7.0};
  int istat = 0;
  // A missing file is no stop: the status becomes -1 and the 7.0 in H must survive.
  xal::RdHESS("none.hess", 9, 1, 0, H, istat);
  EXPECT_EQ(istat, -1);
  EXPECT_EQ(H[0], 7.0);
}

TEST(RotHESS, ExplicitProduct) {
  const int n = 3, m = 3 * n;
  // A symmetric Hessian with distinct entries.
  std::vector<double> H(m * m);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j <= i; ++j) H[std::size_t(i + m * j)] = H[std::size_t(j + m * i)] = std::sin(1.0 + i * 7 + j * 3);
  // A proper rotation.
  const double c = std::cos(0.4), s = std::sin(0.4), c2 = std::cos(1.1), s2 = std::sin(1.1);
  // Matrices are stored by columns, so the first three numbers of Rz are its first column. The
  // product of two rotations about different axes is not symmetric, which makes a mix-up of R and
  // its transpose visible.
  const double Rz[9] = {c, s, 0, -s, c, 0, 0, 0, 1}, Rx[9] = {1, 0, 0, 0, c2, s2, 0, -s2, c2};
  double R[9] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) R[i + 3 * j] += Rz[i + 3 * k] * Rx[k + 3 * j];
  // T = 1 x R, expected T H T^T.
  std::vector<double> T(m * m, 0.0), TH(m * m, 0.0), E(m * m, 0.0);
  // The same R is placed on the diagonal block of each atom; the other blocks of T stay zero.
  for (int a = 0; a < n; ++a)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) T[std::size_t(3 * a + i + m * (3 * a + j))] = R[i + 3 * j];
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j)
      for (int k = 0; k < m; ++k) TH[std::size_t(i + m * j)] += T[std::size_t(i + m * k)] * H[std::size_t(k + m * j)];
  // T is indexed (j, k) here, which multiplies by its transpose.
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
  // With the element's own index as its value, the result shows which position each number was
  // taken from.
  for (int k = 0; k < m * m; ++k) H[std::size_t(k)] = k;  // not symmetric
  const double U[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double W[9];
  std::vector<double> G = H;
  xal::RotHESS(2, U, W, G.data());
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j) {
      // Element (0,3) lies in an upper block and must become H(3,0) = 3 instead of 18, while (0,1)
      // in a diagonal block keeps its 6 although (1,0) is 1.
      const bool upper_block = j / 3 > i / 3;
      EXPECT_EQ(G[std::size_t(i + m * j)], upper_block ? H[std::size_t(j + m * i)] : H[std::size_t(i + m * j)]);
    }
}

TEST_F(Hess, ChkROTTolerance) {
  const double tol = 1e-5;
  double R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // Starting from true shows that the unit matrix clears the flag.
  bool rot = true;
  xal::ChkROT(R, 0, tol, rot);
  EXPECT_FALSE(rot);
  R[3] = tol;  // exactly the tolerance off
  xal::ChkROT(R, 0, tol, rot);
  EXPECT_FALSE(rot);
  // The diagonal is now off by 2e-5, twice the tolerance, and that sets the flag.
  R[8] = 1.0 - 2e-5;
  xal::ChkROT(R, 0, tol, rot);
  EXPECT_TRUE(rot);
  EXPECT_EQ(output().find("Rotation Matrix"), std::string::npos);
  xal::ChkROT(R, 7, tol, rot);
  EXPECT_NE(output().find("\n Rotation Matrix is:\n"), std::string::npos);
}

}  // namespace
