/*
 * Cuts shell lists into runs of alike consecutive shells and pairs two such cuts into blocks of
 * shell pairs that pass a Schwarz threshold. The bounds from pblkset and the settings from
 * pair_blocking go into pblkreor, which has pblkpred bound the table size, reserves the tables and
 * then fills them one block pair at a time. Prediction and filling both take their limit from
 * pblklim, and they must keep doing so for the reserved room to suffice. Sorting comes last, when
 * the blocks are complete.
 */
#include "integrals/setup/pblkset.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/timers.h"
#include "integrals/setup/blocking.h"
#include "integrals/setup/settings.h"

namespace xal {

namespace {

using i64 = std::int64_t;

int word(const int* inx, int s, int w) { return inx[12 * (s - 1) + w - 1]; }

// Index of an unordered pair in the 1-based lower triangle; (3, 2) and (2, 3) both give 3 + 2 = 5.
int packed(int a, int b) { return a >= b ? a * (a - 1) / 2 + b : b * (b - 1) / 2 + a; }

// f(a, b) for the shell pairs {a, b} of a in shells I[0]..I[1] and b in
// J[0]..J[1], each unordered pair once, the loop over I's side outer and
// both ascending.
template <class F>
void pblkpair(const int I[2], const int J[2], F&& f) {
  // Ranges that are disjoint or touch in one end shell hold no pair {a, b} twice, so the plain
  // rectangle will do: 1..3 with 3..5 meets (3, 3) once.
  if (J[0] >= I[1] || I[0] >= J[1]) {
    for (int a = I[0]; a <= I[1]; ++a)
      for (int b = J[0]; b <= J[1]; ++b) f(a, b);
    return;
  }
  // The shells O both hold; the head of the earlier-starting range before
  // them, the tail of the later-ending one after them.
  const int o1 = std::max(I[0], J[0]), o2 = std::min(I[1], J[1]);
  // Within the overlap (a, b) and (b, a) are the same pair, so one triangle is taken. For I = 1..4
  // and J = 3..6 it gives 3 pairs, the head 8 and the tail 4: the 16 of the rectangle less one
  // repeat.
  for (int a = o1; a <= o2; ++a)
    for (int b = o1; b <= a; ++b) f(a, b);
  // The head with the whole later-starting range.
  if (I[0] < J[0]) {
    for (int a = I[0]; a < o1; ++a)
      for (int b = J[0]; b <= J[1]; ++b) f(a, b);
  } else {
    for (int a = I[0]; a <= I[1]; ++a)
      for (int b = J[0]; b < o1; ++b) f(a, b);
  }
  // The tail with O.
  if (I[1] > J[1]) {
    for (int a = o2 + 1; a <= I[1]; ++a)
      for (int b = o1; b <= o2; ++b) f(a, b);
  } else {
    for (int a = o1; a <= o2; ++a)
      for (int b = o2 + 1; b <= J[1]; ++b) f(a, b);
  }
}

bool same_blocks(int nb1, const int* b1, int nb2, const int* b2) {
  return nb1 == nb2 && std::equal(b1, b1 + 2 * std::size_t(nb1), b2);
}

}  // namespace

int pblkset(int iroute, const double* xnuc, const int* list, const int* inx, const double* basdat,
            int first, int last, int* blocks, int* map, int& maxsize) {
  maxsize = 0;
  if (last < first) return 0;
  int nb = 0, start = list[first - 1];
  auto close = [&](int end) {
    blocks[2 * nb] = start;
    blocks[2 * nb + 1] = end;
    ++nb;
  };
  for (int p = first; p < last; ++p) {
    const int a = list[p - 1], b = list[p];
    // Likeness is tested between neighbours, and a gap in shell numbers also cuts: list 1, 2, 4
    // with 1 and 2 alike gives (1, 2) and (4, 4).
    if (b == a + 1 && shells_alike(inx, a, b, iroute, xnuc, basdat)) continue;
    close(a);
    start = b;
  }
  close(list[last - 1]);
  for (int k = 1; k <= nb; ++k) {
    const int f = blocks[2 * (k - 1)], l = blocks[2 * (k - 1) + 1];
    maxsize = std::max(maxsize, l - f + 1);
    for (int s = f; s <= l; ++s) map[s - 1] = k;
  }
  return nb;
}

PairBlocking pair_blocking(const TaskPlan& plan, const int* inx, int task) {
  // A limit below 1 has to stop here, since pblkpred divides by it.
  limpair_check(plan.limpair, "pblkreor");
  PairBlocking s;
  s.iroute = plan.iroute;
  s.stab = getivalf(key::stab);
  s.limpair = plan.limpair;
  s.task = task;
  s.thr = plan.thrint;
  s.ncs = plan.ncsx;
  s.schwarz = pool_doubles(plan.schwarz, i64(plan.ncsx) * plan.ncsx).data();
  s.inx = inx;
  s.basdat = pool_doubles(plan.ibasx, 13 * i64(plan.nshx)).data();
  return s;
}

int pblklim(const PairBlocking& s, const int I[2], const int J[2]) {
  const int ti = word(s.inx, I[0], 12), tj = word(s.inx, J[0], 12);
  const int high = std::max(ti, tj), low = std::min(ti, tj);
  int L = s.limpair;
  // The types come from the first shell of each block. The caps can lower the limit but not raise
  // it: types 8 and 1 turn 150 into 4 and leave 3 at 3.
  if (high >= 8 || (high >= 6 && s.task == 6)) L = std::min(L, low == 1 ? 4 : low == 2 ? 3 : 2);
  if (s.iroute != 2 && s.stab < 1 && high >= 4) {
    // The largest ratio alpha_J / alpha_I over the primitives of the blocks.
    double amin = 0.0, bmax = 0.0;
    bool any = false;
    for (int a = I[0]; a <= I[1]; ++a)
      for (int p = word(s.inx, a, 1); p < word(s.inx, a, 5); ++p) {
        const double e = s.basdat[13 * std::size_t(p)];
        amin = any ? std::min(amin, e) : e;
        any = true;
      }
    for (int b = J[0]; b <= J[1]; ++b)
      for (int p = word(s.inx, b, 1); p < word(s.inx, b, 5); ++p)
        bmax = std::max(bmax, s.basdat[13 * std::size_t(p)]);
    if (any && 2.0 * (bmax / amin) > 31622.8) L = 1;
  }
  return L;
}

PairPrediction pblkpred(const PairBlocking& s, int nb1, const int* blocks1, int nb2,
                        const int* blocks2) {
  PairPrediction p;
  for (int i = 0; i < nb1; ++i)
    for (int w = 0; w < nb2; ++w) {
      const int* I = blocks1 + 2 * i;
      const int* J = blocks2 + 2 * w;
      const int n = (I[1] - I[0] + 1) * (J[1] - J[0] + 1);
      const int L = pblklim(s, I, J);
      p.blocks += (n + L - 1) / L;
      p.maxfill = std::max(p.maxfill, std::min(L, n));
      p.pairs += n;
    }
  return p;
}

PairSide pblkreor(const PairBlocking& s, int nb1, const int* blocks1, int nb2, const int* blocks2) {
  const PairPrediction pred = pblkpred(s, nb1, blocks1, nb2, blocks2);
  PairSide out;
  out.blpred = pred.blocks;
  out.maxfill = pred.maxfill;
  int N = 0;
  for (int i = 0; i < nb1; ++i) N = std::max(N, blocks1[2 * i + 1]);
  for (int w = 0; w < nb2; ++w) N = std::max(N, blocks2[2 * w + 1]);
  out.mapsize = N * (N + 1) / 2;
  getmem4(pred.blocks, out.npar);
  getmem4(i64(pred.blocks) * pred.maxfill, out.ijbl);
  getmem4(out.mapsize, out.mapijbl);
  int* C = pool_ints(out.npar, pred.blocks).data();
  int* T = pool_ints(out.ijbl, i64(pred.blocks) * pred.maxfill).data();
  int* map = pool_ints(out.mapijbl, out.mapsize).data();
  const std::size_t P = std::size_t(pred.blocks);
  // Lists of different blocks may reach an unordered pair from two block
  // pairs: each is kept at its first visit only.
  const bool general = nb1 > 1 && !same_blocks(nb1, blocks1, nb2, blocks2);
  std::vector<char> placed(general ? std::size_t(out.mapsize) : 0, 0);
  const double T2 = s.thr * s.thr;
  const std::size_t ncs = std::size_t(s.ncs);
  int cur = 0;
  auto part = [&](int i, int w) {
    const int* I = blocks1 + 2 * (i - 1);
    const int* J = blocks2 + 2 * (w - 1);
    const int L = pblklim(s, I, J);
    int cnt = L;  // the block in hand is full: a kept pair opens the next
    pblkpair(I, J, [&](int a, int b) {
      const int hi = std::max(a, b), lo = std::min(a, b);
      const int idx = packed(hi, lo);
      if (general) {
        if (placed[std::size_t(idx - 1)]) return;
        placed[std::size_t(idx - 1)] = 1;
      }
      // Written as a negated >= so that a NaN is dropped too.
      if (!(s.schwarz[std::size_t(hi - 1) + ncs * std::size_t(lo - 1)] >= T2)) return;
      if (cnt >= L) {
        // cur must be checked before the writes below, because C and T have room for just
        // pred.blocks blocks.
        if (++cur > pred.blocks) fatalerr(1, "pblkreor", "more pair blocks than predicted", cur, pred.blocks);
        cnt = 0;
      }
      // The block number runs fastest, with the predicted count P as stride, not the final count
      // cur; pblksort is given the same stride.
      T[std::size_t(cur - 1) + P * std::size_t(cnt)] = idx;
      C[cur - 1] = ++cnt;
      map[idx - 1] = cur;
    });
  };
  const int m = std::min(nb1, nb2);
  // For nb1 = 2 and nb2 = 3 the order is (1,1), (2,1), (2,2), then (1,3), (2,3), and (1,2) last
  // because the lists differ. Two equal lists stop after the triangle, as (1,2) would repeat
  // (2,1).
  for (int i = 1; i <= m; ++i)
    for (int w = 1; w <= i; ++w) part(i, w);
  if (nb1 < nb2) {
    for (int i = 1; i <= nb1; ++i)
      for (int w = nb1 + 1; w <= nb2; ++w) part(i, w);
  } else {
    for (int i = nb2 + 1; i <= nb1; ++i)
      for (int w = 1; w <= nb2; ++w) part(i, w);
  }
  if (general)
    for (int i = 1; i <= m; ++i)
      for (int w = i + 1; w <= m; ++w) part(i, w);
  out.blocks = cur;
  const double t0 = cpusecs();
  pblksort(s.ncs, s.schwarz, pred.blocks, cur, C, T);
  int have = 0;
  rvalex(key::timereor, have);
  setrval(key::timereor, (have ? getrvalf(key::timereor) : 0.0) + (cpusecs() - t0));
  return out;
}

}  // namespace xal
