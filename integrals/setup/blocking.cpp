/*
 * Turns the shell table into the work units of the integral task. Neighbouring shells that are
 * alike form shell blocks, whose end positions then drive a walk over all pairs i >= j that cuts
 * the pairs into blocks of limited length. The walk runs once to count, so that tables can be
 * sized from nbl2 and maxpair, and can run again to fill them. Filled blocks may then be sorted by
 * Schwarz value. The routines exchange pairs as the packed index i(i-1)/2 + j, which requires i >=
 * j.
 */
#include "integrals/setup/blocking.h"

#include <algorithm>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/numeric.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "integrals/setup/settings.h"

namespace xal {

namespace {
int word(const int* inx, int s, int w) { return inx[12 * (s - 1) + w - 1]; }

void line7(std::string_view text, int v) { io::write_line(twelcom.istat, std::string(text) + fmt::I(v, 7)); }
}  // namespace

// The window moves down as t grows: type 1 accepts exponents from 0.005 to 100000, types above 7
// only from 1 to 10. Only the first and last exponents are tested, so they bound the whole shell
// only if its exponents are in descending order.
bool expwin(double e1a, double e2a, double e1b, double e2b, int t) {
  double c = 1.0, b = 10.0;
  if (t == 1) {
    c = 0.005;
    b = 100000.0;
  } else if (t <= 3) {
    c = 0.05;
    b = 10000.0;
  } else if (t <= 5) {
    c = 0.5;
    b = 1000.0;
  } else if (t <= 7) {
    b = 100.0;
  }
  return e1a <= b && e1b <= b && e2a >= c && e2b >= c;
}

bool shells_alike(const int* inx, int a, int b, int iroute, const double* xnuc,
                  const double* basdat) {
  struct Shell {
    int np, gc, t, z;
    double e1, e2, c1;
  };
  auto shell = [&](int s) {
    const int r1 = word(inx, s, 1), r2 = word(inx, s, 5), atom = word(inx, s, 2);
    Shell h{r2 - r1, word(inx, s, 4), word(inx, s, 12), 0, 0.0, 0.0, 0.0};
    // The cast drops the fraction, so charges 6.0 and 6.4 count as the same element.
    if (atom >= 1) h.z = int(xnuc[5 * (atom - 1)]);
    // Word 1 is the row before the shell's first primitive, hence 13 * r1 for the first row. A
    // shell without primitives keeps zero exponents, which route 1 rejects because 0 is below
    // every lower limit.
    if (r2 > r1) {
      h.e1 = basdat[13 * r1];
      h.e2 = basdat[13 * (r2 - 1)];
      h.c1 = basdat[13 * r1 + 1];
    }
    return h;
  };
  const Shell x = shell(a), y = shell(b);
  if (x.t != y.t || x.np != y.np || x.gc != y.gc) return false;
  if (iroute == 1) return expwin(x.e1, x.e2, y.e1, y.e2, x.t);
  if (x.z != y.z || x.e1 != y.e1 || x.c1 != y.c1) return false;
  // Route 2 needs equal primitive data: all exponents and coefficients.
  const int ra = word(inx, a, 1), rb = word(inx, b, 1);
  // The comparison is exact over ten words of each row; any rounding difference separates the
  // shells.
  for (int p = 0; p < x.np; ++p)
    for (int w = 0; w < 10; ++w)
      if (basdat[13 * (ra + p) + w] != basdat[13 * (rb + p) + w]) return false;
  return true;
}

// Only neighbours are compared, so like shells with a different one between them end up in
// separate blocks. With 5 shells and a break after shell 2, nblock1 becomes 0, 2, 5 and the
// largest block has 3 shells. The array needs ncs + 1 entries for the case where every shell
// stands alone.
int shlblock(int ncs, const int* inx, int iroute, const double* xnuc, const double* basdat,
             int* nblock1) {
  int m = 0;
  for (int s = 1; s < ncs; ++s)
    if (!shells_alike(inx, s, s + 1, iroute, xnuc, basdat)) nblock1[++m] = s;
  nblock1[0] = 0;
  nblock1[m + 1] = ncs;
  const int nbl1 = m + 1;
  int big = 0;
  for (int k = 1; k <= nbl1; ++k) big = std::max(big, nblock1[k] - nblock1[k - 1]);
  line7(" Number of Blocks of Contracted Shells         =", nbl1);
  line7(" total number of contracted shells             =", ncs);
  line7(" maximum number of shells/block                =", big);
  io::write_line(twelcom.istat, "");
  return nbl1;
}

// The reservation is left in place on return, because the stored position refers to it.
int blocking1(int ncs, const int* inx, const double* xnuc, const double* basdat) {
  int pos = 0;
  getmem4(ncs + 1, pos);
  setival(key::nblock1, pos);
  return shlblock(ncs, inx, twelcom.iroute, xnuc, basdat, pool_ints(pos, ncs + 1).data());
}

// Pair (3, 2) lands at element 3*2/2 + 2 - 1 = 4. Both arrays need ncs(ncs+1)/2 entries.
void pairijs(int ncs, int* iis, int* jjs) {
  std::size_t p = 0;
  for (int i = 1; i <= ncs; ++i)
    for (int j = 1; j <= i; ++j, ++p) {
      iis[p] = i;
      jjs[p] = j;
    }
}

// With a limit of 0, pairwalk would open another block before placing its first pair and leave an
// empty block behind.
void limpair_check(int limpair, std::string_view routine) {
  if (limpair < 1)
    fatalerr(1, routine,
             "pairs per pair block below 1: the third value of the INTE option lim must be 1 or "
             "more",
             limpair);
}

// Counting and filling share this loop, so a fill reproduces the counted blocks provided S, thr
// and limpair are unchanged. Ten retained pairs of one pair of shell blocks under a limit of 4
// become blocks of 4, 4 and 2. For a fill, ldb must be at least the counted nbl2.
PairCount pairwalk(int nbl1, const int* nblock1, int ncs, const double* S, double thr, int* inpairs,
                   int* ipairs, int ldb) {
  const int limpair = twelcom.limpair;
  limpair_check(limpair, "pblcount");
  const double T = thr * thr;
  const bool fill = inpairs != nullptr && ipairs != nullptr;
  PairCount c;
  int nb = 0;
  for (int I = 1; I <= nbl1; ++I)
    for (int J = 1; J <= I; ++J) {
      ++nb;
      int cnt = 0;
      bool any = false;
      for (int i = nblock1[I - 1] + 1; i <= nblock1[I]; ++i) {
        // Inside a diagonal block pair j stops at i, so each pair is visited once.
        const int jmax = J == I ? i : nblock1[J];
        for (int j = nblock1[J - 1] + 1; j <= jmax; ++j) {
          ++c.total;
          // The negated form also drops a pair whose S is not a number.
          if (S != nullptr && !(S[(i - 1) + std::size_t(ncs) * (j - 1)] >= T)) continue;
          ++c.retained;
          if (cnt >= limpair) {
            ++nb;
            cnt = 0;
          }
          ++cnt;
          c.maxpair = std::max(c.maxpair, cnt);
          any = true;
          if (fill) {
            inpairs[nb - 1] = cnt;
            ipairs[(nb - 1) + std::size_t(ldb) * (cnt - 1)] = i * (i - 1) / 2 + j;
          }
        }
      }
      // The block number was taken before any pair was seen; giving it back keeps the numbering
      // free of empty blocks.
      if (!any) --nb;
    }
  c.nbl2 = nb;
  return c;
}

PairCount pblcnts(int nbl1, const int* nblock1, int ncs) {
  const PairCount c = pairwalk(nbl1, nblock1, ncs, nullptr, 0.0, nullptr, nullptr, 0);
  setival(key::ncspairs, c.retained);
  line7(" Number of Blocks of Contracted Shell Pairs    =", c.nbl2);
  line7(" total number of contracted shell pairs        =", c.total);
  line7(" maximum number of shell-pairs/block           =", c.maxpair);
  return c;
}

PairCount pblcount(int nbl1, const int* nblock1, int ncs, const double* S) {
  const double thr = twelcom.thrint;
  const PairCount c = pairwalk(nbl1, nblock1, ncs, S, thr, nullptr, nullptr, 0);
  setival(key::ncspairs, c.retained);
  const int u = twelcom.istat;
  io::write_line(u, fmt::ld({std::string(16, ' ')}));
  io::write_line(u, fmt::ld({"Second Blocking Procedure "}));
  line7(" Number of Blocks of Contracted Shell Pairs    =", c.nbl2);
  line7(" total number of contracted shell pairs        =", c.total);
  line7(" number of contracted shell pairs retained     =", c.retained);
  io::write_line(u, " (those with (ij|ij) >= eps**2, where eps =" + fmt::E(thr, 11, 4, 2, 1) + ")");
  line7(" maximum number of shell-pairs/block           =", c.maxpair);
  return c;
}

// A block's pairs lie ldb elements apart in the column-major table, so they are gathered into row,
// sorted and written back. The early exits in dmxpair depend on this descending order.
void pblksort(int ncs, const double* S, int ldb, int nblocks, const int* counts, int* table) {
  std::vector<int> row;
  auto value = [&](int ij) {
    int i = 0, j = 0;
    ijpair(ij, i, j);
    return S[(i - 1) + std::size_t(ncs) * (j - 1)];
  };
  for (int b = 0; b < nblocks; ++b) {
    const int n = counts[b];
    row.resize(n);
    for (int k = 0; k < n; ++k) row[k] = table[b + std::size_t(ldb) * k];
    std::stable_sort(row.begin(), row.end(), [&](int x, int y) { return value(x) > value(y); });
    for (int k = 0; k < n; ++k) table[b + std::size_t(ldb) * k] = row[k];
  }
}

void pblsort(int ncs, const double* S, int nbl2, const int* inpairs, int* ipairs) {
  pblksort(ncs, S, nbl2, nbl2, inpairs, ipairs);
}

void pairimg(int ncs, const int* shimg, const int* iis, const int* jjs, int* isympr, int nsym) {
  const std::size_t npair = std::size_t(ncs) * (ncs + 1) / 2;
  for (std::size_t p = 0; p < npair; ++p)
    for (int k = 1; k <= nsym; ++k) {
      const int a = shimg[(k - 1) + 7 * std::size_t(iis[p] - 1)];
      const int b = shimg[(k - 1) + 7 * std::size_t(jjs[p] - 1)];
      // An operation can reverse the order of the two shells. Images 3 and 5, in either order,
      // give 3 + 5*4/2 = 13.
      const int hi = std::max(a, b), lo = std::min(a, b);
      isympr[(k - 1) + std::size_t(nsym) * p] = lo + hi * (hi - 1) / 2;
    }
}

// The first pair of each block stands for the whole block. With ccdd zero, both blocks need a
// nonzero value and the sum must reach 2; otherwise the sum alone decides, so values 2 and 0
// qualify.
int ftcsel(int nbl2, const int* ipairs, const int* f, int ccdd, int* list) {
  std::vector<int> v(std::size_t(nbl2) + 1, 0);
  for (int B = 1; B <= nbl2; ++B) {
    int i = 0, j = 0;
    ijpair(ipairs[B - 1], i, j);
    v[B] = f[i - 1] + f[j - 1];
  }
  int s = 0, count = 0;
  for (int B = 1; B <= nbl2; ++B) {
    if (ccdd == 0 && v[B] == 0) {
      // Skipping a bra block must still advance s over its B super-blocks, or later numbers would
      // no longer equal B(B-1)/2 + D.
      s += B;
      continue;
    }
    for (int D = 1; D <= B; ++D) {
      ++s;
      if (ccdd == 0 && v[D] == 0) continue;
      if (v[B] + v[D] >= 2) list[count++] = s;
    }
  }
  const int u = twelcom.istat;
  io::write_line(u, "");
  io::write_line(u, " Number of blocks : Total=" + fmt::I(s, 10) + "  for FTC=" + fmt::I(count, 10));
  io::write_line(u, "");
  return count;
}

}  // namespace xal
