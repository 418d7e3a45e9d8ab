// Density maxima of the pair-list driver's screening.
//  DensityMaxima.QuartetWords       get_maxscreen's table for every word, the
//                                   MP2 words' fixed-pair rule (last match,
//                                   no match), the stops
//  DensityMaxima.SuperBlock*        dmax_find_4b: 50 against 51 atoms, "mp2d",
//                                   the combinations, "mp2 " over the fixed
//                                   shells' partners bounding every quartet,
//                                   the stops
//  DensityMaxima.Screening          dmxpair: the first test, the row and
//                                   column ends, equality kept, flags already
//                                   0, factors and dmx_over
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/numeric.h"
#include "framework/pool.h"
#include "integrals/setup/dmxpair.h"
#include "integrals/setup/settings.h"
#include "tests/support/blockfix.h"
#include "tests/support/xaltest.h"

namespace {

int pk(int a, int b) { return a >= b ? a * (a - 1) / 2 + b : b * (b - 1) / 2 + a; }

class DensityMaxima : public xaltest::StatJob {
 protected:
  // A 6 x 6 matrix whose element (a, b) is (10 a + b)/100, or with sym
  // (10 max + min)/100.
  static std::vector<double> tens(bool sym) {
    std::vector<double> d(36);
    for (int a = 1; a <= 6; ++a)
      for (int b = 1; b <= 6; ++b)
        d[size_t(a - 1) + 6 * size_t(b - 1)] =
            sym ? (10.0 * std::max(a, b) + std::min(a, b)) / 100 : (10.0 * a + b) / 100;
    return d;
  }
  // iis, jjs of the packed pairs of n shells.
  void pairs(int n) {
    iis.clear();
    jjs.clear();
    for (int a = 1; a <= n; ++a)
      for (int b = 1; b <= a; ++b) iis.push_back(a), jjs.push_back(b);
  }
  // The plan's Schwarz matrix (n x n) in the pool.
  void schwarz(const std::vector<double>& X, int n) {
    xal::getmem(n * n, xal::twelcom.schwarz);
    std::copy(X.begin(), X.end(), xal::pool_doubles(xal::twelcom.schwarz, n * n).begin());
    xal::twelcom.ncsx = n;
  }
  std::vector<int> iis, jjs;
};

TEST_F(DensityMaxima, QuartetWords) {
  struct Case {
    const char* word;
    std::array<int, 4> q;
    std::array<int, 2> fixed;
    double want;
  };
  // Quartet (1 2|3 4) of D(a, b) = (10a + b)/100: d(i,j) .12, d(k,l) .34,
  // d(i,k) .13, d(i,l) .14, d(j,k) .23, d(j,l) .24; d(l,j) .42, d(k,j) .32,
  // d(l,i) .41, d(k,i) .31.
  const Case cases[] = {
      {"fock", {1, 2, 3, 4}, {0, 0}, 5.44},
      {"forc", {1, 2, 3, 4}, {0, 0}, 0.2266 * 0.2266},
      {"coul", {1, 2, 3, 4}, {0, 0}, 5.44},
      {"shif", {1, 2, 3, 4}, {0, 0}, 0.34},
      {"cphf", {1, 2, 3, 4}, {0, 0}, 0.24},
      {"mp2 ", {1, 2, 3, 4}, {1, 3}, 0.42},  // {i, k}: d(l, j)
      {"mp2 ", {1, 2, 3, 4}, {3, 1}, 0.42},
      {"lmp2", {1, 2, 3, 4}, {1, 4}, 0.32},  // {i, l}: d(k, j)
      {"mp2d", {1, 2, 3, 4}, {2, 3}, 0.41},  // {j, k}: d(l, i)
      {"mp2 ", {1, 2, 3, 4}, {2, 4}, 0.31},  // {j, l}: d(k, i)
      // {i, k} and {j, l} both the fixed pair: the last match, d(k, i).
      {"mp2 ", {1, 2, 2, 1}, {1, 2}, 0.21},
      // No cross pair is the fixed pair: the largest of the four.
      {"mp2 ", {1, 2, 3, 4}, {5, 6}, 0.42},
  };
  const std::vector<double> D = tens(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " fixed " + std::to_string(c.fixed[0]) + "," +
                 std::to_string(c.fixed[1]));
    EXPECT_NEAR(xal::get_maxscreen(D.data(), 6, c.q[0], c.q[1], c.q[2], c.q[3], c.word, c.fixed),
                c.want, 1e-15);
  }
  EXPECT_NE(stop_output([&] { xal::get_maxscreen(D.data(), 6, 1, 2, 3, 4, "hess", {0, 0}); })
                .find("no hess type screening"),
            std::string::npos);
  EXPECT_NE(stop_output([&] { xal::get_maxscreen(D.data(), 6, 1, 2, 3, 4, "xyzw", {0, 0}); })
                .find("\"xyzw\""),
            std::string::npos);
}

