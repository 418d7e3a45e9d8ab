// Primitive-pair data of pair blocks and the list of kept quartets.
//  PairBlockData.Prefactors         p, 1/p and K against the closed form on
//                                   both routes: same centre, the cut at 32,
//                                   a shell without centre
//  PairBlockData.LayoutByRoute      primitive-pair order, route-1 offsets,
//                                   route 2 from the first pair's exponents
//  PairBlockData.LongestContractions  route 2 at and past the reader's limit
//  PairBlockData.CheckRun           one empty request, nothing else
//  PairBlockData.KetSide            the ket writes its own record fields
//  KeptQuartets.*                   prselect on triangles and rectangles
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/pool.h"
#include "integrals/engine/blkstate.h"
#include "integrals/engine/prepbl.h"
#include "integrals/setup/settings.h"
#include "tests/support/blockfix.h"
#include "tests/support/xaltest.h"

namespace {

using xaltest::ShellSpec;

// Closed form of the prefactor.
double kref(double a, double b, double r2) {
  // An argument of exactly 32 still gives a value, since only a larger one is cut to 0. With r2 =
  // 0 the exponential is 1, which is the largest K for the two exponents.
  const double x = a * b / (a + b) * r2;
  return x > 32.0 ? 0.0 : std::pow(a * b, 0.75) / (a + b) * std::exp(-x);
}

class PairBlockData : public xaltest::FreshJob {
 protected:
  xal::PassStats stats;
  // Members are initialised in declaration order, so stats has to stay above st, whose initialiser
  // uses it.
  xal::BlockState st{xal::twelcom, stats};
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(100000);
  }
};

TEST_F(PairBlockData, Prefactors) {
  // With a = b = 1 the argument is r2 / 2: distance 8 gives exactly 32, and 8.000001 gives about
  // 32.000008, just over the cut.
  const struct {
    const char* what;
    double a, b;
    std::array<double, 3> A, B;
    int ca, cb;  // centre numbers (0: none)
  } cases[] = {
      {"same centre", 0.8, 1.3, {0.1, 0.2, 0.3}, {0.1, 0.2, 0.3}, 1, 1},
      {"ordinary", 0.5, 2.0, {0, 0, 0}, {1, 2, -1}, 1, 2},
      {"argument exactly 32", 1.0, 1.0, {0, 0, 0}, {8, 0, 0}, 1, 2},
      {"argument just above 32", 1.0, 1.0, {0, 0, 0}, {8.000001, 0, 0}, 1, 2},
      {"second shell without centre", 0.7, 0.4, {1, 1, 1}, {5, 5, 5}, 1, 0},
  };
  for (int route : {1, 2}) {
    for (const auto& c : cases) {
      xaltest::alloc_pool(100000);
      xal::twelcom.iroute = route;
      // Shell 1 carries b and shell 2 carries a, so pair (2,1) below has a on its first shell.
      auto bb = xaltest::make_block_basis({c.A, c.B}, {{1, c.cb, {c.b}, {{1.0}}},
                                                        {1, c.ca, {c.a}, {{1.0}}}});
      const int p = bb.add_pair(2, 1);
      auto blocks = xaltest::make_pair_blocks({{p}});
      xal::prepblij(st, 1, bb.inx.data(), blocks.npairs.data(), blocks.ldb, bb.ishell.data(),
                    bb.jshell.data(), blocks.table.data());
      // r2 stays 0 when either shell has centre number 0, whatever the coordinates say. In the
      // last case the points are 48 apart in squared distance, which would give an argument of
      // about 12.2, so a K that used them would fail the check.
      double r2 = 0;
      if (c.ca > 0 && c.cb > 0)
        for (int u = 0; u < 3; ++u) r2 += (c.A[u] - c.B[u]) * (c.A[u] - c.B[u]);
      // With one pair and one primitive pair the two routes share a layout: p, 1/p and K are three
      // successive words.
      const double* d = xal::bl(st.bpdij);
      EXPECT_EQ(d[0], c.a + c.b) << c.what;
      EXPECT_EQ(d[1], 1.0 / (c.a + c.b)) << c.what;
      // The tolerance scales with K at zero distance because the expected value itself can be 0.
      // For a = b = 1 it is 5e-16, still well below the K of about 6.3e-15 at argument 32.
      EXPECT_NEAR(d[2], kref(c.a, c.b, r2), 1e-15 * kref(c.a, c.b, 0.0)) << c.what;
      if (std::string(c.what) == "argument exactly 32") {
        EXPECT_GT(d[2], 0.0);
      }
      if (std::string(c.what) == "argument just above 32") {
        EXPECT_EQ(d[2], 0.0);
      }
      EXPECT_EQ(st.bnpij, 1);
      EXPECT_EQ(st.bnppij, 1);
    }
  }
}

