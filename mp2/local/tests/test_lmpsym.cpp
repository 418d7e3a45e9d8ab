// Pair numbering and the symmetry of orbitals and pairs.
//  LmpNumbering.Tables   lmpairnum (all strong; one pair not strong),
//      lmpairmat (only diagonals strong; a neglected pair gets no number),
//      lmpairlst (an image pair's domain copied), sortshort
//  LmpSymmetry.Orbitals  lmorbimg at an overlap of exactly 1 - tau and
//      within it, both signs; lmsymorb images with and without a sign
//      change, and the warning block that turns symmetry off
//  LmpSymmetry.Unique    lmuniqmo: orbitals 1-3 with operation 1
//      exchanging 1 and 3; no symmetry; lmsymdom maps the domain
//  LmpSymmetry.Pairs     equip without symmetry; weak and neglected pairs
//      (tables of the strong and weak pairs only); two diagonal pairs
//      exchanged by operation 2; the stop when an image is not strong
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/fatal.h"
#include "mp2/local/lmpairs.h"
#include "mp2/local/lmsym.h"
#include "tests/support/xaltest.h"

namespace {

using I16 = std::vector<std::int16_t>;
using I32 = std::vector<int>;

class LmpNumbering : public xaltest::FreshJob {};
class LmpSymmetry : public xaltest::FreshJob {};

// The not-strong mask of n orbitals from the strong flags by pair number.
std::vector<std::int8_t> mask(int n, const std::vector<int>& strong) {
  std::vector<std::int8_t> m(std::size_t(n * n), -1);
  int p = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j, ++p)
      if (strong[std::size_t(p)]) m[std::size_t(i + j * n)] = m[std::size_t(j + i * n)] = 0;
  return m;
}

TEST_F(LmpNumbering, Tables) {
  I16 nd(6, -7);
  xal::lmpairnum(mask(3, {1, 1, 1, 1, 1, 1}), 3, nd);
  EXPECT_EQ(nd, (I16{0, 1, 0, 2, 3, 0}));
  I16 nd2(5, -7);
  xal::lmpairnum(mask(3, {1, 1, 1, 0, 1, 1}), 3, nd2);  // (3,1) not strong
  EXPECT_EQ(nd2, (I16{0, 1, 0, 2, 0}));

  I16 w(4, -7);
  xal::lmpairmat(2, I32{1, 0, 2}, w);
  EXPECT_EQ(w, (I16{0, 1, 1, 0}));
  // (1,1) 1, (2,1) weak, (2,2) 2, (3,1) neglected, (3,2) weak, (3,3) 3
  I16 w3(9, -7);
  xal::lmpairmat(3, I32{1, 0, 2, -1, 0, 3}, w3);
  EXPECT_EQ(w3, (I16{0, 1, 0, 1, 0, 2, 0, 2, 0}));

  // all six pairs strong; (3,2) (strong number 5, off-diagonal number 3)
  // is the image of (2,1) (strong number 2, off-diagonal number 1)
  std::vector<int> pairmult(12, 0);
  for (int p = 0; p < 6; ++p) pairmult[std::size_t(2 * p)] = 1;
  pairmult[8] = -2;
  pairmult[9] = 1;
  const int ld = 4;
  I16 lst = {1, 2, 3, 0, 5, 6, 0, 0, 9, 9, 9, 9};
  I16 siz = {3, 2, 1};
  xal::lmpairlst(pairmult, lst, siz, 3, ld, mask(3, {1, 1, 1, 1, 1, 1}), nd);
  EXPECT_EQ(siz, (I16{3, 2, 3}));
  EXPECT_EQ(lst, (I16{1, 2, 3, 0, 5, 6, 0, 0, 1, 2, 3, 9}));

  struct Case {
    I16 in, out;
  };
  const Case cases[] = {{{}, {}}, {{4}, {4}}, {{3, 1, 2}, {1, 2, 3}}, {{5, 2, 5, 2, -1}, {-1, 2, 2, 5, 5}},
                        {{1, 2, 3, 4}, {1, 2, 3, 4}}, {{32767, -32768, 0}, {-32768, 0, 32767}}};
  for (Case c : cases) {
    xal::sortshort(c.in);
    EXPECT_EQ(c.in, c.out);
  }
}

