#include "integrals/engine/spdig.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "framework/pool.h"
#include "integrals/engine/blkstate.h"
#include "integrals/engine/datlog.h"
#include "integrals/engine/listclones.h"
#include "integrals/engine/qrtlists.h"

namespace xal {

namespace {

using Idx = std::ptrdiff_t;

struct Range {
  int ld, e1, e2, f1, f2;
};

// A target with one weight for the whole batch (route 2) or one per
// listed quartet, wq[m] (route 1).
struct Target {
  double* tg;
  Range r;
  double w;
  const double* wq;
};

// t_d(k) = (or +=) w_d p(k), k < n, for the K <= 4 targets d: each value
// read once for all of them. PerQ: w_d = wq[d][wo + k], otherwise w[d].
template <bool Store, int K, bool PerQ>
[[gnu::always_inline]] inline void runk(int n, const double* __restrict p, double* __restrict t0,
                                        double* __restrict t1, double* __restrict t2,
                                        double* __restrict t3, const double* w,
                                        const double* const* wq, Idx wo) {
  const double w0 = w[0], w1 = K > 1 ? w[1] : 0.0, w2 = K > 2 ? w[2] : 0.0,
               w3 = K > 3 ? w[3] : 0.0;
  const double* __restrict q0 = PerQ ? wq[0] + wo : nullptr;
  const double* __restrict q1 = PerQ && K > 1 ? wq[1] + wo : nullptr;
  const double* __restrict q2 = PerQ && K > 2 ? wq[2] + wo : nullptr;
  const double* __restrict q3 = PerQ && K > 3 ? wq[3] + wo : nullptr;
#pragma GCC ivdep
  for (int k = 0; k < n; ++k) {
    const double x = p[k];
    const double v0 = (PerQ ? q0[k] : w0) * x;
    const double v1 = K > 1 ? (PerQ ? q1[k] : w1) * x : 0.0;
    const double v2 = K > 2 ? (PerQ ? q2[k] : w2) * x : 0.0;
    const double v3 = K > 3 ? (PerQ ? q3[k] : w3) * x : 0.0;
    if constexpr (Store) {
      t0[k] = v0;
      if constexpr (K > 1) t1[k] = v1;
      if constexpr (K > 2) t2[k] = v2;
      if constexpr (K > 3) t3[k] = v3;
    } else {
      t0[k] += v0;
      if constexpr (K > 1) t1[k] += v1;
      if constexpr (K > 2) t2[k] += v2;
      if constexpr (K > 3) t3[k] += v3;
    }
  }
}

// ncol consecutive batch columns (col + c nlist) into nd targets dst (weights
// w, or wq per listed quartet; column c at dst[d] + c nbls), the targets four
// at a time. Each run is taken across the columns, so that its length and
// places stay put; a store zeroes the targets' columns first (one stretch
// each) when a place is unlisted.
template <bool Store, bool PerQ>
[[gnu::always_inline]] inline void rowscatter(int nbls, int nlist, const double* col, int ncol,
                                              double* const* dst, const double* w,
                                              const double* const* wq, int nd, const int* qlist,
                                              const ListRun* runs, int nr) {
  if (nr < 0) {
    for (int c = 0; c < ncol; ++c)
      for (int d = 0; d < nd; ++d) {
        double* t = dst[d] + Idx(nbls) * c;
        if (Store) std::fill_n(t, nbls, 0.0);
        if constexpr (PerQ)
          list_scatter<Store, 2>(nlist, col + Idx(nlist) * c, t, qlist, runs, nr, 0.0, wq[d]);
        else
          list_scatter<Store, 1>(nlist, col + Idx(nlist) * c, t, qlist, runs, nr, w[d], nullptr);
      }
    return;
  }
  // n values from p (list entries wo on) into every target at offset o.
  auto stretch = [&](int n, const double* p, Idx o, Idx wo) __attribute__((always_inline)) {
    int d = 0;
    for (; d + 4 <= nd; d += 4)
      runk<Store, 4, PerQ>(n, p, dst[d] + o, dst[d + 1] + o, dst[d + 2] + o, dst[d + 3] + o,
                           w + d, wq + d, wo);
    switch (nd - d) {
      case 3:
        runk<Store, 3, PerQ>(n, p, dst[d] + o, dst[d + 1] + o, dst[d + 2] + o, nullptr, w + d,
                             wq + d, wo);
        break;
      case 2:
        runk<Store, 2, PerQ>(n, p, dst[d] + o, dst[d + 1] + o, nullptr, nullptr, w + d, wq + d, wo);
        break;
      case 1: runk<Store, 1, PerQ>(n, p, dst[d] + o, nullptr, nullptr, nullptr, w + d, wq + d, wo); break;
      default: break;
    }
  };
  if (!PerQ && nr == 1 && runs[0].n == nbls && nlist == nbls) {
    // Every position listed in order: the columns are one stretch of the
    // batch and of each target.
    stretch(nbls * ncol, col, 0, 0);
    return;
  }
  if (Store && nlist < nbls)
    for (int d = 0; d < nd; ++d) std::fill_n(dst[d], Idx(nbls) * ncol, 0.0);
  for (int r = 0; r < nr; ++r) {
    const double* p = col + runs[r].m0;
    for (int c = 0; c < ncol; ++c, p += nlist)
      stretch(runs[r].n, p, runs[r].c0 + Idx(nbls) * c, runs[r].m0);
  }
}

// Every target at once (one weight each): each batch column (e, f) is read
// once and scattered into the targets that hold it; each target gets one
// product per value, as target by target would give. Along a column row f
// the set of targets changes only at their first and past-last e; the
// columns between two changes go together.
template <bool Store, bool PerQ>
[[gnu::always_inline]] inline void spfused(int nbls, int nlist, const double* bufp, int nfij, const Target* tgs, int nt,
             const int* qlist, const ListRun* runs, int nr) {
  int e1 = nfij, e2 = 1, f1 = 1 << 30, f2 = 0;
  for (int k = 0; k < nt; ++k) {
    e1 = std::min(e1, tgs[k].r.e1);
    e2 = std::max(e2, tgs[k].r.e2);
    f1 = std::min(f1, tgs[k].r.f1);
    f2 = std::max(f2, tgs[k].r.f2);
  }
  double* dst[16];
  double w[16];
  const double* wq[16];
  int inf[16];
  for (int f = f1; f <= f2; ++f) {
    int nf = 0;
    for (int k = 0; k < nt; ++k)
      if (f >= tgs[k].r.f1 && f <= tgs[k].r.f2) inf[nf++] = k;
    for (int e = e1; e <= e2;) {
      int nd = 0, next = e2 + 1;  // next: the first e where the set changes
      for (int i = 0; i < nf; ++i) {
        const Target& t = tgs[inf[i]];
        if (e < t.r.e1) {
          next = std::min(next, t.r.e1);
          continue;
        }
        if (e > t.r.e2) continue;
        next = std::min(next, t.r.e2 + 1);
        dst[nd] = t.tg + Idx(nbls) * ((e - 1) + Idx(t.r.ld) * (f - 1));
        w[nd] = t.w;
        wq[nd++] = t.wq;
      }
      if (nd > 0)
        rowscatter<Store, PerQ>(nbls, nlist, bufp + Idx(nlist) * ((e - 1) + Idx(nfij) * (f - 1)),
                                next - e, dst, w, wq, nd, qlist, runs, nr);
      e = next;
    }
  }
}

// The sweeps of the two routes (PerQ: route 1's weights per quartet).
XAL_LIST_FORMS_T(bool PerQ, PerQ, void, spfused_store,
                 (int nbls, int nlist, const double* bufp, int nfij, const Target* tgs, int nt,
                  const int* qlist, const ListRun* runs, int nr),
                 (nbls, nlist, bufp, nfij, tgs, nt, qlist, runs, nr)) {
  spfused<true, PerQ>(nbls, nlist, bufp, nfij, tgs, nt, qlist, runs, nr);
}
XAL_LIST_FORMS_T(bool PerQ, PerQ, void, spfused_add,
                 (int nbls, int nlist, const double* bufp, int nfij, const Target* tgs, int nt,
                  const int* qlist, const ListRun* runs, int nr),
                 (nbls, nlist, bufp, nfij, tgs, nt, qlist, runs, nr)) {
  spfused<false, PerQ>(nbls, nlist, bufp, nfij, tgs, nt, qlist, runs, nr);
}

// spdig with the runs of qlist given.
void spdig_runs(const QrtClass& c, int route, int& flag, int nbls, int nlist, const double* bufp,
                int nfij, int nfkl, const int* qlist, int ia, int ib, int ic, int id, int ijord,
                int klord, const SpTargets& t, const SpFactors& f, const ListRun* runs, int nr) {
  const int nsp = c.NSP;
  const int ifij = c.ISTIJ, ifkl = c.ISTKL;
  const int ub = c.MIJ == c.LIJ ? 1 : c3(c.MIJ), uk = c.MKL == c.LKL ? 1 : c3(c.MKL);
  const int nsij = c3(c.MIJ), nskl = c3(c.MKL), nsmax = std::max(nsij, nskl);
  const bool r1 = route == 1;
  // The factors of one shell (1..4) or pair (12, 34): route 1 base[pair of
  // quartet q - 1] by the quartet's bra or ket pair, route 2 base[0].
  struct Fac {
    const double* base;
    const int* pair;
  };
  auto fac_of = [&](int which) -> Fac {
    switch (which) {
      case 1: return {f.f1 + Idx(f.nij) * (ia - 1), f.qpij};
      case 2: return {f.f2 + Idx(f.nij) * (ib - 1), f.qpij};
      case 3: return {f.f3 + Idx(f.nkl) * (ic - 1), f.qpkl};
      case 4: return {f.f4 + Idx(f.nkl) * (id - 1), f.qpkl};
      case 12: return {f.f12 + Idx(f.nij) * (ijord - 1), f.qpij};
      default: return {f.f34 + Idx(f.nkl) * (klord - 1), f.qpkl};
    }
  };
  // Route 1: each target's factors of the listed quartets, nlist apart.
  thread_local std::vector<double> wbuf;
  if (r1 && wbuf.size() < std::size_t(15) * std::size_t(nlist)) wbuf.resize(std::size_t(15) * std::size_t(nlist));
  const bool store = flag & 1;
  // The targets, for one fused sweep.
  Target tgs[15];
  int nt = 0;
  auto run = [&](double* tg, const Range& r, int fa, int fb) {
    const Fac a = fac_of(fa), b = fac_of(fb ? fb : fa);
    if (!r1) {
      tgs[nt++] = {tg, r, a.base[0] * (fb ? b.base[0] : 1.0), nullptr};
      return;
    }
    double* wq = wbuf.data() + Idx(nlist) * nt;
    for (int m = 0; m < nlist; ++m) {
      const int q = qlist[m] - 1;
      wq[m] = a.base[a.pair[q] - 1] * (fb ? b.base[b.pair[q] - 1] : 1.0);
    }
    tgs[nt++] = {tg, r, 0.0, wq};
  };
  const Range sing_b{nsij, ifij, ub, ifkl, nfkl}, sing_k{nfij, ifij, nfij, ifkl, uk};
  if (c.SPIJ == 1 || c.SPIJ == 3) run(t.s[1], sing_b, 1, 0);
  if (c.SPIJ == 2 || c.SPIJ == 3) run(t.s[2], sing_b, 2, 0);
  if (c.SPKL == 1 || c.SPKL == 3) run(t.s[3], sing_k, 3, 0);
  if (c.SPKL == 2 || c.SPKL == 3) run(t.s[4], sing_k, 4, 0);
  if (nsp >= 2) {
    if (c.SPIJ == 3) run(t.s[5], Range{1, 1, 1, ifkl, nfkl}, 12, 0);
    if (c.SPKL == 3) run(t.s[6], Range{nfij, ifij, nfij, 1, 1}, 34, 0);
    const Range cross{nsij, ifij, ub, ifkl, uk};
    if (c.SPAC) run(t.s[7], cross, 1, 3);
    if (c.SPAD) run(t.s[8], cross, 1, 4);
    if (c.SPBC) run(t.s[9], cross, 2, 3);
    if (c.SPBD) run(t.s[10], cross, 2, 4);
  }
  if (nsp >= 3) {
    const Range trij{1, 1, 1, ifkl, uk}, trkl{nsmax, ifij, ub, 1, 1};
    if (c.SPABC) run(t.s[11], trij, 12, 3);
    if (c.SPABD) run(t.s[12], trij, 12, 4);
    if (c.SPACD) run(t.s[13], trkl, 1, 34);
    if (c.SPBCD) run(t.s[14], trkl, 2, 34);
  }
  if (nsp == 4) run(t.s[15], Range{1, 1, 1, 1, 1}, 12, 34);
  if (r1)
    (store ? spfused_store<true> : spfused_add<true>)(nbls, nlist, bufp, nfij, tgs, nt, qlist, runs, nr);
  else
    (store ? spfused_store<false> : spfused_add<false>)(nbls, nlist, bufp, nfij, tgs, nt, qlist, runs, nr);
  if (nt > 0 && store) flag = 0;
}

}  // namespace

void spdig(const QrtClass& c, int route, int& flag, int nbls, int nlist, const double* bufp,
           int nfij, int nfkl, const int* qlist, int ia, int ib, int ic, int id, int ijord,
           int klord, const SpTargets& t, const SpFactors& f) {
  ListRun runs[kMaxListRuns];
  const int nr = list_runs(nlist, qlist, runs);
  spdig_runs(c, route, flag, nbls, nlist, bufp, nfij, nfkl, qlist, ia, ib, ic, id, ijord, klord, t,
             f, runs, nr);
}

SpTargets sptargets(const BlkWork& b) {
  SpTargets t;
  const int pos[16] = {1,      b.spk1,  b.spk2,  b.spb1,  b.spb2, b.spfk, b.spfb, b.spbk1,
                       b.spbk2, b.spbk3, b.spbk4, b.spm1, b.spm2, b.spm3, b.spm4, b.sp4};
  // Every position is a word of the pool (1 for an array the class lacks).
  double* const w1 = bl(1);
  for (int k = 1; k < 16; ++k) t.s[k] = w1 + (pos[k] - 1);
  return t;
}

SpFactors spfactors(const BlkWork& b, int nbls, int nij, int nkl) {
  SpFactors f;
  f.f1 = bl(b.primb2a);
  f.f2 = bl(b.primb2b);
  f.f3 = bl(b.primk2c);
  f.f4 = bl(b.primk2d);
  f.f12 = bl(b.ppsij);
  f.f34 = bl(b.ppskl);
  f.nij = nij;
  f.nkl = nkl;
  f.qpij = pool_ints(b.qi3, nbls).data();
  f.qpkl = pool_ints(b.qi4, nbls).data();
  return f;
}

void spdig2(const BlockState& st, int& flag, int nbls, int nlist, int nfij, int nfkl, int ia,
            int ib, int ic, int id, int ijord, int klord, const ListRun* runs, int nr) {
  const BlkWork& w = st.blkwork;
  spdig_runs(st.qrtclass, 2, flag, nbls, nlist, bl(w.recef), nfij, nfkl,
             pool_ints(w.qi5, nlist).data(), ia, ib, ic, id, ijord, klord, sptargets(w),
             spfactors(w, nbls, 1, 1), runs, nr);
}

void spdig1(const BlockState& st, int& flag, int nbls, int nlist, int nfij, int nfkl, int ia,
            int ib, int ic, int id, int ijord, int klord, int nij, int nkl, const ListRun* runs,
            int nr) {
  const BlkWork& w = st.blkwork;
  spdig_runs(st.qrtclass, 1, flag, nbls, nlist, bl(w.recef), nfij, nfkl,
             pool_ints(w.qi5, nlist).data(), ia, ib, ic, id, ijord, klord, sptargets(w),
             spfactors(w, nbls, nij, nkl), runs, nr);
}

}  // namespace xal
