// The FTC grid set-up: shell classes and the sharp-shell basis, extents,
// grid box and sizes, overlaps, core and switching boxes, blocks, and the
// switching polynomials.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/pool.h"
#include "ftc/ftcgrid.h"
#include "ftc/tests/ftc_basis.h"
#include "tests/support/xaltest.h"

namespace {

using namespace xal;
using ftctest::TestBasis;
using ftctest::classify;
using ftctest::lay_box;

class FtcSetup : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(200000);
  }
};

// --------------------------------------------------------------- classes

TEST_F(FtcSetup, ClassesAtLevelOne) {
  struct Case {
    int type;
    std::vector<double> exps;
    int cls;
  };
  // Limits at level 1: s, p (and l) 1.52 / 6.06; d, d6 1.24 / 4.93; f,
  // f10 1.31 / 5.23; both comparisons strict; the first exponent decides.
  const std::vector<Case> cases = {
      {1, {6.06}, 2},  {1, {6.0600001}, 3}, {1, {1.52}, 1},      {1, {1.5200001}, 2},
      {2, {6.07}, 3},  {3, {6.07}, 3},      {3, {1.53}, 2},      {3, {1.52}, 1},
      {4, {4.93}, 2},  {4, {4.94}, 3},      {5, {4.94}, 3},      {5, {1.24}, 1},
      {6, {5.24}, 3},  {7, {5.24}, 3},      {7, {1.31}, 1},      {6, {1.32}, 2},
      {1, {7.0, 0.1}, 3}, {1, {0.1, 7.0}, 1},
  };
  for (const Case& c : cases) {
    PoolMark mark;
    TestBasis tb;
    tb.add(c.type, 0, 0, 0, c.exps);
    const FtcGrid g = classify(tb, 1);
    EXPECT_EQ(g.ISHARPNESS(1), c.cls) << "type " << c.type << " exponent " << c.exps[0];
    EXPECT_EQ(g.ncspl, c.cls == 3 ? 1 : 0);
    EXPECT_EQ(g.ncfpl, c.cls == 3 ? int(c.exps.size()) : 0);
  }
  // The other rows: a level-6 s shell at 3.14 is sharp, at 3.13 not.
  for (double a : {3.13, 3.14}) {
    PoolMark mark;
    TestBasis tb;
    tb.add(1, 0, 0, 0, {a});
    EXPECT_EQ(classify(tb, 6).ISHARPNESS(1), a > 3.13 ? 3 : 2);
  }
}

TEST_F(FtcSetup, SharpBasisTables) {
  // Sharp p, diffuse s, sharp d, sharp l (two primitives), intermediate f.
  TestBasis tb;
  tb.add(2, 1, 2, 3, {9.0}, {0.5})
      .add(1, 0, 0, 0, {0.2})
      .add(4, -1, 0, 2, {8.0}, {0.7})
      .add(3, 0.5, 0.25, -1, {12.0, 0.3}, {0.1, 0.2}, {0.3, 0.4})
      .add(6, 0, 0, 0, {3.0});
  const FtcGrid g = classify(tb, 1);
  EXPECT_EQ(g.ncspl, 3);
  EXPECT_EQ(g.ncfpl, 4);
  const std::vector<int> cls = {3, 1, 3, 3, 2}, sharps = {1, 3, 4}, sizes = {1, 1, 2}, types = {2, 4, 3},
                         smooth = {2, 5}, func = {1, 0, 4, 9, 0}, flag = {1, 0, 1, 1, 0};
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(g.ISHARPNESS(i), cls[std::size_t(i - 1)]);
    EXPECT_EQ(g.ICSPLFUNC(i), func[std::size_t(i - 1)]);
    EXPECT_EQ(g.ISHARPFLAG(i), flag[std::size_t(i - 1)]);
  }
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(g.ICSSHARPS(k), sharps[std::size_t(k - 1)]);
    EXPECT_EQ(g.ICSPLSIZE(k), sizes[std::size_t(k - 1)]);
    EXPECT_EQ(g.ICSPLTYPE(k), types[std::size_t(k - 1)]);
  }
  EXPECT_EQ(g.ICSNOSHARP(1), smooth[0]);
  EXPECT_EQ(g.ICSNOSHARP(2), smooth[1]);
  // PLBASDAT rows: exponent, coefficient, x, y, z, second coefficient; the
  // l shell's p coefficients in row 6, all its primitives copied.
  const std::vector<std::vector<double>> rows = {
      {9.0, 0.5, 1, 2, 3, 0}, {8.0, 0.7, -1, 0, 2, 0}, {12.0, 0.1, 0.5, 0.25, -1, 0.3}, {0.3, 0.2, 0.5, 0.25, -1, 0.4}};
  for (int p = 1; p <= 4; ++p)
    for (int r = 1; r <= 6; ++r) EXPECT_EQ(g.PLBASDAT(r, p), rows[std::size_t(p - 1)][std::size_t(r - 1)]) << p << " " << r;
  // Sharp p, d and s shells start at sharp functions 1, 4 and 9.
  TestBasis pds;
  pds.add(2, 0, 0, 0, {9.0}).add(4, 0, 0, 0, {9.0}).add(1, 0, 0, 0, {9.0});
  const FtcGrid h = classify(pds, 1);
  EXPECT_EQ(h.ICSPLFUNC(1), 1);
  EXPECT_EQ(h.ICSPLFUNC(2), 4);
  EXPECT_EQ(h.ICSPLFUNC(3), 9);
}

