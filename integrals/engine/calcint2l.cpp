/*
 * Computes the integrals of one super-block per call. calcint2l takes the request, blocint1l
 * builds the pair data of both blocks and the block description, and oneblock_n reads that
 * description back, reserves work space, screens the quartets and passes on to block_tail. The
 * steps share BlockState and the pool positions kept in it, so blk4set must run before oneblock_n.
 * Block numbers and positions count from 1, and a last ket position of 0 marks a diagonal block.
 */
#include "integrals/engine/calcint2l.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "integrals/engine/blkstate.h"
#include "integrals/engine/blktail.h"
#include "integrals/engine/blkwork.h"
#include "integrals/engine/datlog.h"
#include "integrals/engine/prepbk.h"
#include "integrals/engine/prepbl.h"
#include "integrals/engine/qrtclass.h"
#include "integrals/setup/dmxpair.h"
#include "integrals/setup/pairlst2.h"
#include "integrals/setup/schwscr.h"
#include "integrals/setup/settings.h"

namespace xal {

namespace {

using i64 = std::int64_t;

int* ints(int pos, i64 n) { return pool_ints(pos, std::max<i64>(n, 1)).data(); }

// The task's shells of every packed pair index: iis, jjs with element 0
// unused (pair p at element p).
struct PairShellsOf {
  const int *ishell, *jshell;
};
// Both pointers are shifted down by one so that pair p is read at element p; calls that take them
// from element 0 undo this with + 1. With ncsx = 3 there are 3 * 4 / 2 = 6 pairs.
PairShellsOf pair_shells_of(const TaskPlan& plan) {
  const i64 npair = i64(plan.ncsx) * (plan.ncsx + 1) / 2;
  return {ints(plan.iis, npair) - 1, ints(plan.jjs, npair) - 1};
}

const PairList& lists(const BlockState& st) {
  if (!st.pairs) fatalerr(1, "calcint2l", "no pair lists in the block state: run the pair blocking first");
  return *st.pairs;
}

}  // namespace

void pairesti(int nij, int npab, const double* pijpre, int nkl, int npcd, const double* pklpre,
              double* esti2ij, double* esti2kl) {
  const double d = getrvalf(key::dmx_over);
  // Largest entry of column p in a table of n rows, columns stored one after another. The start at
  // 0 makes an empty column give 0.
  auto colmax = [](int n, const double* t, int p) {
    double x = 0.0;
    for (int r = 0; r < n; ++r) x = std::max(x, t[std::size_t(r) + std::size_t(n) * std::size_t(p)]);
    return x;
  };
  for (int p = 0; p < npab; ++p) esti2ij[p] = colmax(nij, pijpre, p);
  // With nkl = 0 this reads esti2ij, so the bra loop has to come first, and pklpre is not touched.
  for (int q = 0; q < npcd; ++q) esti2kl[q] = nkl == 0 ? esti2ij[q] * d : d * colmax(nkl, pklpre, q);
}

void blkpairx(BlockState& st, int b, const int* inx) {
  const PairSide& s = lists(st).ij;
  const PairShellsOf ps = pair_shells_of(st.plan);
  prepblij(st, b, inx, s.counts() - 1, s.blpred, ps.ishell, ps.jshell, s.table());
}

void blkpairy(BlockState& st, int c, const int* inx) {
  const PairSide& s = lists(st).kl;
  const PairShellsOf ps = pair_shells_of(st.plan);
  prepblkl(st, c, inx, s.counts() - 1, s.blpred, ps.ishell, ps.jshell, s.table());
}

void blk4set(BlockState& st, int iq) {
  const PairList& pl = lists(st);
  blktabs(st, 1);
  const int* rec = pl.record(iq);
  // A negative first entry marks a diagonal record, whose quartets are the triangle of its pairs:
  // nb = 4 gives 10 quartets, an off-diagonal 4 by 3 block gives 12.
  const bool diag = rec[0] < 0;
  const int b = std::abs(rec[0]), c = std::abs(rec[1]);
  const int nb = pl.ij.count(b), nk = pl.kl.count(c);
  const int cells[7] = {diag ? nb * (nb + 1) / 2 : nb * nk, b, c, 1, nb, 1, diag ? 0 : nk};
  for (int k = 0; k < 7; ++k) ints(st.blkwork.blktab[std::size_t(k + 1)], 1)[0] = cells[k];
  getmem4(std::max(cells[0], 1), st.pqlist);
}

void oneblock_n(BlockState& st, int isbl, const int* inx, const double* dens, int* labels) {
  (void)isbl;
  BlockState& r = st;
  const TaskPlan& plan = st.plan;
  const PairList& pl = lists(st);
  QrtClass& q = st.qrtclass;
  // Cleared ahead of the early returns below, which thereby leave no batch.
  r.qsize = 0;
  if (plan.chec > 0) return;
  auto tab = [&](int k) { return ints(st.blkwork.blktab[std::size_t(k)], 1)[0]; };
  const int nq = tab(1), ib = tab(2), kb = tab(3), ij1 = tab(4), ij2 = tab(5), kl1 = tab(6),
            kl2 = tab(7);
  // Positions are inclusive. For bra 1..4 and kl2 = 0, nij = 4, nkl = 0 and nklx = 4: nkl tells
  // the callees that the block is diagonal, nklx is the real ket count used for sizes.
  const int nij = ij2 - ij1 + 1, nkl = kl2 == 0 ? 0 : kl2 - kl1 + 1;
  const int nklx = nkl == 0 ? nij : nkl;
  if (nq == 0) {
    io::write_line(getivalf(key::iout), " nbls=0 after blockin4 : go to 100 executed");
    return;
  }
  const bool sch1 = std::string_view(r.callwd) == "sch1";
  if (sch1 && nkl != 0) return;
  r.stats.nqall += nq;
  int* flags = ints(r.pqlist, nq);
  std::fill(flags, flags + nq, 1);
  // A diagonal block's ket pairs are its bra pairs.
  const int* bra = pl.ij.table();
  const int ldb = pl.ij.blpred;
  const int* ket = nkl != 0 ? pl.kl.table() : bra;
  const int ldk = nkl != 0 ? pl.kl.blpred : ldb;
  const int kbx = nkl != 0 ? kb : ib;
  const PairShellsOf ps = pair_shells_of(plan);
  // The first pair of each side stands for its whole block when the class is set. The tables run
  // over blocks first: with ib = 2 and ldb = 5, position 3 is element 1 + 5 * 2 = 11.
  const int pb = bra[std::size_t(ib - 1) + std::size_t(ldb) * std::size_t(ij1 - 1)];
  const int pk = ket[std::size_t(kbx - 1) + std::size_t(ldk) * std::size_t(kl1 - 1)];
  qrttype(q, inx, ps.ishell, ps.jshell, pb, pk);
  qrtlims(q, q.ICODE[0], q.ICODE[1], q.ICODE[2], q.ICODE[3], r.taskwd);
  const int nm = std::max(q.LT - 1, 1), nt = c3(q.LT - 1);
  const bool route1 = plan.iroute == 1;
  const int kl2x = nkl == 0 ? ij2 : kl2;
  // Counted before the first reservation, so that n0, handed to block_tail, separates this block's
  // requests from earlier ones.
  const int n0 = requests();
  if (route1) {
    memprij2(st, nij, nm);
    memprkl2(st, nklx, nm);
    memqrt2(st, nq, nm, nij, nklx, nt * nklx * q.NPCD, nt);
    prepbk1l(st, q.LT, nm, nklx, nt, inx, ps.ishell, ps.jshell, bra, ldb, ib, ij1, ij2, ket, ldk,
             kbx, kl1, kl2x, nkl);
  } else {
    memprij(st, nij, nm);
    memprkl(st, nklx, nm);
    memqrt(st, nq, nm, nij, nklx, nt);
    prepbk2l(st, q.LT, nm, nt, inx, ps.ishell, ps.jshell, bra, ldb, ib, ij1, ij2, ket, ldk, kbx,
             kl1, kl2x, nkl);
  }
  int idens = 0;
  getmem(nq, idens);
  double* factors = bl(idens);
  onecentre(st, "oneblock_n", nij, nklx, [&](int* bracen, int* ketcen) {
    prtypesl(inx, inx, nij, inx, inx, nklx, nkl, ib, kbx, bra, ldb, ket, ldk, ij1, ij2, kl1, kl2,
             flags, bracen, ketcen);
  });
  if (sch1) {
    // Off-diagonal blocks have already returned for "sch1", so a record marked diagonal must here
    // name the same block twice.
    if (kb != ib) fatalerr(1, "oneblock_n", " off-diagonal block", 0, 0);
    diagqrt(ps.ishell + 1, ps.jshell + 1, ib, bra, ldb, ij1, ij2, flags);
    dmxfill(factors, nq);
  } else {
    dmxpair(st, nq, plan.ncsx, ps.ishell + 1, ps.jshell + 1, pl.ij, ib, ij1, nij, pl.kl, kbx, kl1,
            nkl, nkl, dens, flags, factors);
  }
  const BlockTail t{nq,  nij, nklx, nkl, ib, kbx, ij1, ij2, kl1, kl2, flags, idens, n0, inx,
                    bra, ldb, ket,  ldk, ps.ishell, ps.jshell, true};
  block_tail(st, t, labels);
}

void blocint1l(BlockState& st, int isbl, const int* inx, const double* dens, int* labels,
               bool& more) {
  // Taken on entry because more may be cleared below; the pool top is recorded only by a call that
  // starts with more false.
  const bool check = !more;
  if (!more) st.ifree0 = first_free();
  if (integral_word(st, true)) {
    const PairList& pl = lists(st);
    int b1 = 0, b2 = 0;
    pairshl(pool_ints(pl.nblock4, 2 * i64(pl.nsuper)).data(), isbl, b1, b2);
    blkpairx(st, b1, inx);
    blkpairy(st, b2, inx);
    mmark();
    blk4set(st, isbl);
    // The bra side is made anew for every super-block.
    st.prevreq = {};
    st.brareq = 0;
    oneblock_n(st, isbl, inx, dens, labels);
    // Release runs in reverse order: relmark drops what came after the mark, then relmem(2) the
    // two requests of blkpairx and blkpairy.
    relmark();
    relmem(2);
    more = false;
  }
  if (check || !more) pool_top_check(st);
}

IntBatch calcint2l(BlockState& st, int isbl, const int* inx, double thr, const double* dens,
                   std::string_view word, int* labels, bool more) {
  IntBatch out = driver_start(st, isbl, word, more, true);
  if (st.plan.nsymx != 0)
    fatalerr(1, "calcint2l",
             "pair-list integrals are computed without symmetry: switch it off (symoff) before the "
             "pass; the task uses symmetry operations",
             st.plan.nsymx);
  intthres(st, thr);
  // Beyond the list: no batch (the caller runs its own count); an integral
  // word finishes the call.
  if (isbl > lists(st).nsuper) {
    if (integral_word(st, true)) out.more = false;
    return out;
  }
  blocint1l(st, isbl, inx, dens, labels, out.more);
  driver_result(st, out);
  return out;
}

}  // namespace xal