TEST_F(DensityMaxima, SuperBlockMaxima) {
  // Bra pairs of the fixed shell 3: (3,1), (3,2), (4,3), (5,3); ket pairs
  // of shell 2: (2,1), (2,2), (6,2). Decoded: i 3..5, j 1..3, k 2..6, l 1..2.
  const xal::PairSide bra = xaltest::make_pair_side({{pk(3, 1), pk(3, 2), pk(4, 3), pk(5, 3)}});
  const xal::PairSide ket = xaltest::make_pair_side({{pk(2, 1), pk(2, 2), pk(6, 2)}});
  xal::PairList pl;
  pl.ij = bra;
  pl.kl = ket;
  pl.nsuper = 1;
  xal::getmem4(2, pl.nblock4);
  xal::pool_ints(pl.nblock4, 2)[0] = 1;
  xal::pool_ints(pl.nblock4, 2)[1] = 1;
  st.pairs = &pl;
  st.mp2pair = {3, 2};
  const std::vector<double> D = tens(true);
  struct Case {
    const char* word;
    int atoms;
    double want;
  };
  // dij .53, dkl .62, dik .65, dil .52, djk .63, djl .32; "mp2 " over the
  // partners j in {1, 2, 4, 5} and l in {1, 2, 6}: D(5, 6) = .65.
  const Case cases[] = {
      {"fock", 50, 1.0},  {"hess", 50, 1.0},  {"fock", 51, 9.92},
      {"coul", 51, 9.92}, {"shif", 51, 0.62}, {"cphf", 51, 0.65},
      {"mp2 ", 51, 0.65},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " " + std::to_string(c.atoms));
    xal::twelcom.nax = c.atoms;
    st.denmax = -1.0;
    xal::dmax_find_4b(st, 1, D.data(), 6, c.word);
    EXPECT_NEAR(st.denmax, c.want, 1e-14);
  }
  // "mp2 " bounds the density factor of every quartet of the super-block.
  xal::twelcom.nax = 51;
  xal::dmax_find_4b(st, 1, D.data(), 6, "mp2 ");
  for (int v = 1; v <= bra.count(1); ++v)
    for (int w = 1; w <= ket.count(1); ++w) {
      int i = 0, j = 0, k = 0, l = 0;
      xal::ijpair(bra.pair(1, v), i, j);
      xal::ijpair(ket.pair(1, w), k, l);
      EXPECT_LE(xal::get_maxscreen(D.data(), 6, i, j, k, l, "mp2 ", st.mp2pair), st.denmax)
          << i << j << k << l;
    }
  // "mp2d" takes the store's value without reading the pair lists.
  st.pairs = nullptr;
  xal::setrval("dmx_mp2d", 0.25);
  xal::dmax_find_4b(st, 1, D.data(), 6, "mp2d");
  EXPECT_EQ(st.denmax, 0.25);
  st.pairs = &pl;
  EXPECT_NE(stop_output([&] { xal::dmax_find_4b(st, 1, D.data(), 6, "hess"); })
                .find("not ready for hessian"),
            std::string::npos);
  EXPECT_NE(stop_output([&] { xal::dmax_find_4b(st, 1, D.data(), 6, "lmp2"); }).find("\"lmp2\""),
            std::string::npos);
}

