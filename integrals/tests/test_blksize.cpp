// Block memory, block sizes and prices.
//  BlockEstimate.*   memest1/memest2 against hand-worked classes; task codes
//  BlockMemLimit.*   the raise at need = limit, no raise, a pool too small
//                    for the limit or the raised limit (the memory stop)
//  QuartetLimit.*    blkqlim table: override, c >= 14, sp/p columns, cache, tasks
//  SmallBlocks.*     random shapes: blksplit and the run-time list agree, the
//                    list covers every quartet once and no block exceeds J;
//                    " wrong number of blocks "
//  BlockSizer.*      fatal 970 and 925; in a job step the step's memory stop
//  BlockPrice.*      prices of hand-worked classes
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "framework/depot.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "integrals/engine/blkwork.h"
#include "integrals/setup/blkmem.h"
#include "integrals/setup/blkprice.h"
#include "integrals/setup/blksize.h"
#include "integrals/setup/settings.h"
#include "tests/support/blockfix.h"
#include "tests/support/xaltest.h"

namespace {

// The two lines of the last fatal report.
std::string report() { return xal::getchtrim("errm1") + "|" + xal::getchtrim("errm2"); }

xal::QuartetShape shape(std::array<int, 4> c, std::array<int, 4> n, int nij, int nkl, bool same,
                        std::array<int, 4> g = {0, 0, 0, 0}) {
  xal::QuartetShape q;
  for (int u = 0; u < 4; ++u) {
    q.c[u] = c[u];
    q.n[u] = n[u];
    q.g[u] = g[u];
  }
  q.nij = nij;
  q.nkl = nkl;
  q.same_block = same;
  return q;
}

TEST(BlockEstimate, HandWorkedClasses) {
  struct Case {
    const char* what;
    xal::QuartetShape q;
    int route, task;
    std::int64_t A, B, C, D;
  };
  const std::vector<Case> cases = {
      {"(ss|ss) fock route 2", shape({1, 1, 1, 1}, {1, 1, 1, 1}, 1, 1, true), 2, 1, 17, 16, 16, 32},
      {"(ss|ss) fock route 1", shape({1, 1, 1, 1}, {1, 1, 1, 1}, 1, 1, true), 1, 1, 3, 21, 21, 41},
      {"(pp|pp) forc route 2", shape({2, 2, 2, 2}, {1, 1, 1, 1}, 2, 3, false), 2, 3, 203, 18, 17, 6677},
  };
  for (const auto& c : cases) {
    const xal::MemEstimate m = c.route == 1 ? xal::memest1(c.q, c.task) : xal::memest2(c.q, c.task);
    EXPECT_EQ(m.A, c.A) << c.what;
    EXPECT_EQ(m.B, c.B) << c.what;
    EXPECT_EQ(m.C, c.C) << c.what;
    EXPECT_EQ(m.D, c.D) << c.what;
  }
  std::int64_t r1 = 0, r2 = 0;
  xal::memestr(shape({1, 1, 1, 1}, {1, 1, 1, 1}, 1, 1, true), 1, r1, r2);
  EXPECT_EQ(r1, 4);
  EXPECT_EQ(r2, 0);
  EXPECT_EQ(xal::estimate_task(13), 3);
  EXPECT_EQ(xal::estimate_task(5), 1);
  EXPECT_EQ(xal::estimate_task(11), 1);
  // Distinct blocks count the ket pair term too.
  EXPECT_EQ(xal::memest2(shape({1, 1, 1, 1}, {1, 1, 1, 1}, 1, 1, false), 1).A, 17 + 3);
}

// One s shell, one pair block of one pair.
struct OneBlock {
  std::vector<int> inx = std::vector<int>(12, 0);
  std::vector<int> ipairs{1}, inpairs{1}, iis{1}, jjs{1};
  OneBlock() {
    inx[4] = 1;
    inx[11] = 1;
  }
};

class BlockMemLimit : public xaltest::StatJob {
 protected:
  void SetUp() override {
    pool_words = 10000;
    StatJob::SetUp();
    xal::twelcom.iforwhat = 1;
    xal::setival("ioffset", 0);
  }
  OneBlock b;
  void run(int lcore) {
    xal::blkmemor(1, b.ipairs.data(), b.inpairs.data(), b.iis.data(), b.jjs.data(), b.inx.data(),
                  lcore, 2);
  }
};

TEST_F(BlockMemLimit, RaiseAtEqualNeed) {
  // The need of (ss|ss) on route 2: 81 by memest2, 26 for the driver's
  // own arrays (memdrv).
  xal::twelcom.limxmem = 107;
  run(1000);
  EXPECT_EQ(xal::twelcom.limxmem, 123);
  EXPECT_EQ(stat(), "   limxmem redefined:  old= 107  new= 123\n");
}

TEST_F(BlockMemLimit, NoRaiseLeavesUnitAlone) {
  xal::twelcom.limxmem = 108;
  run(1000);
  EXPECT_EQ(xal::twelcom.limxmem, 108);
  EXPECT_EQ(stat(), "");
}

// A pool too small for the limit, or for the raised limit, is the step's
// memory stop (status 9): the memory card that holds the limit above
// ioffset (7 here) is named.
TEST_F(BlockMemLimit, PoolTooSmallForTheLimit) {
  xal::setival("ioffset", 7);
  xal::pool_step("scf");
  const struct {
    int lcore, limxmem;
    const char* report;
  } cases[] = {
      {57, 81, "  ***ERROR*** Step scf needs a work pool of at least 88 words; the memory card gave 10000"},
      {97, 81, "  ***ERROR*** Step scf needs a work pool of at least 131 words; the memory card gave 10000"},
  };
  for (const auto& c : cases) {
    xal::twelcom.limxmem = c.limxmem;
    xal::io::flush(6);
    const std::size_t before = output().size();
    const auto t = xaltest::expect_termination([&] { run(c.lcore); });
    EXPECT_EQ(t.status, 9) << c.lcore;
    const std::string o = output().substr(before);
    EXPECT_NE(o.find(std::string(c.report) + "\n  A memory card mem=1 (1 million words) would be enough"),
              std::string::npos)
        << o;
    xal::io::OpenSpec append;  // the stop closed every unit
    append.append = true;
    xal::io::open(6, (dir / "out.txt").string(), append);
  }
  xal::pool_step("");
}

TEST(QuartetLimit, Table) {
  struct Case {
    const char* what;
    std::array<int, 4> c;
    int task, limblks, cach, want;
  };
  const std::vector<Case> cases = {
      {"(ss|ss)", {1, 1, 1, 1}, 1, 0, 16384, 1000},
      {"(ss|ss) hess", {1, 1, 1, 1}, 4, 0, 16384, 100},
      {"(ss|ss) double cache", {1, 1, 1, 1}, 1, 0, 32768, 2000},
      {"(ss|ss) small cache", {1, 1, 1, 1}, 1, 0, 8192, 1000},
      {"(pp|pp) forc", {2, 2, 2, 2}, 3, 0, 16384, 18},
      {"(sp sp|ss)", {3, 3, 1, 1}, 1, 0, 16384, 200},
      {"(sp p|ss)", {3, 2, 1, 1}, 1, 0, 16384, 225},
      {"(dd|dd)", {4, 4, 4, 4}, 1, 0, 16384, 12},
      {"(hh|hh): c >= 14", {7, 7, 7, 7}, 1, 0, 16384, 1},
      {"limblks override", {7, 7, 7, 7}, 1, 7, 16384, 7},
      {"limblks below 0 is adjusted", {1, 1, 1, 1}, 1, -3, 16384, 1000},
  };
  for (const auto& c : cases) {
    xal::twelcom.limblks = c.limblks;
    xal::twelcom.cach = c.cach;
    EXPECT_EQ(xal::blkqlim(shape(c.c, {1, 1, 1, 1}, 1, 1, false), c.task), c.want) << c.what;
  }
  xal::integral_settings_reset();
}

TEST(SmallBlocks, RandomShapesAgree) {
  std::mt19937 rng(4);
  for (int trial = 0; trial < 3000; ++trial) {
    const bool diag = rng() % 2;
    const int nij = 1 + int(rng() % 40), nkl = diag ? nij : 1 + int(rng() % 40);
    const int J = 1 + int(rng() % (trial % 3 == 0 ? 2000 : 60));
    const xal::SplitCount sc = xal::blksplit(nij, nkl, diag, J, 5, 7, 11);
    std::vector<xal::SmallBlock> list;
    if (diag)
      xal::blkdiag(2, nij, J, list);
    else
      xal::blkoffd(3, 1, nij, nkl, J, list);
    ASSERT_EQ(int(list.size()), sc.s) << nij << " " << nkl << " " << diag << " J=" << J;
    std::map<std::pair<int, int>, int> hits;
    std::int64_t qmax = 0;
    for (const auto& b : list) {
      int nq = 0;
      for (int p = b.ij1; p <= b.ij2; ++p)
        for (int q = b.kl1; q <= (b.kl2 == 0 ? p : b.kl2); ++q, ++nq) ++hits[{p, q}];
      EXPECT_EQ(nq, b.nq);
      if (sc.s > 1) {
        EXPECT_LE(b.nq, J);
      }
      qmax = std::max<std::int64_t>(qmax, b.nq);
    }
    EXPECT_EQ(qmax, sc.qmax);
    const int all = diag ? nij * (nij + 1) / 2 : nij * nkl;
    ASSERT_EQ(int(hits.size()), all);
    for (const auto& h : hits) {
      EXPECT_EQ(h.second, 1);
      EXPECT_TRUE(diag ? h.first.second <= h.first.first : h.first.second <= nkl);
    }
  }
}

TEST(SmallBlocks, EdgeShapes) {
  // A limit equal to the whole super-block gives one block; J = 15 cuts a
  // diagonal super-block into chunks of 3 pairs.
  EXPECT_EQ(xal::blksplit(4, 5, false, 20, 1, 1, 1).s, 1);
  EXPECT_EQ(xal::blksplit(4, 5, false, 19, 1, 1, 1).s, 2);
  std::vector<xal::SmallBlock> list;
  xal::blkdiag(1, 9, 15, list);
  ASSERT_EQ(list.size(), 3u + 3u);  // pair count a multiple of 3: no strips
  EXPECT_EQ(list[0].ij2 - list[0].ij1 + 1, 3);
  EXPECT_EQ(list[0].kl2, 0);
}

using SmallBlocksRun = xaltest::FreshJob;

TEST_F(SmallBlocksRun, WrongNumberOfBlocks) {
  std::vector<int> inpairs = {3};
  std::vector<int> t0(8), t1(8), t2(8), t3(8), t4(8), t5(8), t6(8);
  int* const t[7] = {t0.data(), t1.data(), t2.data(), t3.data(), t4.data(), t5.data(), t6.data()};
  EXPECT_EQ(xal::blksizen(1, 1, 1, 1, t, inpairs.data(), 6), 6);
  xaltest::expect_termination([&] { xal::blksizen(4, 1, 1, 2, t, inpairs.data(), 6); });
  EXPECT_EQ(report(), "** Error no. 4 in blksizer **|  wrong number of blocks parameters:1 2");
}

TEST_F(BlockMemLimit, RunTimeListInThePool) {
  // Diagonal super-block of 3 pairs under J = 2: e = 1, three triangles and
  // three squares of one quartet; the quartet tables for the largest (1).
  std::vector<int> inpairs = {3};
  int before = 0;
  xal::getmem(0, before);
  xal::relmem(1);
  xal::blksizew(st, 1, 1, 1, 6, 2, inpairs.data());
  const auto nq = xal::pool_ints(st.blkwork.blktab[1], 6);
  const auto kl2 = xal::pool_ints(st.blkwork.blktab[7], 6);
  EXPECT_EQ(std::vector<int>(nq.begin(), nq.end()), (std::vector<int>{1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(std::vector<int>(kl2.begin(), kl2.end()), (std::vector<int>{0, 0, 0, 1, 1, 2}));
  EXPECT_GT(st.blkwork.qrtword, before) << "the quartet tables follow the seven lists";
}

class BlockSizer : public BlockMemLimit {
 protected:
  void SetUp() override {
    BlockMemLimit::SetUp();
    xal::setival("ibas", 1);
    xal::setival("ncspairs", 1);
  }
};

TEST_F(BlockSizer, NoLimitFits) {
  xal::twelcom.limxmem = 50;
  std::vector<int> isbnpc(1), isbdat(1);
  xaltest::expect_termination([&] {
    xal::blksizer(isbnpc.data(), 1, b.ipairs.data(), b.inpairs.data(), b.iis.data(), b.jjs.data(),
                  b.inx.data(), isbdat.data(), 9000, 0, 1, 2);
  });
  EXPECT_NE(output().find("  Memory problem: limxmem too small 50\n"), std::string::npos);
  // The need of the one-quartet block: 64 words, A = 17, labels 10, and
  // 26 for the driver's own arrays.
  EXPECT_EQ(report(), "** Error no. 970 in blksizer **|  Memory problem parameters:117 50");
}

TEST_F(BlockSizer, PoolTooSmall) {
  std::vector<int> isbnpc(1), isbdat(1);
  int f = 0;
  xal::getmem(0, f);
  xal::relmem(1);
  // Need 117, allowance 0: lcore = f + 50 leaves 49 words.
  xaltest::expect_termination([&] {
    xal::blksizer(isbnpc.data(), 1, b.ipairs.data(), b.inpairs.data(), b.iis.data(), b.jjs.data(),
                  b.inx.data(), isbdat.data(), f + 50, 0, 1, 2);
  });
  EXPECT_EQ(report(), "** Error no. 925 in blksizer **|  Memory problem parameters:" +
                          std::to_string(117 + f + 1) + " " + std::to_string(f + 50));
  // In a job step: the step's memory stop (status 9) with the pool that
  // holds the block, f + 117 + 1 words and one more above it.
  xal::pool_step("hess");
  ::testing::internal::CaptureStderr();
  const auto t = xaltest::expect_termination([&] {
    xal::blksizer(isbnpc.data(), 1, b.ipairs.data(), b.inpairs.data(), b.iis.data(), b.jjs.data(),
                  b.inx.data(), isbdat.data(), f + 50, 0, 1, 2);
  });
  const std::string err = ::testing::internal::GetCapturedStderr();
  xal::pool_step("");
  EXPECT_EQ(t.status, 9);
  EXPECT_NE(err.find("***ERROR*** Step hess needs a work pool of at least " + std::to_string(f + 119) + " words"),
            std::string::npos)
      << err;
}

TEST(BlockPrice, HandWorkedClasses) {
  struct Case {
    const char* what;
    std::array<int, 4> types, prims, gcs;
    int want;
  };
  const std::vector<Case> cases = {
      {"(ss|ss)", {1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, 39},
      {"(ss|ss) 6 primitive quartets", {1, 1, 1, 1}, {2, 1, 1, 3}, {0, 0, 0, 0}, 234},
      {"(ps|ss)", {2, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, 18},
      {"(sp s|ss): factor 56", {3, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, 14},
      {"(ds|ds): no transfer terms", {5, 1, 5, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, 18},
      {"(pp|ss): bra transfer term", {2, 2, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, 12},
      {"(dd|dp): F = 22 at Lt = 8", {5, 5, 5, 2}, {1, 1, 1, 1}, {0, 0, 0, 0}, 17},
      {"(ss|ss) general contraction", {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 0, 0, 0}, 19},
  };
  for (const auto& c : cases) {
    xal::QuartetShape q;
    int types[4];
    for (int u = 0; u < 4; ++u) {
      q.c[u] = xal::angcode(c.types[u]);
      q.n[u] = c.prims[u];
      q.g[u] = c.gcs[u];
      types[u] = c.types[u];
    }
    EXPECT_EQ(xal::blkprice_quartet(q, types), c.want) << c.what;
  }
}

}  // namespace

namespace {

// One pair block of the pair (2,1) of two Cartesian d shells: shell 2
// (the row shell) with exponent 0.01, shell 1 with 1e4 and 0.01.
class StabilityLimit : public BlockSizer {
 protected:
  void SetUp() override {
    BlockSizer::SetUp();
    basis = xaltest::make_block_basis({{0, 0, 0}},
                                      {{5, 1, {1e4, 0.01}, {{1.0, 1.0}}}, {5, 1, {0.01}, {{1.0}}}});
    xal::setival("ibas", basis.ibas);
    xal::twelcom.nshx = 3;
  }
  int limit(int route, int stab) {
    xal::setival("stab", stab);
    std::vector<int> ipairs{2}, inpairs{1}, iis{1, 2, 2}, jjs{1, 1, 2}, isbnpc(1), isbdat(1);
    xal::blksizer(isbnpc.data(), 1, ipairs.data(), inpairs.data(), iis.data(), jjs.data(),
                  basis.inx.data(), isbdat.data(), 100000000, 0, 2, route);
    return isbdat[0];
  }
  xaltest::BlockBasis basis;
};

TEST_F(StabilityLimit, UnstableRouteOneBlockTakesOneQuartet) {
  // (dd|dd): c = 9, sums 5 and 5, n = 4; P = (2e4 / 1) * (1 / 0.02) = 1e6
  // loses 24 digits of the 5 that thr = 1e-10 allows.
  xal::twelcom.limxmem = 200000;
  EXPECT_EQ(limit(1, -1), 1);
  EXPECT_EQ(limit(1, 1), 12) << "the table limit without the test";
  EXPECT_EQ(limit(2, -1), 12) << "route 2 has no such test";
}

using PriceTable = BlockMemLimit;

TEST_F(PriceTable, DebugLines) {
  std::vector<int> isbnpc{2};
  std::vector<int> d(1);
  std::vector<double> e(1);
  xal::blkprice(b.inx.data(), b.iis.data(), b.jjs.data(), b.ipairs.data(), b.inpairs.data(),
                isbnpc.data(), 1, 4, d.data(), e.data());
  EXPECT_NE(output().find(" Block  MMAX   type     contr    nfun/q      Nqrt   Nfunc  Price/i    Price/blk\n"
                          "    \n"
                          "     1   1   1 1 1 1   1 1 1 1       1         1        1       39           39.\n"
                          "      this super-block is split into     2 blocks\n"),
            std::string::npos)
      << output();
}

}  // namespace