TEST_F(FtcSetup, EmptyBasisAndRefusals) {
  TestBasis none;
  const FtcGrid g = classify(none, 1);
  EXPECT_EQ(g.ncspl, 0);
  EXPECT_EQ(g.ncfpl, 0);
  // Shell types above f10 and levels outside the tables stop the set-up.
  TestBasis g15;
  g15.add(8, 0, 0, 0, {1.0});
  xaltest::expect_termination([&] { classify(g15, 1); });
  EXPECT_EQ(getchtrim("errm1"), "** Error no. 1 in determine_sharpdim **");
  EXPECT_EQ(getchtrim("errm2"), " unknown basis function");
  TestBasis s;
  s.add(1, 0, 0, 0, {1.0});
  for (int level : {0, 11}) {
    xaltest::expect_termination([&] { classify(s, level); });
    EXPECT_EQ(getchtrim("errm2"),
              "  accuracy level outside the exponent-limit table parameters:" + std::to_string(level) + " 10");
  }
  for (int level : {0, 9}) {
    FtcGrid gb;
    xaltest::expect_termination([&] { lay_box(s, gb, 2.75, 7, level); });
    EXPECT_EQ(getchtrim("errm1"), "** Error no. 2 in ftc_gridbox **");
    EXPECT_EQ(getchtrim("errm2"),
              "  accuracy level outside the shell-extent table parameters:" + std::to_string(level) + " 8");
  }
  FtcGrid flat;
  xaltest::expect_termination([&] { lay_box(s, flat, 0.0, 7, 7); });
  EXPECT_EQ(getchtrim("errm2"), "  internal error: grid density not positive");
}

// ----------------------------------------------------------- box and sizes

TEST_F(FtcSetup, EmptyBasisBox) {
  TestBasis none;
  FtcGrid g;
  lay_box(none, g, 2.75, 6, 6);
  for (double v : {g.Lxmin, g.Lxmax, g.Lymin, g.Lymax, g.Lzmin, g.Lzmax}) EXPECT_DOUBLE_EQ(v, -1 / 2.75);
  EXPECT_EQ(g.npwx, 1);
  EXPECT_EQ(g.npwy, 1);
  EXPECT_EQ(g.npwz, 1);
  EXPECT_EQ(g.PLDmax, 0.0);
}

TEST_F(FtcSetup, PointsOverAnEdge) {
  EXPECT_EQ(ftc_npoints(-1 / 2.75, 10 / 2.75, 2.75), 11);  // an edge of 4 bohr
  EXPECT_EQ(ftc_npoints(0.0, 4.0, 2.75), 11);
  EXPECT_EQ(ftc_npoints(0.0, 4.01, 2.75), 12);
}

