// Symmetry completion of Hessian and dipole-derivative blocks.
//   HesSymGen  a mirror pair (block (2,2) = R H(1,1) R, block (2,1) left to
//              the caller); an atom fixed by every operation is never
//              generated
//   DipSymGen  every atom computed: nothing changes; a mirror pair
//   SymDIPD    one operation only cleans small elements; the group average
//              of a mirror pair; the threshold edge
//   StepDownSym  the mirror z = 0 maps the z step up of an atom in the
//              plane onto its step down; an atom off the plane finds none
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "tests/support/xaltest.h"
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

}  // namespace
