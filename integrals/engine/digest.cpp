/*
 * Adds a batch of primitive integrals, one row per listed quartet, into the batch of its whole
 * block, where quartet qlist(m) keeps its own place. intdig1 and intdigg read the task word, route
 * and work positions from the block state and pass the arrays to a kernel: the digfock family
 * here, or the derivative kernels, which also take factors or weights. An odd flag makes a kernel
 * store and an even one makes it add, so the flag may change only after everything of the first
 * batch is stored. Scratch comes from the pool as a stack, newest request released first.
 */
#include "integrals/engine/digest.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "framework/fatal.h"
#include "framework/pool.h"
#include "integrals/deriv/dighess.h"
#include "integrals/deriv/digforc.h"
#include "integrals/engine/blkstate.h"
#include "integrals/engine/blkwork.h"
#include "integrals/engine/datlog.h"
#include "integrals/engine/listclones.h"
#include "integrals/engine/qrtlists.h"
#include "integrals/engine/spdig.h"
#include "integrals/engine/twelblk.h"

namespace xal {

namespace {

using Idx = std::ptrdiff_t;

// One column's store/add: over the runs of the list (a store also clears
// the places no run holds), or into a double-double target from a
// double-double source.
template <bool Store>
[[gnu::always_inline]] inline void column(int nbls, int nlist, const double* p, double* t, const int* qlist,
                   const ListRun* runs, int nr) {
  // The scatter writes listed places only, so a store over a partial list zeroes the others here;
  // with nlist equal to nbls there are none.
  if (Store && nlist < nbls) clear_gaps(nbls, t, runs, nr);
  list_scatter<Store, 0>(nlist, p, t, qlist, runs, nr, 1.0, nullptr);
}
// The double-double column goes by qlist alone: nbls and the runs stay unnamed, and the null runs
// pointer its caller passes is not read.
template <bool Store>
inline void column(int, int nlist, DDv p, DDv t, const int* qlist, const ListRun*, int) {
  dd_scatter(Store, nlist, p, t, qlist);
}

// bufc(qlist(m), e, f) = (or +=) bufp(m, e, f) over the region; nr runs of
// qlist (-1: entry by entry).
template <bool Store, class S, class D>
[[gnu::always_inline]] inline void sweep(int nbls, int nlist, S bufp, Idx ldp, Idx ldpe, D bufc, Idx ldc, Idx ldce,
           const int* qlist, const ListRun* runs, int nr, int e1, int e2, int f1, int f2) {
  if constexpr (std::is_same_v<D, DDv>) {
    // The double-double target runs f faster: along its rows, a row at
    // once for one listed quartet.
    if (nlist == 1) {
      const Idx q = qlist[0] - 1;
      for (int e = e1; e <= e2; ++e)
        dd_scatter_row(Store, bufc + ((e - 1) * ldc + (f1 - 1) * ldce + q), ldce,
                       bufp + ((e - 1) * ldp + (f1 - 1) * ldpe), ldpe, f2 - f1 + 1);
      return;
    }
    for (int e = e1; e <= e2; ++e)
      for (int f = f1; f <= f2; ++f)
        column<Store>(nbls, nlist, bufp + (e - 1) * ldp + (f - 1) * ldpe,
                      bufc + (e - 1) * ldc + (f - 1) * ldce, qlist, runs, nr);
    return;
  }
  // e runs inside f because both double arrays hold the bra components of one f next to each
  // other.
  for (int f = f1; f <= f2; ++f)
    for (int e = e1; e <= e2; ++e)
      column<Store>(nbls, nlist, bufp + (e - 1) * ldp + (f - 1) * ldpe,
                    bufc + (e - 1) * ldc + (f - 1) * ldce, qlist, runs, nr);
}

// t[k] = (or +=) p[k] for k < n.
template <bool Store>
[[gnu::always_inline]] inline void stretch(double* t, const double* p, Idx n) {
#pragma GCC ivdep
  for (Idx k = 0; k < n; ++k) {
    if constexpr (Store)
      t[k] = p[k];
    else
      t[k] += p[k];
  }
}

// The double sweep over the runs (nr >= 0), row f by row f: a first batch
// zeroes the row's columns e1..e2 (one stretch of the target) before its
// runs; each run is then taken across the row's columns, so that its
// length and places stay put while the columns change.
template <bool Store>
[[gnu::always_inline]] inline void rowsweep(int nbls, int nlist, const double* bufp, Idx ldp,
                                            Idx ldpe, double* bufc, Idx ldc, Idx ldce,
                                            const ListRun* runs, int nr, int e1, int e2, int f1,
                                            int f2) {
  const int ne = e2 - e1 + 1;
  // A region of "shif" can be empty: with MIJ equal to LIJ the bra range below the top group
  // starts one past its end.
  if (ne <= 0) return;
  // A full list alone is not enough: with ldp above nbls the source has gaps between its columns.
  // With nbls 8 and three bra components, a row without gaps is one stretch of 24 values.
  if (nr == 1 && runs[0].n == nbls && ldp == ldc) {
    // Every position in one run: a row's columns are one stretch of both.
    const Idx len = Idx(ne) * ldc;
    for (int f = f1; f <= f2; ++f) {
      const double* p = bufp + (e1 - 1) * ldp + (f - 1) * ldpe;
      double* t = bufc + (e1 - 1) * ldc + (f - 1) * ldce;
      stretch<Store>(t, p, len);
    }
    return;
  }
  for (int f = f1; f <= f2; ++f) {
    const double* pf = bufp + (e1 - 1) * ldp + (f - 1) * ldpe;
    double* tf = bufc + (e1 - 1) * ldc + (f - 1) * ldce;
    // The row's columns lie end to end, ldc apart, so one fill covers them all. It must come
    // before the runs, which would otherwise be wiped.
    if (Store && nlist < nbls) std::fill_n(tf, ne * ldc, 0.0);
    for (int r = 0; r < nr; ++r) {
      const int n = runs[r].n;
      // m0 is the run's offset in the source column and c0 its offset in the target. A run for
      // quartets 2, 3 and 4 at the head of the list has n 3, m0 0 and c0 1.
      const double* p = pf + runs[r].m0;
      double* t = tf + runs[r].c0;
      for (int c = 0; c < ne; ++c, p += ldp, t += ldc) stretch<Store>(t, p, n);
    }
  }
}

// The positions 1..nbls not in qlist, ascending, in a pool request of
// nbls ints left for the caller to release (the marks are released).
const int* complement(int nbls, int nlist, const int* qlist) {
  int ic = 0, im = 0;
  getmem4(nbls, ic);
  getmem4(nbls, im);
  int* out = pool_start_ints(ic, nbls).data();
  idxcompl(nbls, nlist, qlist, out, pool_start_ints(im, nbls).data());
  // Drops the newest request, the marks, which is why the list's own request is made first. The
  // list stays on top for the caller's relmem(1).
  relmem(1);
  return out;
}

// The kernel of digfock: double into double, or double-double into
// double-double, over the nr runs of qlist.
template <class S, class D>
[[gnu::always_inline]] inline void digfock_t(const BlockState& st, int& flag, int nbls, int nlist, S bufp, int nfij,
               D bufc, const int* qlist, const ListRun* runs, int nr, Idx ld) {
  const QrtClass& q = st.qrtclass;
  // c3(n) counts the functions of the first n groups (1, 4, 10 for n = 1, 2, 3), so MIJ = 3 starts
  // at component 5, the first d function.
  const int eb = c3(q.MIJ - 1) + 1, fb = c3(q.MKL - 1) + 1;
  // The double-double target runs the ket functions faster than the bra's
  // (the finishing's bra recurrence takes a row's ket functions as one vector).
  constexpr bool kDD = std::is_same_v<D, DDv>;
  // Strides in elements for one step of e and of f. With nbls 4 and NKL 10 the double-double
  // target has kets 4 apart and bras 40 apart; the double target has bras 4 apart and kets 4 *
  // nfij.
  const Idx ldp = ld, ldpe = ld * nfij;
  const Idx ldc = kDD ? Idx(nbls) * q.NKL : nbls, ldce = kDD ? Idx(nbls) : Idx(nbls) * nfij;
  auto region = [&](int e1, int e2, int f1, int f2) __attribute__((always_inline)) {
    if constexpr (std::is_same_v<S, const double*>) {
      // A negative nr means the list has no usable runs; the double source then falls through to
      // the sweep that goes entry by entry.
      if (nr >= 0) {
        if (flag & 1)
          rowsweep<true>(nbls, nlist, bufp, ldp, ldpe, bufc, ldc, ldce, runs, nr, e1, e2, f1, f2);
        else
          rowsweep<false>(nbls, nlist, bufp, ldp, ldpe, bufc, ldc, ldce, runs, nr, e1, e2, f1, f2);
        return;
      }
    }
    if (flag & 1)
      sweep<true>(nbls, nlist, bufp, ldp, ldpe, bufc, ldc, ldce, qlist, runs, nr, e1, e2, f1, f2);
    else
      sweep<false>(nbls, nlist, bufp, ldp, ldpe, bufc, ldc, ldce, qlist, runs, nr, e1, e2, f1, f2);
  };
  if (std::string_view(st.taskwd) == "shif") {
    // et and ft end the groups below the raised top ones. The three regions cover low with low,
    // top bra with low ket and low bra with top ket; top with top is left out. With LIJ = LKL = 3,
    // et and ft are 4, and pairs with both e and f in 5..10 are not digested.
    const int et = c3(q.LIJ - 1), ft = c3(q.LKL - 1);
    region(eb, et, fb, ft);
    region(et + 1, c3(q.LIJ), fb, ft);
    region(eb, et, ft + 1, c3(q.LKL));
  } else {
    region(eb, q.NIJ, fb, q.NKL);
  }
  // Cleared after the last region, not inside it, so that all three regions of a first "shif"
  // batch store.
  if (flag & 1) flag = 0;
}

// The double kernel, built for AVX2 too (no FMA: the same roundings).
XAL_LIST_FORMS(void, digfock_d,
               (const BlockState& st, int& flag, int nbls, int nlist, const double* bufp, int nfij,
                double* bufc, const int* qlist, const ListRun* runs, int nr, Idx ld),
               (st, flag, nbls, nlist, bufp, nfij, bufc, qlist, runs, nr, ld)) {
  // digfock_t is forced inline, so its loops are compiled inside each form for that form's
  // processor.
  digfock_t(st, flag, nbls, nlist, bufp, nfij, bufc, qlist, runs, nr, ld);
}

}  // namespace

void digforc1(const QrtClass& c, int& ifirst, int nbls, int nlist, const double* bufp, int nfij,
              int nfkl, double* bufq, const int* qlist, const double* qexa, const double* qexb,
              const double* qexc) {
  if (nlist == nbls) {
    // The complete-batch kernel is handed the flag itself and needs no complement, as no quartet
    // is unlisted.
    digforc1c(c, ifirst, nbls, nlist, bufp, nfij, nfkl, bufq, qlist, qexa, qexb, qexc);
  } else if ((ifirst & 1) != 0) {
    const int* qcompl = complement(nbls, nlist, qlist);
    digforc1ls(c, nbls, nlist, bufp, nfij, nfkl, bufq, qcompl, nbls - nlist, qlist, qexa, qexb,
               qexc);
    relmem(1);
    // digforc1ls is not given the flag, so it is cleared here and the next batch adds.
    ifirst = 0;
  } else {
    digforc1la(c, nbls, nlist, bufp, nfij, nfkl, bufq, qlist, qexa, qexb, qexc);
  }
}

void digword_check(std::string_view word, const char* routine) {
  if (word == "fock" || word == "forc" || word == "hess" || word == "shif") return;
  // The copy is made only on the failing path, since the message is joined from strings; an
  // accepted word costs compares alone.
  const std::string w(word);
  fatalerr(1, routine, "unknown task word \"" + w + "\"");
}

void digfock(const BlockState& st, int& flag, int nbls, int nlist, const double* bufp, int nfij,
             int nfkl, double* bufc, const int* qlist) {
  (void)nfkl;
  ListRun runs[kMaxListRuns];
  // list_runs fills runs while the arguments are evaluated, before the kernel's body reads them.
  // ld is nlist: the source columns are packed.
  digfock_d(st, flag, nbls, nlist, bufp, nfij, bufc, qlist, runs, list_runs(nlist, qlist, runs),
            nlist);
}

void digfock_ld(const BlockState& st, int& flag, int nbls, int nlist, const double* bufp,
                std::ptrdiff_t ld, int nfij, double* bufc, const int* qlist) {
  ListRun runs[kMaxListRuns];
  // With ld above nlist even a full list misses the one-stretch path of rowsweep and is taken
  // column by column.
  digfock_d(st, flag, nbls, nlist, bufp, nfij, bufc, qlist, runs, list_runs(nlist, qlist, runs),
            ld);
}

void digfock(const BlockState& st, int& flag, int nbls, int nlist, DDv bufp, int nfij, int nfkl,
             DDv bufc, const int* qlist) {
  (void)nfkl;
  // No runs are searched: -1 with a null pointer sends the entries through qlist.
  digfock_t(st, flag, nbls, nlist, bufp, nfij, bufc, qlist, nullptr, -1, Idx(nlist));
}

void intdig1(BlockState& st, int& ifirst, int nbls, int nlist, int nfij, int nfkl, int ia, int ib,
             int ic, int id, int ijord, int klord, int nij, int nkl) {
  // The word as a view: its compares inline (no memcmp call per pass).
  const std::string_view word = st.taskwd;
  digword_check(word, "intdig1");
  // The kernels work on a copy, because the sp step below needs the flag as it came in.
  int f = ifirst;
  const BlkWork& w = st.blkwork;
  const QrtClass& c = st.qrtclass;
  const int* qlist = pool_ints(w.qi5, nlist).data();
  const double* bufp = bl(w.recef);
  // The runs of the list, found once for the kernel and the sp step.
  constexpr int kNoRuns = -2;
  ListRun runs[kMaxListRuns];
  // -2 means not searched yet, kept apart from list_runs's own -1 for a list taken entry by entry.
  int nr = kNoRuns;
  if (word == "forc") {
    double* bufq = bl(w.blkbuf);
    const bool route1 = st.plan.iroute == 1, all = nlist == nbls;
    if (route1) {
      digforc1(c, f, nbls, nlist, bufp, nfij, nfkl, bufq, qlist, bl(w.qexa), bl(w.qexb),
               bl(w.qexc));
    } else if (all) {
      ((f & 1) != 0 ? digforc2cs : digforc2ca)(c, nbls, nlist, bufp, nfij, nfkl, bufq,
                                               bl(w.primb1a), ia, bl(w.primb1b), ib, bl(w.primk1c),
                                               ic);
      // The route 2 kernels get no flag; the choice between storing and adding was made by picking
      // the function, so the flag is cleared by hand.
      f = 0;
    } else if ((f & 1) != 0) {
      const int* qcompl = complement(nbls, nlist, qlist);
      const int nd = nbls - nlist;
      digforc2ls(c, nbls, nlist, bufp, nfij, nfkl, bufq, qcompl, nd, qlist, bl(w.primb1a), ia,
                   bl(w.primb1b), ib, bl(w.primk1c), ic);
      // Released only after the kernel has read the complement.
      relmem(1);
      f = 0;
    } else {
      digforc2la(c, nbls, nlist, bufp, nfij, nfkl, bufq, qlist, bl(w.primb1a), ia, bl(w.primb1b),
                 ib, bl(w.primk1c), ic);
    }
  } else if (word == "hess") {
    // Formed for a complete list too, where nd is 0, so that the releases below match in every
    // case.
    const int* qcompl = complement(nbls, nlist, qlist);
    const int nd = nbls - nlist;
    double* bufq = bl(w.blkbuf);
    int scr = 0;
    getmem(std::int64_t(6) * nlist, scr);
    if (st.plan.iroute == 1) {
      // The number tells the kernels apart: 3 for dighess1, 1 for dighess and 2 for dighess2.
      dighess_hook_call(3);
      dighess1(c, f, nbls, nlist, bufp, nfij, nfkl, bufq, qlist, qcompl, nd, bl(w.qexa),
               bl(w.qexb), bl(w.qexc), bl(scr));
    } else {
      const bool one = dighess_one_sweep(nbls, nfij, nfkl, st.plan.cach);
      dighess_hook_call(one ? 1 : 2);
      (one ? dighess : dighess2)(c, f, nbls, nlist, bufp, nfij, nfkl, bufq, qlist, qcompl, nd,
                                 bl(w.primb1a), ia, bl(w.primb1b), ib, bl(w.primk1c), ic, bl(scr));
    }
    // One release for scr, then one for the list that complement left in the pool.
    relmem(1);
    relmem(1);
  } else if (twel_wide(word, c.LT, c.NSP, c.NGCQ)) {
    digfock(st, f, nbls, nlist, wide_ef(st, nbls), nfij, nfkl, wide_buffer(st, nbls), qlist);
  } else {
    // Calls the kernel directly instead of digfock, so that the runs found here serve the sp step
    // as well.
    nr = list_runs(nlist, qlist, runs);
    digfock_d(st, f, nbls, nlist, bufp, nfij, bl(w.blkbuf2), qlist, runs, nr, nlist);
  }
  if (c.NSP != 0) {
    if (nr == kNoRuns) nr = list_runs(nlist, qlist, runs);
    // The kernel may have cleared f. The sp step starts again from the incoming flag, so that on a
    // first batch it is told to store too.
    f = ifirst;
    if (st.plan.iroute == 1)
      spdig1(st, f, nbls, nlist, nfij, nfkl, ia, ib, ic, id, ijord, klord, nij, nkl, runs, nr);
    else
      spdig2(st, f, nbls, nlist, nfij, nfkl, ia, ib, ic, id, ijord, klord, runs, nr);
  }
  ifirst = f;
}

void gdigfock(const QrtClass& c, int& ifirst, const double* bufp, int nfij, int nfkl, int nbls,
              double* bufg, const int* qlist, int nlist, int ngcon, const double* qcoef) {
  (void)nfkl;
  const int eb = c3(c.MIJ - 1) + 1, fb = c3(c.MKL - 1) + 1;
  // Each (e, f) pair holds nbls groups of G values. With G = 3 and nbls = 4, quartet 2 starts at
  // offset 3 and the next e at offset 12.
  const Idx G = ngcon, ldg = G * nbls;
  const bool first = ifirst & 1;
  for (int f = fb; f <= c.NKL; ++f)
    for (int e = eb; e <= c.NIJ; ++e) {
      const double* p = bufp + Idx(nlist) * ((e - 1) + Idx(nfij) * (f - 1));
      double* g = bufg + ldg * ((e - 1) + Idx(nfij) * (f - 1));
      for (int m = 0; m < nlist; ++m) {
        const double v = p[m];
        const Idx q0 = qlist[m] - 1;
        double* gq = g + G * q0;
        const double* cq = qcoef + G * q0;
        // True for -0.0 as well. A zero integral never meets its coefficients, so an infinite or
        // NaN coefficient does not spread through it.
        if (v == 0.0) {
          if (first)
            for (Idx t = 0; t < G; ++t) gq[t] = 0.0;
        } else if (first) {
          for (Idx t = 0; t < G; ++t) gq[t] = v * cq[t];
        } else {
          for (Idx t = 0; t < G; ++t) gq[t] += v * cq[t];
        }
      }
    }
  if (first) ifirst = 0;
}

void intdigg(BlockState& st, int& ifirst, int nbls, int nlist, int nfij, int nfkl, int ia, int ib,
             int ic, int id, int ngcon, int gbuf) {
  (void)ia, (void)ib, (void)ic, (void)id;
  digword_check(st.taskwd, "intdigg");
  const QrtClass& c = st.qrtclass;
  // Tested before any pool request or digestion.
  if (c.NSP != 0)
    fatalerr(1, "intdigg", "a class with sp shells and general contraction is not supported");
  const BlkWork& w = st.blkwork;
  const int* qlist = pool_ints(w.qi5, nlist).data();
  const double* bufp = bl(w.recef);
  double* bufg = bl(gbuf);
  const double* qcoef = bl(w.qgv);
  if (std::string_view(st.taskwd) == "hess") {
    int wg = 0;
    // The leading 64-bit factor keeps the whole product out of int arithmetic.
    getmem(std::int64_t(10) * nbls * ngcon, wg);
    if (st.plan.iroute == 1)
      gwthess1(nlist, qlist, ngcon, qcoef, bl(w.qexa), bl(w.qexb), bl(w.qexc), bl(wg));
    else
      gwthess2(nlist, qlist, ngcon, qcoef, bl(w.primb1a), bl(w.primb1b), bl(w.primk1c), ia, ib,
               ic, bl(wg));
    // Tests the flag before gdighess is handed it. The complement lies above wg in the pool and is
    // released before it.
    if (nbls > nlist && (ifirst & 1) != 0) {
      const int* qcompl = complement(nbls, nlist, qlist);
      digscat(c, bufg, ngcon, 10, nbls, nfij, qcompl, nbls - nlist);
      relmem(1);
    }
    gdighess(c, ifirst, bufp, nfij, nbls, bufg, qlist, nlist, ngcon, bl(wg));
    relmem(1);
    return;
  }
  // "fock" and "shif" need no weights and leave before any pool request.
  if (std::string_view(st.taskwd) != "forc")
    return gdigfock(c, ifirst, bufp, nfij, nfkl, nbls, bufg, qlist, nlist, ngcon, qcoef);
  const std::int64_t nw = std::int64_t(nbls) * ngcon;
  int wa = 0, wb = 0, wc = 0;
  getmem(nw, wa);
  getmem(nw, wb);
  getmem(nw, wc);
  if (st.plan.iroute == 1)
    gwtforc1(nlist, qlist, ngcon, qcoef, bl(w.qexa), bl(w.qexb), bl(w.qexc), bl(wa), bl(wb),
             bl(wc));
  else
    gwtforc2(nlist, qlist, ngcon, qcoef, bl(w.primb1a), bl(w.primb1b), bl(w.primk1c), ia, ib, ic,
             bl(wa), bl(wb), bl(wc));
  if (nbls > nlist && (ifirst & 1) != 0) {
    const int* qcompl = complement(nbls, nlist, qlist);
    digscat(c, bufg, ngcon, 4, nbls, nfij, qcompl, nbls - nlist);
    relmem(1);
  }
  gdigforc(c, ifirst, bufp, nfij, nfkl, nbls, bufg, qlist, nlist, ngcon, qcoef, bl(wa), bl(wb),
           bl(wc));
  // Drops wa, wb and wc together; the complement, when made, is already gone.
  relmem(3);
}

}  // namespace xal
