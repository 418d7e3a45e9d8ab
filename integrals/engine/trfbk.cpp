#include "integrals/engine/trfbk.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <map>
#include <memory>
#include <type_traits>
#include <vector>

#include "framework/linalg.h"
#include "integrals/engine/blkstate.h"
#include "integrals/engine/datlog.h"
#include "integrals/engine/listclones.h"
#include "integrals/engine/listvec.h"

namespace xal {

int twel_order_count(std::string_view word, int LT) {
  if (word == "shif" || word == "forc") return LT - 1;
  if (word == "hess") return LT - 2;
  return LT;
}

namespace {

template <class V, class O = double>
using KernelT = void (*)(const BlockState&, const TrfLevelT<V>&, const V*, const V*, const V*,
                         O*, int, int);

// Levels 2..S of one direction. Level 1 is one row of c3(LT) entries at the
// start of recsum; level K follows level K-1 with c3(K) rows of
// c3(L-K+1) entries (only the rows of group K-1 are used).
template <class V, class O>
void transfer(BlockState& st, KernelT<V, O> kernel, bool ket_to_bra, O* recef, int NIJ, int NKL,
              int n, V* recsum, int tsize, const V* C, const V* R, const V* kappa,
              bool inef = false) {
  const QrtClass& q = st.qrtclass;
  const int L = twel_order_count(st.taskwd, q.LT);
  const int S = ket_to_bra ? q.LIJ : q.LKL;   // top level of the transferred side
  const int M0 = ket_to_bra ? q.MKL : q.MIJ;  // lowest needed built-side group + 1
  if (S < 2) return;
  const std::ptrdiff_t nn = n;
  TrfLevelT<V> lv{n, nullptr, 0, recsum, c3(q.LT), nullptr, 0, 0, 0, inef};
  V* next = recsum + nn * lv.len1;
  for (int K = 2; K <= S; ++K) {
    st.trflev = K;
    lv.out = next;
    lv.len = c3(L - K + 1);
    lv.lmin = std::max(M0 - S + K, 1);
    lv.lmax = L - K + 1;
    next += nn * c3(K) * lv.len;
    assert(next - recsum <= nn * tsize);
    kernel(st, lv, C, R, kappa, recef, NIJ, NKL);
    lv.s2 = lv.s1;
    lv.len2 = lv.len1;
    lv.s1 = lv.out;
    lv.len1 = lv.len;
  }
}

// Where the entries of the levels live (TrfLevelT's inef): entry e of row l
// at level k in recef where the class keeps it, else at its row's base in
// the level buffer.
template <bool kKetToBra, class V = double>
struct EntryMap {
  V* ef;  // null: everything in the level buffers
  std::ptrdiff_t nn, NIJ;
  int NB, xlow, g0, L;

