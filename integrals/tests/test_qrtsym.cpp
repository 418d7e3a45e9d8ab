// Symmetry-unique quartets of a small block.
//  QuartetSymmetry.Distinct      ndistinct on small lists
//  Forms/QuartetSymmetryForms.*/<form> (plain, avx2; a form the run does
//                                not allow skipped):
//  .Cases                        qrtlist on one-quartet blocks under one
//                                operation swapping two shells: fixed,
//                                exchanged, tie on the larger pair, full tie,
//                                dropped on entry, empty block
//  .Triangle                     diagonal quartets of a triangular block
//  .Groups                       groups of order 8 and 4 on rectangular and
//                                triangular blocks against the orbit
//  WaterC2v.*                    C2v water through the task set-up without
//                                screening: every flag against the orbit by
//                                enumeration, and the multiplicities summing
//                                to P(P+1)/2 over all super-blocks
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "framework/depot.h"
#include "framework/pool.h"
#include "integrals/engine/qrtsym.h"
#include "integrals/setup/blksize.h"
#include "integrals/setup/settings.h"
#include "integrals/setup/twotask.h"
#include "tests/support/blockfix.h"
#include "tests/support/kernel_forms.h"
#include "tests/support/xaltest.h"

namespace {

std::int64_t key(int p, int q) {
  const std::int64_t M = std::max(p, q), m = std::min(p, q);
  return M * (M - 1) / 2 + m;
}

// Pair image of pair p = i(i-1)/2 + j under a shell map s (1-based, s[0] unused).
int pair_image(const std::vector<int>& s, int p) {
  int i = 1;
  while (i * (i + 1) / 2 < p) ++i;
  const int j = p - i * (i - 1) / 2;
  const int a = std::max(s[i], s[j]), b = std::min(s[i], s[j]);
  return a * (a - 1) / 2 + b;
}

// Reference: the quartet's orbit under the identity and the operations;
// the flag is the orbit size when the quartet has the largest key, else 0.
int orbit_flag(const std::vector<std::vector<int>>& ops, int p, int q) {
  std::set<std::int64_t> orbit{key(p, q)};
  for (const auto& s : ops) orbit.insert(key(pair_image(s, p), pair_image(s, q)));
  return *orbit.rbegin() == key(p, q) ? int(orbit.size()) : 0;
}

std::vector<int> image_table(const std::vector<std::vector<int>>& ops, int npair) {
  const int nsym = int(ops.size());
  std::vector<int> t(std::size_t(nsym) * npair);
  for (int p = 1; p <= npair; ++p)
    for (int k = 0; k < nsym; ++k) t[k + nsym * (p - 1)] = pair_image(ops[k], p);
  return t;
}

TEST(QuartetSymmetry, Distinct) {
  const struct {
    std::vector<std::int64_t> in, sorted;
    int n;
  } cases[] = {
      {{5}, {5}, 1},
      {{3, 1, 3, 2}, {1, 2, 3, 3}, 3},
      {{7, 7, 7, 7, 7, 7, 7, 7}, {7, 7, 7, 7, 7, 7, 7, 7}, 1},
      {{4000000000LL, 1, 4000000001LL}, {1, 4000000000LL, 4000000001LL}, 3},
  };
  for (auto c : cases) {
    EXPECT_EQ(xal::ndistinct(c.in.data(), int(c.in.size())), c.n);
    EXPECT_EQ(c.in, c.sorted);
  }
}

// Shells 1 and 2 exchanged, shell 3 fixed. Pairs: 1 (1,1), 2 (2,1), 3 (2,2),
// 4 (3,1), 5 (3,2), 6 (3,3); images 3, 2, 1, 5, 4, 6.
const std::vector<std::vector<int>> kSwap = {{0, 2, 1, 3}};

class QuartetSymmetryForms : public xaltest::EachKernelForm<> {};
XAL_KERNEL_FORMS(QuartetSymmetryForms, xal::KernelForm::plain, xal::KernelForm::avx2);

TEST_P(QuartetSymmetryForms, Cases) {
  const std::vector<int> img = image_table(kSwap, 6);
  ASSERT_EQ(img, (std::vector<int>{3, 2, 1, 5, 4, 6}));
  const struct {
    const char* what;
    int p, q, in, flag, kept;
  } cases[] = {
      {"mapped onto itself", 6, 2, 1, 1, 1},
      {"smaller of an exchanged two", 1, 1, 1, 0, 0},
      {"larger of an exchanged two", 3, 3, 1, 2, 1},
      {"image with a larger first pair", 4, 1, 1, 0, 0},
      {"image with a smaller first pair", 5, 1, 1, 2, 1},
      {"tie on the larger pair, larger second pair", 6, 1, 1, 0, 0},
      {"tie on the larger pair, smaller second pair", 6, 3, 1, 2, 1},
      {"bra below ket: order by the larger pair", 2, 6, 1, 1, 1},
      {"dropped on entry", 3, 3, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const xaltest::PairBlocks b = xaltest::make_pair_blocks({{c.p}, {c.q}});
    std::vector<int> flags{c.in};
    int kept = -1;
    xal::qrtlist(1, 2, b.table.data(), b.ldb, 1, 1, 1, 1, img.data(), 1, flags.data(), kept);
    EXPECT_EQ(flags[0], c.flag) << c.what;
    EXPECT_EQ(kept, c.kept) << c.what;
    if (c.in) {
      EXPECT_EQ(c.flag, orbit_flag(kSwap, c.p, c.q)) << c.what;
    }
  }
  // No bra pairs: count 0, flags untouched.
  const xaltest::PairBlocks b = xaltest::make_pair_blocks({{1, 2}, {3}});
  std::vector<int> flags{7, 7};
  int kept = -1;
  xal::qrtlist(1, 2, b.table.data(), b.ldb, 2, 1, 1, 1, img.data(), 1, flags.data(), kept);
  EXPECT_EQ(kept, 0);
  EXPECT_EQ(flags, (std::vector<int>{7, 7}));
}

TEST_P(QuartetSymmetryForms, Triangle) {
  // Bra positions 2..4 of a block of all six pairs, ket walk up to the bra.
  const std::vector<int> img = image_table(kSwap, 6);
  const xaltest::PairBlocks b = xaltest::make_pair_blocks({{1, 2, 3, 4, 5, 6}});
  std::vector<int> flags(2 + 3 + 4, 1), want;
  int wkept = 0;
  for (int i = 2; i <= 4; ++i)
    for (int v = 2; v <= i; ++v) {
      want.push_back(orbit_flag(kSwap, i, v));
      wkept += want.back() != 0;
    }
  flags.resize(want.size());
  int kept = -1;
  xal::qrtlist(1, 1, b.table.data(), b.ldb, 2, 4, 2, 0, img.data(), 1, flags.data(), kept);
  EXPECT_EQ(flags, want);
  EXPECT_EQ(kept, wkept);
  // The diagonal quartet (3|3) keeps its own pair as ket: multiplicity 2.
  EXPECT_EQ(flags[2], 2);
}

// Seven or three operations (groups of order 8 and 4, as D2h and C2v move
// atoms): shells 1..8 permuted by (s - 1) xor k, shells 9 and 10 fixed;
// orbits of 1 to 8 quartets. Blocks of every pair in a scrambled order,
// rectangular and triangular, from first positions past 1, some flags
// dropped on entry: every flag against the orbit by enumeration.
void check_group(int nsym) {
  const int ncs = 10, npair = ncs * (ncs + 1) / 2;
  std::vector<std::vector<int>> ops;
  for (int k = 1; k <= nsym; ++k) {
    std::vector<int> s(ncs + 1);
    for (int a = 1; a <= 8; ++a) s[a] = ((a - 1) ^ k) + 1;
    s[9] = 9, s[10] = 10;
    ops.push_back(s);
  }
  const std::vector<int> img = image_table(ops, npair);
  std::vector<int> order(npair), reversed(npair);
  for (int p = 1; p <= npair; ++p) order[p - 1] = 1 + (p * 17) % npair;  // 17 prime to 55
  std::reverse_copy(order.begin(), order.end(), reversed.begin());
  const xaltest::PairBlocks b = xaltest::make_pair_blocks({order, reversed});
  const struct {
    const char* what;
    int ket, ij1, ij2, kl1, kl2;
  } cases[] = {
      {"rectangular, whole blocks", 2, 1, npair, 1, npair},
      {"rectangular, inner ranges", 2, 4, 50, 7, 33},
      {"triangular, whole block", 1, 1, npair, 1, 0},
      {"triangular from position 9", 1, 9, 40, 9, 0},
  };
  for (const auto& c : cases) {
    std::vector<int> flags, want;
    int wkept = 0;
    for (int i = c.ij1; i <= c.ij2; ++i)
      for (int v = c.kl1; v <= (c.kl2 == 0 ? i : c.kl2); ++v) {
        const int p = order[i - 1], q = (c.ket == 1 ? order : reversed)[v - 1];
        const bool in = (i + 3 * v) % 11 != 0;
        flags.push_back(in ? 1 : 0);
        want.push_back(in ? orbit_flag(ops, p, q) : 0);
        wkept += want.back() != 0;
      }
    int kept = -1;
    xal::qrtlist(1, c.ket, b.table.data(), b.ldb, c.ij1, c.ij2, c.kl1, c.kl2, img.data(), nsym,
                 flags.data(), kept);
    EXPECT_EQ(flags, want) << c.what << ", " << nsym << " operations";
    EXPECT_EQ(kept, wkept) << c.what << ", " << nsym << " operations";
  }
}

TEST_P(QuartetSymmetryForms, Groups) {
  check_group(7);
  check_group(3);
}

using WaterC2v = xaltest::TaskJob;

TEST_F(WaterC2v, MultiplicitiesCoverAllQuartets) {
  // Water in the yz plane; shells sorted by type: O s s, H1 s, H2 s, H1 s,
  // H2 s, O p, H1 p, H2 p, O d.
  const std::vector<xaltest::ShellSpec> shells = {
      {1, 1, {130.7, 23.8}, {{0.15, 0.54}}}, {1, 1, {0.5}, {{1.0}}},
      {1, 2, {3.4, 0.6}, {{0.15, 0.53}}},    {1, 3, {3.4, 0.6}, {{0.15, 0.53}}},
      {1, 2, {0.17}, {{1.0}}},               {1, 3, {0.17}, {{1.0}}},
      {2, 1, {5.0, 1.2}, {{0.16, 0.61}}},    {2, 2, {0.8}, {{1.0}}},
      {2, 3, {0.8}, {{1.0}}},                {4, 1, {1.2}, {{1.0}}}};
  const int ncs = int(shells.size());
  xaltest::BlockBasis b = xaltest::make_block_basis(
      {{0, 0, 0.22}, {0, 1.43, -0.89}, {0, -1.43, -0.89}}, shells);
  xaltest::store_task_basis(b, 3);
  // C2 and sigma(xz) exchange the hydrogens, sigma(yz) fixes every shell.
  const std::vector<int> swap = {0, 1, 2, 4, 3, 6, 5, 7, 9, 8, 10};
  std::vector<int> ident(ncs + 1);
  for (int s = 0; s <= ncs; ++s) ident[s] = s;
  const std::vector<std::vector<int>> ops = {swap, swap, ident};
  int img = 0;
  xal::getmem4(7 * ncs, img);
  auto t = xal::pool_ints(img, 7 * ncs);
  std::fill(t.begin(), t.end(), 0);
  for (int s = 1; s <= ncs; ++s)
    for (int k = 0; k < 3; ++k) t[k + 7 * (s - 1)] = ops[k][s];
  xal::setival("SymShPr", img);
  xal::set_schwarz_step([](double* s, int n, int) { std::fill(s, s + n * n, 1.0); });
  xal::twelcom.limpair = 12;
  xal::twelcom.limblks = 3;
  xal::setival("limblks", 3);
  xal::twoinits(400000, 3, 1, 1, 0, 0, 0, 1.0e-10, 91, 1, 0);

  const xal::TwelCom& r = xal::twelcom;
  const int P = ncs * (ncs + 1) / 2, nbl2 = r.nbl2;
  ASSERT_GT(nbl2, 2);
  const auto inpairs = xal::pool_ints(r.inpairs, nbl2);
  const auto ipairs = xal::pool_ints(r.ipairs, std::int64_t(nbl2) * r.maxpair);
  const auto isympr = xal::pool_ints(r.isympr, std::int64_t(3) * P);
  const auto isbdat = xal::pool_ints(r.isbdat, std::int64_t(nbl2) * (nbl2 + 1) / 2);
  std::int64_t total = 0;
  int nsmall = 0;
  std::vector<xal::SmallBlock> sbs;
  std::vector<int> flags;
  for (int a = 1; a <= nbl2; ++a)
    for (int c = 1; c <= a; ++c) {
      const int J = isbdat[a * (a - 1) / 2 + c - 1];
      sbs.clear();
      if (a == c)
        xal::blkdiag(a, inpairs[a - 1], J, sbs);
      else
        xal::blkoffd(a, c, inpairs[a - 1], inpairs[c - 1], J, sbs);
      for (const xal::SmallBlock& s : sbs) {
        ++nsmall;
        flags.assign(s.nq, 1);
        int kept = -1;
        xal::qrtlist(s.bra, s.ket, ipairs.data(), nbl2, s.ij1, s.ij2, s.kl1, s.kl2,
                     isympr.data(), 3, flags.data(), kept);
        int n = 0, nk = 0;
        for (int i = s.ij1; i <= s.ij2; ++i)
          for (int v = s.kl1; v <= (s.kl2 == 0 ? i : s.kl2); ++v, ++n) {
            const int p = ipairs[(s.bra - 1) + nbl2 * (i - 1)];
            const int q = ipairs[(s.ket - 1) + nbl2 * (v - 1)];
            ASSERT_EQ(flags[n], orbit_flag(ops, p, q)) << p << " " << q;
            total += flags[n];
            nk += flags[n] != 0;
          }
        ASSERT_EQ(n, s.nq);
        EXPECT_EQ(kept, nk);
      }
    }
  EXPECT_GT(nsmall, nbl2 * (nbl2 + 1) / 2);
  EXPECT_EQ(total, std::int64_t(P) * (P + 1) / 2);
}

}  // namespace
