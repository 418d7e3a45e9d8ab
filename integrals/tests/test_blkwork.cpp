// Block work-memory layout.
//  BlockMemory.PairArraysInOrder      bra and ket arrays, both routes, with
//                                     and without general contraction
//  BlockMemory.QuartetArraysInOrder   quartet arrays, both routes
//  BlockMemory.RecursionBuffers       memrecur sizes and outputs by task word
//  BlockMemory.SpArrays               memrecur and memgcon by sp-shell count
//  BlockMemory.ConditionalWordsReset  words of an earlier block read 1 again
//  BlockMemory.BlockTables            blktabs, blkqtabs, memcen3
// Expected sizes are worked out by hand from the layout's formulas.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "framework/pool.h"
#include "integrals/engine/blkstate.h"
#include "integrals/engine/blkwork.h"
#include "integrals/engine/datlog.h"
#include "integrals/setup/settings.h"
#include "tests/support/xaltest.h"

namespace {

using Word = int xal::BlkWork::*;

class BlockMemory : public xaltest::FreshJob {
 protected:
  xal::PassStats stats;
  xal::BlockState st{xal::twelcom, stats};
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(200000);
    xal::datlog(4);
  }
  // The class of four angular codes with primitive counts and contraction
  // counts, for the task word.
  void set_class(std::array<int, 4> codes, std::array<int, 4> nprim, std::array<int, 4> ngc,
                 const char* word) {
    st.taskwd = word;
    xal::qrtlims(st.qrtclass, codes[0], codes[1], codes[2], codes[3], word);
    xal::QrtClass& q = st.qrtclass;
    q.NPRIM = nprim;
    q.NGC = ngc;
    q.NGCQ = ngc[0] * ngc[1] * ngc[2] * ngc[3];
    q.NPAB = nprim[0] * nprim[1];
    q.NPCD = nprim[2] * nprim[3];
  }
  static int next_free() {
    int nreq, nmark;
    xal::PoolWord lastw, avail, highw, basem1;
    xal::memstat(nreq, nmark, lastw, avail, highw, basem1);
    return static_cast<int>(lastw + 1);
  }
  static int requests() {
    int nreq, nmark;
    xal::PoolWord lastw, avail, highw, basem1;
    xal::memstat(nreq, nmark, lastw, avail, highw, basem1);
    return nreq;
  }
  // Runs fn and checks that it made the requests of `want` in that order:
  // each word's array starts where the previous one ended.
  template <class Fn>
  void expect_layout(const char* what, Fn fn, const std::vector<std::pair<Word, int>>& want) {
    const int r0 = requests();
    int at = next_free();
    fn();
    EXPECT_EQ(requests() - r0, int(want.size())) << what;
    for (std::size_t k = 0; k < want.size(); ++k) {
      EXPECT_EQ(st.blkwork.*(want[k].first), at) << what << ": request " << k + 1;
      at += want[k].second;
    }
    EXPECT_EQ(next_free(), at) << what << ": end";
  }
};

using B = xal::BlkWork;

