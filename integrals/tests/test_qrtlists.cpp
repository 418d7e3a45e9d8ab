// Quartet lists, buffer clearing and labels.
//  QuartetLists.CanonicalOrder   qrtorder
//  QuartetLists.Complement       idxcompl
//  QuartetLists.RunsAndScatter   list_runs, list_scatter
//  QuartetBuffers.ZeroDropped    zeroqrt on low and general classes, one and
//                                two contraction combinations, sp buffers
//  QuartetBuffers.DigestionBuffer digscat
//  QuartetBuffers.Labels*        derpairs: diagonal numbering as the
//                                block's quartet walk, general contraction
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "framework/pool.h"
#include "integrals/engine/blkwork.h"
#include "integrals/engine/datlog.h"
#include "integrals/engine/prepbl.h"
#include "integrals/engine/qrtclass.h"
#include "integrals/engine/qrtlists.h"
#include "integrals/setup/settings.h"
#include "tests/support/blockfix.h"
#include "tests/support/xaltest.h"

namespace {

// Runs the list helpers on plain arrays, and the buffer and label routines on small quartet
// classes, and compares each result with one worked out directly. Lists, positions and shell
// numbers count from 1 while the arrays that hold them count from 0, hence the many subtractions
// of one. The clearing tests fill a buffer with ones first, so a word that should have been
// cleared and one that should have been left alone both show. For these the fixture sets up the
// pool before any buffer is requested, and set_class must run before memrecur or digscat, which
// work from the limits in the record.
int c3(int n) { return n * (n + 1) * (n + 2) / 6; }

// The larger index goes first within each pair, then the pairs are ordered by their first index
// and, if those are equal, by the second. {4, 1, 4, 2} gives the pairs (4, 1) and (4, 2), and the
// second one leads.
TEST(QuartetLists, CanonicalOrder) {
  const struct {
    std::array<int, 4> in, out;
  } cases[] = {
      {{1, 2, 3, 4}, {4, 3, 2, 1}}, {{3, 4, 4, 1}, {4, 3, 4, 1}}, {{2, 1, 2, 1}, {2, 1, 2, 1}},
      {{4, 1, 4, 2}, {4, 2, 4, 1}}, {{1, 1, 1, 2}, {2, 1, 1, 1}}, {{5, 5, 2, 7}, {7, 2, 5, 5}},
  };
  for (const auto& c : cases) {
    int out[4];
    xal::qrtorder(c.in[0], c.in[1], c.in[2], c.in[3], out);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(out[s], c.out[s]) << c.in[0] << c.in[1] << c.in[2] << c.in[3];
  }
}

// The numbers 1 to n absent from the list come back in ascending order. The list may be empty,
// unsorted or hold duplicates: {4, 4} removes 4 once.
TEST(QuartetLists, Complement) {
  const struct {
    int n;
    std::vector<int> list, out;
  } cases[] = {
      {5, {2, 5}, {1, 3, 4}}, {3, {}, {1, 2, 3}}, {3, {3, 1, 2}, {}}, {4, {4, 4}, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    // One extra output word stays -1 to show that nothing is written past the returned count, even
    // when all n numbers are returned. The flags start at 9 because the result must not depend on
    // what the work array held before.
    std::vector<int> out(c.n + 1, -1), flags(c.n, 9);
    const int k = xal::idxcompl(c.n, int(c.list.size()), c.list.data(), out.data(), flags.data());
    ASSERT_EQ(k, int(c.out.size()));
    for (int e = 0; e < k; ++e) EXPECT_EQ(out[e], c.out[e]);
    EXPECT_EQ(out[k], -1);
  }
}

// list_runs: the runs of consecutive positions, -1 beyond the table;
// list_scatter over the runs and entry by entry against the direct loop,
// every weight, store and add (a descending list is runs of one).
TEST(QuartetLists, RunsAndScatter) {
  // Odd positions only, so no two are consecutive and each entry is a run of its own. That is more
  // than the run table takes, and list_runs answers -1.
  std::vector<int> many;  // 65 runs
  for (int q = 1; q <= 130; q += 2) many.push_back(q);
  const struct {
    std::vector<int> list;
    int runs;
  } cases[] = {{{1, 2, 3, 4}, 1}, {{2, 3, 7, 8, 9, 12}, 3}, {{5, 4, 3}, 3}, {{}, 0}, {many, -1}};
  for (const auto& c : cases) {
    const int n = int(c.list.size());
    xal::ListRun runs[xal::kMaxListRuns];
    const int nr = xal::list_runs(n, c.list.data(), runs);
    ASSERT_EQ(nr, c.runs) << n;
    std::vector<double> p(static_cast<size_t>(n)), wq(static_cast<size_t>(n));
    // All values are small multiples of 1/4, so products and sums are exact in double and the
    // comparison below can ask for equality.
    for (int m = 0; m < n; ++m) p[size_t(m)] = 1.0 + m, wq[size_t(m)] = 0.5 - 0.25 * m;
    for (int weight = 0; weight < 3; ++weight)
      for (bool store : {true, false}) {
        SCOPED_TRACE(std::to_string(weight) + (store ? " store" : " add") + " " + std::to_string(n));
        // The value 7 marks positions outside the list, which must survive, and separates store
        // from add. In the list {2, 3, 7, 8, 9, 12} the third entry has weight 0.5 - 0.5 = 0, so
        // position 7 becomes 0 on a store and stays 7 on an add.
        std::vector<double> t(131, 7.0), want = t;
        for (int m = 0; m < n; ++m) {
          const double w = weight == 0 ? 1.0 : weight == 1 ? 3.0 : wq[size_t(m)];
          double& x = want[size_t(c.list[size_t(m)] - 1)];
          x = store ? w * p[size_t(m)] : x + w * p[size_t(m)];
        }
        const double *P = p.data(), *W = wq.data();
        const int* L = c.list.data();
        double* T = t.data();
        // Every variant is passed both the factor 3.0 and the weight array, so one that used the
        // wrong weight would give a different table.
        if (weight == 0)
          (store ? xal::list_scatter<true, 0> : xal::list_scatter<false, 0>)(n, P, T, L, runs, nr, 3.0, W);
        else if (weight == 1)
          (store ? xal::list_scatter<true, 1> : xal::list_scatter<false, 1>)(n, P, T, L, runs, nr, 3.0, W);
        else
          (store ? xal::list_scatter<true, 2> : xal::list_scatter<false, 2>)(n, P, T, L, runs, nr, 3.0, W);
        EXPECT_EQ(t, want);
      }
  }
}

class QuartetBuffers : public xaltest::StateJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(200000);
    xal::datlog(4);
    st.taskwd = "fock";
  }
  // The class is set from shell codes without a shell table, so NGCQ has to be written by hand.
  void set_class(std::array<int, 4> codes, int ngcq) {
    xal::qrtlims(st.qrtclass, codes[0], codes[1], codes[2], codes[3], "fock");
    st.qrtclass.NGCQ = ngcq;
  }
};