// Shell 3: 3 primitives; shells 1 and 2: 2 primitives each on two other
// centres. Block 1: pairs (3,1) and (3,2), npp = 6.
TEST_F(PairBlockData, LayoutByRoute) {
  const std::vector<std::array<double, 3>> centres{{0, 0, 0}, {0, 0, 1.2}, {0.5, 0.5, 0}};
  // The six sums 6, 4.5, 3, 1.5, 2.25 and 0.75 all differ, so a wrong primitive order shows up in
  // p. They are also exact in binary, which suits the exact comparisons.
  const std::vector<double> ei{4.0, 1.0, 0.25}, ej{2.0, 0.5};
  for (int route : {1, 2}) {
    xaltest::alloc_pool(100000);
    xal::twelcom.iroute = route;
    auto bb = xaltest::make_block_basis(
        centres, {{1, 2, ej, {{1, 1}}}, {1, 3, ej, {{1, 1}}}, {1, 1, ei, {{1, 1, 1}}}});
    const int p12 = bb.add_pair(3, 1), p13 = bb.add_pair(3, 2);
    auto blocks = xaltest::make_pair_blocks({{p12, p13}});
    xal::prepblij(st, 1, bb.inx.data(), blocks.npairs.data(), blocks.ldb, bb.ishell.data(),
                  bb.jshell.data(), blocks.table.data());
    EXPECT_EQ(st.bnpij, 2);
    // The count covers the whole block: 2 pairs times 3 * 2 primitive pairs.
    EXPECT_EQ(st.bnppij, 12);
    const double* d = xal::bl(st.bpdij);
    // Squared distances from shell 3 to shells 1 and 2: 1.2^2 = 1.44 and 0.5^2 + 0.5^2 = 0.5.
    const double r2[] = {1.44, 0.5};
    for (int t = 1; t <= 2; ++t)
      for (int u = 0; u < 3; ++u)
        for (int v = 0; v < 2; ++v) {
          const int pp = u * 2 + v + 1;  // 1-based; pp 4 = second of i, first of j
          const double a = ei[u], b = ej[v];
          double p, rp, k;
          if (route == 1) {
            // Route 1 stores every quantity per pair, with the pair index running fastest, in
            // three arrays of 2 * 6 = 12 words. Pair 2, pp 3 has at = 1 + 2 * 2 = 5, so its K is
            // d[29].
            const int at = (t - 1) + 2 * (pp - 1);
            p = d[at];
            rp = d[12 + at];
            k = d[24 + at];
          } else {
            // Route 2 stores p and 1/p once for the block, 6 words each, and only K per pair. The
            // same values serve both pairs here because shells 1 and 2 have equal exponents. K of
            // pair 2, pp 3 is d[12 + 1 + 4] = d[17].
            p = d[pp - 1];
            rp = d[6 + pp - 1];
            k = d[12 + (t - 1) + 2 * (pp - 1)];
          }
          EXPECT_EQ(p, a + b) << "route " << route << " pair " << t << " pp " << pp;
          EXPECT_EQ(rp, 1.0 / (a + b));
          EXPECT_NEAR(k, kref(a, b, r2[t - 1]), 1e-15) << "route " << route << " pp " << pp;
        }
    if (route == 1) {
      // nb = 2: K of pair 2, primitive pair 3 is word 2*12 + (3-1)*2 + 2 of
      // the array (1-based).
      EXPECT_NEAR(d[2 * 12 + (3 - 1) * 2 + 2 - 1], kref(ei[1], ej[0], 0.5), 1e-15);
      EXPECT_EQ(d[3], ei[0] + ej[1]);  // p(pair 2, pp 2): shells' own exponents
    }
  }
}

TEST_F(PairBlockData, CheckRun) {
  auto bb = xaltest::make_block_basis({{0, 0, 0}}, {{1, 1, {1.0}, {{1.0}}}});
  const int p = bb.add_pair(1, 1);
  auto blocks = xaltest::make_pair_blocks({{p}});
  xal::twelcom.chec = 1;
  // Marker values: the checks at the end find them unchanged only if the check run leaves the
  // block record and the statistics alone.
  st.bpdij = 77;
  st.bnppij = 78;
  st.bnpij = 79;
  stats.tpairs = 1.5;
  int nreq0, nmark;
  xal::PoolWord last0, avail, highw, basem1;
  xal::memstat(nreq0, nmark, last0, avail, highw, basem1);
  xal::prepblij(st, 1, bb.inx.data(), blocks.npairs.data(), blocks.ldb, bb.ishell.data(),
                bb.jshell.data(), blocks.table.data());
  int nreq;
  xal::PoolWord last;
  xal::memstat(nreq, nmark, last, avail, highw, basem1);
  // The request is counted although last does not move, which is how an empty request shows.
  EXPECT_EQ(nreq, nreq0 + 1);
  EXPECT_EQ(last, last0);
  EXPECT_EQ(st.bpdij, 77);
  EXPECT_EQ(st.bnppij, 78);
  EXPECT_EQ(st.bnpij, 79);
  EXPECT_EQ(stats.tpairs, 1.5);
}