// Class (p d | s sp): primitives 3, 2, 1, 4; "fock": LT = 5, nm = 4,
// nij = 2, nkl = 3: npAB = 6, npCD = 4, npp = 12, nqq = 12.
TEST_F(BlockMemory, PairArraysInOrder) {
  const std::array<int, 4> codes{2, 4, 1, 3}, nprim{3, 2, 1, 4};
  set_class(codes, nprim, {1, 1, 1, 1}, "fock");
  expect_layout("memprij", [&] { xal::memprij(st, 2, 4); },
                {{&B::primb2a, 3},
                 {&B::primb2b, 2},
                 {&B::cenij, 6},
                 {&B::ppij1, 36},
                 {&B::ppij2, 36},
                 {&B::ppij3, 36},
                 {&B::ppsij, 6},
                 {&B::ppij4, 12},
                 {&B::ppij5, 12},
                 {&B::ppij6, 36},
                 {&B::ppmij, 24},
                 {&B::primb1a, 3},
                 {&B::primb1b, 2}});
  expect_layout("memprkl", [&] { xal::memprkl(st, 3, 4); },
                {{&B::primk2c, 1},
                 {&B::primk2d, 4},
                 {&B::cenkl, 9},
                 {&B::ppkl1, 36},
                 {&B::ppkl2, 36},
                 {&B::ppkl3, 36},
                 {&B::ppskl, 12},
                 {&B::ppkl4, 12},
                 {&B::ppkl5, 12},
                 {&B::ppkl6, 36},
                 {&B::ppmkl, 16},
                 {&B::primk1c, 1},
                 {&B::primk1d, 4}});
  expect_layout("memprij2", [&] { xal::memprij2(st, 2, 4); },
                {{&B::primb1a, 6},
                 {&B::primb1b, 4},
                 {&B::primb2a, 6},
                 {&B::primb2b, 4},
                 {&B::cenij, 6},
                 {&B::ppij1, 36},
                 {&B::ppij2, 36},
                 {&B::ppij3, 36},
                 {&B::ppsij, 12},
                 {&B::ppij4, 12},
                 {&B::ppij5, 12},
                 {&B::ppij6, 36},
                 {&B::ppmij, 48}});
  expect_layout("memprkl2", [&] { xal::memprkl2(st, 3, 4); },
                {{&B::primk1c, 3},
                 {&B::primk1d, 12},
                 {&B::primk2c, 3},
                 {&B::primk2d, 12},
                 {&B::cenkl, 9},
                 {&B::ppkl1, 36},
                 {&B::ppkl2, 36},
                 {&B::ppkl3, 36},
                 {&B::ppskl, 12},
                 {&B::ppkl4, 12},
                 {&B::ppkl5, 12},
                 {&B::ppkl6, 36},
                 {&B::ppmkl, 48}});
  EXPECT_EQ(st.blkwork.gcij, 1);
  EXPECT_EQ(st.blkwork.gcia, 1);

  // Shell C with two contractions: G = 2 makes the coefficient tables on
  // both sides, also for the segmented bra shells.
  set_class(codes, nprim, {1, 1, 2, 1}, "fock");
  expect_layout("memprij, G = 2", [&] { xal::memprij(st, 2, 4); },
                {{&B::primb2a, 3},
                 {&B::primb2b, 2},
                 {&B::cenij, 6},
                 {&B::ppij1, 36},
                 {&B::ppij2, 36},
                 {&B::ppij3, 36},
                 {&B::ppsij, 6},
                 {&B::ppij4, 12},
                 {&B::ppij5, 12},
                 {&B::ppij6, 36},
                 {&B::ppmij, 24},
                 {&B::gcij, 6},
                 {&B::primb1a, 3},
                 {&B::primb1b, 2}});
  expect_layout("memprkl, G = 2", [&] { xal::memprkl(st, 3, 4); },
                {{&B::primk2c, 1},
                 {&B::primk2d, 4},
                 {&B::cenkl, 9},
                 {&B::ppkl1, 36},
                 {&B::ppkl2, 36},
                 {&B::ppkl3, 36},
                 {&B::ppskl, 12},
                 {&B::ppkl4, 12},
                 {&B::ppkl5, 12},
                 {&B::ppkl6, 36},
                 {&B::ppmkl, 16},
                 {&B::gckl, 8},
                 {&B::primk1c, 1},
                 {&B::primk1d, 4}});
  expect_layout("memprij2, G = 2", [&] { xal::memprij2(st, 2, 4); },
                {{&B::primb1a, 6},
                 {&B::primb1b, 4},
                 {&B::primb2a, 6},
                 {&B::primb2b, 4},
                 {&B::cenij, 6},
                 {&B::ppij1, 36},
                 {&B::ppij2, 36},
                 {&B::ppij3, 36},
                 {&B::ppsij, 12},
                 {&B::ppij4, 12},
                 {&B::ppij5, 12},
                 {&B::ppij6, 36},
                 {&B::ppmij, 48},
                 {&B::gcia, 6},
                 {&B::gcjb, 4}});
  expect_layout("memprkl2, G = 2", [&] { xal::memprkl2(st, 3, 4); },
                {{&B::primk1c, 3},
                 {&B::primk1d, 12},
                 {&B::primk2c, 3},
                 {&B::primk2d, 12},
                 {&B::cenkl, 9},
                 {&B::ppkl1, 36},
                 {&B::ppkl2, 36},
                 {&B::ppkl3, 36},
                 {&B::ppskl, 12},
                 {&B::ppkl4, 12},
                 {&B::ppkl5, 12},
                 {&B::ppkl6, 36},
                 {&B::ppmkl, 48},
                 {&B::gckc, 6},
                 {&B::gcld, 12}});
}