TEST_F(QuartetBuffers, ZeroDropped) {
  const struct {
    const char* what;
    std::array<int, 4> codes;
    int ncomb;
  } cases[] = {
      {"(ps|ss) low class", {2, 1, 1, 1}, 1},
      {"(ss|ss) low class, two combinations", {1, 1, 1, 1}, 2},
      {"(pp|ss) general", {2, 2, 1, 1}, 1},
      {"(dp|ps) general, two combinations", {4, 2, 2, 1}, 2},
      {"(sp s|ps) general with an sp shell", {3, 1, 2, 1}, 1},
  };
  const int nq = 5;
  // zeroqrt is given the kept positions, so it has to clear the others, 2 and 5.
  const std::vector<int> kept{1, 3, 4};
  const std::vector<bool> dropped{false, true, false, false, true};
  for (const auto& c : cases) {
    xaltest::alloc_pool(200000);
    set_class(c.codes, c.ncomb);
    const xal::QrtClass& q = st.qrtclass;
    int lt, c3lt, ts, nreq;
    xal::memrecur(st, nq, lt, c3lt, ts, nreq);
    // A low class stores one block per function quartet (NQ). A general class stores NIJ * NKL
    // Cartesian components, of which only part is cleared. (ps|ss) has LT 2 and is low; (pp|ss)
    // has LT 3 and is general.
    const bool low = q.LT <= 2;
    const int ncomp = low ? q.NQ : q.NIJ * q.NKL;
    int gc = 1;
    if (c.ncomb > 1) xal::getmem(c.ncomb * nq * ncomp, gc);
    // With more than one combination the words to clear are in the separately requested block at
    // gc; with one they are in the work buffer of the class kind.
    const int target = c.ncomb > 1 ? gc : low ? st.blkwork.blkbuf : st.blkwork.blkbuf2;
    double* buf = xal::bl(target);
    std::fill(buf, buf + c.ncomb * nq * ncomp, 1.0);
    double* spk = xal::bl(st.blkwork.spk1);
    // The sp buffer has a block of nq words for each ket component and each bra function up to
    // MIJ. For (sp s|ps) that is 5 * 4 * 4 = 80 words; without an sp shell the count is 0 and the
    // checks on it do nothing.
    const int spk_n = q.NSP > 0 ? nq * q.NKL * c3(q.MIJ) : 0;
    std::fill(spk, spk + spk_n, 1.0);
    if (q.NSP > 0) {
      EXPECT_EQ(st.blkwork.spb1, st.blkwork.spb2) << c.what;
    }
    xal::zeroqrt(st, nq, 3, 2, q.NIJ, q.NKL, kept.data(), c.ncomb, gc);
    // First component of the highest shell on each side: for (dp|ps) c3(2) + 1 = 5 and c3(1) + 1 =
    // 2. An sp shell does not lower this start to 1.
    const int fa = c3(q.MIJ - 1) + 1, fb = c3(q.MKL - 1) + 1;
    for (int comp = 0; comp < ncomp; ++comp) {
      // The bra component runs fastest. In a general class, components before fa or fb must keep
      // their ones even at dropped positions.
      const int a = comp % q.NIJ + 1, b = comp / q.NIJ + 1;
      const bool filled = low || (a >= fa && b >= fb);
      for (int p = 0; p < nq; ++p)
        for (int u = 0; u < c.ncomb; ++u)
          EXPECT_EQ(buf[u + c.ncomb * (p + nq * comp)], filled && dropped[p] ? 0.0 : 1.0)
              << c.what << ": component " << comp + 1 << ", position " << p + 1;
    }
    // The position runs fastest in this buffer too, so the remainder gives the quartet. All its
    // components are cleared, with no lower bound.
    for (int e = 0; e < spk_n; ++e)
      EXPECT_EQ(spk[e], dropped[e % nq] ? 0.0 : 1.0) << c.what << ": spk1 word " << e;
  }
}

