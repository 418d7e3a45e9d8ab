// Quartet class record.
//  QuartetClass.ShellData      what the shell table says about the four shells
//  QuartetClass.Limits         angular limits per class and task word
//  QuartetClass.LimitsDropped  lowering after a second-derivative class
//  QuartetClass.SpCases        every choice of sp shells and its case number
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "integrals/engine/datlog.h"
#include "integrals/engine/qrtclass.h"
#include "tests/support/xaltest.h"

namespace {

// Builds a small shell table, runs qrttype and then qrtlims over it, and compares the fields of
// the class record with tabulated values. The fixture reads and writes one record: classify fills
// st.qrtclass, and the tests read it back through the const reference Q. The order inside classify
// matters, because qrtlims is given the shell codes that qrttype has just stored. LimitsDropped
// goes one step further and lowers the limits of an already classified record in place with
// angdrop.
struct Shell {
  int type, nfun, ngcm, nprim;
};

// A shell table of the given shells, their primitives one after another.
std::vector<int> shell_table(const std::vector<Shell>& shells) {
  // Each shell takes 12 words. Words 0 and 4 bracket its primitives, so the primitive count is
  // their difference: shells with 3, 1, 2 and 4 primitives get (0, 3), (3, 4), (4, 6) and (6, 10).
  std::vector<int> inx;
  int before = 0;
  for (const Shell& s : shells) {
    std::array<int, 12> w{};
    w[0] = before;
    w[1] = 1;
    w[2] = s.nfun;
    w[3] = s.ngcm;
    w[4] = before + s.nprim;
    w[11] = s.type;
    before += s.nprim;
    inx.insert(inx.end(), w.begin(), w.end());
  }
  return inx;
}

class QuartetClass : public xaltest::StateJob {
 protected:
  const xal::QrtClass& Q = st.qrtclass;
  void SetUp() override {
    FreshJob::SetUp();
    // The cases below go up to shell code 8, hence kMaxAngCode here and not a small fixed limit.
    xal::datlog(xal::kMaxAngCode);
  }
  // Shells 1..4 of the table as A, B, C, D: pairs 1 = (1, 2) and 2 = (3, 4).
  void classify(const std::vector<Shell>& shells, const char* word) {
    const std::vector<int> inx = shell_table(shells);
    // Pair and shell numbers count from 1, so entry 0 of both arrays is filler that keeps the
    // subscripts equal to the pair numbers.
    const int pairA[3] = {0, 1, 3}, pairB[3] = {0, 2, 4};
    xal::qrttype(st.qrtclass, inx.data(), pairA, pairB, 1, 2);
    xal::qrtlims(st.qrtclass, Q.ICODE[0], Q.ICODE[1], Q.ICODE[2], Q.ICODE[3], word);
  }
};

TEST_F(QuartetClass, ShellData) {
  // Spherical g, h and i share the codes and Cartesian counts of g15, h21
  // and i28; the function counts tell them apart.
  struct Case {
    std::vector<Shell> shells;
    // ngc is one more than the ngcm word of the table, which is 0 for a single contraction. ngcq
    // is the product of the four ngc values and npab, npcd are products of primitive counts: the
    // second row has 2 * 1 * 3 * 1 = 6, 5 * 2 = 10 and 3 * 1 = 3.
    std::array<int, 4> code, ncsh, ngc, nprim;
    int ngcq, npab, npcd;
  } cases[] = {
      {{{1, 1, 0, 3}, {2, 3, 0, 1}, {3, 4, 0, 2}, {4, 5, 0, 4}},
       {1, 2, 3, 4}, {1, 3, 4, 6}, {1, 1, 1, 1}, {3, 1, 2, 4}, 1, 3, 8},
      {{{11, 9, 1, 5}, {8, 15, 0, 2}, {12, 11, 2, 3}, {13, 13, 0, 1}},
       {6, 6, 7, 8}, {15, 15, 21, 28}, {2, 1, 3, 1}, {5, 2, 3, 1}, 6, 10, 3},
      {{{5, 6, 0, 1}, {6, 7, 0, 1}, {7, 10, 0, 1}, {9, 21, 0, 1}},
       {4, 5, 5, 7}, {6, 10, 10, 21}, {1, 1, 1, 1}, {1, 1, 1, 1}, 1, 1, 1},
      {{{10, 28, 0, 2}, {1, 1, 0, 1}, {1, 1, 0, 1}, {1, 1, 0, 1}},
       {8, 1, 1, 1}, {28, 1, 1, 1}, {1, 1, 1, 1}, {2, 1, 1, 1}, 1, 2, 1},
  };
  for (const Case& c : cases) {
    classify(c.shells, "fock");
    for (int s = 0; s < 4; ++s) {
      SCOPED_TRACE("shell " + std::to_string(s));
      EXPECT_EQ(Q.ITYPE[s], c.shells[s].type);
      EXPECT_EQ(Q.ICODE[s], c.code[s]);
      EXPECT_EQ(Q.NFSH[s], c.shells[s].nfun);
      EXPECT_EQ(Q.NCSH[s], c.ncsh[s]);
      EXPECT_EQ(Q.NGCM[s], c.shells[s].ngcm);
      EXPECT_EQ(Q.NGC[s], c.ngc[s]);
      EXPECT_EQ(Q.NPRIM[s], c.nprim[s]);
    }
    EXPECT_EQ(Q.NGCQ, c.ngcq);
    EXPECT_EQ(Q.NPAB, c.npab);
    EXPECT_EQ(Q.NPCD, c.npcd);
    // NA to ND hold the Cartesian counts, not the shells' own function counts: a shell of 9
    // spherical functions gives 15 here.
    EXPECT_EQ((std::array<int, 4>{Q.NA, Q.NB, Q.NC, Q.ND}), c.ncsh);
  }
}

// Closed form for the checks below: Cartesian functions below angular
// momentum n.
int below(int n) { return n * (n + 1) * (n + 2) / 6; }

TEST_F(QuartetClass, Limits) {
  const Shell s{1, 1, 0, 1}, p{2, 3, 0, 1}, sp{3, 4, 0, 1}, d6{5, 6, 0, 1}, i{13, 13, 0, 1};
  struct Case {
    const char* why;
    std::vector<Shell> shells;
    const char* word;
    // Each limit is the angular momentum plus one, with an sp shell counted as p: s 1, p 2, sp 2,
    // d 3, i 7.
    std::array<int, 4> l;  // LA..LD
    // lij is LA + LB - 1, raised on each side by 1 for "forc" and "shif" and by 2 for "hess"; lt
    // is lij + lkl - 1. For (dp|sd) with "hess" that is 3 + 2 - 1 + 2 = 6, 1 + 3 - 1 + 2 = 5 and 6
    // + 5 - 1 = 10.
    int lij, lkl, lt, nq, mij, mkl, istij, istkl;
  } cases[] = {
      {"(ss|ss) plain", {s, s, s, s}, "fock", {1, 1, 1, 1}, 1, 1, 1, 1, 1, 1, 1, 1},
      {"(dp|sd) first derivatives", {d6, p, s, d6}, "forc", {3, 2, 1, 3}, 5, 4, 8, 108, 3, 3, 5, 5},
      {"(dp|sd) second derivatives", {d6, p, s, d6}, "hess", {3, 2, 1, 3}, 6, 5, 10, 108, 3, 3, 5, 5},
      {"(dp|sd) field derivatives", {d6, p, s, d6}, "shif", {3, 2, 1, 3}, 5, 4, 8, 108, 3, 3, 5, 5},
      {"(dp|sd) screening word", {d6, p, s, d6}, "scre", {3, 2, 1, 3}, 4, 3, 6, 108, 3, 3, 5, 5},
      {"sp on B, s on A", {s, sp, s, s}, "fock", {1, 2, 1, 1}, 2, 1, 2, 4, 2, 1, 1, 1},
      {"sp on A, d on B", {sp, d6, p, sp}, "fock", {2, 3, 2, 2}, 4, 3, 6, 4 * 6 * 3 * 4, 3, 2, 5, 1},
      {"(pp|ss) without sp", {p, p, s, s}, "fock", {2, 2, 1, 1}, 3, 1, 3, 9, 2, 1, 2, 1},
      {"(ii|ii) second derivatives", {i, i, i, i}, "hess", {7, 7, 7, 7}, 15, 15, 29, 28 * 28 * 28 * 28, 7, 7, 57, 57},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    classify(c.shells, c.word);
    EXPECT_EQ((std::array<int, 4>{Q.LA, Q.LB, Q.LC, Q.LD}), c.l);
    EXPECT_EQ(Q.LIJ, c.lij);
    EXPECT_EQ(Q.LKL, c.lkl);
    EXPECT_EQ(Q.LT, c.lt);
    EXPECT_EQ(Q.NQ, c.nq);
    EXPECT_EQ(Q.NIJ, below(c.lij));
    EXPECT_EQ(Q.NKL, below(c.lkl));
    EXPECT_EQ(Q.LIJ1, c.lij + 1);
    EXPECT_EQ(Q.LKL1, c.lkl + 1);
    // MIJ is the larger of LA and LB and does not depend on the task word.
    EXPECT_EQ(Q.MIJ, c.mij);
    EXPECT_EQ(Q.MKL, c.mkl);
    EXPECT_EQ(Q.MIJ1, c.mij + 1);
    EXPECT_EQ(Q.MKL1, c.mkl + 1);
    // The start is the first function of the highest shell on that side, below(MIJ - 1) + 1, so a
    // d shell gives 4 + 1 = 5. An sp shell moves it to 1 only when no higher shell shares its
    // side: sp with d still gives 5.
    EXPECT_EQ(Q.ISTIJ, c.istij);
    EXPECT_EQ(Q.ISTKL, c.istkl);
  }
}

TEST_F(QuartetClass, LimitsDropped) {
  const Shell s{1, 1, 0, 1}, p{2, 3, 0, 1}, d6{5, 6, 0, 1};
  classify({d6, p, s, d6}, "hess");
  // The "hess" limits are 6, 5 and 10. Taking 2 off each side leaves 4 and 3, and the total falls
  // by the sum of both drops, to 6.
  xal::angdrop(st.qrtclass, 2, 2);
  EXPECT_EQ(Q.LIJ, 4);
  EXPECT_EQ(Q.LKL, 3);
  EXPECT_EQ(Q.LT, 6);
  EXPECT_EQ(Q.NIJ, 20);
  EXPECT_EQ(Q.NKL, 10);
  EXPECT_EQ(Q.LIJ1, 5);
  EXPECT_EQ(Q.LKL1, 4);
  // These depend on the shells alone, so lowering the derivative order must leave them as they
  // were.
  EXPECT_EQ(Q.MIJ, 3);
  EXPECT_EQ(Q.MKL, 3);
  EXPECT_EQ(Q.ISTIJ, 5);
  EXPECT_EQ(Q.NQ, 108);
  // A second drop starts from the limits already lowered, not from the first ones: the ket goes
  // from 3 to 2 and the total from 6 to 5, while the bra stays at 4.
  xal::angdrop(st.qrtclass, 0, 1);
  EXPECT_EQ(Q.LIJ, 4);
  EXPECT_EQ(Q.LKL, 2);
  EXPECT_EQ(Q.LT, 5);
  EXPECT_EQ(Q.NKL, 4);
}

TEST_F(QuartetClass, SpCases) {
  // Case numbers by the set of sp shells, A B C D as bits 1 2 4 8.
  struct Case {
    // The case numbers do not follow the mask value: mask 12 (C and D) is case 7, while mask 5 (A
    // and C) is case 8. The sixteen rows cover each mask once.
    int mask, spcase;
  } cases[] = {{0, 1},  {1, 2},  {2, 3},  {4, 4},  {8, 5},  {3, 6},  {12, 7},  {5, 8},
               {9, 9},  {6, 10}, {10, 11}, {7, 12}, {11, 13}, {13, 14}, {14, 15}, {15, 16}};
  const Shell p{2, 3, 0, 1}, sp{3, 4, 0, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE("sp shells " + std::to_string(c.mask));
    std::vector<Shell> shells;
    bool is_sp[4];
    for (int s = 0; s < 4; ++s) {
      is_sp[s] = (c.mask >> s) & 1;
      shells.push_back(is_sp[s] ? sp : p);
    }
    classify(shells, "fock");
    EXPECT_EQ(Q.SPCASE, c.spcase);
    EXPECT_EQ(Q.NSP, is_sp[0] + is_sp[1] + is_sp[2] + is_sp[3]);
    // Two bits per side: 1 for the first shell, 2 for the second, 3 for both.
    EXPECT_EQ(Q.SPIJ, is_sp[0] + 2 * is_sp[1]);
    EXPECT_EQ(Q.SPKL, is_sp[2] + 2 * is_sp[3]);
    // A flag holds when all the shells it names are sp, whatever the others are. With mask 7 (A,
    // B, C) SPAC, SPBC and SPABC hold, and every flag naming D is off.
    EXPECT_EQ(Q.SPAC, is_sp[0] && is_sp[2]);
    EXPECT_EQ(Q.SPAD, is_sp[0] && is_sp[3]);
    EXPECT_EQ(Q.SPBC, is_sp[1] && is_sp[2]);
    EXPECT_EQ(Q.SPBD, is_sp[1] && is_sp[3]);
    EXPECT_EQ(Q.SPABC, is_sp[0] && is_sp[1] && is_sp[2]);
    EXPECT_EQ(Q.SPABD, is_sp[0] && is_sp[1] && is_sp[3]);
    EXPECT_EQ(Q.SPACD, is_sp[0] && is_sp[2] && is_sp[3]);
    EXPECT_EQ(Q.SPBCD, is_sp[1] && is_sp[2] && is_sp[3]);
    // sp with p on each side: the transfer starts at the s function.
    EXPECT_EQ(Q.ISTIJ, is_sp[0] || is_sp[1] ? 1 : 2);
    EXPECT_EQ(Q.ISTKL, is_sp[2] || is_sp[3] ? 1 : 2);
  }
}

}  // namespace