// The same class, q = 6 quartets, NT = c3(4) = 20. Integer tables of 6
// take 3 words.
TEST_F(BlockMemory, QuartetArraysInOrder) {
  const std::array<int, 4> codes{2, 4, 1, 3}, nprim{3, 2, 1, 4};
  set_class(codes, nprim, {1, 1, 1, 1}, "fock");
  expect_layout(
      "memqrt", [&] { xal::memqrt(st, 6, 4, 2, 3, 20); },
      {{&B::qi1, 3},  {&B::qi2, 3},  {&B::qi3, 3}, {&B::qi4, 3},  {&B::qi5, 3},  {&B::qw1, 1},
       {&B::qw2, 6},  {&B::qw3, 1},  {&B::qw4, 1}, {&B::qc1, 18}, {&B::qc2, 18}, {&B::qc3, 18},
       {&B::qc4, 18}, {&B::qc5, 18}, {&B::qw5, 1}, {&B::qw6, 6},  {&B::qw7, 6},  {&B::qpr, 360},
       {&B::qg1, 1},  {&B::qg2, 1},  {&B::qg3, 1}, {&B::qg4, 1}});
  EXPECT_EQ(st.blkwork.qm1, 1);
  EXPECT_EQ(st.blkwork.qcm, 1);
  EXPECT_EQ(st.blkwork.qgq, 1);
  EXPECT_EQ(st.blkwork.qgv, 1);
  expect_layout("memqrt2", [&] { xal::memqrt2(st, 6, 4, 2, 3, 20 * 12, 20); },
                {{&B::qi1, 3},   {&B::qi2, 3},  {&B::qi3, 3},  {&B::qi4, 3},  {&B::qi5, 3},
                 {&B::qw1, 6},   {&B::qw2, 6},  {&B::qw3, 6},  {&B::qw4, 6},  {&B::qm1, 24},
                 {&B::qm2, 24},  {&B::qc1, 18}, {&B::qc2, 18}, {&B::qc3, 18}, {&B::qc4, 18},
                 {&B::qc5, 18},  {&B::qw5, 6},  {&B::qw6, 6},  {&B::qw7, 6},  {&B::qpr, 720},
                 {&B::qcm, 360}, {&B::qg1, 1},  {&B::qg2, 1},  {&B::qg3, 1},  {&B::qg4, 1}});
  set_class(codes, nprim, {1, 1, 2, 1}, "fock");
  expect_layout(
      "memqrt, G = 2", [&] { xal::memqrt(st, 6, 4, 2, 3, 20); },
      {{&B::qi1, 3},  {&B::qi2, 3},  {&B::qi3, 3}, {&B::qi4, 3},  {&B::qi5, 3},  {&B::qw1, 1},
       {&B::qw2, 6},  {&B::qw3, 1},  {&B::qw4, 1}, {&B::qc1, 18}, {&B::qc2, 18}, {&B::qc3, 18},
       {&B::qc4, 18}, {&B::qc5, 18}, {&B::qw5, 1}, {&B::qw6, 6},  {&B::qw7, 6},  {&B::qpr, 360},
       {&B::qg1, 2},  {&B::qg2, 2},  {&B::qg3, 2}, {&B::qg4, 2},  {&B::qgq, 6},  {&B::qgv, 12}});
  int before = requests();
  xal::memqrt2(st, 6, 4, 2, 3, 20 * 12, 20);
  EXPECT_EQ(requests() - before, 27);
  // Route 2 leaves the words only route 1 reserves.
  const int qm1 = st.blkwork.qm1, qcm = st.blkwork.qcm;
  xal::memqrt(st, 6, 4, 2, 3, 20);
  EXPECT_EQ(st.blkwork.qm1, qm1);
  EXPECT_EQ(st.blkwork.qcm, qcm);
}

