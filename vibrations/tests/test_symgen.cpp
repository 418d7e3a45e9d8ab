// Symmetry completion of Hessian and dipole-derivative blocks.
//   HesSymGen  a mirror pair (block (2,2) = R H(1,1) R, block (2,1) left to
//              the caller); an atom fixed by every operation is never
//              generated
//   DipSymGen  every atom computed: nothing changes; a mirror pair
//   SymDIPD    one operation only cleans small elements; the group average
//              of a mirror pair; the threshold edge
//   SymPOL     the threshold edge (equal stays, below goes), a tensor with
//              the symmetry unchanged, a mirror removing xz and yz
//   SymPOLD    a mirror pair: the average of P and its image; a set that has
//              the symmetry unchanged
//   PrDipDer, PrPolDer  the table layouts, symbols cut to four characters
//   StepDownSym  the mirror z = 0 maps the z step up of an atom in the
//              plane onto its step down; an atom off the plane finds none
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "tests/support/xaltest.h"
#include "vibrations/numpol.h"
#include "vibrations/numhess.h"
#include "vibrations/symgen.h"

namespace {

// E and the mirror z = 0; atoms 1 and 2 mirror images.
const double kOps[18] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, -1};
const int kImg[4] = {1, 2, 2, 1};

std::vector<double> randoms(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> v(n);
  for (double& x : v) x = u(rng);
  return v;
}

TEST(SymGen, HesSymGenMirrorPair) {
  const int N = 2, n = 6;
  std::vector<double> H(36, 0.0), R = randoms(36, 1);
  // Computed rows of atom 1 (its whole row block).
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < n; ++j) H[std::size_t(j * n + i)] = R[std::size_t(j * n + i)];
  const int done[2] = {1, 0};
  int marks[2];
  double W[9];
  xal::HesSymGen(N, 2, done, kImg, kOps, marks, W, H.data());
  const double s[3] = {1, 1, -1};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // block (2,2) = R H(1,1) R
      EXPECT_DOUBLE_EQ(H[std::size_t((3 + j) * n + 3 + i)], s[i] * s[j] * R[std::size_t(j * n + i)]);
      // block (2,1) untouched
      EXPECT_EQ(H[std::size_t(j * n + 3 + i)], 0.0);
    }
}

TEST(SymGen, FixedAtomsAreNeverGenerated) {
  // Atom 1 on the plane (its own image), atom 2 not computed and also its
  // own image: no operation reaches it from a computed atom.
  const int img[4] = {1, 2, 1, 2};
  const int N = 2, n = 6;
  std::vector<double> H(36, 0.0);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < 3; ++i) H[std::size_t(j * n + i)] = 1.0 + i + j;
  const std::vector<double> H0 = H;
  const int done[2] = {1, 0};
  int marks[2];
  double W[9];
  xal::HesSymGen(N, 2, done, img, kOps, marks, W, H.data());
  EXPECT_EQ(H, H0);
}

TEST(SymGen, DipoleDerivativeCompletionAndAverage) {
  const int N = 2, n = 6;
  std::vector<double> D = randoms(18, 2), D0 = D;
  const int all[2] = {1, 1};
  int marks[2];
  double W[9];
  xal::DipSymGen(N, 2, all, kImg, kOps, marks, W, D.data());
  EXPECT_EQ(D, D0);
  // Atom 1 computed: atom 2 = R D_1 R.
  std::vector<double> E(18, 0.0);
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 3; ++i) E[std::size_t(c * n + i)] = D0[std::size_t(c * n + i)];
  const int one[2] = {1, 0};
  xal::DipSymGen(N, 2, one, kImg, kOps, marks, W, E.data());
  const double s[3] = {1, 1, -1};
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 3; ++i)
      EXPECT_DOUBLE_EQ(E[std::size_t(c * n + 3 + i)], s[i] * s[c] * D0[std::size_t(c * n + i)]);
  // SymDIPD of the completed set changes nothing; of a random set it gives
  // the average of D and its mirror image.
  std::vector<double> work(18), F = E;
  xal::SymDIPD(N, 2, kImg, kOps, W, work.data(), 1e-12, F.data());
  for (std::size_t k = 0; k < 18; ++k) EXPECT_NEAR(F[k], E[k], 1e-15);
  F = D0;
  xal::SymDIPD(N, 2, kImg, kOps, W, work.data(), 1e-12, F.data());
  for (int c = 0; c < 3; ++c)
    for (int a = 0; a < 2; ++a)
      for (int i = 0; i < 3; ++i) {
        const double mirror = s[i] * s[c] * D0[std::size_t(c * n + 3 * (1 - a) + i)];
        EXPECT_NEAR(F[std::size_t(c * n + 3 * a + i)], 0.5 * (D0[std::size_t(c * n + 3 * a + i)] + mirror), 1e-15);
      }
  // One operation: only the elements below the threshold change; one equal
  // to it stays.
  std::vector<double> G = {1e-7, 2e-6, 0.5, -1e-6, -3e-7, 0.1, 0, 0, 0};
  const std::vector<double> want = {0, 2e-6, 0.5, -1e-6, 0, 0.1, 0, 0, 0};
  const int img1[1] = {1};
  xal::SymDIPD(1, 1, img1, kOps, W, work.data(), 1e-6, G.data());
  EXPECT_EQ(G, want);
}