TEST_F(FtcSetup, BoxHoldsOriginCentresAndEveryFirstRange) {
  // A molecule wholly at positive x, and a shell on the origin, whose first
  // box needs widening; the second range set (level 8) is not fitted.
  for (const auto& centre : std::vector<std::array<double, 3>>{{5.0, 6.0, 7.5}, {0.0, 0.0, 0.0}}) {
    PoolMark mark;
    TestBasis tb;
    tb.add(1, centre[0], centre[1], centre[2], {0.8}).add(2, centre[0] + 1.5, centre[1], centre[2] - 0.7, {0.5});
    FtcGrid g;
    lay_box(tb, g, 2.75, 1, 8);
    const double d = 2.75;
    EXPECT_LE(g.Lxmin, -1 / d + 1e-12);
    for (double v : {g.Lxmin, g.Lxmax, g.Lymin, g.Lymax, g.Lzmin, g.Lzmax})
      EXPECT_NEAR(v * d, std::round(v * d), 1e-9) << "limits on the grid";
    EXPECT_EQ(g.npwx, ftc_npoints(g.Lxmin, g.Lxmax, d));
    bool second_outside = false;
    for (int i = 1; i <= tb.ncs; ++i) {
      EXPECT_GE(g.IGRIDRANGES(1, i), 1);
      EXPECT_GE(g.IGRIDRANGES(3, i), 1);
      EXPECT_GE(g.IGRIDRANGES(5, i), 1);
      EXPECT_LE(g.IGRIDRANGES(2, i), g.npwx);
      EXPECT_LE(g.IGRIDRANGES(4, i), g.npwy);
      EXPECT_LE(g.IGRIDRANGES(6, i), g.npwz);
      for (int a = 0; a < 3; ++a) {
        // Both ranges of a shell are centred on the same line, one length on all axes.
        EXPECT_EQ(g.IGRIDRANGES(2 * a + 1, i) + g.IGRIDRANGES(2 * a + 2, i),
                  g.IGRIDRANGES2(2 * a + 1, i) + g.IGRIDRANGES2(2 * a + 2, i));
        EXPECT_EQ(g.IGRIDRANGES(2 * a + 2, i) - g.IGRIDRANGES(2 * a + 1, i), g.IGRIDRANGES(2, i) - g.IGRIDRANGES(1, i));
      }
      second_outside = second_outside || g.IGRIDRANGES2(1, i) < 1 || g.IGRIDRANGES2(2, i) > g.npwx;
      const int p = tb.inx[std::size_t(12 * i - 8)];
      EXPECT_DOUBLE_EQ(g.SHELLEXT(i), (i == 1 ? 2.98 : 3.20) / std::sqrt(tb.basdat[std::size_t(13 * (p - 1))]));
    }
    EXPECT_TRUE(second_outside);
  }
  // The widening is one step at a time: the origin shell's first box
  // (extent 3.3317 bohr at 2.75) fits only after Lxmin moved down.
  TestBasis o;
  o.add(1, 0, 0, 0, {0.8});
  FtcGrid g;
  lay_box(o, g, 2.75, 1, 1);
  const double first = (std::trunc(-2.75 * 2.98 / std::sqrt(0.8)) - 1) / 2.75;
  EXPECT_LT(g.Lxmin, first - 0.5 / 2.75);
  EXPECT_EQ(g.IGRIDRANGES(1, 1), 1);
}

TEST_F(FtcSetup, PairDiameter) {
  TestBasis tb;
  tb.add(1, 0, 0, 0, {1.0}).add(4, 3, 4, 0, {0.25}).add(1, 0, 0, 0.5, {4.0});
  FtcGrid g;
  lay_box(tb, g, 2.0, 2, 2);
  const double e1 = 3.17, e2 = 3.57 / 0.5, e3 = 3.17 / 2;
  EXPECT_DOUBLE_EQ(g.PLDmax, std::max({2 * e2, 5 + e1 + e2, std::sqrt(25.25) + e2 + e3}));
}

TEST_F(FtcSetup, FftSizes) {
  const std::vector<std::pair<int, int>> cases = {{2, 2},   {4, 4},   {6, 6},   {8, 8},   {10, 10}, {12, 12},
                                                  {16, 16}, {18, 18}, {20, 20}, {24, 24}, {30, 30}, {32, 32},
                                                  {14, 16}, {22, 24}, {26, 30}, {34, 36}, {38, 40}, {42, 48}};
  for (auto [n, m] : cases) EXPECT_EQ(ftc_fftsize(n), m) << n;
  // Padding: PLDmax griddens = 7.3 gives a pad of 8; 41 + 8 = 49 is made
  // even, 50 is accepted (pad 9). 20 + 8 = 28 becomes 30.
  FtcGrid g;
  g.griddens = 2.0;
  g.PLDmax = 3.65;
  g.npwx = 41;
  g.npwy = 20;
  g.npwz = 2;
  g.Lxo = 20.5;
  g.Lyo = 10.0;
  g.Lzo = 1.0;
  ftc_gridsize(g);
  EXPECT_EQ(g.npwxe, 50);
  EXPECT_DOUBLE_EQ(g.Lxe, 20.5 + 9 / 2.0);
  EXPECT_EQ(g.npwye, 30);
  EXPECT_DOUBLE_EQ(g.Lye, 10.0 + 10 / 2.0);
  EXPECT_EQ(g.npwze, 10);
  EXPECT_DOUBLE_EQ(g.Lze, 1.0 + 8 / 2.0);
}

