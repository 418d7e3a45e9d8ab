// Connectivity matrix.
//   Distance     the bonding border of C-C and C-H from the table radii
//   Join         a far diatomic, two molecules joined at their closest contact
//                (and every contact of the same length), no seed for n > 2
//   Chain        collinear triangles: the longer bond from i goes
//   Given        bonds entered by the caller stay
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "molecule/connmat.h"

namespace {

struct Conn {
  int n;
  std::vector<int> ic;
  int ierr = 99;
  bool b(int i, int j) const { return ic[std::size_t(i - 1 + n * (j - 1))] != 0; }
  int bonds() const {
    int c = 0;
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j < i; ++j) c += b(i, j);
    return c;
  }
};

Conn conn(const std::vector<int>& z, const std::vector<double>& xyz, std::vector<int> ic = {}) {
  Conn c{int(z.size()), ic.empty() ? std::vector<int>(z.size() * z.size(), 0) : ic};
  xal::ConnMAT(c.n, z.data(), xyz.data(), 0.85, c.ic.data(), c.ierr);
  for (int i = 1; i <= c.n; ++i) {
    EXPECT_FALSE(c.b(i, i));
    for (int j = 1; j <= c.n; ++j) EXPECT_EQ(c.b(i, j), c.b(j, i));
  }
  return c;
}

TEST(ConnMAT, DistanceBorder) {
  // sqrt(R R')/0.85 with the single-precision table values.
  const double cc = double(2.93f) / 0.85, ch = std::sqrt(double(1.42f) * double(2.93f)) / 0.85;
  const struct {
    int z1, z2;
    double r;
    bool bonded;
  } cases[] = {{6, 6, cc * (1 - 1e-9), true}, {6, 6, cc * (1 + 1e-9), false},
               {1, 6, ch * (1 - 1e-9), true}, {1, 6, ch * (1 + 1e-9), false}};
  for (const auto& c : cases) {
    // A carbon bonded to both keeps the molecule connected without a join.
    const auto r = conn({c.z1, c.z2, 6}, {0, 0, 0, c.r, 0, 0, c.r / 2, 1.0, 0});
    EXPECT_TRUE(r.b(1, 3) && r.b(2, 3));
    EXPECT_EQ(r.b(1, 2), c.bonded) << c.z1 << "-" << c.z2 << " at " << c.r;
  }
  EXPECT_NEAR(cc, 3.447, 5e-4);
  EXPECT_NEAR(ch, 2.400, 5e-4);
}

TEST(ConnMAT, JoinsFragments) {
  // A diatomic too far apart for the distance test.
  auto r = conn({2, 2}, {0, 0, 0, 20, 0, 0});
  EXPECT_EQ(r.ierr, 0);
  EXPECT_TRUE(r.b(1, 2));
  // Three noble-gas atoms far apart: no seed.
  r = conn({18, 18, 18}, {0, 0, 0, 30, 0, 0, 0, 30, 0});
  EXPECT_EQ(r.ierr, -1);
  EXPECT_EQ(r.bonds(), 0);
  // Two H2 molecules side by side: joined by both equal shortest contacts.
  r = conn({1, 1, 1, 1}, {0, 0, 0, 1.4, 0, 0, 0, 6, 0, 1.4, 6, 0});
  EXPECT_EQ(r.ierr, 0);
  EXPECT_TRUE(r.b(1, 2) && r.b(3, 4) && r.b(1, 3) && r.b(2, 4));
  EXPECT_EQ(r.bonds(), 4);
  // A third H2 further away joins at its own closest contact.
  r = conn({1, 1, 1, 1, 1, 1}, {0, 0, 0, 1.4, 0, 0, 0, 6, 0, 1.4, 6.5, 0, 0, 0, 20, 0, 0, 21.4});
  EXPECT_EQ(r.ierr, 0);
  EXPECT_TRUE(r.b(1, 3));
  EXPECT_FALSE(r.b(2, 4));
  EXPECT_TRUE(r.b(1, 5));
  EXPECT_EQ(r.bonds(), 5);
  // One atom: failure.
  r = conn({1}, {0, 0, 0});
  EXPECT_EQ(r.ierr, -1);
}

TEST(ConnMAT, StraightChainTriangles) {
  // Three carbons on a line, all within bonding distance. Atoms j < k < i.
  // j at an end (j, k, i in line order): i-j is the longer bond and goes.
  auto r = conn({6, 6, 6}, {0, 0, 0, 1.5, 0, 0, 3.0, 0, 0});
  EXPECT_TRUE(r.b(1, 2) && r.b(2, 3));
  EXPECT_FALSE(r.b(1, 3));
  // j at an end with i nearer j than k (line order j, i, k): i-k goes.
  r = conn({6, 6, 6}, {0, 0, 0, 3.0, 0, 0, 1.5, 0, 0});
  EXPECT_TRUE(r.b(3, 1) && r.b(2, 1));
  EXPECT_FALSE(r.b(3, 2));
  // j in the middle: the angle at j is 180 degrees and all three bonds stay.
  r = conn({6, 6, 6}, {0, 0, 0, -1.5, 0, 0, 1.5, 0, 0});
  EXPECT_EQ(r.bonds(), 3);
}

TEST(ConnMAT, GivenBondsStay) {
  std::vector<int> ic(9, 0);
  ic[0 + 3 * 2] = ic[2 + 3 * 0] = 1;  // 1-3, far apart
  const auto r = conn({1, 1, 1}, {0, 0, 0, 1.4, 0, 0, 0, 0, 15}, ic);
  EXPECT_EQ(r.ierr, 0);
  EXPECT_TRUE(r.b(1, 3));
  EXPECT_TRUE(r.b(1, 2));
  EXPECT_EQ(r.bonds(), 2);
}

}  // namespace