TEST_F(QuartetBuffers, DigestionBuffer) {
  set_class({2, 2, 2, 1}, 1);  // (pp|ps): Fa = 2, Fb = 2, NIJ = 10, NKL = 4
  const xal::QrtClass& q = st.qrtclass;
  const int ea = 2, eb = 2, nq = 3;
  std::vector<double> buf(ea * eb * nq * q.NIJ * q.NKL, 1.0);
  // Unlike zeroqrt, digscat is given the dropped positions.
  const int drop[] = {2};
  xal::digscat(st.qrtclass, buf.data(), ea, eb, nq, q.NIJ, drop, 1);
  for (int b = 1; b <= q.NKL; ++b)
    for (int a = 1; a <= q.NIJ; ++a)
      for (int p = 1; p <= nq; ++p)
        for (int e = 0; e < ea * eb; ++e) {
          // The contraction combinations run fastest, then position, bra and ket component. The
          // first cleared words, for position 2 and a = b = 2, are 4 * (1 + 3 * (1 + 10)) = 136 to
          // 139.
          const bool zero = p == 2 && a >= 2 && b >= 2;
          EXPECT_EQ(buf[e + 4 * ((p - 1) + nq * ((a - 1) + q.NIJ * (b - 1)))], zero ? 0.0 : 1.0)
              << a << " " << b << " " << p;
        }
}