TEST_F(BlockMemory, RecursionBuffers) {
  const struct {
    const char* what;
    std::array<int, 4> codes;
    const char* word;
    int q, g;
    int blkbuf, blkbuf2;
    int lt, c3lt, tsize;  // outputs (1 when no recursion arrays)
    int ncij;
  } cases[] = {
      // (ss|ss) "fock": only the buffers, q*G words each.
      {"(ss|ss) fock", {1, 1, 1, 1}, "fock", 5, 1, 5, 5, 1, 1, 1, 1},
      {"(ss|ss) fock, G = 2", {1, 1, 1, 1}, "fock", 5, 2, 10, 10, 1, 1, 1, 1},
      // "shif": NQ = 1, NIJ = NKL = 4, EIJ = EKL = 1; LT = 3, T = 4*4 + 10 = 26.
      {"(ss|ss) shif", {1, 1, 1, 1}, "shif", 3, 1, 21, 66, 3, 10, 26, 4},
      // "forc": max(9, 64) and 10 per quartet; LT = 3 always brings the
      // recursion arrays.
      {"(ss|ss) forc", {1, 1, 1, 1}, "forc", 2, 1, 128, 20, 3, 10, 26, 4},
      // "hess" (ps|ss): NQ = 3, NIJ = 20, NKL = 10, EIJ = 10, EKL = 4, LT = 6;
      // T = max(20*10 + 35*4 + 56, 10*20 + 20*10 + 35*4 + 56) = 596.
      {"(ps|ss) hess", {2, 1, 1, 1}, "hess", 1, 1, 2000, 2200, 6, 56, 596, 4},
      // (ps|ss) "fock": LT = 2, no recursion arrays.
      {"(ps|ss) fock", {2, 1, 1, 1}, "fock", 4, 1, 12, 16, 1, 1, 1, 4},
  };
  for (const auto& c : cases) {
    set_class(c.codes, {1, 1, 1, 1}, {c.g, 1, 1, 1}, c.word);
    const int r0 = requests();
    const int at = next_free();
    int lt = 0, c3lt = 0, tsize = 0, nreq = 0;
    xal::memrecur(st, c.q, lt, c3lt, tsize, nreq);
    const xal::BlkWork& b = st.blkwork;
    EXPECT_EQ(b.blkbuf, at) << c.what;
    EXPECT_EQ(b.blkbuf2, at + c.blkbuf) << c.what;
    EXPECT_EQ(lt, c.lt) << c.what;
    EXPECT_EQ(c3lt, c.c3lt) << c.what;
    EXPECT_EQ(tsize, c.tsize) << c.what;
    EXPECT_EQ(b.ncij, c.ncij) << c.what;
    EXPECT_EQ(requests() - r0, nreq + 1) << c.what << ": blkbuf is not counted";
    const xal::QrtClass& q = st.qrtclass;
    if (c.lt == 1) {
      EXPECT_EQ(nreq, 1) << c.what;
      EXPECT_EQ(next_free(), at + c.blkbuf + c.blkbuf2) << c.what;
      EXPECT_EQ(b.recef, 1) << c.what;
    } else {
      EXPECT_EQ(nreq, 4) << c.what;
      EXPECT_EQ(b.recef, at + c.blkbuf + c.blkbuf2) << c.what;
      EXPECT_EQ(b.recm, b.recef + c.q * q.NIJ * q.NKL) << c.what;
      EXPECT_EQ(b.recsum, b.recm + c.q * c.lt * c.c3lt) << c.what;
      EXPECT_EQ(next_free(), b.recsum + c.q * c.tsize) << c.what;
    }
  }
}

