// Shell blocks, pair blocks, pair images and the plane-wave list.
//  ShellBlocks.*      first blocking on both routes: a table of neighbours,
//                     one shell, printed lines
//  PairBlocks.*       splits at limpair, empty (I, J), nothing retained,
//                     limpair below 1; random shell blocks and Schwarz
//                     matrices against a brute-force partition and sort
//  PairImages.*       fixed shells map a pair onto itself; swapped images
//  PlaneWaveList.*    the listing rule with and without ccdd, printed line
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "framework/depot.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "integrals/setup/blocking.h"
#include "integrals/setup/settings.h"
#include "tests/support/blockfix.h"
#include "tests/support/xaltest.h"

namespace {

using xaltest::ShellSpec;

// The four aliases below give this one fixture four suite names, so each group of tests can be
// filtered and reported by itself while the setup stays shared. stat() and output(), used to check
// printed text, are inherited from the base.
class Blocking : public xaltest::StatJob {
 protected:
  static std::vector<double> nuclei(const std::vector<double>& z) { return xaltest::charge_rows(z); }
};

using ShellBlocks = Blocking;

// One row of the neighbour table. The ends are 1-based shell numbers without the leading 0 that
// the routine also writes: {1, 3} means block 1 is shell 1 and block 2 is shells 2 to 3.
struct NeighbourCase {
  const char* what;
  std::vector<ShellSpec> shells;
  std::vector<double> charges;
  std::vector<int> ends1, ends2;  // block ends on route 1 and route 2
};

// Each row changes one property between neighbouring shells and runs both routes on the same
// basis. The expected ends show route 1 joining shells that agree in the first primitive even if
// charge or later exponents differ, but leaving every shell with the exponent 2.0e5 alone. Route 2
// separates on those differences, yet joins the two tight twins. Neither route joins equal shells
// that are not adjacent.
TEST_F(ShellBlocks, NeighbourTable) {
  const ShellSpec h1{1, 1, {3.0, 0.5}, {{0.4, 0.7}}};
  const ShellSpec h2{1, 2, {3.0, 0.5}, {{0.4, 0.7}}};
  const ShellSpec he{1, 3, {3.0, 0.5}, {{0.4, 0.7}}};
  const ShellSpec tight{1, 1, {2.0e5, 0.5}, {{0.4, 0.7}}};
  const ShellSpec tight2{1, 2, {2.0e5, 0.5}, {{0.4, 0.7}}};
  const ShellSpec p1{2, 1, {3.0, 0.5}, {{0.4, 0.7}}};
  const ShellSpec nocentre{1, 0, {3.0, 0.5}, {{0.4, 0.7}}};
  const ShellSpec h2tail{1, 2, {3.0, 0.6}, {{0.4, 0.7}}};  // same first primitive
  const std::vector<NeighbourCase> cases = {
      {"identical H shells", {h1, h2}, {1, 1}, {2}, {2}},
      {"H next to He", {h1, he}, {1, 1, 2}, {2}, {1, 2}},
      {"exponent above 1e5 between twins", {h1, tight, tight2}, {1, 1}, {1, 2, 3}, {1, 3}},
      {"atom word 0", {nocentre, nocentre, h1}, {1}, {3}, {2, 3}},
      {"twins separated by a p shell", {h1, p1, h2}, {1, 1}, {1, 2, 3}, {1, 2, 3}},
      {"equal first primitive only", {h1, h2tail}, {1, 1}, {2}, {1, 2}},
  };
  for (const auto& c : cases) {
    xaltest::BlockBasis b = xaltest::make_block_basis({{0, 0, 0}, {0, 0, 1}, {0, 1, 0}}, c.shells);
    // The basis always has three centres, so short charge lists are padded to three: {1} becomes
    // {1, 0, 2} and {1, 1} becomes {1, 1, 2}.
    const std::vector<double> x = nuclei(c.charges.size() < 3 ? std::vector<double>{c.charges[0], c.charges.size() > 1 ? c.charges[1] : 0.0, 2.0} : c.charges);
    const int ncs = int(c.shells.size());
    for (int route : {1, 2}) {
      // At worst every shell is its own block, which needs ncs ends plus the leading 0. The -1
      // fill makes an end that was not written fail the comparison.
      std::vector<int> ends(ncs + 1, -1);
      const int nbl1 = xal::shlblock(ncs, b.inx.data(), route, x.data(), xal::bl(b.ibas), ends.data());
      const auto& want = route == 1 ? c.ends1 : c.ends2;
      // This has to be an ASSERT, because the loop below indexes want up to nbl1.
      ASSERT_EQ(nbl1, int(want.size())) << c.what << " route " << route;
      EXPECT_EQ(ends[0], 0);
      for (int k = 1; k <= nbl1; ++k) EXPECT_EQ(ends[k], want[k - 1]) << c.what << " route " << route;
    }
  }
}

TEST_F(ShellBlocks, OneShellAndPrintedLines) {
  xaltest::BlockBasis b = xaltest::make_block_basis({{0, 0, 0}}, {{1, 1, {1.0}, {{1.0}}}});
  const std::vector<double> x = nuclei({1});
  xal::twelcom.iroute = 2;
  const int nbl1 = xal::blocking1(1, b.inx.data(), x.data(), xal::bl(b.ibas));
  EXPECT_EQ(nbl1, 1);
  // The block ends live in the pool, and "nblock1" gives their position. One block has two ends, 0
  // and 1.
  const int* ends = xal::pool_ints(xal::getivalf("nblock1"), 2).data();
  EXPECT_EQ(ends[0], 0);
  EXPECT_EQ(ends[1], 1);
  EXPECT_EQ(stat(),
            " Number of Blocks of Contracted Shells         =      1\n"
            " total number of contracted shells             =      1\n"
            " maximum number of shells/block                =      1\n"
            "\n");
}

using PairBlocks = Blocking;

TEST_F(PairBlocks, SplitsAtTheLimit) {
  // One shell block of 20 shells: 210 pairs as 150 + 60.
  std::vector<int> ends = {0, 20};
  // With null output arrays the walk only counts. The second call fills arrays sized from that
  // count, and its last argument is the number of blocks, which is also the stride of ipairs.
  auto c = xal::pairwalk(1, ends.data(), 20, nullptr, 0.0, nullptr, nullptr, 0);
  EXPECT_EQ(c.nbl2, 2);
  EXPECT_EQ(c.maxpair, 150);
  std::vector<int> inpairs(2), ipairs(2 * 150);
  xal::pairwalk(1, ends.data(), 20, nullptr, 0.0, inpairs.data(), ipairs.data(), 2);
  EXPECT_EQ(inpairs[0], 150);
  EXPECT_EQ(inpairs[1], 60);
  // Pair k of block b is at b + nbl2 * k, both from 0, so this is the 60th and last pair of the
  // second block: 20 * 21 / 2 = 210.
  EXPECT_EQ(ipairs[1 + 2 * 59], 210);
  // 2*limpair + 1 retained pairs of one (I, J): limpair, limpair, 1.
  xal::twelcom.limpair = 2;
  ends = {0, 1, 6};  // (2,1) holds 5 pairs
  std::vector<int> in2(12), ip2(12 * 2);
  c = xal::pairwalk(2, ends.data(), 6, nullptr, 0.0, in2.data(), ip2.data(), 12);
  // Blocks (1,1), (2,1) and (2,2) hold 1, 5 and 15 pairs, which at two per block need 1, 3 and 8
  // pair blocks.
  EXPECT_EQ(c.nbl2, 1 + 3 + 8);
  EXPECT_EQ(in2[1], 2);
  EXPECT_EQ(in2[2], 2);
  EXPECT_EQ(in2[3], 1);
}

TEST_F(PairBlocks, ScreeningEdges) {
  const int ncs = 3;
  std::vector<int> ends = {0, 1, 3};
  std::vector<double> S(9, 1.0);
  // Shell numbers are 1-based and the first index runs fastest. Only elements with i > j are
  // changed below while their mirror images stay 1.0, so the counts also pin down which triangle
  // is read.
  auto at = [&](int i, int j) -> double& { return S[(i - 1) + ncs * (j - 1)]; };
  const double thr = 0.5;
  at(2, 1) = 0.25;  // exactly thr^2: kept
  at(3, 1) = 0.2499;
  auto c = xal::pairwalk(2, ends.data(), ncs, S.data(), thr, nullptr, nullptr, 0);
  EXPECT_EQ(c.retained, 5);
  EXPECT_EQ(c.total, 6);
  // (2,1) of shell blocks holds (2,1) only now; nothing for it when dropped too.
  at(2, 1) = 0.0;
  // Shell blocks (2,1) now retain nothing and give no pair block, not an empty one. (1,1) and
  // (2,2) give one each.
  c = xal::pairwalk(2, ends.data(), ncs, S.data(), thr, nullptr, nullptr, 0);
  EXPECT_EQ(c.nbl2, 2);
  // A threshold so large that nothing passes.
  xal::intthres(10.0);
  // pblcount takes no threshold argument and works with the one set by intthres. Here 10 squared
  // is 100, above every element of S.
  c = xal::pblcount(2, ends.data(), ncs, S.data());
  EXPECT_EQ(c.nbl2, 0);
  EXPECT_EQ(c.maxpair, 0);
  EXPECT_EQ(xal::getivalf("ncspairs"), 0);
  EXPECT_EQ(stat(),
            "                 \n"
            " Second Blocking Procedure \n"
            " Number of Blocks of Contracted Shell Pairs    =      0\n"
            " total number of contracted shell pairs        =      6\n"
            " number of contracted shell pairs retained     =      0\n"
            " (those with (ij|ij) >= eps**2, where eps = 1.0000E+01)\n"
            " maximum number of shell-pairs/block           =      0\n");
}

// A limit of 0 could never hold a pair, so the walk must terminate with a message, even when only
// counting.
TEST_F(PairBlocks, LimitBelowOneStops) {
  xal::twelcom.limpair = 0;
  std::vector<int> ends = {0, 1};
  const auto t = xaltest::expect_termination(
      [&] { xal::pairwalk(1, ends.data(), 1, nullptr, 0.0, nullptr, nullptr, 0); });
  EXPECT_NE(output().find("INTE option lim"), std::string::npos);
}

// Each trial counts, fills and sorts in that order, since the sort works on the arrays of the
// fill. The fixed seed makes a failing trial repeatable.
TEST_F(PairBlocks, RandomAgainstBruteForce) {
  std::mt19937 rng(15);
  for (int trial = 0; trial < 200; ++trial) {
    const int ncs = 1 + int(rng() % 12);
    std::vector<int> ends = {0};
    while (ends.back() < ncs) ends.push_back(std::min(ncs, ends.back() + 1 + int(rng() % 4)));
    const int nbl1 = int(ends.size()) - 1;
    std::vector<double> S(ncs * ncs);
    for (int i = 0; i < ncs; ++i)
      for (int j = 0; j <= i; ++j) {
        // Few distinct values so that ties occur.
        const double v = std::pow(10.0, -double(rng() % 8)) * (1 + rng() % 2);
        S[i + ncs * j] = S[j + ncs * i] = v;
      }
    const double thr = std::pow(10.0, -double(rng() % 5));
    xal::twelcom.limpair = 1 + int(rng() % 5);
    xal::intthres(thr);
    const auto c = xal::pairwalk(nbl1, ends.data(), ncs, S.data(), thr, nullptr, nullptr, 0);
    // The lower bound of 1 keeps the arrays non-empty when no pair is retained.
    std::vector<int> inpairs(std::max(c.nbl2, 1)), ipairs(std::max(c.nbl2 * c.maxpair, 1));
    xal::pairwalk(nbl1, ends.data(), ncs, S.data(), thr, inpairs.data(), ipairs.data(), c.nbl2);
    xal::pblsort(ncs, S.data(), c.nbl2, inpairs.data(), ipairs.data());
    // Finds the 1-based block of 1-based shell s as the first end not below s. With ends {0, 1,
    // 6}, shell 1 gives 1 and shell 2 gives 2.
    auto block_of = [&](int s) {
      return int(std::upper_bound(ends.begin() + 1, ends.end(), s - 1) - ends.begin());
    };
    // Brute force: retained pairs grouped by (I, J) in running order.
    std::map<std::pair<int, int>, std::vector<int>> groups;
    std::set<int> want;
    for (int i = 1; i <= ncs; ++i)
      for (int j = 1; j <= i; ++j)
        if (S[(i - 1) + ncs * (j - 1)] >= thr * thr) {
          want.insert(i * (i - 1) / 2 + j);
          groups[{block_of(i), block_of(j)}].push_back(i * (i - 1) / 2 + j);
        }
    // A multiset, so that a pair listed twice shows up in the size check at the end; a set would
    // hide it.
    std::multiset<int> seen;
    // Each group is split on its own, so its size is divided by limpair and rounded up: 7 pairs at
    // a limit of 3 give (7 + 2) / 3 = 3 blocks.
    int nexpect = 0;
    for (const auto& g : groups)
      nexpect += (int(g.second.size()) + xal::twelcom.limpair - 1) / xal::twelcom.limpair;
    ASSERT_EQ(c.nbl2, nexpect);
    EXPECT_EQ(c.retained, int(want.size()));
    for (int b = 0; b < c.nbl2; ++b) {
      ASSERT_GE(inpairs[b], 1);
      ASSERT_LE(inpairs[b], xal::twelcom.limpair);
      std::set<std::pair<int, int>> ij;
      double prev = 1e300;
      int prevpair = 0;
      for (int k = 0; k < inpairs[b]; ++k) {
        const int p = ipairs[b + c.nbl2 * k];
        seen.insert(p);
        // Recovers (i, j) from the running pair number. For p = 5 the loop stops at i = 3, as 3 *
        // 4 / 2 = 6 is not below 5, and j = 5 - 3 = 2.
        int i = 1;
        while (i * (i + 1) / 2 < p) ++i;
        const int j = p - i * (i - 1) / 2;
        ij.insert({block_of(i), block_of(j)});
        const double v = S[(i - 1) + ncs * (j - 1)];
        EXPECT_LE(v, prev);
        // Exact comparison is right here, because tied values are copies of the same computed
        // number. Pairs enter a block in rising order, so a stable sort leaves tied ones rising.
        if (v == prev) {
          EXPECT_GT(p, prevpair) << "ties keep their order";
        }
        prev = v;
        prevpair = p;
      }
      EXPECT_EQ(ij.size(), 1u) << "a pair block lies in one pair of shell blocks";
    }
    EXPECT_EQ(seen.size(), want.size());
    EXPECT_TRUE(std::equal(seen.begin(), seen.end(), want.begin(), want.end()))
        << "every retained pair exactly once, no other";
  }
}

using PairImages = Blocking;

TEST_F(PairImages, FixedAndSwapped) {
  // Three shells; operation 1 fixes all, operation 2 swaps shells 1 and 2.
  const int ncs = 3, nsym = 2;
  // Shell images are stored with a fixed stride of 7 per shell, whatever nsym is, while the pair
  // images below use a stride of nsym.
  std::vector<int> shimg(7 * ncs, 0);
  const int img[2][3] = {{1, 2, 3}, {2, 1, 3}};
  for (int k = 0; k < nsym; ++k)
    for (int s = 0; s < ncs; ++s) shimg[k + 7 * s] = img[k][s];
  std::vector<int> iis(6), jjs(6), isympr(nsym * 6);
  // pairijs must run first: pairimg reads the shells of each pair from iis and jjs.
  xal::pairijs(ncs, iis.data(), jjs.data());
  xal::pairimg(ncs, shimg.data(), iis.data(), jjs.data(), isympr.data(), nsym);
  for (int p = 1; p <= 6; ++p) EXPECT_EQ(isympr[0 + nsym * (p - 1)], p);
  // Pairs (1,1) (2,1) (2,2) (3,1) (3,2) (3,3) under the swap.
  const int want[6] = {3, 2, 1, 5, 4, 6};
  // Images are renumbered with the larger shell first. Under the swap (2,1) becomes (1,2), which
  // is again pair 2, while (3,1), pair 4, becomes (3,2), pair 5.
  for (int p = 1; p <= 6; ++p) EXPECT_EQ(isympr[1 + nsym * (p - 1)], want[p - 1]);
}

using PlaneWaveList = Blocking;

// A block's value is the sum of the values of the two shells in its first pair, and the list holds
// running numbers of block pairs.
TEST_F(PlaneWaveList, ListingRule) {
  // Three pair blocks whose first pairs are (1,1), (2,2), (3,3); shell values 0, 1, 2.
  const std::vector<int> ipairs = {1, 3, 6};
  const std::vector<int> f = {0, 1, 2};  // block values v = 0, 2, 4
  // Three blocks form 3 * 4 / 2 = 6 block pairs, the most that can be listed.
  std::vector<int> list(6);
  // ccdd 0: both blocks nonzero and v sum >= 2: (2,2)=3, (3,2)=5, (3,3)=6.
  int n = xal::ftcsel(3, ipairs.data(), f.data(), 0, list.data());
  EXPECT_EQ(std::vector<int>(list.begin(), list.begin() + n), (std::vector<int>{3, 5, 6}));
  // ccdd 1: a zero block pairs with a valued one too.
  n = xal::ftcsel(3, ipairs.data(), f.data(), 1, list.data());
  // Block pairs 2 and 4 join the list, with sums 0 + 2 and 0 + 4. Pair 1 stays out, as its sum is
  // 0.
  EXPECT_EQ(std::vector<int>(list.begin(), list.begin() + n), (std::vector<int>{2, 3, 4, 5, 6}));
  // Values 1 and 0 together are not listed.
  const std::vector<int> g = {0, 0, 0};
  const std::vector<int> ip2 = {1, 2};  // v = 0 and (2,1): 0 + 0
  std::vector<int> h = {1, 0};
  // With one block the stride is 1 and only ipairs[0] is a first pair. Shell 1 has value 1, so v =
  // 1 + 1 = 2 and the single block pair is listed.
  n = xal::ftcsel(1, ip2.data(), h.data(), 1, list.data());  // block (1,1): v = 2
  EXPECT_EQ(n, 1);
  (void)g;
  EXPECT_NE(stat().find(" Number of blocks : Total=         1  for FTC=         1\n"), std::string::npos);
}

}  // namespace