// ------------------------------------------------ overlaps, boxes, blocks

// A record with hand-set ranges: sharp shells as listed, every shell's
// SHELLEXT2 and IGRIDRANGES2 given.
struct HandGrid {
  TestBasis tb;
  FtcGrid g;
  void finish(std::vector<double> ext2, std::vector<std::array<int, 6>> ranges, std::vector<int> sharp,
              int icorecut, int wide) {
    g.ncs = tb.ncs;
    g.ncspl = int(sharp.size());
    g.icorecut = icorecut;
    g.iswitchwide = wide;
    g.SHELLEXT2.take(tb.ncs);
    g.IGRIDRANGES2.take(6, tb.ncs);
    for (int i = 1; i <= tb.ncs; ++i) {
      g.SHELLEXT2(i) = ext2[std::size_t(i - 1)];
      for (int w = 1; w <= 6; ++w) g.IGRIDRANGES2(w, i) = ranges[std::size_t(i - 1)][std::size_t(w - 1)];
    }
    g.ICSSHARPS.take(g.ncspl);
    g.ICSPLTYPE.take(g.ncspl);
    for (int k = 1; k <= g.ncspl; ++k) {
      g.ICSSHARPS(k) = sharp[std::size_t(k - 1)];
      g.ICSPLTYPE(k) = tb.type(sharp[std::size_t(k - 1)]);
    }
    g.NSHARPOVS.take(g.ncspl);
    ftc_ovlcount(tb.view(), g);
    g.ISHARPOVS.take(g.maxsharpovs, g.ncspl);
    g.ISHARPBLOCK.take(g.ncspl);
    g.ISHARPGRIDRANGE1.take(6, g.ncspl);
    g.ISHARPGRIDRANGE2.take(6, g.ncspl);
  }
};

TEST_F(FtcSetup, OverlapListsUnionsAndCoreBoxes) {
  HandGrid h;
  // 1: sharp s at the origin; 2: a d shell on the same centre with a tiny
  // extent; 3: a p shell 2 bohr away (overlaps); 4: an s shell 30 bohr
  // away (does not); 5: a sharp p whose extent reaches shell 1.
  h.tb.add(1, 0, 0, 0, {9.0}).add(4, 0, 0, 0, {0.5}).add(2, 2, 0, 0, {0.4}).add(1, 30, 0, 0, {0.4}).add(2, 0, 0, 1.5, {8.0});
  h.finish({1.0, 1e-6, 1.5, 1.0, 1.0},
           {{{10, 22, 10, 22, 10, 22}}, {{15, 17, 15, 17, 15, 17}}, {{0, 40, 12, 20, 11, 21}},
            {{100, 110, 10, 20, 10, 20}}, {{12, 18, 12, 18, 16, 22}}},
           {1, 5}, 1, 1);
  FtcGrid& g = h.g;
  EXPECT_EQ(g.NSHARPOVS(1), 4);
  EXPECT_EQ(g.NSHARPOVS(2), 2);  // 1 and itself; shell 3 at exactly the sum of the extents
  EXPECT_EQ(g.maxsharpovs, 4);
  ftc_sharpovl(h.tb.view(), kSharpBlockLimit, g);
  const std::vector<int> list1 = {1, 2, 3, 5};
  for (int r = 1; r <= 4; ++r) EXPECT_EQ(g.ISHARPOVS(r, 1), list1[std::size_t(r - 1)]);
  // Union of 1, 2, 3 and 5's own range: x 0..40, y 10..22, z 10..22.
  const std::array<int, 6> u1 = {0, 40, 10, 22, 10, 22};
  // Own range 10..22: half 6, M = 9, centre 16; core 7..25, with the
  // switching zone (h = 10) 16 - 19 .. 16 + 19, each end clipped to the union.
  const std::array<int, 6> core = {7, 25, 10, 22, 10, 22}, zone = {0, 35, 10, 22, 10, 22};
  for (int w = 1; w <= 6; ++w) {
    EXPECT_EQ(g.IGRIDRANGES2(w, 1), u1[std::size_t(w - 1)]) << w;
    EXPECT_EQ(g.ISHARPGRIDRANGE1(w, 1), core[std::size_t(w - 1)]) << w;
    EXPECT_EQ(g.ISHARPGRIDRANGE2(w, 1), zone[std::size_t(w - 1)]) << w;
  }
  // Shell 5 is treated after shell 1: shell 1's widened union enters its own.
  EXPECT_EQ(g.IGRIDRANGES2(1, 5), 0);
  EXPECT_EQ(g.IGRIDRANGES2(2, 5), 40);
  EXPECT_EQ(g.switching.width(), 10.0);
  EXPECT_EQ(g.ISHARPBLOCK(1), 1);
  EXPECT_EQ(g.ISHARPBLOCK(2), 1);
}