// (p d | s sp) "fock", q = 6: NQ = 72, NIJ = 20, NKL = 4, PA = 10, PC = 4,
// QA = 4, QB = 10, QD = 4.
TEST_F(BlockMemory, SpArrays) {
  set_class({2, 4, 1, 3}, {3, 2, 1, 4}, {1, 1, 1, 1}, "fock");
  // One sp shell: SK = 240 for spk1 = spk2, SB = 480 for spb1 = spb2;
  // T = max(20*4 + 35, 4*20 + 10*10 + 20*4 + 35) = 295.
  int lt, c3lt, tsize, nreq;
  const int at = next_free();
  expect_layout("memrecur, one sp shell", [&] { xal::memrecur(st, 6, lt, c3lt, tsize, nreq); },
                {{&B::blkbuf, 432},
                 {&B::blkbuf2, 480},
                 {&B::spk1, 240},
                 {&B::spb1, 480},
                 {&B::recef, 480},
                 {&B::recm, 1050},
                 {&B::recsum, 1770}});
  EXPECT_EQ(st.blkwork.blkbuf, at);
  EXPECT_EQ(nreq, 6);
  EXPECT_EQ(tsize, 295);
  EXPECT_EQ(st.blkwork.spk2, st.blkwork.spk1);
  EXPECT_EQ(st.blkwork.spb2, st.blkwork.spb1);
  EXPECT_EQ(st.blkwork.spbk1, 1);
  // S3 = 6*20*10 = 1200, gcm2 = 6*4*10*4 = 960, S4 = 6*4*10*4 = 960.
  expect_layout("memgcon, one sp shell", [&] { xal::memgcon(st, 6, nreq); },
                {{&B::gcm1, 1200}, {&B::gcm2, 960}, {&B::gcs1, 1200}, {&B::gct1, 960}});
  EXPECT_EQ(nreq, 4);

  // Request counts and shared words by sp-shell count (sp shells on LT > 2
  // classes: codes with sp in the first NSP places).
  const struct {
    std::array<int, 4> codes;
    int recur, gcon;  // counts returned
  } cases[] = {
      {{3, 3, 1, 1}, 1 + 8 + 3, 2 + 2 + 2 + 1},
      {{3, 3, 3, 1}, 1 + 12 + 3, 2 + 2 + 2 + 2 + 1},
      {{3, 3, 3, 3}, 1 + 15 + 3, 2 + 2 + 2 + 2 + 1},
  };
  for (const auto& c : cases) {
    set_class(c.codes, {1, 1, 1, 1}, {1, 1, 1, 1}, "fock");
    const int nsp = st.qrtclass.NSP;
    int r0 = requests();
    xal::memrecur(st, 2, lt, c3lt, tsize, nreq);
    EXPECT_EQ(nreq, c.recur) << "NSP " << nsp;
    EXPECT_EQ(requests() - r0, nreq + 1) << "NSP " << nsp;
    const xal::BlkWork& b = st.blkwork;
    // Groups reserved from two, three and four sp shells on; a group shares
    // its arrays only at the sp count that first reserves it.
    EXPECT_NE(b.spk2, b.spk1) << "NSP " << nsp;
    EXPECT_EQ(b.spbk2 == b.spbk1, nsp == 2) << "NSP " << nsp;
    EXPECT_EQ(b.spbk4 == b.spbk3, nsp == 2) << "NSP " << nsp;
    EXPECT_NE(b.spbk3, b.spbk1) << "NSP " << nsp;
    EXPECT_EQ(b.spm1 != 1, nsp >= 3) << "NSP " << nsp;
    if (nsp >= 3) {
      EXPECT_EQ(b.spm2 == b.spm1, nsp == 3) << "NSP " << nsp;
      EXPECT_NE(b.spm3, b.spm1) << "NSP " << nsp;
    }
    EXPECT_EQ(b.sp4 != 1, nsp == 4) << "NSP " << nsp;
    r0 = requests();
    xal::memgcon(st, 2, nreq);
    EXPECT_EQ(nreq, c.gcon) << "NSP " << nsp;
    EXPECT_EQ(requests() - r0, nreq) << "NSP " << nsp;
    EXPECT_EQ(b.gcbk2 == b.gcbk1, nsp == 2) << "NSP " << nsp;
    EXPECT_EQ(b.gcb1 != 1, nsp >= 3) << "NSP " << nsp;
  }
}

TEST_F(BlockMemory, ConditionalWordsReset) {
  set_class({2, 2, 1, 1}, {2, 2, 2, 2}, {2, 1, 1, 1}, "fock");
  xal::memprij(st, 1, 2);
  xal::memprkl2(st, 1, 2);
  xal::memqrt(st, 1, 2, 1, 1, 4);
  int lt, c3lt, tsize, nreq;
  set_class({3, 3, 3, 3}, {1, 1, 1, 1}, {1, 1, 1, 1}, "fock");
  xal::memrecur(st, 1, lt, c3lt, tsize, nreq);
  xal::memgcon(st, 1, nreq);
  // A segmented class without sp shells, then: every conditional word is 1.
  set_class({2, 2, 1, 1}, {2, 2, 2, 2}, {1, 1, 1, 1}, "fock");
  xal::memprij(st, 1, 2);
  xal::memprkl2(st, 1, 2);
  xal::memqrt(st, 1, 2, 1, 1, 4);
  xal::memrecur(st, 1, lt, c3lt, tsize, nreq);
  xal::memgcon(st, 1, nreq);
  const xal::BlkWork& b = st.blkwork;
  for (int w : {b.gcij, b.gckc, b.gcld, b.qgq, b.qgv, b.spk1, b.spb1, b.spbk1, b.spfk, b.spm1,
                b.sp4, b.gcs1, b.gct1, b.gcbk1, b.gcb1})
    EXPECT_EQ(w, 1);
  EXPECT_NE(b.qg1, 1);
}

TEST_F(BlockMemory, BlockTables) {
  // Five integers take three words.
  int at = next_free();
  xal::blktabs(st, 5);
  for (int k = 1; k <= 7; ++k) EXPECT_EQ(st.blkwork.blktab[k], at + 3 * (k - 1)) << k;
  expect_layout("blkqtabs", [&] { xal::blkqtabs(st, 4); }, {{&B::qrtpair, 4}, {&B::qrtword, 4}});
  expect_layout("memcen3", [&] { xal::memcen3(st, 2, 3); }, {{&B::cen3ij, 6}, {&B::cen3kl, 9}});
}

}  // namespace
