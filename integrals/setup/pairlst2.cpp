/*
 * Pairs bra and ket pair blocks into super-block records and tracks the largest record sizes.
 * pair_lists drives the work: it cuts the four shell lists into blocks, joins lists 1 and 2 into
 * the bra side and lists 3 and 4 into the ket side, and has pairlst2 write the records to the
 * pool. The sign of a record carries the diagonal mark, so block numbers have to be read through
 * pairshl or as absolute values.
 */
#include "integrals/setup/pairlst2.h"

#include <algorithm>
#include <cstdlib>

#include "framework/numeric.h"
#include "framework/pool.h"
#include "framework/shelltypes.h"
#include "integrals/setup/pblkset.h"
#include "integrals/setup/settings.h"

namespace xal {

void pairshl(const int* list, int n, int& b1, int& b2) {
  b1 = std::abs(list[2 * (n - 1)]);
  b2 = std::abs(list[2 * (n - 1) + 1]);
}

bool sameblk(const PairSide& bra, int b, const PairSide& ket, int c) {
  const int n = bra.count(b);
  if (n != ket.count(c)) return false;
  for (int p = 1; p <= n; ++p)
    if (bra.pair(b, p) != ket.pair(c, p)) return false;
  return true;
}

PairFuncs blkfsize(int pair, const int* inx1, const int* inx2) {
  int i = 0, j = 0;
  ijpair(pair, i, j);
  // A combined sp shell counts 1 + 3 = 4 functions and has no single l, so it is handled before
  // the table lookup; a d shell, l = 2, gives 3 * 4 / 2 = 6.
  auto cart = [](int type) {
    if (type == kShellSP) return 4;
    const int l = kShellL[std::size_t(type - 1)];
    return (l + 1) * (l + 2) / 2;
  };
  const int* wi = inx1 + 12 * (i - 1);
  const int* wj = inx2 + 12 * (j - 1);
  return {cart(wi[11]) * cart(wj[11]), (wi[3] + 1) * (wj[3] + 1)};
}

int pairlst2(const PairSide& bra, const int* inx1, const int* inx2, const PairSide& ket,
             const int* inx3, const int* inx4, int* list, int& maxsize, std::int64_t& maxbuf) {
  maxsize = 0;
  maxbuf = 0;
  const int nbx = bra.blocks, nby = ket.blocks;
  int n = 0;
  auto put = [&](int b, int c) {
    const bool same = sameblk(bra, b, ket, c);
    list[2 * n] = same ? -b : b;
    list[2 * n + 1] = same ? -c : c;
    ++n;
    // A diagonal record keeps one triangle: 3 pairs give 6 quartets, against 9 for two different
    // blocks of 3. The cast comes before the product so that it is formed in 64 bits.
    const std::int64_t h = same ? std::int64_t(bra.count(b)) * (bra.count(b) + 1) / 2
                                : std::int64_t(bra.count(b)) * ket.count(c);
    const PairFuncs fb = blkfsize(bra.pair(b, 1), inx1, inx2);
    const PairFuncs fk = blkfsize(ket.pair(c, 1), inx3, inx4);
    const std::int64_t w = 4 * h * fb.gc * fk.gc + h + 4;
    maxsize = int(std::max<std::int64_t>(maxsize, w));
    maxbuf = std::max(maxbuf, std::int64_t(fb.cart) * fk.cart * w);
  };
  if (nbx == 1 || nby == 1) {
    for (int b = 1; b <= nbx; ++b)
      for (int c = 1; c <= nby; ++c) put(b, c);
    return n;
  }
  const int m = std::min(nbx, nby);
  for (int g = 1; g <= m; ++g)
    for (int h = 1; h <= g; ++h) {
      put(g, h);
      // With both diagonal records flagged, (h, g) would repeat the quartets of (g, h) with bra
      // and ket swapped, so it is left out. Two bra and three ket blocks, all different, give
      // (1,1), (2,1), (1,2), (2,2), then (1,3), (2,3).
      if (g > h && !(sameblk(bra, h, ket, h) && sameblk(bra, g, ket, g))) put(h, g);
    }
  if (nbx < nby) {
    for (int b = 1; b <= nbx; ++b)
      for (int c = nbx + 1; c <= nby; ++c) put(b, c);
  } else {
    for (int b = nby + 1; b <= nbx; ++b)
      for (int c = 1; c <= nby; ++c) put(b, c);
  }
  return n;
}

PairList pair_lists(const TaskPlan& plan, const int* inx, int task, double thr,
                    const std::array<ListStretch, 4>& lists) {
  PairBlocking set = pair_blocking(plan, inx, task);
  // Replaces the plan's threshold, which pair_blocking put there, before pblkreor reads it.
  set.thr = thr;
  const double* xnuc = pool_doubles(plan.inucx, 5 * std::int64_t(std::max(plan.nax, 1))).data();
  const int ncs = plan.ncsx;
  std::array<int, 4> nb{}, pos{};
  PairList pl;
  for (int n = 0; n < 4; ++n) {
    const ListStretch& ls = lists[std::size_t(n)];
    // An empty stretch still reserves room for one block; 2 * len ints are enough because a block
    // holds at least one shell.
    const int len = std::max(ls.last - ls.first + 1, 1);
    int map = 0;
    getmem4(2 * len, pos[std::size_t(n)]);
    getmem4(ncs, map);
    int big = 0;
    nb[std::size_t(n)] = pblkset(plan.iroute, xnuc, ls.list, inx, set.basdat, ls.first, ls.last,
                                 pool_ints(pos[std::size_t(n)], 2 * len).data(),
                                 pool_ints(map, ncs).data(), big);
    auto bounds = [&](int k) { return pool_ints(pos[std::size_t(k)], 2 * std::max(nb[std::size_t(k)], 1)).data(); };
    if (n == 1) pl.ij = pblkreor(set, nb[0], bounds(0), nb[1], bounds(1));
    if (n == 3) pl.kl = pblkreor(set, nb[2], bounds(2), nb[3], bounds(3));
  }
  getmem4(std::max(2 * pl.ij.blocks * pl.kl.blocks, 1), pl.nblock4);
  pl.nsuper = pairlst2(pl.ij, inx, inx, pl.kl, inx, inx,
                       pool_ints(pl.nblock4, std::max(2 * pl.ij.blocks * pl.kl.blocks, 1)).data(),
                       pl.maxsize, pl.maxbuf);
  return pl;
}

}  // namespace xal