// Route 2's scratch holds two shells of the reader's longest contraction;
// a longer one, possible only in tables not read by it, stops.
TEST_F(PairBlockData, LongestContractions) {
  xal::twelcom.iroute = 2;
  // Two shells of 30 primitives give 900 primitive pairs, the largest case that must pass; 31
  // gives 961 and must stop.
  for (int n : {30, 31}) {
    xaltest::alloc_pool(100000);
    std::vector<double> e(n), c(n, 1.0);
    for (int u = 0; u < n; ++u) e[u] = 0.1 * (u + 1);
    auto bb = xaltest::make_block_basis({{0, 0, 0}}, {{1, 1, e, {c}}, {1, 1, e, {c}}});
    const int p = bb.add_pair(1, 2);
    auto blocks = xaltest::make_pair_blocks({{p}});
    auto run = [&] {
      xal::prepblij(st, 1, bb.inx.data(), blocks.npairs.data(), blocks.ldb, bb.ishell.data(),
                    bb.jshell.data(), blocks.table.data());
    };
    if (n == 30) {
      run();
      EXPECT_EQ(st.bnppij, 900);
      // K follows 900 words of p and 900 of 1/p, so the first one is d[1800]. Both shells share a
      // centre, hence r2 = 0.
      EXPECT_NEAR(xal::bl(st.bpdij)[2 * 900 - 1 + 1], kref(0.1, 0.1, 0.0), 1e-15);
    } else {
      const auto t = xaltest::expect_termination(run);
      EXPECT_NE(output().find("more primitive pairs in a pair block"), std::string::npos);
    }
  }
}

TEST_F(PairBlockData, KetSide) {
  auto bb = xaltest::make_block_basis({{0, 0, 0}}, {{1, 1, {1.0, 2.0}, {{1.0, 1.0}}}});
  const int p = bb.add_pair(1, 1);
  // Block 1 is left empty and the pair sits in block 2, so the call below must pick its block by
  // number.
  auto blocks = xaltest::make_pair_blocks({{}, {p}});
  st.bpdij = 5;
  xal::prepblkl(st, 2, bb.inx.data(), blocks.npairs.data(), blocks.ldb, bb.ishell.data(),
                bb.jshell.data(), blocks.table.data());
  EXPECT_EQ(st.bpdij, 5);
  EXPECT_EQ(st.bnpkl, 1);
  // A shell paired with itself still yields the full 2 * 2 primitive pairs, not a triangle of 3.
  EXPECT_EQ(st.bnppkl, 4);
  EXPECT_EQ(xal::bl(st.bpdkl)[1], 3.0);  // pp 2: 1.0 + 2.0
}

TEST(KeptQuartets, TrianglesAndRectangles) {
  // kr = 0 selects a triangle, where the column runs up to the row, and the other values used here
  // select a rectangle. Flags run with the column fastest. Expected rows and columns count from
  // the start of the range: rows 2 to 3 with flags 1, 0, 7 keep (1,1) and (2,2), and 7 shows that
  // any non-zero flag keeps its quartet.
  const struct {
    const char* what;
    int kr, r1, r2, c1, c2;
    std::vector<int> flags;
    std::vector<int> rows, cols, kept;
  } cases[] = {
      {"diagonal, three bra pairs, all flags", 0, 1, 3, 1, 0, {1, 1, 1, 1, 1, 1},
       {1, 2, 2, 3, 3, 3}, {1, 1, 2, 1, 2, 3}, {1, 2, 3, 4, 5, 6}},
      {"diagonal from position 2", 0, 2, 3, 2, 0, {1, 0, 7}, {1, 2}, {1, 2}, {1, 3}},
      {"rectangle 2 x 3, some flags", 3, 4, 5, 2, 4, {0, 1, 0, 1, 0, 1},
       {1, 2, 2}, {2, 1, 3}, {2, 4, 6}},
      {"all flags 0", 2, 1, 2, 1, 2, {0, 0, 0, 0}, {}, {}, {}},
      {"empty range", 2, 3, 2, 1, 2, {}, {}, {}, {}},
  };
  for (const auto& c : cases) {
    const std::size_t n = c.flags.size();
    // The extra element keeps its -1 as a guard behind the block and gives the empty range a valid
    // buffer.
    std::vector<int> rows(n + 1, -1), cols(n + 1, -1), kept(n + 1, -1), map(n + 1, -1);
    const int k = xal::prselect(c.kr, c.r1, c.r2, c.c1, c.c2, rows.data(), cols.data(),
                                c.flags.data(), kept.data(), map.data());
    // This has to be an ASSERT, because the loop below indexes the expected lists up to k.
    ASSERT_EQ(k, int(c.rows.size())) << c.what;
    for (int e = 0; e < k; ++e) {
      EXPECT_EQ(rows[e], c.rows[e]) << c.what << " entry " << e + 1;
      EXPECT_EQ(cols[e], c.cols[e]) << c.what << " entry " << e + 1;
      EXPECT_EQ(kept[e], c.kept[e]) << c.what << " entry " << e + 1;
    }
    // map holds the running number of a kept quartet and 0 for a dropped one: flags 1, 0, 7 give
    // 1, 0, 2.
    int e = 0;
    for (std::size_t q = 0; q < n; ++q) {
      const bool on = c.flags[q] != 0;
      EXPECT_EQ(map[q], on ? ++e : 0) << c.what << " quartet " << q + 1;
    }
    EXPECT_EQ(map[n], -1) << c.what << ": nothing past the block";
  }
}

}  // namespace