TEST_F(LmpSymmetry, Orbitals) {
  // one function mapped onto itself: s = C(1,o) sc(1)
  const int same[7] = {1, -1};
  const double C[1] = {1.0};
  const double tau = 1.0 / 1048576.0;  // 2^-20: 1 - tau exact
  struct Case {
    double sc;
    int op, want;
  };
  const Case cases[] = {{1.0 - tau, 1, 0}, {1.0 - tau / 2, 1, 1}, {1.0 + tau / 2, 1, 1}, {1.0 + tau, 1, 0},
                        {1.0 - tau / 2, 2, -1}, {-(1.0 - tau), 1, 0}, {-1.0, 1, -1}, {0.3, 1, 0}};
  for (const Case& c : cases) {
    const double sc[1] = {c.sc};
    EXPECT_EQ(xal::lmorbimg(1, sc, C, 1, same, c.op, tau), c.want) << c.sc << " op " << c.op;
  }

  // two functions exchanged by the operation (with or without a sign)
  const double S[4] = {1.0, 0.2, 0.2, 1.0};
  // orbitals normalised over S: (a, a) and (b, -b)
  const double a = 1.0 / std::sqrt(2.4), b = 1.0 / std::sqrt(1.6);
  const double Cs[4] = {a, a, b, -b};
  struct Img {
    int f1, f2;
    std::vector<int> want;
  };
  const Img imgs[] = {{2, 1, {1, -2}}, {-2, -1, {-1, 2}}};
  for (const Img& c : imgs) {
    int fun[14] = {};
    fun[0] = c.f1;
    fun[7] = c.f2;
    int nsym = 1;
    std::vector<int> orbimg(2, 99);
    xal::lmsymorb(2, 2, nsym, Cs, S, fun, orbimg, 3, 1e-8);
    EXPECT_EQ(nsym, 1);
    EXPECT_EQ(orbimg, c.want);
  }
  EXPECT_NE(output().find(" Symmetry Op #.:   1  VO    2  ->    2"), std::string::npos) << output();
  EXPECT_EQ(output().find("has no relative"), std::string::npos);

  // an orbital without image: (1, 0) and a mixture; symmetry goes off
  const double Cm[4] = {1.0, 0.0, 0.6, 0.8};
  const double I2[4] = {1.0, 0.0, 0.0, 1.0};
  int fun[14] = {};
  fun[0] = 2;
  fun[7] = 1;
  int nsym = 1;
  std::vector<int> orbimg(2, 99);
  const std::size_t mark = output().size();
  xal::lmsymorb(2, 2, nsym, Cm, I2, fun, orbimg, 1, 1e-8);
  EXPECT_EQ(nsym, 0);
  const std::string out = output().substr(mark);
  EXPECT_NE(out.find(" orbital no 1 operation 1 has no relative\n orbital no 2 operation 1 has no relative\n"
                     " There are orbitals without symmetry equivalent \n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(" Try rerunning with EQOR=N where N <8 eg 6 or 5\n"
                     " Rather than stopping we will turn symmetry off\n"
                     " ********WARNING   SYMMETRY TURNED OFF***********\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("Symmetry Op"), std::string::npos);
}

TEST_F(LmpSymmetry, Unique) {
  std::vector<int> rec(6, 99);
  xal::lmuniqmo(rec, 3, 1, I32{3, 2, 1}, 3);
  EXPECT_EQ(rec, (std::vector<int>{-3, 1, 1, 0, 2, 0}));
  EXPECT_NE(output().find(" mo list:\n orbital no 1 is related to 3 symmetry operation 1\n"
                          " orbital no 2 is unique orbital # 1\n orbital no 3 is unique orbital # 2\n"),
            std::string::npos)
      << output();
  xal::lmuniqmo(rec, 3, 0, {}, 1);
  EXPECT_EQ(rec, (std::vector<int>{1, 0, 2, 0, 3, 0}));

  // orbital 1 is the image of 3 under operation 1, which maps function f
  // onto 5 - f (function 2 with a sign change)
  int fun[28] = {};
  for (int f = 1; f <= 4; ++f) fun[7 * (f - 1)] = f == 2 ? -3 : 5 - f;
  const int ld = 3;
  I16 lists = {9, 9, 9, 1, 2, 0, 1, 2, 4};
  I16 sizes = {0, 2, 3};
  xal::lmsymdom(I32{-3, 1, 1, 0, 2, 0}, fun, lists, sizes, 3, ld, 1);
  EXPECT_EQ(sizes, (I16{3, 2, 3}));
  EXPECT_EQ(lists, (I16{4, 3, 1, 1, 2, 0, 1, 2, 4}));
}

TEST_F(LmpSymmetry, Pairs) {
  // three orbitals, only the diagonal pairs strong (numbers 1, 2, 3)
  const std::vector<std::int8_t> ns = mask(3, {1, 0, 1, 0, 0, 1});
  std::vector<int> pidx(9);
  int p = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j <= i; ++j) pidx[std::size_t(i + 3 * j)] = pidx[std::size_t(j + 3 * i)] = ++p;
  const std::vector<int> pairmap = {1, 0, 2, 0, 0, 3};
  const I16 weaknum(9, 0);
  std::vector<int> mult(6, 99), uniq(3, 99);

  xal::EquipCounts c = xal::equip(mult, uniq, 3, {}, 0, ns, pidx, pairmap, 1, weaknum, false, 3);
  EXPECT_EQ(mult, (std::vector<int>{1, 0, 1, 0, 1, 0}));
  EXPECT_EQ(uniq, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(c.nsus, 3);
  EXPECT_EQ(c.nsu, 3);
  EXPECT_EQ(c.nsund, 0);

  // operation 1 leaves every orbital in place, operation 2 exchanges 1 and 3
  const std::vector<int> orbimg = {1, 2, 3, 3, 2, 1};
  c = xal::equip(mult, uniq, 3, orbimg, 2, ns, pidx, pairmap, 3, weaknum, false, 3);
  EXPECT_EQ(mult, (std::vector<int>{-3, 2, 1, 0, 2, 0}));
  EXPECT_EQ(uniq, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(c.nsus, 2);
  EXPECT_EQ(c.nsu, 2);
  EXPECT_EQ(c.nsund, 0);
  EXPECT_NE(output().find(" Pair no 1 is related to 3\n symmetry operation no: 2\n"), std::string::npos) << output();
  EXPECT_NE(output().find(" Pair no 3 is unique pair no 2\n Multiplicity = 2\n"), std::string::npos);

  // weak pairs (2,1) and (3,2), (3,1) neglected: the tables hold the three
  // strong and two weak pairs only (sentinels after them stay)
  {
    I16 wn(9, 0);
    xal::lmpairmat(3, I32{1, 0, 2, -1, 0, 3}, wn);
    std::vector<int> m2(10 + 4, 77), u2(5 + 2, 77);
    const xal::EquipCounts c2 = xal::equip(std::span<int>(m2).first(10), std::span<int>(u2).first(5), 3, {}, 0, ns,
                                           pidx, pairmap, 1, wn, true, 3);
    EXPECT_EQ(c2.nsu, 5);
    EXPECT_EQ(c2.nsus, 3);
    EXPECT_EQ((std::vector<int>(m2.begin() + 10, m2.end())), (std::vector<int>{77, 77, 77, 77}));
    EXPECT_EQ((std::vector<int>(u2.begin() + 5, u2.end())), (std::vector<int>{77, 77}));
    EXPECT_EQ((std::vector<int>(u2.begin(), u2.begin() + 5)), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_NE(output().find(" s+w 5\n"), std::string::npos) << output();
  }

  // (3,3) weak while its image (1,1) is strong
  const std::vector<std::int8_t> ns2 = mask(3, {1, 0, 1, 0, 0, 0});
  const std::string out = stop_output(
      [&] { xal::equip(mult, uniq, 3, orbimg, 2, ns2, pidx, I32{1, 0, 2, 0, 0, 0}, 1, weaknum, false, 2); });
  EXPECT_NE(out.find(" something is wrong: 0 1 1 3 3 2\n"), std::string::npos) << out;
  EXPECT_NE(out.find("not strong"), std::string::npos);
}

}  // namespace
