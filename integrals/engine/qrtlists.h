// Quartet lists of a block: canonical shell order, index complements, the
// clearing of quartets a primitive pass dropped, and the integral labels.
//
// Positions are the 1-based places of a block's computed quartets (1..nq);
// lists hold 1-based numbers and start at element 0. Buffers (quartet
// position after the combination index, column-major):
//   low classes (LT <= 2):  buf(u, pos, c), u = 1..ncomb, c = 1..NQ
//   general classes:        buf(u, pos, a, b), a = 1..NIJ, b = 1..NKL, the
//                           class filling a >= Fa = c3(MIJ-1)+1 and
//                           b >= Fb = c3(MKL-1)+1 (the class record as the block
//                           routine holds it in its quartet loop)
#pragma once
#include <algorithm>

namespace xal {

struct BlockState;
struct QrtClass;

// Canonical order of a shell quartet: each pair larger index first, the
// pair with the larger first index (then the larger second) first, equal
// pairs in their given order.
inline void qrtorder(int i, int j, int k, int l, int out[4]) {
  const int a = std::max(i, j), a2 = std::min(i, j);
  const int b = std::max(k, l), b2 = std::min(k, l);
  const bool swap = a < b || (a == b && a2 < b2);
  out[0] = swap ? b : a;
  out[1] = swap ? b2 : a2;
  out[2] = swap ? a : b;
  out[3] = swap ? a2 : b2;
}

// out := the numbers 1..n not in list(1..m), increasing; flags: n ints of
// scratch. Returns their count.
int idxcompl(int n, int m, const int* list, int* out, int* flags);

// A run of a quartet list: entries m0 .. m0 + n - 1 (0-based) hold the
// consecutive positions c0 + 1 .. c0 + n.
struct ListRun {
  int m0, n, c0;
};
constexpr int kMaxListRuns = 64;
// The runs of list(0..nlist-1) into runs (kMaxListRuns of them); -1 when
// there are more.
int list_runs(int nlist, const int* list, ListRun* runs);
// t(list(m)) = (or +=, Store false) w p(m) for m = 0..nlist-1, t 1-based
// by position: run by run (nr >= 0, the runs of list) or entry by entry.
// Weight 0: w = 1; 1: the scalar w; 2: w = wq[m].
template <bool Store, int Weight>
inline void list_scatter(int nlist, const double* p, double* t, const int* list,
                         const ListRun* runs, int nr, double w, const double* wq) {
  if (nr < 0) {
    for (int m = 0; m < nlist; ++m) {
      const double x = Weight == 0 ? p[m] : Weight == 1 ? w * p[m] : wq[m] * p[m];
      if constexpr (Store)
        t[list[m] - 1] = x;
      else
        t[list[m] - 1] += x;
    }
    return;
  }
  for (int r = 0; r < nr; ++r) {
    const int n = runs[r].n;
    const double* __restrict pr = p + runs[r].m0;
    const double* __restrict wr = Weight == 2 ? wq + runs[r].m0 : nullptr;
    double* __restrict tr = t + runs[r].c0;
    for (int k = 0; k < n; ++k) {
      const double x = Weight == 0 ? pr[k] : Weight == 1 ? w * pr[k] : wr[k] * pr[k];
      if constexpr (Store)
        tr[k] = x;
      else
        tr[k] += x;
    }
  }
}
// t(c) := 0 for the places c = 1..nbls no run of the list holds (nr >= 0;
// nr < 0: all nbls places).
inline void clear_gaps(int nbls, double* t, const ListRun* runs, int nr) {
  if (nr < 0) {
    std::fill_n(t, nbls, 0.0);
    return;
  }
  int c = 0;
  for (int r = 0; r < nr; ++r) {
    std::fill(t + c, t + runs[r].c0, 0.0);
    c = runs[r].c0 + runs[r].n;
  }
  std::fill(t + c, t + nbls, 0.0);
}
// Clears the places of the nd = nq - m quartets that the first primitive
// pass dropped (kept: its m positions): in the low-class buffer blkbuf or
// the general buffer blkbuf2 (the block state's blkwork), or in the combination buffer at
// pool word gcbuf when ncomb > 1; for general classes with sp shells also
// the sp partial buffers the class has (every component of a dropped
// quartet). The dropped list is scratch of the state.
void zeroqrt(BlockState& st, int nq, int m, int nd, int NIJ, int NKL, const int* kept, int ncomb,
             int gcbuf);

// Clears buf(e, q, a, b) for e = 1..ea*eb, the nd dropped positions q,
// a = Fa..na and b = Fb..NKL; nq positions.
void digscat(const QrtClass& q, double* buf, int ea, int eb, int nq, int na, const int* dropped,
             int nd);

// Labels of a block's computed quartets. For bra pairs at positions
// ij1..ij2 of row ib and ket pairs at kl1..kl2 of row kb of the pair table
// (kl2 = 0: kl1..i, a diagonal block), quartet k running bra outer, ket
// inner; the quartets with mask[k-1] != 0 at their position pos =
// position[k-1] get counts[pos-1] = number of contraction combinations and,
// for each combination c, labels[4*(ncomb*(pos-1) + c) + 0..3] = the first
// functions minus 1 of the four shells' contraction parts (shell table word
// 11 plus part times word 3; the fourth shell's part fastest). sizes := the
// four shells' word 3. Pair lists as for prepblij.
void derpairs(const QrtClass& q, int ib, int kb, const int* table, int ldb, int ij1, int ij2,
              int kl1, int kl2, const int* mask, const int* ishell, const int* jshell,
              const int* inx, int ncomb, const int* position, int* labels, int* sizes, int* counts);

// The same with the bra pairs from row ib of the table bra (leading
// dimension ldb) and the ket pairs from row kb of the table ket (ldk): the
// labels of the pair-list driver (a diagonal block passes its bra table
// twice).
void qrtlabl(const QrtClass& q, int ib, const int* bra, int ldb, int ij1, int ij2, int kb,
             const int* ket, int ldk, int kl1, int kl2, const int* mask, const int* ishell,
             const int* jshell, const int* inx, int ncomb, const int* position, int* labels,
             int* sizes, int* counts);

// The label sets of one quartet whose four shells have the first-function
// offsets off, functions per contraction nf and contractions less one ngcm:
// for every part (the fourth shell's fastest) the four offsets, shell s's
// advanced by its part number times nf[s], into sets (4 ints a set).
// Returns the number of sets, the product of the contraction counts.
int qrtlabg(const int off[4], const int nf[4], const int ngcm[4], int* sets);

}  // namespace xal
