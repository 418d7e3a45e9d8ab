// Site-symmetry weights, orbital characters and the symmetry switch.
#include <gtest/gtest.h>

#include <vector>

#include "properties/population/propsym.h"

namespace {

struct SiteCase {
  const char* what;
  double X[3], p[3];
  int nsym, ngener;
  int codes[7];
  double weight;
  std::vector<int> list;
};

TEST(PropSym, SiteSymWtTable) {
  // One atom, every operation maps it onto itself.
  const int nupr[7] = {1, 1, 1, 1, 1, 1, 1};
  const SiteCase cases[] = {
      {"D2h origin, reflections as generators", {0, 0, 0}, {1, 2, 3}, 7, 3,
       {1, 2, 3, 4, 5, 6, 7}, 8.0, {1, 2, 3}},
      {"point in the mirror plane x = 0", {0, 0, 0}, {0, 2, 3}, 7, 3, {1, 2, 3, 4, 5, 6, 7},
       4.0, {1, 2, 3}},
      {"negative deciding value", {0, 0, 0}, {1, -2, 3}, 7, 3, {1, 2, 3, 4, 5, 6, 7}, 0.0,
       {1, 2}},
      {"nucleus off every element", {0.5, 0.5, 0.5}, {1, 2, 3}, 7, 3, {1, 2, 3, 4, 5, 6, 7},
       1.0, {}},
      {"C2v nucleus on the axis", {0, 0, 0.7}, {1, 1, 1}, 3, 2, {1, 2, 4}, 4.0, {1, 2}},
      {"C2v point in both planes", {0, 0, 0.7}, {0, 0, 2}, 3, 2, {1, 2, 4}, 1.0, {1, 2, 4}},
      {"rotations 4 and 5 give 6", {0, 0, 0}, {0, 1, 0}, 2, 2, {4, 5}, 1.0, {6}},
      {"inversion alone", {0, 0, 0}, {-1, -1, 2}, 1, 1, {7}, 2.0, {7}},
  };
  for (const auto& c : cases) {
    double w = -1;
    int count = -1, list[7] = {0};
    xal::SiteSymWt(1, 1, c.X, c.p, c.nsym, c.ngener, c.codes, nupr, w, count, list);
    EXPECT_EQ(w, c.weight) << c.what;
    ASSERT_EQ(count, int(c.list.size())) << c.what;
    for (int i = 0; i < count; ++i) EXPECT_EQ(list[i], c.list[i]) << c.what;
  }
  // An operation that moves the atom is never a site operation.
  const int moved[2] = {2, 1};
  double X[3] = {0, 0, 0}, p[3] = {1, 1, 1}, w = 0;
  int count = -1, list[7], codes[1] = {1};
  xal::SiteSymWt(2, 1, X, p, 1, 1, codes, moved, w, count, list);
  EXPECT_EQ(w, 1.0);
  EXPECT_EQ(count, 0);
}

TEST(PropSym, OrbitalCharacters) {
  // Three functions: s at the origin, px at the origin, and a pair of
  // functions exchanged by the plane x = 0 (images 3 <-> 4).
  const int nbf = 4;
  const int codes[1] = {1};
  int symf[7 * nbf] = {};
  symf[0 + 7 * 0] = 1;
  symf[0 + 7 * 1] = -2;
  symf[0 + 7 * 2] = 4;
  symf[0 + 7 * 3] = 3;
  std::vector<double> w1(nbf), w2(nbf);
  {
    const double C[3 * nbf] = {2, 0, 0, 0,  0, 3, 0, 0,  0, 0, 1, -1};
    int chars[3 * 7] = {};
    bool pass = false;
    xal::OrbSymChk(nbf, 3, 1, codes, symf, C, w1.data(), w2.data(), chars, pass);
    EXPECT_TRUE(pass);
    EXPECT_EQ(chars[0], 1);
    EXPECT_EQ(chars[1], -1);
    EXPECT_EQ(chars[2], -1);
  }
  {
    // A mixture of an even and an odd orbital fails; so does a symmetry
    // broken beyond 1e-5.
    for (const double c4 : {0.0, 1.0 - 1e-4}) {
      const double C[nbf] = {1, 1, 1, c4};
      int chars[7] = {};
      bool pass = true;
      xal::OrbSymChk(nbf, 1, 1, codes, symf, C, w1.data(), w2.data(), chars, pass);
      EXPECT_FALSE(pass) << c4;
    }
    const double C[nbf] = {0, 0, 1, 1.0 - 1e-7};
    int chars[7] = {};
    bool pass = false;
    xal::OrbSymChk(nbf, 1, 1, codes, symf, C, w1.data(), w2.data(), chars, pass);
    EXPECT_TRUE(pass);
    EXPECT_EQ(chars[0], 1);
  }
  bool pass = false;
  xal::OrbSymChk(nbf, 0, 1, codes, symf, nullptr, w1.data(), w2.data(), nullptr, pass);
  EXPECT_TRUE(pass);
}

TEST(PropSym, SetNoSymListsEveryAtom) {
  int nsym = 3, ngener = 2, n = 0, list[4] = {0, 0, 0, 0};
  xal::SetNoSym(4, nsym, ngener, n, list);
  EXPECT_EQ(nsym, 0);
  EXPECT_EQ(ngener, 0);
  EXPECT_EQ(n, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list[i], i + 1);
}

}  // namespace