TEST(SymGen, StepDownBySymmetry) {
  // Atom 1 in the plane z = 0, atom 2 above it at (0, 0, 1).
  const double pos1[3] = {0.5, 0.2, 0.0}, pos2[3] = {0.0, 0.0, 1.0};
  const int img[4] = {1, 2, 1, 2};
  const std::vector<double> gup = {0.1, 0.2, 0.3, -0.4, 0.5, 0.6};
  const double dip[3] = {0.7, 0.8, 0.9};
  std::vector<double> gdown(6, 9.0);
  double dipdown[3] = {9, 9, 9};
  bool found = false;
  xal::StepDownSym(2, 2, 3, pos1, img, kOps, true, gup.data(), gdown.data(), dip, dipdown, found);
  ASSERT_TRUE(found);
  const std::vector<double> want = {0.1, 0.2, -0.3, -0.4, 0.5, -0.6};
  EXPECT_EQ(gdown, want);
  EXPECT_EQ(dipdown[2], -0.9);
  EXPECT_EQ(dipdown[0], 0.7);
  found = false;
  xal::StepDownSym(2, 2, 1, pos2, img, kOps, true, gup.data(), gdown.data(), dip, dipdown, found);
  EXPECT_FALSE(found);
}

TEST(SymGen, PolarizabilityTensor) {
  double S1[9], S2[9];
  // E only: the threshold edge.
  double a[9] = {2.0, 1e-6, 5e-7, 1e-6, 3.0, 0.0, 5e-7, 0.0, 4.0};
  xal::SymPOL(1, kOps, S1, S2, 1e-6, a);
  const double want[9] = {2.0, 1e-6, 0.0, 1e-6, 3.0, 0.0, 0.0, 0.0, 4.0};
  for (int k = 0; k < 9; ++k) EXPECT_EQ(a[k], want[k]) << k;
  // The mirror z = 0 removes xz and yz, keeps the rest.
  double b[9] = {2.0, 0.3, 0.7, 0.3, 3.0, -0.2, 0.7, -0.2, 4.0};
  xal::SymPOL(2, kOps, S1, S2, 1e-12, b);
  const double wantb[9] = {2.0, 0.3, 0.0, 0.3, 3.0, 0.0, 0.0, 0.0, 4.0};
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(b[k], wantb[k], 1e-15) << k;
  double c[9] = {2.0, 0.3, 0.0, 0.3, 3.0, 0.0, 0.0, 0.0, 4.0};
  xal::SymPOL(2, kOps, S1, S2, 1e-12, c);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(c[k], wantb[k], 1e-15) << k;
}

TEST(SymGen, PolarizabilityDerivatives) {
  const int N = 2, n = 6;
  const std::vector<double> P0 = randoms(36, 3);
  std::vector<double> P = P0, acc(36);
  double W[18];
  xal::SymPOLD(N, 2, kImg, kOps, W, acc.data(), 1e-12, P.data());
  // The mirror flips z: row (atom, c) of column (i, j) goes to the image
  // atom with the sign s_c s_i s_j.
  const double s[3] = {1, 1, -1};
  static constexpr int kI[6] = {0, 0, 1, 0, 1, 2}, kJ[6] = {0, 1, 1, 2, 2, 2};
  for (int q = 0; q < 6; ++q)
    for (int a = 0; a < 2; ++a)
      for (int c = 0; c < 3; ++c) {
        const double image = s[c] * s[kI[q]] * s[kJ[q]] * P0[std::size_t(q * n + 3 * (1 - a) + c)];
        EXPECT_NEAR(P[std::size_t(q * n + 3 * a + c)], 0.5 * (P0[std::size_t(q * n + 3 * a + c)] + image), 1e-15);
      }
  std::vector<double> Q = P;
  xal::SymPOLD(N, 2, kImg, kOps, W, acc.data(), 1e-12, Q.data());
  for (std::size_t k = 0; k < Q.size(); ++k) EXPECT_NEAR(Q[k], P[k], 1e-15);
}

class Tables : public xaltest::FreshJob {};

TEST_F(Tables, DerivativeTables) {
  const std::vector<std::string> sym = {"carbon12", "h       "};
  std::vector<double> D(18), P(36);
  for (std::size_t k = 0; k < D.size(); ++k) D[k] = 0.5 * double(k) - 3.0;
  for (std::size_t k = 0; k < P.size(); ++k) P[k] = 0.25 * double(k);
  xal::PrDipDer(6, 2, sym, D.data());
  xal::PrPolDer(6, 2, sym, P.data());
  const std::string o = output();
  EXPECT_NE(o.find("\n <== DIPOLE MOMENT DERIVATIVES  (atomic units) ==>\n\n"
                   "                    X          Y          Z\n"
                   "   1 carb  X   -3.00000    0.00000    3.00000 \n"
                   "           Y   -2.50000    0.50000    3.50000 \n"),
            std::string::npos)
      << o;
  EXPECT_NE(o.find("   2 h     X   -1.50000    1.50000    4.50000 \n"), std::string::npos);
  EXPECT_NE(o.find("\n <== POLARIZABILITY DERIVATIVES  (atomic units) ==>\n\n"
                   "                   XX         XY         YY         XZ         YZ         ZZ\n"
                   "   1 carb  X     0.0000     1.5000     3.0000     4.5000     6.0000     7.5000 \n"),
            std::string::npos)
      << o;
}

}  // namespace
