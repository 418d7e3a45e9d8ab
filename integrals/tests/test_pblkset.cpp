// Shell blocks, pair blocks and the super-block list of the pair-list
// driver.
//  PairListBlocks.ShellBlocks*    the route-1 exponent windows, route 2's
//                                 equal primitives, list gaps, one position
//  PairListBlocks.Example*        the worked lists: one shell against three
//                                 blocks (P = 3), two equal lists (P = 9),
//                                 limpair 2, thr^2 kept and just below it
//                                 dropped, the Schwarz order inside a block
//  PairListBlocks.Limits          pairs per block by shell type, task code
//                                 6, the exponent-ratio limit
//  PairListBlocks.EveryPairOnce   every unordered shell pair in exactly one
//                                 pair block, also for lists cut differently
//  SuperBlockList.*               record order and flags for the list cases,
//                                 sameblk comparing every pair, size maxima
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/pool.h"
#include "integrals/setup/pairlst2.h"
#include "integrals/setup/pblkset.h"
#include "integrals/setup/settings.h"
#include "tests/support/blockfix.h"
#include "tests/support/xaltest.h"

namespace {

using xaltest::ShellSpec;
using Blocks = std::vector<std::array<int, 2>>;  // (first shell, last shell)
using Contents = std::vector<std::vector<int>>;  // packed pairs of each pair block

int pk(int a, int b) { return a >= b ? a * (a - 1) / 2 + b : b * (b - 1) / 2 + a; }

class PairListBlocks : public xaltest::StatJob {
 protected:
  // n shells of the given types (s by default), one primitive of exponent
  // exps[s] each, on one centre; the Schwarz matrix all ones.
  void basis(int n, std::vector<int> types = {}, std::vector<double> exps = {}) {
    std::vector<ShellSpec> shells;
    for (int s = 0; s < n; ++s)
      shells.push_back({types.empty() ? 1 : types[size_t(s)], 1,
                        {exps.empty() ? 1.0 : exps[size_t(s)]}, {{1.0}}});
    b_ = xaltest::make_block_basis({{0, 0, 0}}, shells);
    ncs_ = n;
    S_.assign(size_t(n * n), 1.0);
    set.ncs = n;
    set.schwarz = S_.data();
    set.inx = b_.inx.data();
    set.basdat = xal::bl(b_.ibas);
    set.thr = 1e-10;
  }
  double& S(int a, int b) { return S_[size_t(a - 1) + size_t(ncs_) * size_t(b - 1)]; }
  static std::vector<int> flat(const Blocks& b) {
    std::vector<int> v;
    for (const auto& x : b) v.insert(v.end(), x.begin(), x.end());
    return v;
  }
  xal::PairSide reor(const Blocks& first, const Blocks& second) {
    const std::vector<int> f = flat(first), s = flat(second);
    return xal::pblkreor(set, int(first.size()), f.data(), int(second.size()), s.data());
  }
  static Contents contents(const xal::PairSide& p) {
    Contents c;
    for (int b = 1; b <= p.blocks; ++b) {
      c.emplace_back();
      for (int n = 1; n <= p.count(b); ++n) c.back().push_back(p.pair(b, n));
    }
    return c;
  }
  xal::PairBlocking set;
  xaltest::BlockBasis b_;
  int ncs_ = 0;
  std::vector<double> S_;
};

// The worked lists with every pair kept; pairs written (larger, smaller).
TEST_F(PairListBlocks, ExampleListsGiveTheirBlocks) {
  struct Case {
    const char* what;
    Blocks first, second;
    int limpair;
    std::vector<std::vector<std::array<int, 2>>> want;
    int predicted;
  };
  const Blocks three = {{1, 2}, {3, 5}, {6, 6}};
  const std::vector<Case> cases = {
      {"one shell against three blocks", {{3, 3}}, three, 150,
       {{{3, 1}, {3, 2}}, {{3, 3}, {4, 3}, {5, 3}}, {{6, 3}}}, 3},
      {"two equal lists", three, three, 150,
       {{{1, 1}, {2, 1}, {2, 2}},
        {{3, 1}, {3, 2}, {4, 1}, {4, 2}, {5, 1}, {5, 2}},
        {{3, 3}, {4, 3}, {4, 4}, {5, 3}, {5, 4}, {5, 5}},
        {{6, 1}, {6, 2}},
        {{6, 3}, {6, 4}, {6, 5}},
        {{6, 6}}},
       9},
      {"limpair 2", {{3, 3}}, three, 2,
       {{{3, 1}, {3, 2}}, {{3, 3}, {4, 3}}, {{5, 3}}, {{6, 3}}}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    basis(6);
    set.limpair = c.limpair;
    const xal::PairSide p = reor(c.first, c.second);
    Contents want;
    for (const auto& blk : c.want) {
      want.emplace_back();
      for (const auto& pr : blk) want.back().push_back(pk(pr[0], pr[1]));
    }
    EXPECT_EQ(contents(p), want);
    EXPECT_EQ(p.blpred, c.predicted);
    // The map names every kept pair's block.
    for (int b = 1; b <= p.blocks; ++b)
      for (int n = 1; n <= p.count(b); ++n)
        EXPECT_EQ(xal::pool_ints(p.mapijbl, p.mapsize)[size_t(p.pair(b, n) - 1)], b);
  }
}

// S = thr^2 keeps a pair, the next smaller value drops it; a block pair
// with no kept pair leaves no block and no gap in the numbering; the pairs
// of a block by falling Schwarz value, equal values in enumeration order.
TEST_F(PairListBlocks, ExampleThresholdAndSchwarzOrder) {
  basis(6);
  const double t2 = set.thr * set.thr;
  S(3, 1) = t2;                          // kept
  S(3, 2) = std::nextafter(t2, 0.0);     // dropped
  for (int a = 3; a <= 5; ++a) S(a, 3) = std::nextafter(t2, 0.0);  // the whole second part
  S(6, 3) = 0.5;
  const xal::PairSide p = reor({{3, 3}}, {{1, 2}, {3, 5}, {6, 6}});
  EXPECT_EQ(contents(p), (Contents{{pk(3, 1)}, {pk(6, 3)}}));
  EXPECT_EQ(p.blpred, 3);

  basis(6);
  S(2, 1) = 3.0;
  S(2, 2) = 5.0;
  S(1, 1) = 3.0;
  const xal::PairSide q = reor({{1, 2}}, {{1, 2}});
  EXPECT_EQ(contents(q), (Contents{{pk(2, 2), pk(1, 1), pk(2, 1)}}));
}

TEST_F(PairListBlocks, Limits) {
  struct Case {
    const char* what;
    int ti, tj;     // shell types of the two blocks
    double ai, aj;  // their exponents
    int task, route, stab;
    int want;
  };
  // Types: 1 s, 2 p, 3 sp, 5 d6, 6 f, 8 g15, 11 g.
  const Case cases[] = {
      {"g with s", 8, 1, 1, 1, 5, 1, 1, 4},
      {"s with spherical g", 1, 11, 1, 1, 5, 1, 1, 4},
      {"g with p", 8, 2, 1, 1, 5, 1, 1, 3},
      {"g with sp", 8, 3, 1, 1, 5, 1, 1, 2},
      {"g with d", 11, 5, 1, 1, 5, 1, 1, 2},
      {"f with s, task 5", 6, 1, 1, 1, 5, 1, 1, 150},
      {"f with s, task 6", 6, 1, 1, 1, 6, 1, 1, 4},
      {"d, ratio above the limit", 5, 1, 1.0, 15811.5, 5, 1, 0, 1},
      {"d, ratio at the limit", 5, 1, 1.0, 15811.4, 5, 1, 0, 150},
      {"d, ratio above, route 2", 5, 1, 1.0, 15811.5, 5, 2, 0, 150},
      {"d, ratio above, stab 1", 5, 1, 1.0, 15811.5, 5, 1, 1, 150},
      {"d, the reverse ratio", 5, 1, 15811.5, 1.0, 5, 1, 0, 150},
      {"p, ratio above (below d)", 2, 1, 1.0, 15811.5, 5, 1, 0, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    basis(2, {c.ti, c.tj}, {c.ai, c.aj});
    set.task = c.task;
    set.iroute = c.route;
    set.stab = c.stab;
    const int I[2] = {1, 1}, J[2] = {2, 2};
    EXPECT_EQ(xal::pblklim(set, I, J), c.want);
  }
}

// Every unordered pair {a, b} of a shell of the first lists' blocks and one
// of the second's in exactly one pair block, none else.
TEST_F(PairListBlocks, EveryPairOnce) {
  struct Case {
    const char* what;
    Blocks first, second;
    int limpair;
  };
  const Case cases[] = {
      {"one shell, all blocks", {{4, 4}}, {{1, 3}, {4, 6}, {7, 8}}, 150},
      {"equal lists", {{1, 3}, {4, 6}, {7, 8}}, {{1, 3}, {4, 6}, {7, 8}}, 2},
      {"the same shells cut differently", {{1, 3}, {4, 8}}, {{1, 2}, {3, 6}, {7, 8}}, 150},
      {"the reverse", {{1, 2}, {3, 6}, {7, 8}}, {{1, 3}, {4, 8}}, 3},
      {"single shells against one block", {{1, 1}, {2, 2}, {3, 3}, {4, 4}}, {{1, 4}}, 150},
      {"one block inside the other list", {{3, 5}}, {{1, 8}}, 4},
      {"overlapping stretches", {{2, 4}, {5, 7}}, {{1, 3}, {4, 8}}, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    basis(8);
    set.limpair = c.limpair;
    const xal::PairSide p = reor(c.first, c.second);
    std::map<int, int> seen;
    for (int b = 1; b <= p.blocks; ++b) {
      EXPECT_LE(p.count(b), c.limpair);
      for (int n = 1; n <= p.count(b); ++n) ++seen[p.pair(b, n)];
    }
    std::set<int> want;
    for (const auto& I : c.first)
      for (const auto& J : c.second)
        for (int a = I[0]; a <= I[1]; ++a)
          for (int b = J[0]; b <= J[1]; ++b) want.insert(pk(a, b));
    EXPECT_EQ(seen.size(), want.size());
    for (const auto& [pair, n] : seen) {
      EXPECT_EQ(n, 1) << "pair " << pair;
      EXPECT_TRUE(want.count(pair)) << "pair " << pair;
    }
  }
}

TEST_F(PairListBlocks, ShellBlocks) {
  struct Case {
    const char* what;
    std::vector<ShellSpec> shells;
    std::vector<int> list;
    int first, last, route;
    Blocks want;
  };
  const ShellSpec s10{1, 1, {10.0, 1.0}, {{0.5, 0.5}}};
  const ShellSpec s1e5p1{1, 1, {100001.0, 1.0}, {{0.5, 0.5}}};
  const ShellSpec s1e5{1, 1, {100000.0, 0.005}, {{0.5, 0.5}}};
  const ShellSpec s10b{1, 1, {10.0, 2.0}, {{0.5, 0.5}}};  // same first primitive only
  const ShellSpec p10{2, 1, {10.0, 1.0}, {{0.5, 0.5}}};
  const std::vector<Case> cases = {
      {"route 1, an exponent above the window", {s10, s1e5p1}, {1, 2}, 1, 2, 1, {{1, 1}, {2, 2}}},
      {"route 1, exponents at the window's ends", {s10, s1e5}, {1, 2}, 1, 2, 1, {{1, 2}}},
      {"route 2, different first exponents", {s10, s1e5}, {1, 2}, 1, 2, 2, {{1, 1}, {2, 2}}},
      {"route 2, equal shells", {s10, s10}, {1, 2}, 1, 2, 2, {{1, 2}}},
      {"route 2, equal first primitives only", {s10, s10b}, {1, 2}, 1, 2, 2, {{1, 1}, {2, 2}}},
      {"a p shell between", {s10, p10, s10}, {1, 2, 3}, 1, 3, 1, {{1, 1}, {2, 2}, {3, 3}}},
      {"a gap in the list", {s10, s10, s10, s10}, {1, 2, 4}, 1, 3, 1, {{1, 2}, {4, 4}}},
      {"one position", {s10, s10, s10}, {1, 2, 3}, 2, 2, 1, {{2, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    xaltest::BlockBasis b = xaltest::make_block_basis({{0, 0, 0}}, c.shells);
    const std::vector<double> nuc = xaltest::charge_rows({1.0});
    std::vector<int> blocks(2 * c.list.size(), 0), map(c.shells.size(), 0);
    int big = 0;
    const int nb = xal::pblkset(c.route, nuc.data(), c.list.data(), b.inx.data(), xal::bl(b.ibas),
                                c.first, c.last, blocks.data(), map.data(), big);
    ASSERT_EQ(nb, int(c.want.size()));
    int most = 0;
    for (int k = 0; k < nb; ++k) {
      EXPECT_EQ(blocks[size_t(2 * k)], c.want[size_t(k)][0]);
      EXPECT_EQ(blocks[size_t(2 * k + 1)], c.want[size_t(k)][1]);
      most = std::max(most, c.want[size_t(k)][1] - c.want[size_t(k)][0] + 1);
      for (int s = c.want[size_t(k)][0]; s <= c.want[size_t(k)][1]; ++s)
        EXPECT_EQ(map[size_t(s - 1)], k + 1);
    }
    EXPECT_EQ(big, most);
  }
}

// Pair sides made from explicit block contents (packed pairs), in the pool.
class SuperBlockList : public xaltest::StatJob {
 protected:
  static xal::PairSide side(const Contents& c) { return xaltest::make_pair_side(c); }
  // Shell table of n s shells (one contraction).
  std::vector<int> shells(int n, int type = 1, int gc = 0) {
    std::vector<int> inx(size_t(12 * n), 0);
    for (int s = 0; s < n; ++s) {
      inx[size_t(12 * s + 3)] = gc;
      inx[size_t(12 * s + 11)] = type;
    }
    return inx;
  }
  // The records as (bra, ket) with their signs.
  std::vector<std::array<int, 2>> records(const xal::PairSide& bra, const xal::PairSide& ket,
                                          const std::vector<int>& inx, int& maxsize,
                                          std::int64_t& maxbuf) {
    std::vector<int> list(size_t(2 * std::max(bra.blocks * ket.blocks, 1)), 0);
    const int n = xal::pairlst2(bra, inx.data(), inx.data(), ket, inx.data(), inx.data(),
                                list.data(), maxsize, maxbuf);
    std::vector<std::array<int, 2>> r;
    for (int k = 0; k < n; ++k) r.push_back({list[size_t(2 * k)], list[size_t(2 * k + 1)]});
    return r;
  }
};

TEST_F(SuperBlockList, RecordOrder) {
  // Blocks of single pairs: a block is "the same" as another list's block
  // with the same pair.
  auto blocks = [](int first, int n) {
    Contents c;
    for (int k = 0; k < n; ++k) c.push_back({first + k});
    return c;
  };
  using R = std::vector<std::array<int, 2>>;
  struct Case {
    const char* what;
    Contents bra, ket;
    R want;
  };
  const std::vector<Case> cases = {
      {"one block each, shared", blocks(1, 1), blocks(1, 1), {{-1, -1}}},
      {"one block each, not shared", blocks(1, 1), blocks(2, 1), {{1, 1}}},
      {"one bra block", blocks(2, 1), blocks(1, 3), {{1, 1}, {-1, -2}, {1, 3}}},
      {"equal lists", blocks(1, 3), blocks(1, 3),
       {{-1, -1}, {2, 1}, {-2, -2}, {3, 1}, {3, 2}, {-3, -3}}},
      {"no shared block", blocks(1, 2), blocks(5, 2), {{1, 1}, {2, 1}, {1, 2}, {2, 2}}},
      {"3 x 5", blocks(11, 3), blocks(21, 5),
       {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 1}, {1, 3}, {3, 2}, {2, 3}, {3, 3},
        {1, 4}, {1, 5}, {2, 4}, {2, 5}, {3, 4}, {3, 5}}},
      {"5 x 3", blocks(11, 5), blocks(21, 3),
       {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 1}, {1, 3}, {3, 2}, {2, 3}, {3, 3},
        {4, 1}, {4, 2}, {4, 3}, {5, 1}, {5, 2}, {5, 3}}},
  };
  const std::vector<int> inx = shells(40);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int maxsize = 0;
    std::int64_t maxbuf = 0;
    EXPECT_EQ(records(side(c.bra), side(c.ket), inx, maxsize, maxbuf), c.want);
  }
}

// sameblk compares every pair: equal counts and end pairs but another
// middle pair is another block.
TEST_F(SuperBlockList, SameBlockComparesEveryPair) {
  const xal::PairSide a = side({{1, 2, 3}, {4, 5}});
  const xal::PairSide b = side({{1, 7, 3}, {4, 5}});
  EXPECT_FALSE(xal::sameblk(a, 1, b, 1));
  EXPECT_TRUE(xal::sameblk(a, 2, b, 2));
  EXPECT_TRUE(xal::sameblk(a, 1, a, 1));
  EXPECT_FALSE(xal::sameblk(a, 1, a, 2));
}

// A diagonal record of n pairs counts n(n + 1)/2 quartets; the label size
// 4 h gb gk + h + 4 and the batch size fb fk times it.
TEST_F(SuperBlockList, SizeMaxima) {
  struct Case {
    const char* what;
    int type, gc;
    Contents bra, ket;
    int maxsize;
    std::int64_t maxbuf;
  };
  const std::vector<Case> cases = {
      // Three s pairs with themselves: h = 6.
      {"diagonal, s", 1, 0, {{1, 2, 3}}, {{1, 2, 3}}, 4 * 6 + 6 + 4, 34},
      // Three d6 pairs against two: h = 6, 36 Cartesian products a side.
      {"rectangle, d6", 5, 0, {{1, 2, 3}}, {{4, 5}}, 4 * 6 + 6 + 4, 36 * 36 * 34},
      // Two contractions on every shell: gb = gk = 4.
      {"rectangle, two contractions", 1, 1, {{1, 2}}, {{4, 5, 6}}, 4 * 6 * 16 + 6 + 4,
       4 * 6 * 16 + 6 + 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int maxsize = 0;
    std::int64_t maxbuf = 0;
    records(side(c.bra), side(c.ket), shells(10, c.type, c.gc), maxsize, maxbuf);
    EXPECT_EQ(maxsize, c.maxsize);
    EXPECT_EQ(maxbuf, c.maxbuf);
  }
}

}  // namespace