TEST_F(FtcSetup, BlocksUnderTheLimit) {
  struct Case {
    std::vector<std::array<int, 6>> ranges;  // one s shell each, far apart
    std::vector<int> blocks;
  };
  const std::vector<Case> cases = {
      // 100, 100, 40 million: exactly at the cap; one more point opens block 2.
      {{{{1, 1000, 1, 1000, 1, 100}}, {{1, 1000, 1, 1000, 1, 100}}, {{1, 1000, 1, 1000, 1, 40}}, {{1, 1, 1, 1, 1, 1}}},
       {1, 1, 1, 2}},
      // A first shell over the cap: block 1 stays empty.
      {{{{1, 1000, 1, 1000, 1, 241}}, {{1, 10, 1, 10, 1, 10}}}, {2, 3}},
  };
  for (const Case& c : cases) {
    PoolMark mark;
    HandGrid h;
    std::vector<int> sharp;
    for (std::size_t i = 0; i < c.ranges.size(); ++i) {
      h.tb.add(1, 100.0 * double(i), 0, 0, {9.0});
      sharp.push_back(int(i) + 1);
    }
    h.finish(std::vector<double>(c.ranges.size(), 1.0), c.ranges, sharp, 0, 0);
    ftc_sharpovl(h.tb.view(), kSharpBlockLimit, h.g);
    for (std::size_t k = 0; k < c.blocks.size(); ++k) EXPECT_EQ(h.g.ISHARPBLOCK(int(k) + 1), c.blocks[k]) << k;
    EXPECT_EQ(h.g.switching.width(), 4.0);
    EXPECT_EQ(h.g.ISHARPGRIDRANGE1(1, 1), 0);  // not filled without icorecut
  }
}

TEST_F(FtcSetup, SwitchingPolynomials) {
  FtcSwitch sw;
  sw.set(4);
  const std::vector<double> falling = {0.96240234375, 0.65625, 0.16943359375, 0.0};
  for (int d = 1; d <= 4; ++d) {
    EXPECT_EQ(sw.falling(d), falling[std::size_t(d - 1)]) << d;
    EXPECT_EQ(sw.rising(4 - d), falling[std::size_t(d - 1)]) << d;
  }
  EXPECT_EQ(sw.falling(0), 1.0);
  sw.set(10);  // coefficients of 20 to 45 in Horner form: 1e-14 rounding at the ends
  EXPECT_NEAR(sw.rising(10), 1.0, 2e-14);
  EXPECT_EQ(sw.rising(0), 0.0);
  EXPECT_NEAR(sw.falling(10), 0.0, 2e-14);
  // Zero slopes at the ends of the zone (central differences).
  const double e = 1e-4;
  for (double t : {0.0, 10.0}) {
    EXPECT_NEAR((sw.rising(t + e) - sw.rising(t - e)) / (2 * e), 0.0, 1e-7) << t;
    EXPECT_NEAR((sw.falling(t + e) - sw.falling(t - e)) / (2 * e), 0.0, 1e-7) << t;
  }
  EXPECT_NEAR((sw.rising(5 + e) - sw.rising(5 - e)) / (2 * e), 1.875 / 10, 1e-7);
}

}  // namespace