// A diagonal block of three bra pairs: the labels follow prselect's
// numbering of the triangle.
TEST_F(QuartetBuffers, LabelsOfADiagonalBlock) {
  auto bb = xaltest::make_block_basis(
      {{0, 0, 0}, {1, 0, 0}},
      {{1, 1, {1.0}, {{1.0}}}, {2, 2, {1.0}, {{1.0}}}, {2, 1, {0.5}, {{1.0}}},
       {2, 2, {0.3}, {{1.0}}}});
  // Entry 0 is filler so that the subscript is the shell number.
  const int first[] = {0, 0, 1, 4, 7};  // shell table word 11 of shells 1..4
  // Shell 1 is second in every pair and starts at 0, so the second and fourth labels are 0
  // throughout.
  const int p1 = bb.add_pair(2, 1), p2 = bb.add_pair(3, 1), p3 = bb.add_pair(4, 1);
  auto blocks = xaltest::make_pair_blocks({{p1, p2, p3}});
  xal::qrttype(st.qrtclass, bb.inx.data(), bb.ishell.data(), bb.jshell.data(), p1, p1);
  // Triangle (1,1) (2,1) (2,2) (3,1) (3,2) (3,3).
  const std::vector<int> mask{1, 0, 1, 1, 0, 1};
  std::vector<int> rows(6), cols(6), kept(6), map(6);
  const int nq = xal::prselect(0, 1, 3, 1, 0, rows.data(), cols.data(), mask.data(), kept.data(),
                               map.data());
  ASSERT_EQ(nq, 4);
  std::vector<int> labels(4 * nq, -1), counts(nq, -1), sizes(4, -1);
  xal::derpairs(st.qrtclass, 1, 1, blocks.table.data(), blocks.ldb, 1, 3, 1, 0, mask.data(),
                bb.ishell.data(), bb.jshell.data(), bb.inx.data(), 1, map.data(), labels.data(),
                sizes.data(), counts.data());
  for (int e = 0; e < nq; ++e) {
    // The labels are found through the map that prselect filled, so the check assumes no order of
    // positions. Row r of the block is the pair of shells r + 1 and 1, which is why first is read
    // at r + 1: quartet (3, 1) must give 7, 0, 1, 0.
    const int pos = map[kept[e] - 1];
    const int* l = &labels[4 * (pos - 1)];
    EXPECT_EQ(counts[pos - 1], 1);
    EXPECT_EQ(l[0], first[rows[e] + 1]) << "quartet " << kept[e];
    EXPECT_EQ(l[1], 0);
    EXPECT_EQ(l[2], first[cols[e] + 1]) << "quartet " << kept[e];
    EXPECT_EQ(l[3], 0);
  }
  // Functions per shell, p s p s, one set for the whole block.
  const std::array<int, 4> want{3, 1, 3, 1};
  for (int s2 = 0; s2 < 4; ++s2) EXPECT_EQ(sizes[s2], want[s2]);
}

// First shell with two contractions, the others with one: two label sets
// per quartet, the second shifted by the first shell's size.
TEST_F(QuartetBuffers, LabelsWithGeneralContraction) {
  auto bb = xaltest::make_block_basis(
      {{0, 0, 0}, {1, 0, 0}},
      {{1, 1, {1.0}, {{1.0}}}, {2, 2, {1.0}, {{1.0}}}, {2, 2, {0.5}, {{1.0}, {0.4}}},
       {2, 1, {0.3}, {{1.0}}}});
  const int bra = bb.add_pair(3, 1), k1 = bb.add_pair(2, 1), k2 = bb.add_pair(4, 1);
  auto blocks = xaltest::make_pair_blocks({{bra}, {k1, k2}});
  xal::qrttype(st.qrtclass, bb.inx.data(), bb.ishell.data(), bb.jshell.data(), bra, k1);
  ASSERT_EQ(st.qrtclass.NGCQ, 2);
  // The positions reverse the quartet order, so labels written in plain quartet order would fail.
  const std::vector<int> mask{1, 1}, position{2, 1};
  // Two quartets with two label sets of four words each make 16 words.
  std::vector<int> labels(16, -1), counts(2, -1), sizes(4, -1);
  xal::derpairs(st.qrtclass, 1, 2, blocks.table.data(), blocks.ldb, 1, 1, 1, 2, mask.data(),
                bb.ishell.data(), bb.jshell.data(), bb.inx.data(), 2, position.data(),
                labels.data(), sizes.data(), counts.data());
  // Word 11: shell 1 0, shell 2 1, shell 3 4 (two parts of 3), shell 4 10.
  const std::vector<int> want{4, 0, 10, 0, 7, 0, 10, 0,   // position 1: ket pair 2
                              4, 0, 1, 0, 7, 0, 1, 0};    // position 2: ket pair 1
  // Both sets of a quartet are adjacent: position 1 has 4, 0, 10, 0 and then the same with the
  // first label raised by 3 functions to 7.
  for (int e = 0; e < 16; ++e) EXPECT_EQ(labels[e], want[e]) << e;
  EXPECT_EQ(counts[0], 2);
  EXPECT_EQ(counts[1], 2);
}

}  // namespace