  template <class O>
  EntryMap(const BlockState& st, const TrfLevelT<V>& lv, O* recef, int nij, int nkl)
      : ef(nullptr), nn(lv.n), NIJ(nij), NB(kKetToBra ? nkl : nij) {
    if constexpr (std::is_same_v<V, O>) ef = lv.inef ? recef : nullptr;
    const QrtClass& q = st.qrtclass;
    xlow = kKetToBra ? q.MIJ : q.MKL;
    g0 = c3((kKetToBra ? q.MKL : q.MIJ) - 1) + 1;
    L = lv.lmax + st.trflev - 1;
  }
  bool in(int k, int e) const {
    if (!ef) return false;
    if (k == 1) return e <= NB;
    return k >= xlow && e >= g0 && e <= std::min(NB, c3(L - k + 1));
  }
  template <class P>
  P* at(int k, int l, int e, P* row) const {
    if (!in(k, e)) return row + nn * (e - 1);
    return ef + nn * (kKetToBra ? (l - 1) + NIJ * (e - 1) : (e - 1) + NIJ * (l - 1));
  }
  // The entries of row l at level k for the functions e of group lam: at
  // base + step (e - 1). Every bound of in() is a group's edge.
  template <class P>
  struct Run {
    P* base;
    std::ptrdiff_t step;
    P* operator()(int e) const { return base + step * (e - 1); }
  };
  template <class P>
  Run<P> run(int k, int l, int lam, P* row) const {
    if (!in(k, c3(lam) + 1)) return {row, nn};
    if (kKetToBra) return {ef + nn * (l - 1), nn * NIJ};
    return {ef + nn * NIJ * (l - 1), nn};
  }
  // Group lam of target row l at level k, formed from row tl of level k - 1
  // (s1) and row t2 of level k - 2 (s2, none when null): the runs of e, of
  // the raised and the lowered functions, of the transferred term and of
  // the target.
  template <class P, class Q>
  struct Group {
    Run<P> a, up, lo, c;
    Run<Q> out;
  };
  template <class P, class Q>
  Group<P, Q> group(int k, int l, int tl, int t2, int lam, P* s1, P* s2, Q* o) const {
    return {run(k - 1, tl, lam, s1), run(k - 1, tl, lam + 1, s1),
            run(k - 1, tl, std::max(lam - 1, 0), s1),
            s2 ? run(k - 2, t2, lam, s2) : Run<P>{nullptr, 0}, run(k, l, lam, o)};
  }
};

// Copies the level's results into recef once the level reaches the lowest
// transferred-side group the class needs: built-side functions from the
// class's lowest group up to c3(lmax) (at most the class's count).
template <bool kKetToBra, class V, class O>
[[gnu::always_inline]] inline void copy_level(const BlockState& st, const TrfLevelT<V>& lv, O* recef, int NIJ, int NKL,
                bool block_copy) {
  const QrtClass& q = st.qrtclass;
  const LogicTables& t = logtab;
  const int xlow = kKetToBra ? q.MIJ : q.MKL;
  const int K = st.trflev;
  if (K < xlow) return;
  const int blow = kKetToBra ? q.MKL : q.MIJ;
  const int g0 = c3(blow - 1) + 1;
  const int g1 = std::min(kKetToBra ? NKL : NIJ, c3(lv.lmax));
  if (g1 < g0) return;
  const std::ptrdiff_t nn = lv.n;
  for (int l = t.c3prev[K] + 1; l <= t.c3tab[K]; ++l) {
    const V* o = lv.out + nn * (std::ptrdiff_t(l - 1) * lv.len + g0 - 1);
    if (!kKetToBra) {
      // recef(., e, l) for e = g0..g1 is one contiguous run.
      O* dst = recef + nn * ((g0 - 1) + std::ptrdiff_t(NIJ) * (l - 1));
      if constexpr (std::is_same_v<V, double> && std::is_same_v<O, double>) {
        if (block_copy) {
          cpyd(int(nn * (g1 - g0 + 1)), o, dst);
          continue;
        }
      }
      for (std::ptrdiff_t i = 0; i < nn * (g1 - g0 + 1); ++i) dst[i] = O(o[i]);
    } else {
      for (int f = g0; f <= g1; ++f) {
        O* dst = recef + nn * ((l - 1) + std::ptrdiff_t(NIJ) * (f - 1));
        const V* src = o + nn * (f - g0);
        if constexpr (std::is_same_v<V, double> && std::is_same_v<O, double>) {
          if (block_copy) {
            cpyd(lv.n, src, dst);
            continue;
          }
        }
        for (std::ptrdiff_t i = 0; i < nn; ++i) dst[i] = O(src[i]);
      }
    }
  }
}

// One entry of a route-2 level over the n quartets: (C S1 + kt S2) - b up,
// then + ke S1(e - 1_u) (kLow), ket to bra scaled by r.
template <bool kKetToBra, bool kLow, bool kS2, class V>
[[gnu::always_inline]] inline void route2_entry(V* __restrict oe, const V* __restrict cu, const V* __restrict a,
                         const V* __restrict up, V b, V r, V ke, const V* __restrict lo, V kt,
                         const V* __restrict c, std::ptrdiff_t nn) {
  if constexpr (std::is_same_v<V, double>) {
    if (nn >= 4) {
      each4(nn, [&](std::ptrdiff_t i) __attribute__((always_inline)) {
        Vec4 v = kS2 ? (at4(cu + i) * at4(a + i) + kt * at4(c + i)) - b * at4(up + i)
                     : at4(cu + i) * at4(a + i) - b * at4(up + i);
        if (kLow) v += ke * at4(lo + i);
        at4(oe + i) = kKetToBra ? v * r : v;
      });
      return;
    }
  }
  for (std::ptrdiff_t i = 0; i < nn; ++i) {
    V v = kS2 ? (cu[i] * a[i] + kt * c[i]) - b * up[i] : cu[i] * a[i] - b * up[i];
    if (kLow) v += ke * lo[i];
    oe[i] = kKetToBra ? v * r : v;
  }
}

// Route 2: exponent factors shared by the list (R one value, kappa(3, g)).
// Targets l of the transferred side's group K-1, each built from t = l - 1_u
// along its last direction u; the term of the built side's own exponent is
// chosen per entry outside the quartet loop. Ket to bra: the raised term
// enters with 1 and the entry is scaled by R.
template <bool kKetToBra, class V>
[[gnu::always_inline]] inline void level_route2(const BlockState& st, const TrfLevelT<V>& lv, const V* C, const V* R,
                  const double* kappa, double* recef, int NIJ, int NKL) {
  const LogicTables& t = logtab;
  const int K = st.trflev;
  const std::ptrdiff_t nn = lv.n;
  const V r = *R;
  const V b = kKetToBra ? V(1) : r;
  const EntryMap<kKetToBra> map(st, lv, recef, NIJ, NKL);
  if (K == 2 && lv.lmin == 1 && lv.lmax == 1) {
    // The p rows from the s row onto the built side's s function alone: one
    // entry each, without the own-exponent and transferred terms.
    const auto ra = map.run(1, 1, 0, lv.s1), ru = map.run(1, 1, 1, lv.s1);
    for (int l = 2; l <= 4; ++l) {
      const int u = t.dirlst[l];
      V* o = lv.out + nn * std::ptrdiff_t(l - 1) * lv.len;
      const V* none = nullptr;
      route2_entry<kKetToBra, false, false>(map.run(2, l, 0, o)(1), C + nn * (u - 1), ra(1),
                                           ru(t.idup[1][u]), b, r, V(0), none, V(0), none, nn);
    }
    if (!lv.inef) copy_level<kKetToBra>(st, lv, recef, NIJ, NKL, true);
    return;
  }
  for (int l = t.c3prev[K] + 1; l <= t.c3tab[K]; ++l) {
    const int u = t.dirlst[l], tl = t.lowlst[l], t2 = t.idlow[tl][u];
    const V* cu = C + nn * (u - 1);
    const V* s1 = lv.s1 + nn * std::ptrdiff_t(tl - 1) * lv.len1;
    V* o = lv.out + nn * std::ptrdiff_t(l - 1) * lv.len;
    // The e_u term (built-side exponent) is decided per entry outside the
    // quartet loop; one pass per entry.
    const V kt = t2 > 0 ? kappa[3 * (tl - 1) + u - 1] : 0.0;
    const V* s2 = t2 > 0 ? lv.s2 + nn * std::ptrdiff_t(t2 - 1) * lv.len2 : nullptr;
    // Where the entries live is decided once per group of built-side
    // functions (e's, the raised ones' and the lowered ones' groups).
    for (int lam = lv.lmin - 1; lam <= lv.lmax - 1; ++lam) {
      const auto ra = map.run(K - 1, tl, lam, s1), ru = map.run(K - 1, tl, lam + 1, s1);
      const auto rl = map.run(K - 1, tl, std::max(lam - 1, 0), s1);
      const auto rc = s2 ? map.run(K - 2, t2, lam, s2) : decltype(ra){nullptr, 0};
      const auto ro = map.run(K, l, lam, o);
      for (int e = t.c3prev[lam + 1] + 1; e <= t.c3tab[lam + 1]; ++e) {
        const V* a = ra(e);
        const V* up = ru(t.idup[e][u]);
        const V* c = s2 ? rc(e) : nullptr;
        V* oe = ro(e);
        const bool low = t.nxyz[e][u] > 0;
        const V ke = low ? kappa[3 * (e - 1) + u - 1] : 0.0;
        const V* lo = low ? rl(t.idlow[e][u]) : nullptr;
        if (low) {
          if (s2) {
            route2_entry<kKetToBra, true, true>(oe, cu, a, up, b, r, ke, lo, kt, c, nn);
          } else {
            route2_entry<kKetToBra, true, false>(oe, cu, a, up, b, r, ke, lo, kt, c, nn);
          }
        } else if (s2) {
          route2_entry<kKetToBra, false, true>(oe, cu, a, up, b, r, ke, lo, kt, c, nn);
        } else {
          route2_entry<kKetToBra, false, false>(oe, cu, a, up, b, r, ke, lo, kt, c, nn);
        }
      }
    }
  }
  if (!lv.inef) copy_level<kKetToBra>(st, lv, recef, NIJ, NKL, true);
}

// A route-2 level of a short list run from its entries listed once per
// level shape: per (transferred-side row, built-side group) where the five
// runs of level_route2 live (tag: 0 level K-1, 1 level K-2, 2 the level's
// buffer, 3 recef) and each entry's offsets from them in units of the list
// length (the kernels scale them), those with the own-exponent term first.
// The same terms per entry as level_route2, and no entry of a level reads
// another of the same level.
struct PlanSeg {
  int u, kt;  // direction; kappa index of the transferred term, -1 if none
  int nlow, nplain;
  std::array<unsigned char, 5> tag;  // a, up, lo, c, out
};
struct PlanEnt {
  unsigned o, a, up, lo, c, k;
};
struct LevelPlan {
  std::vector<PlanSeg> segs;
  std::vector<PlanEnt> ents;
};
// A level's shape: the plan's key but for the list length.
using ShapeKey = std::array<int, 12>;

template <bool kKetToBra>
LevelPlan make_plan(const BlockState& st, const TrfLevel& lv, const EntryMap<kKetToBra>& map,
                    int NIJ) {
  const LogicTables& t = logtab;
  const int K = st.trflev;
  struct Pos {
    unsigned char tag;
    int off, step;
  };
  // EntryMap::run in units of n: the row's base unless the group is in recef.
  auto pos = [&](int k, int l, int lam, unsigned char rowtag, int rowoff) -> Pos {
    if (!map.in(k, c3(lam) + 1)) return {rowtag, rowoff, 1};
    if (kKetToBra) return {3, l - 1, NIJ};
    return {3, NIJ * (l - 1), 1};
  };
  LevelPlan p;
  for (int l = t.c3prev[K] + 1; l <= t.c3tab[K]; ++l) {
    const int u = t.dirlst[l], tl = t.lowlst[l], t2 = t.idlow[tl][u];
    const int s1row = (tl - 1) * lv.len1, s2row = t2 > 0 ? (t2 - 1) * lv.len2 : 0;
    const int orow = (l - 1) * lv.len;
    for (int lam = lv.lmin - 1; lam <= lv.lmax - 1; ++lam) {
      const Pos pa = pos(K - 1, tl, lam, 0, s1row), pu = pos(K - 1, tl, lam + 1, 0, s1row);
      const Pos pl = pos(K - 1, tl, std::max(lam - 1, 0), 0, s1row);
      const Pos pc = t2 > 0 ? pos(K - 2, t2, lam, 1, s2row) : Pos{1, 0, 0};
      const Pos po = pos(K, l, lam, 2, orow);
      PlanSeg sg{u, t2 > 0 ? 3 * (tl - 1) + u - 1 : -1, 0, 0,
                 {pa.tag, pu.tag, pl.tag, pc.tag, po.tag}};
      for (int low = 1; low >= 0; --low) {
        for (int e = t.c3prev[lam + 1] + 1; e <= t.c3tab[lam + 1]; ++e) {
          if ((t.nxyz[e][u] > 0) != (low == 1)) continue;
          auto at = [&](const Pos& q, int g) { return unsigned(q.off + q.step * (g - 1)); };
          p.ents.push_back({at(po, e), at(pa, e), at(pu, t.idup[e][u]),
                            low ? at(pl, t.idlow[e][u]) : 0u, at(pc, e),
                            unsigned(3 * (e - 1) + u - 1)});
          ++(low ? sg.nlow : sg.nplain);
        }
      }
      p.segs.push_back(sg);
    }
  }
  return p;
}

// The plan of this level's shape, made on first use (per thread, kept for
// the run; its offsets in units of the list length, so one plan serves
// every length): the shape of the last call at each level is looked at
// first.
template <bool kKetToBra>
const LevelPlan& level_plan(const BlockState& st, const TrfLevel& lv,
                            const EntryMap<kKetToBra>& map, int NIJ) {
  const ShapeKey key{st.trflev, lv.lmin, lv.lmax, lv.len1, lv.len2, lv.len,
                     NIJ,       map.NB,  map.xlow, map.g0, map.L,  map.ef != nullptr};
  struct Hit {
    ShapeKey key;
    const LevelPlan* plan = nullptr;
  };
  thread_local std::map<ShapeKey, std::unique_ptr<LevelPlan>> shapes;
  thread_local std::array<Hit, 32> last;  // by level
  Hit& h = last[std::size_t(st.trflev) % last.size()];
  if (!h.plan || h.key != key) {
    std::unique_ptr<LevelPlan>& p = shapes[key];
    if (!p) p = std::make_unique<LevelPlan>(make_plan<kKetToBra>(st, lv, map, NIJ));
    h = {key, p.get()};
  }
  return *h.plan;
}

// The segments of this level's plan in order: f(segment, its runs' bases
// and entries); then the copy into recef of a level in the buffers.
struct SegView {
  const double *cu, *A, *U, *Lo, *Cs;  // Cs null without the transferred term
  double* O;
  const PlanEnt *low, *mid, *end;  // entries with the own-exponent term, then without
};
template <bool kKetToBra, class F>
[[gnu::always_inline]] inline void plan_segments(const BlockState& st, const TrfLevel& lv,
                                                 const double* C, double* recef, int NIJ,
                                                 int NKL, int N, bool block_copy, F&& f) {
  const EntryMap<kKetToBra> map(st, lv, recef, NIJ, NKL);
  const LevelPlan& p = level_plan<kKetToBra>(st, lv, map, NIJ);
  const double* const src[4] = {lv.s1, lv.s2, lv.out, recef};
  const PlanEnt* en = p.ents.data();
  for (const PlanSeg& sg : p.segs) {
    const PlanEnt* mid = en + sg.nlow;
    const PlanEnt* end = mid + sg.nplain;
    f(sg, SegView{C + std::ptrdiff_t(N) * (sg.u - 1), src[sg.tag[0]], src[sg.tag[1]],
                  src[sg.tag[2]], sg.kt >= 0 ? src[sg.tag[3]] : nullptr,
                  sg.tag[4] == 3 ? recef : lv.out, en, mid, end});
    en = end;
  }
  if (!lv.inef) copy_level<kKetToBra>(st, lv, recef, NIJ, NKL, block_copy);
}

template <bool kKetToBra, int N>
[[gnu::always_inline]] inline void level_route2_plan(const BlockState& st, const TrfLevel& lv,
                                                     const double* C, const double* R,
                                                     const double* kappa, double* recef,
                                                     int NIJ, int NKL) {
  const double r = *R;
  const double b = kKetToBra ? 1.0 : r;
  const double* const none = nullptr;
  plan_segments<kKetToBra>(st, lv, C, recef, NIJ, NKL, N, true,
                           [&](const PlanSeg& sg, const SegView& s) __attribute__((always_inline)) {
    const PlanEnt* en = s.low;
    if (sg.kt >= 0) {
      const double kt = kappa[sg.kt];
      for (; en != s.mid; ++en)
        route2_entry<kKetToBra, true, true>(s.O + N * en->o, s.cu, s.A + N * en->a,
                                            s.U + N * en->up, b, r, kappa[en->k],
                                            s.Lo + N * en->lo, kt, s.Cs + N * en->c, N);
      for (; en != s.end; ++en)
        route2_entry<kKetToBra, false, true>(s.O + N * en->o, s.cu, s.A + N * en->a,
                                             s.U + N * en->up, b, r, 0.0, none, kt,
                                             s.Cs + N * en->c, N);
    } else {
      for (; en != s.mid; ++en)
        route2_entry<kKetToBra, true, false>(s.O + N * en->o, s.cu, s.A + N * en->a,
                                             s.U + N * en->up, b, r, kappa[en->k],
                                             s.Lo + N * en->lo, 0.0, none, N);
      for (; en != s.end; ++en)
        route2_entry<kKetToBra, false, false>(s.O + N * en->o, s.cu, s.A + N * en->a,
                                              s.U + N * en->up, b, r, 0.0, none, 0.0, none, N);
    }
  });
}

// One entry of a route-1 level over the n quartets, the terms in the order
// raised, own exponent (kLow), transferred exponent (kS2); ket to bra
// scaled by R.
template <bool kKetToBra, bool kLow, bool kS2, class V>
[[gnu::always_inline]] inline void route1_entry(V* __restrict oe, const V* __restrict cu, const V* __restrict a,
                         const V* __restrict up, const V* __restrict R, const V* __restrict ke,
                         const V* __restrict lo, const V* __restrict kt, const V* __restrict c,
                         std::ptrdiff_t nn) {
  for (std::ptrdiff_t i = 0; i < nn; ++i) {
    V v = kKetToBra ? cu[i] * a[i] - up[i] : cu[i] * a[i] - R[i] * up[i];
    if (kLow) v += ke[i] * lo[i];
    if (kS2) v += kt[i] * c[i];
    oe[i] = kKetToBra ? v * R[i] : v;
  }
}

// route1_entry four-wide over a list of four or more (each4), the same
// operations per quartet.
template <bool kKetToBra, bool kLow, bool kS2>
[[gnu::always_inline]] inline void route1_entry4(double* oe, const double* cu, const double* a,
                                                 const double* up, const double* R,
                                                 const double* ke, const double* lo,
                                                 const double* kt, const double* c,
                                                 std::ptrdiff_t nn) {
  each4(nn, [&](std::ptrdiff_t i) __attribute__((always_inline)) {
    Vec4 v = kKetToBra ? at4(cu + i) * at4(a + i) - at4(up + i)
                       : at4(cu + i) * at4(a + i) - at4(R + i) * at4(up + i);
    if (kLow) v += at4(ke + i) * at4(lo + i);
    if (kS2) v += at4(kt + i) * at4(c + i);
    at4(oe + i) = kKetToBra ? v * at4(R + i) : v;
  });
}

// A route-1 level of a list of one quartet (route 1 on one atom: every
// block holds one quartet). The same terms in the same order as
// route1_entry, in one scalar pass over the built-side functions; an absent
// own-exponent term adds 0 (its kappa is g_u/(2 eta) = 0).
template <bool kKetToBra, class V>
[[gnu::always_inline]] inline void level_route1_one(const BlockState& st, const TrfLevelT<V>& lv, const V* C,
                                                    const V* R, const V* kappa) {
  const LogicTables& t = logtab;
  const int K = st.trflev;
  const int e0 = t.c3prev[lv.lmin] + 1, e1 = t.c3tab[lv.lmax];
  const V r = R[0];
  for (int l = t.c3prev[K] + 1; l <= t.c3tab[K]; ++l) {
    const int u = t.dirlst[l], tl = t.lowlst[l], t2 = t.idlow[tl][u];
    const V cu = C[u - 1];
    const V* s1 = lv.s1 + std::ptrdiff_t(tl - 1) * lv.len1;
    const V* ku = kappa + (u - 1);  // kappa(u, g) at ku[3 (g - 1)]
    V* o = lv.out + std::ptrdiff_t(l - 1) * lv.len;
    auto entry = [&](int e) {
      const V a = s1[e - 1], up = s1[t.idup[e][u] - 1];
      V v = kKetToBra ? cu * a - up : cu * a - r * up;
      const int lo = t.nxyz[e][u] > 0 ? t.idlow[e][u] : e;
      v += ku[3 * (e - 1)] * s1[lo - 1];
      return v;
    };
    if (t2 > 0) {
      const V* s2 = lv.s2 + std::ptrdiff_t(t2 - 1) * lv.len2;
      const V kt = ku[3 * (tl - 1)];
      for (int e = e0; e <= e1; ++e) {
        const V v = entry(e) + kt * s2[e - 1];
        o[e - 1] = kKetToBra ? v * r : v;
      }
    } else {
      for (int e = e0; e <= e1; ++e) {
        const V v = entry(e);
        o[e - 1] = kKetToBra ? v * r : v;
      }
    }
  }
}

// A route-1 level of a short list from the level's plan (level_plan, as
// route 2's): the same terms in the same order per quartet as
// route1_entry, with R, the own-exponent kappa and the transferred kappa
// read per quartet (kappa(N, 3, g)).
template <bool kKetToBra, bool kLow, bool kS2, int N>
[[gnu::always_inline]] inline void route1_entryn(double* __restrict oe, const double* __restrict cu,
                                                 const double* __restrict a,
                                                 const double* __restrict up,
                                                 const double* __restrict R,
                                                 const double* __restrict ke,
                                                 const double* __restrict lo,
                                                 const double* __restrict kt,
                                                 const double* __restrict c) {
  if constexpr (N == 4) {
    Vec4 v = kKetToBra ? at4(cu) * at4(a) - at4(up) : at4(cu) * at4(a) - at4(R) * at4(up);
    if (kLow) v += at4(ke) * at4(lo);
    if (kS2) v += at4(kt) * at4(c);
    at4(oe) = kKetToBra ? v * at4(R) : v;
  } else {
    route1_entry<kKetToBra, kLow, kS2>(oe, cu, a, up, R, ke, lo, kt, c, N);
  }
}

template <bool kKetToBra, int N>
[[gnu::always_inline]] inline void level_route1_plan(const BlockState& st, const TrfLevel& lv,
                                                     const double* C, const double* R,
                                                     const double* kappa, double* recef,
                                                     int NIJ, int NKL) {
  const double* const none = nullptr;
  plan_segments<kKetToBra>(st, lv, C, recef, NIJ, NKL, N, false,
                           [&](const PlanSeg& sg, const SegView& s) __attribute__((always_inline)) {
    const PlanEnt* en = s.low;
    if (sg.kt >= 0) {
      const double* kt = kappa + N * sg.kt;
      for (; en != s.mid; ++en)
        route1_entryn<kKetToBra, true, true, N>(s.O + N * en->o, s.cu, s.A + N * en->a,
                                                s.U + N * en->up, R, kappa + N * en->k,
                                                s.Lo + N * en->lo, kt, s.Cs + N * en->c);
      for (; en != s.end; ++en)
        route1_entryn<kKetToBra, false, true, N>(s.O + N * en->o, s.cu, s.A + N * en->a,
                                                 s.U + N * en->up, R, none, none, kt,
                                                 s.Cs + N * en->c);
    } else {
      for (; en != s.mid; ++en)
        route1_entryn<kKetToBra, true, false, N>(s.O + N * en->o, s.cu, s.A + N * en->a,
                                                 s.U + N * en->up, R, kappa + N * en->k,
                                                 s.Lo + N * en->lo, none, none);
      for (; en != s.end; ++en)
        route1_entryn<kKetToBra, false, false, N>(s.O + N * en->o, s.cu, s.A + N * en->a,
                                                  s.U + N * en->up, R, none, none, none, none);
    }
  });
}

// The same from the plan of a list of four or more of any length, four
// quartets at a time through a segment's entries (C_u, R and the
// transferred kappa read once per four quartets and segment); the same
// operations per quartet as route1_entry4.
template <bool kKetToBra>
[[gnu::always_inline]] inline void level_route1_planv(const BlockState& st, const TrfLevel& lv,
                                                      const double* C, const double* R,
                                                      const double* kappa, double* recef,
                                                      int NIJ, int NKL) {
  const std::ptrdiff_t nn = lv.n;
  plan_segments<kKetToBra>(st, lv, C, recef, NIJ, NKL, lv.n, false,
                           [&](const PlanSeg& sg, const SegView& s) __attribute__((always_inline)) {
    const double* kt = sg.kt >= 0 ? kappa + nn * sg.kt : nullptr;
    each4(nn, [&](std::ptrdiff_t i) __attribute__((always_inline)) {
      const Vec4 c4 = at4(s.cu + i), r4 = at4(R + i), t4 = kt ? at4(kt + i) : c4;
      auto ent = [&](const PlanEnt& e, auto low, auto s2) __attribute__((always_inline)) {
        Vec4 v = kKetToBra ? c4 * at4(s.A + nn * e.a + i) - at4(s.U + nn * e.up + i)
                           : c4 * at4(s.A + nn * e.a + i) - r4 * at4(s.U + nn * e.up + i);
        if constexpr (decltype(low)::value)
          v += at4(kappa + nn * e.k + i) * at4(s.Lo + nn * e.lo + i);
        if constexpr (decltype(s2)::value) v += t4 * at4(s.Cs + nn * e.c + i);
        at4(s.O + nn * e.o + i) = kKetToBra ? v * r4 : v;
      };
      using yes = std::true_type;
      using no = std::false_type;
      if (kt) {
        for (const PlanEnt* e = s.low; e != s.mid; ++e) ent(*e, yes{}, yes{});
        for (const PlanEnt* e = s.mid; e != s.end; ++e) ent(*e, no{}, yes{});
      } else {
        for (const PlanEnt* e = s.low; e != s.mid; ++e) ent(*e, yes{}, no{});
        for (const PlanEnt* e = s.mid; e != s.end; ++e) ent(*e, no{}, no{});
      }
    });
  });
}

// Route 1: R(n) and kappa(n, 3, g) per quartet; one pass per built-side
// function, terms in the order raised, own exponent, transferred exponent.
// Where a row's entries live (recef or the level buffer) is found once per
// group of built-side functions; in double a list of four or more runs
// four-wide.
template <bool kKetToBra, class V, class O = double>
[[gnu::always_inline]] inline void level_route1(const BlockState& st, const TrfLevelT<V>& lv, const V* C, const V* R,
                  const V* kappa, O* recef, int NIJ, int NKL) {
  const LogicTables& t = logtab;
  const int K = st.trflev;
  const std::ptrdiff_t nn = lv.n;
  // One quartet: the scalar pass over the level buffers and the copy are
  // cheaper than finding each entry in recef.
  if (nn == 1 && !lv.inef) {
    level_route1_one<kKetToBra>(st, lv, C, R, kappa);
    copy_level<kKetToBra>(st, lv, recef, NIJ, NKL, false);
    return;
  }
  const bool wide = std::is_same_v<V, double> && nn >= 4;
  const EntryMap<kKetToBra, V> map(st, lv, recef, NIJ, NKL);
  auto kap = [&](int u, int g) { return kappa + nn * ((u - 1) + 3 * std::ptrdiff_t(g - 1)); };
  auto entry = [&](auto low, auto s2, V* oe, const V* cu, const V* a, const V* up, const V* ke,
                   const V* lo, const V* kt, const V* c) __attribute__((always_inline)) {
    constexpr bool kLow = decltype(low)::value, kS2 = decltype(s2)::value;
    if constexpr (std::is_same_v<V, double>) {
      if (wide) {
        route1_entry4<kKetToBra, kLow, kS2>(oe, cu, a, up, R, ke, lo, kt, c, nn);
        return;
      }
    }
    route1_entry<kKetToBra, kLow, kS2>(oe, cu, a, up, R, ke, lo, kt, c, nn);
  };
  using yes = std::true_type;
  using no = std::false_type;
  for (int l = t.c3prev[K] + 1; l <= t.c3tab[K]; ++l) {
    const int u = t.dirlst[l], tl = t.lowlst[l], t2 = t.idlow[tl][u];
    const V* cu = C + nn * (u - 1);
    const V* s1 = lv.s1 + nn * std::ptrdiff_t(tl - 1) * lv.len1;
    const V* s2 = t2 > 0 ? lv.s2 + nn * std::ptrdiff_t(t2 - 1) * lv.len2 : nullptr;
    const V* kt = kap(u, tl);
    V* o = lv.out + nn * std::ptrdiff_t(l - 1) * lv.len;
    for (int lam = lv.lmin - 1; lam <= lv.lmax - 1; ++lam) {
      const auto gr = map.group(K, l, tl, t2, lam, s1, s2, o);
      for (int e = t.c3prev[lam + 1] + 1; e <= t.c3tab[lam + 1]; ++e) {
        const V* a = gr.a(e);
        const V* up = gr.up(t.idup[e][u]);
        V* oe = gr.out(e);
        const bool low = t.nxyz[e][u] > 0;
        const V* ke = low ? kap(u, e) : nullptr;
        const V* lo = low ? gr.lo(t.idlow[e][u]) : nullptr;
        const V* c = s2 ? gr.c(e) : nullptr;
        if (low) {
          if (s2) {
            entry(yes{}, yes{}, oe, cu, a, up, ke, lo, kt, c);
          } else {
            entry(yes{}, no{}, oe, cu, a, up, ke, lo, kt, c);
          }
        } else if (s2) {
          entry(no{}, yes{}, oe, cu, a, up, ke, lo, kt, c);
        } else {
          entry(no{}, no{}, oe, cu, a, up, ke, lo, kt, c);
        }
      }
    }
  }
  if (!lv.inef) copy_level<kKetToBra>(st, lv, recef, NIJ, NKL, false);
}

// A route-1 level: one quartet by level_route1, lists of two to four from
// the plan with their length fixed, longer ones from the plan four at a time.
template <bool kKetToBra>
[[gnu::always_inline]] inline void level_route1_list(const BlockState& st, const TrfLevel& lv,
                                                     const double* C, const double* R,
                                                     const double* kappa, double* recef,
                                                     int NIJ, int NKL) {
  switch (lv.n) {
    case 1: return level_route1<kKetToBra>(st, lv, C, R, kappa, recef, NIJ, NKL);
    case 2: return level_route1_plan<kKetToBra, 2>(st, lv, C, R, kappa, recef, NIJ, NKL);
    case 3: return level_route1_plan<kKetToBra, 3>(st, lv, C, R, kappa, recef, NIJ, NKL);
    case 4: return level_route1_plan<kKetToBra, 4>(st, lv, C, R, kappa, recef, NIJ, NKL);
    default: return level_route1_planv<kKetToBra>(st, lv, C, R, kappa, recef, NIJ, NKL);
  }
}

}  // namespace

XAL_LIST_FORMS(void, trfbk2k,
               (const BlockState& st, const TrfLevel& lv, const double* C, const double* R,
                const double* kappa, double* recef, int NIJ, int NKL),
               (st, lv, C, R, kappa, recef, NIJ, NKL)) {
  // Short lists (the few quartets of a high class) with their length fixed.
  switch (lv.n) {
    case 1: return level_route2_plan<false, 1>(st, lv, C, R, kappa, recef, NIJ, NKL);
    case 2: return level_route2_plan<false, 2>(st, lv, C, R, kappa, recef, NIJ, NKL);
    case 3: return level_route2_plan<false, 3>(st, lv, C, R, kappa, recef, NIJ, NKL);
    case 4: return level_route2_plan<false, 4>(st, lv, C, R, kappa, recef, NIJ, NKL);
    case 5: return level_route2_plan<false, 5>(st, lv, C, R, kappa, recef, NIJ, NKL);
    case 8: return level_route2_plan<false, 8>(st, lv, C, R, kappa, recef, NIJ, NKL);
    default: return level_route2<false>(st, lv, C, R, kappa, recef, NIJ, NKL);
  }
}
XAL_LIST_FORMS(void, trfbk1k,
               (const BlockState& st, const TrfLevel& lv, const double* C, const double* R,
                const double* kappa, double* recef, int NIJ, int NKL),
               (st, lv, C, R, kappa, recef, NIJ, NKL)) {
  level_route1_list<false>(st, lv, C, R, kappa, recef, NIJ, NKL);
}
XAL_LIST_FORMS(void, trfkb2k,
               (const BlockState& st, const TrfLevel& lv, const double* C, const double* R,
                const double* kappa, double* recef, int NIJ, int NKL),
               (st, lv, C, R, kappa, recef, NIJ, NKL)) {
  // Short lists (the few quartets of a high class) with their length fixed.
  switch (lv.n) {
    case 1: return level_route2_plan<true, 1>(st, lv, C, R, kappa, recef, NIJ, NKL);
    case 2: return level_route2_plan<true, 2>(st, lv, C, R, kappa, recef, NIJ, NKL);
    case 3: return level_route2_plan<true, 3>(st, lv, C, R, kappa, recef, NIJ, NKL);
    case 4: return level_route2_plan<true, 4>(st, lv, C, R, kappa, recef, NIJ, NKL);
    case 5: return level_route2_plan<true, 5>(st, lv, C, R, kappa, recef, NIJ, NKL);
    case 8: return level_route2_plan<true, 8>(st, lv, C, R, kappa, recef, NIJ, NKL);
    default: return level_route2<true>(st, lv, C, R, kappa, recef, NIJ, NKL);
  }
}
XAL_LIST_FORMS(void, trfkb1k,
               (const BlockState& st, const TrfLevel& lv, const double* C, const double* R,
                const double* kappa, double* recef, int NIJ, int NKL),
               (st, lv, C, R, kappa, recef, NIJ, NKL)) {
  level_route1_list<true>(st, lv, C, R, kappa, recef, NIJ, NKL);
}

void trfbk2(BlockState& st, double* recef, int NIJ, int NKL, int n, double* recsum, int tsize,
            const double* C, const double* R, const double* kappa, bool inef) {
  transfer(st, trfbk2k, false, recef, NIJ, NKL, n, recsum, tsize, C, R, kappa, inef);
}
void trfbk1(BlockState& st, double* recef, int NIJ, int NKL, int n, double* recsum, int tsize,
            const double* C, const double* R, const double* kappa, bool inef) {
  transfer(st, trfbk1k, false, recef, NIJ, NKL, n, recsum, tsize, C, R, kappa, inef);
}
void trfkb2(BlockState& st, double* recef, int NIJ, int NKL, int n, double* recsum, int tsize,
            const double* C, const double* R, const double* kappa, bool inef) {
  transfer(st, trfkb2k, true, recef, NIJ, NKL, n, recsum, tsize, C, R, kappa, inef);
}
namespace {
template <class O>
void transfer_ext(BlockState& st, bool ket_to_bra, O* recef, int NIJ, int NKL, int n,
                  long double* recsum, int tsize, const long double* C, const long double* R,
                  const long double* kappa) {
  using L = long double;
  const KernelT<L, O> k = ket_to_bra ? level_route1<true, L, O> : level_route1<false, L, O>;
  transfer<L, O>(st, k, ket_to_bra, recef, NIJ, NKL, n, recsum, tsize, C, R, kappa);
}

// The long-double road's transfer of one quartet over split halves: a
// level value x is held as hi = double(x) and d = double(hi - x) (exact)
// in two double arrays lo apart, and read back as hi - d in long double
// (-0 stays -0). The arithmetic is level_route1_one's in long double, so
// every value is the same; the 8-byte reads and writes cost about half the
// 80-bit ones.
struct SplitLevel {
  const double *s2 = nullptr, *s1 = nullptr;
  double* out = nullptr;
  int len2 = 0, len1 = 0, len = 0, lmin = 0, lmax = 0;
};

// The functions with exponent 0 along u (u = 1..3), by level: the starts
// of the lines e, e + 1_u, e + 2_u, ... up to level L.
struct SplitLines {
  std::array<std::array<int, lpar5 * (lpar5 + 1) / 2>, 3> base;
  std::array<int, 3> n{};
  int L = 0;
};

// The lines up to level L, built once per thread and L.
const SplitLines& split_lines(int L) {
  thread_local SplitLines s;
  if (s.L != L) {
    const LogicTables& t = logtab;
    s.n = {0, 0, 0};
    for (int e = 1; e <= c3(L); ++e)
      for (int u = 1; u <= 3; ++u)
        if (t.nxyz[e][u] == 0) s.base[u - 1][s.n[u - 1]++] = e;
    s.L = L;
  }
  return s;
}

// kappa(u, g) = g_u/(2 eta) is kn[g_u] (kn split in pairs: kn + 2 k, 1).
// The entries of a component run along lines in direction u, so that the
// level values at e - 1_u, e and e + 1_u stay in registers from one entry
// to the next (the same values and operations as entry by entry).
template <bool kKetToBra>
void level_split_one(int K, const SplitLevel& lv, std::ptrdiff_t lo, const long double* C,
                     long double r, const double* kn, const SplitLines& lines) {
  using L = long double;
  const LogicTables& t = logtab;
  const int lmin = lv.lmin, lmax = lv.lmax;
  for (int l = t.c3prev[K] + 1; l <= t.c3tab[K]; ++l) {
    const int u = t.dirlst[l], tl = t.lowlst[l], t2 = t.idlow[tl][u];
    const L cu = C[u - 1];
    // Addressed from function 1.
    const double* s1 = lv.s1 + std::ptrdiff_t(tl - 1) * lv.len1 - 1;
    double* o = lv.out + std::ptrdiff_t(l - 1) * lv.len - 1;
    const double* s2 = t2 > 0 ? lv.s2 + std::ptrdiff_t(t2 - 1) * lv.len2 - 1 : nullptr;
    const L kt = t2 > 0 ? ld_get(kn + 2 * t.nxyz[tl][u], 1) : 0.0L;
    const int* base = lines.base[u - 1].data();
    for (int j = 0; j < lines.n[u - 1]; ++j) {
      int e = base[j];
      const int s = t.nxyz[e][1] + t.nxyz[e][2] + t.nxyz[e][3];  // e's level less 1
      if (s + 1 > lmax) break;
      int k = std::max(0, lmin - 1 - s);
      const int kend = lmax - 1 - s;
      for (int i = 0; i < k; ++i) e = t.idup[e][u];
      // a: the value at e; w: at e - 1_u (at e itself for k = 0).
      L a = ld_get(s1 + e, lo);
      L w = k > 0 ? ld_get(s1 + t.idlow[e][u], lo) : a;
      if (t2 > 0) {
        for (; k <= kend; ++k) {
          const int ue = t.idup[e][u];
          const L up = ld_get(s1 + ue, lo);
          L v = kKetToBra ? cu * a - up : cu * a - r * up;
          v += ld_get(kn + 2 * k, 1) * w;
          v = v + kt * ld_get(s2 + e, lo);
          ld_put(o + e, lo, kKetToBra ? v * r : v);
          w = a;
          a = up;
          e = ue;
        }
      } else {
        for (; k <= kend; ++k) {
          const int ue = t.idup[e][u];
          const L up = ld_get(s1 + ue, lo);
          L v = kKetToBra ? cu * a - up : cu * a - r * up;
          v += ld_get(kn + 2 * k, 1) * w;
          ld_put(o + e, lo, kKetToBra ? v * r : v);
          w = a;
          a = up;
          e = ue;
        }
      }
    }
  }
}

// A value of the split level buffers into recef, rounded or in long double.
template <class O>
[[gnu::always_inline]] inline void put_split(O* recef, std::ptrdiff_t at, const double* p,
                                             std::ptrdiff_t lo) {
  recef[at] = O(ld_get(p, lo));
}

// copy_level from split halves (one quartet).
template <bool kKetToBra, class P>
void copy_split(const QrtClass& q, int K, const SplitLevel& lv, std::ptrdiff_t lo, P recef,
                int NIJ, int NKL) {
  const LogicTables& t = logtab;
  if (K < (kKetToBra ? q.MIJ : q.MKL)) return;
  const int g0 = c3((kKetToBra ? q.MKL : q.MIJ) - 1) + 1;
  const int g1 = std::min(kKetToBra ? NKL : NIJ, c3(lv.lmax));
  for (int l = t.c3prev[K] + 1; l <= t.c3tab[K]; ++l) {
    const double* src = lv.out + std::ptrdiff_t(l - 1) * lv.len;
    for (int e = g0; e <= g1; ++e) {
      const std::ptrdiff_t at = kKetToBra ? (l - 1) + std::ptrdiff_t(NIJ) * (e - 1)
                                          : (e - 1) + std::ptrdiff_t(NIJ) * (l - 1);
      put_split(recef, at, src + (e - 1), lo);
    }
  }
}

// Level 1 of the one-quartet transfer from the recursion's split halves
// (hi, d: value hi - d) into buf, low halves lo further on: as they are, or
// as (hi, -d) for the double-double levels (value hi + lo).
template <bool kNegLow>
void load_level1(double* buf, std::ptrdiff_t lo, const double* recm, std::ptrdiff_t rlo, int lt,
                 int n) {
  for (int g = 1; g <= n; ++g) {
    const double* r = recm + std::ptrdiff_t(lt) * (g - 1);
    buf[g - 1] = r[0];
    buf[g - 1 + lo] = kNegLow ? 0.0 - r[rlo] : r[rlo];
  }
}

template <bool kKetToBra, class P>
void transfer_split(BlockState& st, P recef, int NIJ, int NKL, const double* recm,
                    std::ptrdiff_t rlo, int lt, double* buf, int tsize, const long double* C,
                    const long double* R, const double* kn) {
  const QrtClass& q = st.qrtclass;
  const int L = twel_order_count(st.taskwd, q.LT);
  const int S = kKetToBra ? q.LIJ : q.LKL;
  const int M0 = kKetToBra ? q.MKL : q.MIJ;
  if (S < 2) return;
  const std::ptrdiff_t lo = tsize;
  load_level1<false>(buf, lo, recm, rlo, lt, c3(L));
  const SplitLines& lines = split_lines(L);
  SplitLevel lv;
  lv.s1 = buf;
  lv.len1 = c3(q.LT);
  double* next = buf + lv.len1;
  for (int K = 2; K <= S; ++K) {
    st.trflev = K;
    lv.out = next;
    lv.len = c3(L - K + 1);
    lv.lmin = std::max(M0 - S + K, 1);
    lv.lmax = L - K + 1;
    next += c3(K) * lv.len;
    assert(next - buf <= tsize);
    level_split_one<kKetToBra>(K, lv, lo, C, R[0], kn, lines);
    copy_split<kKetToBra>(q, K, lv, lo, recef, NIJ, NKL);
    lv.s2 = lv.s1;
    lv.len2 = lv.len1;
    lv.s1 = lv.out;
    lv.len1 = lv.len;
  }
}

// The chunks of dd_trf_kernel for direction u over the functions 1..c3(L -
// 1) (every entry a transfer to L orders writes), built once per thread and
// L: runs of entries over which e + 1_u - e and e - (e - 1_u) stay (within
// a level), cut in fours; first[l] is the first chunk of level l. The four
// exponents k of a chunk (0 past its run) are pattern kv / kKvWords of
// pat; a quartet's k/(2 eta) of pattern i are at kKvWords i.
constexpr int kKvMax = 64, kKvWords = 12;

struct DDChunkSet {
  std::array<std::vector<DDTrfChunk>, 3> chunk;
  std::array<std::array<int, lpar5 + 2>, 3> first{};
  std::vector<std::array<int, 4>> pat;
  bool built = false;
};

const DDChunkSet& dd_chunks(int L) {
  thread_local std::array<DDChunkSet, lpar5 + 1> sets;
  DDChunkSet& s = sets[L];
  if (s.built) return s;
  const LogicTables& t = logtab;
  struct Run {
    int e0, n, su, sd;
  };
  std::map<std::array<int, 4>, int> pats;
  for (int u = 1; u <= 3; ++u) {
    std::vector<Run> rs;
    for (int e = 1; e <= c3(L - 1); ++e) {
      const int k = t.nxyz[e][u], su = t.idup[e][u] - e, sd = k > 0 ? e - t.idlow[e][u] : 0;
      const int lev = t.nxyz[e][1] + t.nxyz[e][2] + t.nxyz[e][3];
      if (!rs.empty()) {
        Run& r = rs.back();
        const int flev = t.nxyz[r.e0][1] + t.nxyz[r.e0][2] + t.nxyz[r.e0][3];
        // Where k is 0 the kernel reads a(e) in place of a(e - sd); the
        // run's sd must still address a function from its first entry on.
        const bool sd_ok = k == 0 || sd == r.sd || (r.sd == 0 && r.e0 - sd >= 1);
        if (lev == flev && su == r.su && sd_ok) {
          if (r.sd == 0) r.sd = sd;
          ++r.n;
          continue;
        }
      }
      rs.push_back({e, 1, su, sd});
    }
    std::vector<DDTrfChunk>& cs = s.chunk[u - 1];
    std::array<int, lpar5 + 2>& first = s.first[u - 1];
    first.fill(-1);
    for (const Run& r : rs)
      for (int e = r.e0; e < r.e0 + r.n; e += 4) {
        const int lev = t.nxyz[e][1] + t.nxyz[e][2] + t.nxyz[e][3] + 1;
        if (first[lev] < 0) first[lev] = int(cs.size());
        std::array<int, 4> ks{};
        for (int j = 0; j < 4 && e + j < r.e0 + r.n; ++j) ks[std::size_t(j)] = t.nxyz[e + j][u];
        const auto it = pats.try_emplace(ks, int(pats.size())).first;
        cs.push_back({e, r.su, r.sd, kKvWords * it->second});
      }
    for (int lev = L + 1; lev >= 1; --lev)
      if (first[lev] < 0) first[lev] = lev > L - 1 ? int(cs.size()) : first[lev + 1];
  }
  s.pat.resize(pats.size());
  for (const auto& [ks, i] : pats) s.pat[std::size_t(i)] = ks;
  s.built = true;
  return s;
}

// The wide classes' transfer of one quartet in double-double: the level
// buffers hold hi and lo (x = hi + lo) lo apart; the recursion's split
// halves (hi, d) enter as (hi, -d), C, R and kn split exactly. The top
// ndouble levels run in double (lo 0).
template <bool kKetToBra>
void transfer_dd(BlockState& st, DDv recef, int NIJ, int NKL, const double* recm,
                 std::ptrdiff_t rlo, int lt, double* buf, int tsize, const long double* C,
                 const long double* R, const double* kn, DDTrfKernel kern, int ndouble) {
  const QrtClass& q = st.qrtclass;
  const LogicTables& t = logtab;
  const int L = twel_order_count(st.taskwd, q.LT);
  const int S = kKetToBra ? q.LIJ : q.LKL;
  const int M0 = kKetToBra ? q.MKL : q.MIJ, M1 = kKetToBra ? q.MIJ : q.MKL;
  if (S < 2) return;
  const std::ptrdiff_t lo = tsize;
  load_level1<true>(buf, lo, recm, rlo, lt, c3(L));
  // k/(2 eta) as split pairs (hi, -d) by k, zero outside 0..LT; then the
  // four of each chunk pattern.
  std::array<double, 2 * kKvMax> kh{};
  for (int k = 0; k <= q.LT; ++k) {
    kh[k] = kn[2 * k];
    kh[k + kKvMax] = 0.0 - kn[2 * k + 1];
  }
  const DDChunkSet& chunks = dd_chunks(L);
  thread_local std::vector<double> kvt;
  kvt.resize(kKvWords * chunks.pat.size());
  for (std::size_t i = 0; i < chunks.pat.size(); ++i) {
    double* p = kvt.data() + kKvWords * i;
    for (int j = 0; j < 4; ++j) {
      const int kj = chunks.pat[i][std::size_t(j)];
      const bool in = kj <= q.LT;
      p[j] = in ? kh[kj] : 0.0;
      p[j + 4] = in ? kh[kj + kKvMax] : 0.0;
      p[j + 8] = kj;
    }
  }
  DDTrfRow w;
  w.lo = lo;
  w.kv = kvt.data();
  dd_split(R[0], w.rh, w.rl);
  std::array<std::array<double, 2>, 3> cu;
  for (int u = 0; u < 3; ++u) dd_split(C[u], cu[u][0], cu[u][1]);
  const double* s1 = buf;
  const double* s2 = nullptr;
  int len1 = c3(q.LT), len2 = 0;
  double* next = buf + len1;
  for (int K = 2; K <= S; ++K) {
    st.trflev = K;
    // Levels in double hold no low halves.
    const bool dbl = K > S - ndouble;
    const DDTrfKernel kk = dbl ? dd_trf_kernel_double() : kern;
    w.alo = K - 1 <= S - ndouble;
    w.s2lo = K - 2 <= S - ndouble;
    double* out = next;
    const int len = c3(L - K + 1);
    const int lmin = std::max(M0 - S + K, 1), lmax = L - K + 1;
    next += c3(K) * len;
    assert(next - buf <= tsize);
    // The top level in double, bra to ket, straight into recef's rows.
    const bool direct = dbl && !kKetToBra && K == S && K >= M1;
    w.ehi = direct ? std::min(c3(lmax), NIJ) : c3(lmax);
    for (int l = t.c3prev[K] + 1; l <= t.c3tab[K]; ++l) {
      // Lowered in its first direction: along x a level's entries form one run.
      const int u = t.dirfst[l], tl = t.lowfst[l], t2 = t.idlow[tl][u];
      w.o = direct ? recef.hi + std::ptrdiff_t(NIJ) * (l - 1) - 1
                   : out + std::ptrdiff_t(l - 1) * len - 1;
      w.a = s1 + std::ptrdiff_t(tl - 1) * len1 - 1;
      w.s2 = t2 > 0 ? s2 + std::ptrdiff_t(t2 - 1) * len2 - 1 : nullptr;
      const int kt = t.nxyz[tl][u];
      w.kth = t2 > 0 ? kh[kt] : 0.0;
      w.ktl = t2 > 0 ? kh[kt + kKvMax] : 0.0;
      w.cuh = cu[u - 1][0];
      w.cul = cu[u - 1][1];
      const std::array<int, lpar5 + 2>& first = chunks.first[u - 1];
      w.chunk = chunks.chunk[u - 1].data() + first[lmin];
      w.nchunk = first[lmax + 1] - first[lmin];
      kk(w, kKetToBra);
    }
    if (K >= M1) {
      const int g0 = c3((kKetToBra ? q.MKL : q.MIJ) - 1) + 1;
      const int g1 = std::min(kKetToBra ? NKL : NIJ, c3(lmax));
      for (int l = t.c3prev[K] + 1; l <= t.c3tab[K]; ++l) {
        const double* src = out + std::ptrdiff_t(l - 1) * len - 1;
        if (dbl && !kKetToBra) {
          const std::ptrdiff_t at = (g0 - 1) + std::ptrdiff_t(NIJ) * (l - 1);
          if (g1 >= g0) {
            if (!direct) std::copy(src + g0, src + g1 + 1, recef.hi + at);
            std::fill_n(recef.lo + at, g1 - g0 + 1, 0.0);
          }
          continue;
        }
        if (dbl) {
          for (int e = g0; e <= g1; ++e) {
            const std::ptrdiff_t at = (l - 1) + std::ptrdiff_t(NIJ) * (e - 1);
            recef.hi[at] = src[e];
            recef.lo[at] = 0.0;
          }
          continue;
        }
        // The kernel's pairs renormalised (exact two-sum); bra to ket along
        // e in recef, one call a row.
        if (!kKetToBra) {
          const std::ptrdiff_t at = (g0 - 1) + std::ptrdiff_t(NIJ) * (l - 1);
          if (g1 >= g0)
            dd_renorm(src + g0, src + g0 + lo, recef.hi + at, recef.lo + at, g1 - g0 + 1);
          continue;
        }
        for (int e = g0; e <= g1; ++e) {
          const std::ptrdiff_t at = (l - 1) + std::ptrdiff_t(NIJ) * (e - 1);
          dd_two_sum(src[e], src[e + lo], recef.hi[at], recef.lo[at]);
        }
      }
    }
    s2 = s1;
    len2 = len1;
    s1 = out;
    len1 = len;
  }
}

template <class P>
void transfer_split(BlockState& st, bool ket_to_bra, P recef, int NIJ, int NKL,
                    const double* recm, std::ptrdiff_t rlo, int lt, double* buf, int tsize,
                    const long double* C, const long double* R, const double* kn) {
  if (ket_to_bra) {
    transfer_split<true>(st, recef, NIJ, NKL, recm, rlo, lt, buf, tsize, C, R, kn);
  } else {
    transfer_split<false>(st, recef, NIJ, NKL, recm, rlo, lt, buf, tsize, C, R, kn);
  }
}
}  // namespace

void trfext(BlockState& st, bool ket_to_bra, double* recef, int NIJ, int NKL, int n,
            long double* recsum, int tsize, const long double* C, const long double* R,
            const long double* kappa) {
  transfer_ext(st, ket_to_bra, recef, NIJ, NKL, n, recsum, tsize, C, R, kappa);
}
void trfext(BlockState& st, bool ket_to_bra, long double* recef, int NIJ, int NKL, int n,
            long double* recsum, int tsize, const long double* C, const long double* R,
            const long double* kappa) {
  transfer_ext(st, ket_to_bra, recef, NIJ, NKL, n, recsum, tsize, C, R, kappa);
}
void trfkb1(BlockState& st, double* recef, int NIJ, int NKL, int n, double* recsum, int tsize,
            const double* C, const double* R, const double* kappa, bool inef) {
  transfer(st, trfkb1k, true, recef, NIJ, NKL, n, recsum, tsize, C, R, kappa, inef);
}
void trfext1(BlockState& st, bool ket_to_bra, double* recef, int NIJ, int NKL,
             const double* recm, std::ptrdiff_t rlo, int lt, double* buf, int tsize,
             const long double* C, const long double* R, const double* kn) {
  transfer_split(st, ket_to_bra, recef, NIJ, NKL, recm, rlo, lt, buf, tsize, C, R, kn);
}
void trfext1(BlockState& st, bool ket_to_bra, DDv recef, int NIJ, int NKL,
             const double* recm, std::ptrdiff_t rlo, int lt, double* buf, int tsize,
             const long double* C, const long double* R, const double* kn,
             DDTrfKernel kern, int ndouble) {
  if (!kern) kern = dd_trf_kernel();
  if (ket_to_bra) {
    transfer_dd<true>(st, recef, NIJ, NKL, recm, rlo, lt, buf, tsize, C, R, kn, kern, ndouble);
  } else {
    transfer_dd<false>(st, recef, NIJ, NKL, recm, rlo, lt, buf, tsize, C, R, kn, kern, ndouble);
  }
}

}  // namespace xal