// "forc" with dij = dkl = 1 and the cross maxima 0: (4 dij dkl)^2 = 16.
TEST_F(DensityMaxima, SuperBlockForces) {
  xal::PairList pl;
  pl.ij = xaltest::make_pair_side({{pk(2, 1)}});
  pl.kl = xaltest::make_pair_side({{pk(4, 3)}});
  pl.nsuper = 1;
  xal::getmem4(2, pl.nblock4);
  xal::pool_ints(pl.nblock4, 2)[0] = 1;
  xal::pool_ints(pl.nblock4, 2)[1] = 1;
  st.pairs = &pl;
  std::vector<double> D(16, 0.0);
  D[1] = D[4] = 1.0;    // (2,1), (1,2)
  D[11] = D[14] = 1.0;  // (4,3), (3,4)
  xal::twelcom.nax = 51;
  xal::dmax_find_4b(st, 1, D.data(), 4, "forc");
  EXPECT_EQ(st.denmax, 16.0);
}

TEST_F(DensityMaxima, Screening) {
  // Shells 1..4; thr = 2^-20 so that X D X = thr^2 holds exactly.
  const double thr = std::ldexp(1.0, -20), x0 = thr;
  pairs(4);
  xal::intthres(st, thr);
  st.scrwd = "mp2 ";
  st.mp2pair = {1, 1};
  st.denmax = 1.0;
  std::vector<double> D(16, 1.0);
  // A diagonal super-block of three bra pairs (the ket pairs are the bra
  // pairs): (1,1), (2,1), (3,1); quartet positions (v - 1) v/2 + w.
  const xal::PairSide bra = xaltest::make_pair_side({{pk(1, 1), pk(2, 1), pk(3, 1)}});
  struct Case {
    const char* what;
    std::array<double, 3> X;    // Schwarz values of the three pairs
    double denmax;
    std::vector<int> flags_in;  // 6 quartets
    std::vector<int> want;
  };
  const double lo = std::nextafter(x0, 0.0);
  const std::vector<int> all(6, 1);
  const std::vector<Case> cases = {
      {"equality keeps every quartet", {x0, x0, x0}, 1.0, all, {1, 1, 1, 1, 1, 1}},
      {"the first pairs fail: nothing", {lo, lo, lo}, 1.0, all, {0, 0, 0, 0, 0, 0}},
      // Row 2 fails against the first ket pair: positions 2 .. 6 go.
      {"a row fails", {x0, lo * 0.5, x0}, 1.0, all, {1, 0, 0, 0, 0, 0}},
      // Sorted values 2, 0.75, 0.5 (times thr): row 2 keeps its first
      // column (position 2) and loses its second (3); row 3 passes at
      // equality, keeps column 1 (4) and loses the rest (5, 6).
      {"a column fails", {2 * x0, 0.75 * x0, 0.5 * x0}, 1.0, all, {1, 1, 0, 1, 0, 0}},
      {"a flag 0 stays 0", {x0, x0, x0}, 1.0, {1, 0, 1, 0, 1, 1}, {1, 0, 1, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> X(16, 0.0);
    auto put = [&](int a, int b, double v) {
      X[size_t(a - 1) + 4 * size_t(b - 1)] = X[size_t(b - 1) + 4 * size_t(a - 1)] = v;
    };
    put(1, 1, c.X[0]);
    put(2, 1, c.X[1]);
    put(3, 1, c.X[2]);
    schwarz(X, 4);
    st.denmax = c.denmax;
    std::vector<int> flags = c.flags_in;
    std::vector<double> factors(6, -1.0);
    xal::setrval("dmx_over", -7.0);
    xal::dmxpair(st, 6, 4, iis.data(), jjs.data(), bra, 1, 1, 3, bra, 1, 1, 0, 0, D.data(),
                 flags.data(), factors.data());
    EXPECT_EQ(flags, c.want);
    bool any = false;
    for (size_t q = 0; q < 6; ++q) {
      if (flags[q]) EXPECT_EQ(factors[q], 1.0);
      any = any || flags[q];
    }
    EXPECT_EQ(xal::getrvalf("dmx_over"), c.want == std::vector<int>(6, 0) ? -7.0 : any ? 1.0 : 0.0);
  }
}

}  // namespace
