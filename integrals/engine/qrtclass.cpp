/*
 * Fills a quartet's class record in stages: shell data from the shell table, then angular limits
 * and sp-shell flags from four angular codes and the task word. The two stages write separate
 * fields. The limits can be lowered afterwards, which works on their current values, so it must
 * follow the second stage, and repeated calls add up.
 */
#include "integrals/engine/qrtclass.h"

#include <algorithm>

#include "integrals/engine/datlog.h"
#include "framework/shlang.h"

namespace xal {

void qrttype(QrtClass& q, const int* inx, const int* pairA, const int* pairB, int ij, int kl) {
  const int shells[4] = {pairA[ij], pairB[ij], pairA[kl], pairB[kl]};
  q.NGCQ = 1;
  for (int s = 0; s < 4; ++s) {
    const int* w = inx + 12 * (shells[s] - 1);  // w[k-1] is word k
    q.ITYPE[s] = w[11];
    q.ICODE[s] = shlang(inx, shells[s]);
    q.NFSH[s] = w[2];
    q.NCSH[s] = logtab.ncart[q.ICODE[s]];
    q.NGCM[s] = w[3];
    q.NGC[s] = w[3] + 1;
    q.NGCQ *= q.NGC[s];
    q.NPRIM[s] = w[4] - w[0];
  }
  q.NPAB = q.NPRIM[0] * q.NPRIM[1];
  q.NPCD = q.NPRIM[2] * q.NPRIM[3];
}

namespace {

// LT, NIJ, NKL, LIJ1, LKL1 from LIJ and LKL.
void derived_limits(QrtClass& q) {
  // For four p shells without a raising task word, LIJ = LKL = 3 gives LT = 5 and NIJ = c3(3) =
  // 10; with "forc" they are 4, 7 and 20.
  q.LT = q.LIJ + q.LKL - 1;
  q.NIJ = c3(q.LIJ);
  q.NKL = c3(q.LKL);
  q.LIJ1 = q.LIJ + 1;
  q.LKL1 = q.LKL + 1;
}

// First function after the horizontal transfer of a pair with angular
// codes a, b and larger l + 1 of m.
int first_function(int a, int b, int m) {
  // An sp shell with nothing above p beside it keeps its s function, so the start is 1; otherwise
  // lower functions are skipped: two p shells (m = 2) start at 2, sp with d (m = 3) at 5.
  if ((a == 3 && b <= 3) || (b == 3 && a <= 3)) return 1;
  return c3(m - 1) + 1;
}

}  // namespace

void qrtlims(QrtClass& q, int codeA, int codeB, int codeC, int codeD, std::string_view word) {
  q.LA = logtab.lplus1[codeA];
  q.LB = logtab.lplus1[codeB];
  q.LC = logtab.lplus1[codeC];
  q.LD = logtab.lplus1[codeD];
  q.LIJ = q.LA + q.LB - 1;
  q.LKL = q.LC + q.LD - 1;
  if (word == "shif" || word == "forc") {
    q.LIJ += 1;
    q.LKL += 1;
  }
  if (word == "hess") {
    q.LIJ += 2;
    q.LKL += 2;
  }
  derived_limits(q);
  q.NA = logtab.ncart[codeA];
  q.NB = logtab.ncart[codeB];
  q.NC = logtab.ncart[codeC];
  q.ND = logtab.ncart[codeD];
  q.NQ = q.NA * q.NB * q.NC * q.ND;
  q.MIJ = std::max(q.LA, q.LB);
  q.MKL = std::max(q.LC, q.LD);
  q.MIJ1 = q.MIJ + 1;
  q.MKL1 = q.MKL + 1;

  // The branches below only set flags that apply, so values left from the previous block must be
  // cleared here.
  q.SPIJ = q.SPKL = 0;
  q.SPAC = q.SPAD = q.SPBC = q.SPBD = 0;
  q.SPABC = q.SPABD = q.SPACD = q.SPBCD = 0;
  const bool a = codeA == 3, b = codeB == 3, c = codeC == 3, d = codeD == 3;
  int nsp = 0;
  if (a) {
    nsp = 1;
    q.SPIJ = 1;
    if (c) q.SPAC = 1;
    if (d) q.SPAD = 1;
  }
  if (b) {
    ++nsp;
    q.SPIJ += 2;
    if (c) q.SPBC = 1;
    if (d) q.SPBD = 1;
  }
  // The three-shell flags here and for D read SPIJ, SPAC and SPBC, so the branches for A and B
  // must come first.
  if (c) {
    ++nsp;
    q.SPKL = 1;
    if (q.SPIJ == 3) q.SPABC = 1;
  }
  if (d) {
    ++nsp;
    q.SPKL += 2;
    if (q.SPIJ == 3) q.SPABD = 1;
    if (q.SPAC == 1) q.SPACD = 1;
    if (q.SPBC == 1) q.SPBCD = 1;
  }
  q.NSP = nsp;
  q.ISTIJ = first_function(codeA, codeB, q.MIJ);
  q.ISTKL = first_function(codeC, codeD, q.MKL);

  switch (nsp) {
    case 0:
      q.SPCASE = 1;
      break;
    case 1:
      q.SPCASE = a ? 2 : b ? 3 : c ? 4 : 5;
      break;
    case 2:
      q.SPCASE = q.SPIJ == 3 ? 6 : q.SPKL == 3 ? 7 : q.SPAC ? 8 : q.SPAD ? 9 : q.SPBC ? 10 : 11;
      break;
    case 3:
      q.SPCASE = q.SPABC ? 12 : q.SPABD ? 13 : q.SPACD ? 14 : 15;
      break;
    default:
      q.SPCASE = 16;
  }
}

void angdrop(QrtClass& q, int dij, int dkl) {
  q.LIJ -= dij;
  q.LKL -= dkl;
  derived_limits(q);
}

}  // namespace xal
