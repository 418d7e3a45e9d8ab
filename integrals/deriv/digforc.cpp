/*
 * Spreads a batch of integrals into four component arrays, the value itself and its products with
 * the factors fA, fB and fC, as needed for forces. Route 2 uses one factor triple for the whole
 * batch and route 1 one triple per row. The first pass stores and later passes add, so the caller
 * must keep the first pass first. The digforc entry points all run through kernel, which splits
 * the function range into three regions with different components. ForcHold gathers several route
 * 1 passes and writes them in one sweep, and gwtforc1 or gwtforc2 prepare the weights that
 * gdigforc applies for general contraction.
 */
#include "integrals/deriv/digforc.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <vector>

#include "integrals/engine/datlog.h"
#include "integrals/engine/listclones.h"
#include "integrals/engine/listvec.h"
#include "integrals/engine/qrtclass.h"

namespace xal {

namespace {

using Idx = std::ptrdiff_t;

// A mask selects components by bit: 1 is the plain value, 2 the product with fA, 4 with fB and 8
// with fC. Being template arguments, the masks remove unused components from the loops altogether.
constexpr int kAll = kForcAll, kAB = kForcAB, kC = kForcC;

// The rows of one (e, f): the four component columns d1..d4 (disjoint
// from the batch column p and the factors).
template <bool R1, bool Listed, bool Store, int Mask>
inline void rows(int nlist, const double* __restrict p, double* __restrict d1,
                 double* __restrict d2, double* __restrict d3, double* __restrict d4,
                 const int* __restrict qlist, const double* __restrict fa,
                 const double* __restrict fb, const double* __restrict fc, double a0, double b0,
                 double c0) {
  for (int n = 0; n < nlist; ++n) {
    // Input rows are packed by list position n, while output rows are addressed by the 1-based
    // quartet number. If qlist[2] is 7, the third input value goes to output row 6.
    const Idx k = Listed ? qlist[n] - 1 : n;
    const double x = p[n];
    const double wa = R1 ? fa[n] : a0, wb = R1 ? fb[n] : b0, wc = R1 ? fc[n] : c0;
    if constexpr (Store) {
      if constexpr ((Mask & 1) != 0) d1[k] = x;
      if constexpr ((Mask & 2) != 0) d2[k] = wa * x;
      if constexpr ((Mask & 4) != 0) d3[k] = wb * x;
      if constexpr ((Mask & 8) != 0) d4[k] = wc * x;
    } else {
      if constexpr ((Mask & 1) != 0) d1[k] += x;
      if constexpr ((Mask & 2) != 0) d2[k] += wa * x;
      if constexpr ((Mask & 4) != 0) d3[k] += wb * x;
      if constexpr ((Mask & 8) != 0) d4[k] += wc * x;
    }
  }
}

// A complete batch (row n is quartet n, nlist = nbls): for each f the rows
// e1..e2 of a region are one stretch of nbls (e2 - e1 + 1) places in
// both arrays, run in one loop; route 1's factors repeated per row (Rep
// places, whole rows) so that the loop reads them in step.
constexpr int kRep = 512;

// Four places at a time, then one at a time (each place's operations as
// rows' in either clone).
template <bool R1, bool Store, int Mask, class T>
[[gnu::always_inline]] inline void place(const T& x, T& d1, T& d2, T& d3, T& d4, const T& wa,
                                         const T& wb, const T& wc) {
  if constexpr (Store) {
    if constexpr ((Mask & 1) != 0) d1 = x;
    if constexpr ((Mask & 2) != 0) d2 = wa * x;
    if constexpr ((Mask & 4) != 0) d3 = wb * x;
    if constexpr ((Mask & 8) != 0) d4 = wc * x;
  } else {
    if constexpr ((Mask & 1) != 0) d1 += x;
    if constexpr ((Mask & 2) != 0) d2 += wa * x;
    if constexpr ((Mask & 4) != 0) d3 += wb * x;
    if constexpr ((Mask & 8) != 0) d4 += wc * x;
  }
}

// Factors are read in step with the values in route 1 and taken from a0, b0, c0 in route 2. For
// len = 10 the first loop covers places 0 to 7 and the second places 8 and 9. The input, output
// and factor ranges must not overlap, as __restrict promises the compiler.
template <bool R1, bool Store, int Mask>
[[gnu::always_inline]] inline void stretch(Idx len, const double* __restrict p,
                                           double* __restrict d1, double* __restrict d2,
                                           double* __restrict d3, double* __restrict d4,
                                           const double* __restrict fa,
                                           const double* __restrict fb,
                                           const double* __restrict fc, double a0, double b0,
                                           double c0) {
  Idx j = 0;
  const Vec4 va = {a0, a0, a0, a0}, vb = {b0, b0, b0, b0}, vc = {c0, c0, c0, c0};
  for (; j + 4 <= len; j += 4)
    place<R1, Store, Mask>(at4(p + j), at4(d1 + j), at4(d2 + j), at4(d3 + j), at4(d4 + j),
                           R1 ? at4(fa + j) : va, R1 ? at4(fb + j) : vb, R1 ? at4(fc + j) : vc);
  for (; j < len; ++j)
    place<R1, Store, Mask>(p[j], d1[j], d2[j], d3[j], d4[j], R1 ? fa[j] : a0, R1 ? fb[j] : b0,
                           R1 ? fc[j] : c0);
}

// One region e1..e2 x f1..f2 of the components in Mask. Route 2 (R1 false)
// reads the factors fa[0], fb[0], fc[0]; route 1 per row. With nrun > 0 the
// list is nrun runs of consecutive quartets (run[r] the 0-based list
// position of run r's first entry, run[nrun] = nlist), each run one stretch.
template <bool R1, bool Listed, bool Store, int Mask>
[[gnu::always_inline]] inline void region(int nbls, int nlist, const double* bufp, int nfij, int nfkl, double* bufq,
            const int* qcompl, int ndrop, const int* qlist, const double* fa, const double* fb,
            const double* fc, int e1, int e2, int f1, int f2, const int* run = nullptr,
            int nrun = 0) {
  // The four components are whole arrays cs places apart in bufq. Input rows are nlist long and
  // output rows nbls long, so the two strides differ for a partial list.
  const Idx cs = Idx(nbls) * nfij * nfkl;
  // These reads happen in route 1 as well, so the factor pointers must lead to at least one value
  // even when the list is empty.
  const double a0 = fa[0], b0 = fb[0], c0 = fc[0];
  for (int f = f1; f <= f2; ++f)
    for (int e = e1; e <= e2; ++e) {
      const double* p = bufp + Idx(nlist) * ((e - 1) + Idx(nfij) * (f - 1));
      double* d1 = bufq + Idx(nbls) * ((e - 1) + Idx(nfij) * (f - 1));
      double *d2 = d1 + cs, *d3 = d1 + 2 * cs, *d4 = d1 + 3 * cs;
      if (nrun > 0)
        for (int r = 0; r < nrun; ++r) {
          const int n0 = run[r];
          // Within a run the quartet numbers rise by one, so the number of the first entry fixes
          // the output start for the entire stretch. Values and factors are both offset by the
          // list position n0.
          const Idx k = qlist[n0] - 1;
          stretch<R1, Store, Mask>(run[r + 1] - n0, p + n0, d1 + k, d2 + k, d3 + k, d4 + k,
                                   fa + n0, fb + n0, fc + n0, a0, b0, c0);
        }
      else
        rows<R1, Listed, Store, Mask>(nlist, p, d1, d2, d3, d4, qlist, fa, fb, fc, a0, b0, c0);
      // A storing pass writes only the listed quartets, yet later passes add to any of them. The
      // dropped quartets in qcompl are therefore cleared here, in the same components and region,
      // so that old contents do not enter the sums.
      if constexpr (Listed && Store)
        for (int n = 0; n < ndrop; ++n) {
          const Idx k = qcompl[n] - 1;
          if constexpr ((Mask & 1) != 0) d1[k] = 0.0;
          if constexpr ((Mask & 2) != 0) d2[k] = 0.0;
          if constexpr ((Mask & 4) != 0) d3[k] = 0.0;
          if constexpr ((Mask & 8) != 0) d4[k] = 0.0;
        }
    }
}

// Handles several rows e as one stretch, which works only because a complete batch has the same
// row length in bufp and bufq. At most chunk rows go together, and fa, fb, fc restart at their
// first place with each stretch.
template <bool R1, bool Store, int Mask>
[[gnu::always_inline]] inline void cregion(int nbls, const double* bufp, int nfij, int nfkl,
                                           double* bufq, const double* fa, const double* fb,
                                           const double* fc, int chunk, int e1, int e2, int f1,
                                           int f2) {
  const Idx cs = Idx(nbls) * nfij * nfkl, n = nbls;
  const double a0 = fa[0], b0 = fb[0], c0 = fc[0];
  for (int f = f1; f <= f2; ++f)
    for (int e = e1; e <= e2; e += chunk) {
      const Idx o = n * ((e - 1) + Idx(nfij) * (f - 1));
      // The last stretch may be shorter. With n = 100, chunk = 5 and nine rows, the lengths are
      // 500 and 400.
      const Idx len = n * (std::min(e + chunk - 1, e2) - e + 1);
      double* d1 = bufq + o;
      stretch<R1, Store, Mask>(len, bufp + o, d1, d1 + cs, d1 + 2 * cs, d1 + 3 * cs, fa, fb, fc,
                               a0, b0, c0);
    }
}

// Works through three regions: all components for e0..e1-1 with f0..f1-1, fC for the same e with
// f1..f2, and fA and fB for e1..e2 with f0..f1-1. The remaining corner, e1..e2 with f1..f2, is
// neither read nor written. A storing pass likewise leaves components outside a region's mask as
// they were, so readers of bufq have to keep to the same ranges.
template <bool R1, bool Listed, bool Store>
[[gnu::always_inline]] inline void kernel(const QrtClass& c, int nbls, int nlist,
                                          const double* bufp, int nfij, int nfkl, double* bufq,
                                          const int* qcompl, int ndrop, const int* qlist,
                                          const double* fa, const double* fb, const double* fc) {
  const ForcRanges r = forc_ranges(c, nfij, nfkl);
  if constexpr (!Listed) {
    // Route 1 needs room for at least one full row of repeated factors. Batches of more than kRep
    // quartets fall through to the row-by-row loops below. In route 1 nbls must be at least 1,
    // since it divides kRep.
    if (!R1 || nbls <= kRep) {
      // Rows per stretch, and route 1's factors repeated over them.
      const int chunk = R1 ? std::max(1, std::min(kRep / nbls, r.e2 - r.e0 + 1)) : nfij;
      // Route 2 never reads this array, so it shrinks to one place there. In route 1, chunk * nbls
      // stays within kRep: for nbls = 100 at most 5 rows, or 500 places, are filled.
      double rep[3][R1 ? kRep : 1];
      const double *ra = fa, *rb = fb, *rc = fc;
      if constexpr (R1) {
        for (int k = 0; k < chunk; ++k)
          for (int m = 0; m < nbls; ++m) {
            rep[0][k * nbls + m] = fa[m];
            rep[1][k * nbls + m] = fb[m];
            rep[2][k * nbls + m] = fc[m];
          }
        ra = rep[0];
        rb = rep[1];
        rc = rep[2];
      }
      cregion<R1, Store, kAll>(nbls, bufp, nfij, nfkl, bufq, ra, rb, rc, chunk, r.e0, r.e1 - 1,
                               r.f0, r.f1 - 1);
      cregion<R1, Store, kC>(nbls, bufp, nfij, nfkl, bufq, ra, rb, rc, chunk, r.e0, r.e1 - 1,
                             r.f1, r.f2);
      cregion<R1, Store, kAB>(nbls, bufp, nfij, nfkl, bufq, ra, rb, rc, chunk, r.e1, r.e2, r.f0,
                              r.f1 - 1);
      return;
    }
  }
  // A list of runs of four or more on average goes run by run.
  const int* run = nullptr;
  int nrun = 0;
  if constexpr (Listed) {
    // Kept per thread and only ever enlarged, so repeated calls avoid allocation. The extra place
    // holds the end mark starts[nrun] = nlist, which is needed even if every entry begins its own
    // run.
    thread_local std::vector<int> starts;
    if (starts.size() < std::size_t(nlist) + 1) starts.resize(std::size_t(nlist) + 1);
    // A run starts wherever the quartet number is not one above its predecessor. The list 3, 4, 5,
    // 6, 9, 10, 11, 12 gives starts 0 and 4 and end mark 8.
    for (int n = 0; n < nlist; ++n)
      if (n == 0 || qlist[n] != qlist[n - 1] + 1) starts[nrun++] = n;
    starts[nrun] = nlist;
    // Two runs in eight entries just pass, as 4 * 2 <= 8. The list 1, 2, 3, 7 has two runs in four
    // entries and fails, so nrun goes back to 0, which makes region choose the entry-by-entry
    // loop.
    if (4 * nrun <= nlist) run = starts.data();
    else nrun = 0;
  }
  region<R1, Listed, Store, kAll>(nbls, nlist, bufp, nfij, nfkl, bufq, qcompl, ndrop, qlist, fa,
                                  fb, fc, r.e0, r.e1 - 1, r.f0, r.f1 - 1, run, nrun);
  region<R1, Listed, Store, kC>(nbls, nlist, bufp, nfij, nfkl, bufq, qcompl, ndrop, qlist, fa,
                                fb, fc, r.e0, r.e1 - 1, r.f1, r.f2, run, nrun);
  region<R1, Listed, Store, kAB>(nbls, nlist, bufp, nfij, nfkl, bufq, qcompl, ndrop, qlist, fa,
                                 fb, fc, r.e1, r.e2, r.f0, r.f1 - 1, run, nrun);
}

}  // namespace

// Route 2 on a complete batch, storing. The indices ia, ib and ic are 1-based, and the pointers
// handed on lead to the single factor of each kind.
XAL_LIST_FORMS(void, digforc2cs,
               (const QrtClass& c, int nbls, int nlist, const double* bufp, int nfij, int nfkl,
                double* bufq, const double* expa, int ia, const double* expb, int ib,
                const double* expc, int ic),
               (c, nbls, nlist, bufp, nfij, nfkl, bufq, expa, ia, expb, ib, expc, ic)) {
  kernel<false, false, true>(c, nbls, nlist, bufp, nfij, nfkl, bufq, nullptr, 0, nullptr,
                             expa + ia - 1, expb + ib - 1, expc + ic - 1);
}

XAL_LIST_FORMS(void, digforc2ca,
               (const QrtClass& c, int nbls, int nlist, const double* bufp, int nfij, int nfkl,
                double* bufq, const double* expa, int ia, const double* expb, int ib,
                const double* expc, int ic),
               (c, nbls, nlist, bufp, nfij, nfkl, bufq, expa, ia, expb, ib, expc, ic)) {
  kernel<false, false, false>(c, nbls, nlist, bufp, nfij, nfkl, bufq, nullptr, 0, nullptr,
                              expa + ia - 1, expb + ib - 1, expc + ic - 1);
}

// Route 2 on a partial list, storing. qlist and qcompl together must cover the batch, because a
// quartet in neither would keep its old contents.
XAL_LIST_FORMS(void, digforc2ls,
               (const QrtClass& c, int nbls, int nlist, const double* bufp, int nfij, int nfkl,
                double* bufq, const int* qcompl, int ndrop, const int* qlist, const double* expa,
                int ia, const double* expb, int ib, const double* expc, int ic),
               (c, nbls, nlist, bufp, nfij, nfkl, bufq, qcompl, ndrop, qlist, expa, ia, expb, ib,
                expc, ic)) {
  kernel<false, true, true>(c, nbls, nlist, bufp, nfij, nfkl, bufq, qcompl, ndrop, qlist,
                            expa + ia - 1, expb + ib - 1, expc + ic - 1);
}

// Adding needs no complement list: quartets outside qlist are simply left alone.
XAL_LIST_FORMS(void, digforc2la,
               (const QrtClass& c, int nbls, int nlist, const double* bufp, int nfij, int nfkl,
                double* bufq, const int* qlist, const double* expa, int ia, const double* expb,
                int ib, const double* expc, int ic),
               (c, nbls, nlist, bufp, nfij, nfkl, bufq, qlist, expa, ia, expb, ib, expc, ic)) {
  kernel<false, true, false>(c, nbls, nlist, bufp, nfij, nfkl, bufq, nullptr, 0, qlist,
                             expa + ia - 1, expb + ib - 1, expc + ic - 1);
}

// The batch must be complete, with row n belonging to quartet n + 1, since qlist is ignored. Bit 0
// of ifirst chooses between storing and adding.
XAL_LIST_FORMS(void, digforc1c,
               (const QrtClass& c, int& ifirst, int nbls, int nlist, const double* bufp, int nfij,
                int nfkl, double* bufq, const int* qlist, const double* qexa, const double* qexb,
                const double* qexc),
               (c, ifirst, nbls, nlist, bufp, nfij, nfkl, bufq, qlist, qexa, qexb, qexc)) {
  (void)qlist;
  if ((ifirst & 1) != 0) {
    kernel<true, false, true>(c, nbls, nlist, bufp, nfij, nfkl, bufq, nullptr, 0, nullptr, qexa,
                              qexb, qexc);
    // Cleared after the storing pass so that the next call adds instead of overwriting it.
    ifirst = 0;
  } else {
    kernel<true, false, false>(c, nbls, nlist, bufp, nfij, nfkl, bufq, nullptr, 0, nullptr, qexa,
                               qexb, qexc);
  }
}

// The factors qexa, qexb and qexc are indexed by list position, not by quartet number, just like
// the rows of bufp.
XAL_LIST_FORMS(void, digforc1ls,
               (const QrtClass& c, int nbls, int nlist, const double* bufp, int nfij, int nfkl,
                double* bufq, const int* qcompl, int ndrop, const int* qlist, const double* qexa,
                const double* qexb, const double* qexc),
               (c, nbls, nlist, bufp, nfij, nfkl, bufq, qcompl, ndrop, qlist, qexa, qexb, qexc)) {
  kernel<true, true, true>(c, nbls, nlist, bufp, nfij, nfkl, bufq, qcompl, ndrop, qlist, qexa, qexb,
                           qexc);
}

XAL_LIST_FORMS(void, digforc1la,
               (const QrtClass& c, int nbls, int nlist, const double* bufp, int nfij, int nfkl,
                double* bufq, const int* qlist, const double* qexa, const double* qexb,
                const double* qexc),
               (c, nbls, nlist, bufp, nfij, nfkl, bufq, qlist, qexa, qexb, qexc)) {
  kernel<true, true, false>(c, nbls, nlist, bufp, nfij, nfkl, bufq, nullptr, 0, qlist, qexa, qexb,
                            qexc);
}

namespace {

// A place as a double or four.
template <class T>
[[gnu::always_inline]] inline const T& ld(const double* p) {
  if constexpr (std::is_same_v<T, double>) return *p;
  else return at4(p);
}
template <class T>
[[gnu::always_inline]] inline T& st(double* p) {
  if constexpr (std::is_same_v<T, double>) return *p;
  else return at4(p);
}

// A held region stretch: len places, pass k's values at x + k xs and its
// factors at f + k fs (A, B, C nrep apart, the stretch's places in step).
// Per place and component as place<true, Store, Mask> for the first pass
// and place<true, false, Mask> for the others, summed in a register.
template <int Mask, class T>
[[gnu::always_inline]] inline void held_place(Idx j, int np, bool store,
                                              const double* x, Idx xs, const double* f, Idx fs,
                                              Idx nrep, double* d1, Idx cs) {
  // Sums stay in locals and each output place is written once, however many passes are held.
  // Passes are added in the order they came, after the old contents if there are any, so the order
  // of summation matches separate passes.
  T t1{}, t2{}, t3{}, t4{};
  const T x0 = ld<T>(x + j);
  const double* f0 = f + j;
  if (store) {
    if constexpr ((Mask & 1) != 0) t1 = x0;
    if constexpr ((Mask & 2) != 0) t2 = ld<T>(f0) * x0;
    if constexpr ((Mask & 4) != 0) t3 = ld<T>(f0 + nrep) * x0;
    if constexpr ((Mask & 8) != 0) t4 = ld<T>(f0 + 2 * nrep) * x0;
  } else {
    // When not storing, the old output is the starting value; when storing, it is never read.
    if constexpr ((Mask & 1) != 0) t1 = ld<T>(d1 + j) + x0;
    if constexpr ((Mask & 2) != 0) t2 = ld<T>(d1 + cs + j) + ld<T>(f0) * x0;
    if constexpr ((Mask & 4) != 0) t3 = ld<T>(d1 + 2 * cs + j) + ld<T>(f0 + nrep) * x0;
    if constexpr ((Mask & 8) != 0) t4 = ld<T>(d1 + 3 * cs + j) + ld<T>(f0 + 2 * nrep) * x0;
  }
  for (int k = 1; k < np; ++k) {
    const T v = ld<T>(x + k * xs + j);
    const double* fk = f + k * fs + j;
    if constexpr ((Mask & 1) != 0) t1 += v;
    if constexpr ((Mask & 2) != 0) t2 += ld<T>(fk) * v;
    if constexpr ((Mask & 4) != 0) t3 += ld<T>(fk + nrep) * v;
    if constexpr ((Mask & 8) != 0) t4 += ld<T>(fk + 2 * nrep) * v;
  }
  if constexpr ((Mask & 1) != 0) st<T>(d1 + j) = t1;
  if constexpr ((Mask & 2) != 0) st<T>(d1 + cs + j) = t2;
  if constexpr ((Mask & 4) != 0) st<T>(d1 + 2 * cs + j) = t3;
  if constexpr ((Mask & 8) != 0) st<T>(d1 + 3 * cs + j) = t4;
}

template <int Mask>
[[gnu::always_inline]] inline void held_stretch(Idx len, int np, bool store, const double* x,
                                                Idx xs, const double* f, Idx fs, Idx nrep,
                                                double* d1, Idx cs) {
  Idx j = 0;
  for (; j + 4 <= len; j += 4)
    held_place<Mask, Vec4>(j, np, store, x, xs, f, fs, nrep, d1, cs);
  for (; j < len; ++j)
    held_place<Mask, double>(j, np, store, x, xs, f, fs, nrep, d1, cs);
}

// The held places of a block, column f by column: rows e0..e2 of the
// columns of F0 (E0 all four components, then E1 fA and fB), rows e0..e1-1
// of F1 (fC); g(its first place in bufp, length, places of E0, in F0).
template <class G>
[[gnu::always_inline]] inline void held_columns(int nbls, int nfij, int e0, int e1, int e2,
                                                int f0, int f1, int f2, G&& g) {
  // n0 counts the places of the E0 rows and n those of E0 and E1 together. E1 follows E0 directly
  // in a column, so for f below f1 a single stretch of n places covers both. From f1 on only the
  // E0 part is passed to g.
  const Idx n0 = Idx(nbls) * (e1 - e0), n = Idx(nbls) * (e2 - e0 + 1);
  for (int f = f0; f <= f2; ++f)
    g(Idx(nbls) * ((e0 - 1) + Idx(nfij) * (f - 1)), f < f1 ? n : n0, n0, f < f1);
}

// The rows of a held block from a list of entries ld apart, N quartets a
// row (0: nbls at run time).
template <int N>
[[gnu::always_inline]] inline void held_rows(int nbls, int nfij, int e0, int e1, int e2, int f0,
                                             int f1, int f2, const double* bufp, Idx ld,
                                             double* v) {
  // A fixed N gives the compiler a constant length for the inner copy loop, which matters for very
  // short rows.
  const int nb = N > 0 ? N : nbls;
  held_columns(nb, nfij, e0, e1, e2, f0, f1, f2,
               [&](Idx o, Idx len, Idx, bool) __attribute__((always_inline)) {
    // o and len in units of nb: the stretch's rows one by one.
    const double* p = bufp + o / nb * ld;
    // Dividing o by nb gives the row number, and ld turns it into a place in the wider source.
    // With nb = 4, o = 8 is row 2 and starts at 64 if ld is 32. The target v is packed, so it
    // advances by nb only.
    for (Idx r = 0; r < len; r += nb, p += ld, v += nb) {
      if constexpr (N == 4) {
        at4(v) = at4(p);
      } else {
        for (int m = 0; m < nb; ++m) v[m] = p[m];
      }
    }
  });
}

// bufp's quartet entries ld apart (ld = nbls: each stretch one run).
XAL_LIST_FORMS(void, held_copy,
               (int nbls, int nfij, int e0, int e1, int e2, int f0, int f1, int f2,
                const double* bufp, Idx ld, double* v),
               (nbls, nfij, e0, e1, e2, f0, f1, f2, bufp, ld, v)) {
  // Rows lying further apart than nbls cannot be copied as one run. If the distance equals nbls, a
  // column's rows touch and the copy below takes the entire stretch at once.
  if (ld != nbls) {
    switch (nbls) {
      case 1: return held_rows<1>(nbls, nfij, e0, e1, e2, f0, f1, f2, bufp, ld, v);
      case 2: return held_rows<2>(nbls, nfij, e0, e1, e2, f0, f1, f2, bufp, ld, v);
      case 3: return held_rows<3>(nbls, nfij, e0, e1, e2, f0, f1, f2, bufp, ld, v);
      case 4: return held_rows<4>(nbls, nfij, e0, e1, e2, f0, f1, f2, bufp, ld, v);
      default: return held_rows<0>(nbls, nfij, e0, e1, e2, f0, f1, f2, bufp, ld, v);
    }
  }
  held_columns(nbls, nfij, e0, e1, e2, f0, f1, f2,
               [&](Idx o, Idx len, Idx, bool) __attribute__((always_inline)) {
    const double* p = bufp + o;
    Idx j = 0;
    for (; j + 4 <= len; j += 4) at4(v + j) = at4(p + j);
    for (; j < len; ++j) v[j] = p[j];
    v += len;
  });
}

// Walks the columns in the same order as held_copy, which is what lets x advance simply by len
// through the packed values. Changing the walk means changing it for both, hence the shared
// held_columns.
XAL_LIST_FORMS(void, held_flush,
               (int nbls, int nfij, int nfkl, int e0, int e1, int e2, int f0, int f1, int f2,
                double* bufq, int np, bool store, const double* vals, Idx nval, const double* reps,
                Idx nrep),
               (nbls, nfij, nfkl, e0, e1, e2, f0, f1, f2, bufq, np, store, vals, nval, reps, nrep)) {
  const Idx cs = Idx(nbls) * nfij * nfkl, fs = 3 * nrep;
  const double* x = vals;
  held_columns(nbls, nfij, e0, e1, e2, f0, f1, f2,
               [&](Idx o, Idx len, Idx n0, bool in0) __attribute__((always_inline)) {
    double* d1 = bufq + o;
    if (!in0) {
      held_stretch<kC>(len, np, store, x, nval, reps, fs, nrep, d1, cs);
    } else {
      held_stretch<kAll>(n0, np, store, x, nval, reps, fs, nrep, d1, cs);
      // The E1 part starts n0 places into the values and the output, but again at the beginning of
      // reps. That is correct because the factors repeat every nbls places and n0 is a whole
      // number of rows.
      held_stretch<kAB>(len - n0, np, store, x + n0, nval, reps, fs, nrep, d1 + n0, cs);
    }
    x += len;
  });
}

// Factors of one pass repeated over the rows of a stretch: at most this many.
constexpr Idx kHoldRep = 256;
constexpr Idx kHoldMin = 100;

// Shared by all ForcHold objects of a thread. Two of them must not hold passes at the same time,
// since they would write the same places, and a resize for one could leave the other's pointers
// dangling.
thread_local std::vector<double> held_vals, held_reps;

// Held values of a quartet's pass (the three regions) and the rows its
// factors are repeated over.
struct HeldSize {
  Idx nval, nrep;
};
HeldSize held_size(const ForcRanges& r) {
  // m0 and m1 count the columns of F0 and F1. With n0 = 9, n1 = 10, m0 = 4 and m1 = 6, a quartet
  // has 36 + 54 + 40 = 130 values, and its factors are repeated over max(9, 10) = 10 rows.
  const Idx n0 = r.e1 - r.e0, n1 = r.e2 - r.e1 + 1, m0 = r.f1 - r.f0, m1 = r.f2 - r.f1 + 1;
  return {n0 * m0 + n0 * m1 + n1 * m0, std::max(n0, n1)};
}

}  // namespace

// Both limits must hold. In the case of 130 values and 10 rows the first is met, and the second
// allows up to 25 quartets, since 25 * 10 = 250 is within 256.
bool ForcHold::fits(const QrtClass& c, int nbls, int nfij, int nfkl) {
  const HeldSize h = held_size(forc_ranges(c, nfij, nfkl));
  // Below about a hundred values a quartet (up to (ps|ps)) the copies cost
  // more than the stores they save.
  return h.nval >= kHoldMin && Idx(nbls) * h.nrep <= kHoldRep;
}

// Scales the per-quartet sizes by nbls and makes room for kForcHold passes, each with nval_ values
// and three factor blocks of nrep_ places. The buffers grow but never shrink. bufq is only
// remembered, so it must stay valid until the last flush.
ForcHold::ForcHold(const QrtClass& c, int nbls, int nfij, int nfkl, double* bufq)
    : nbls_(nbls), nfij_(nfij), nfkl_(nfkl), r_(forc_ranges(c, nfij, nfkl)), bufq_(bufq) {
  const HeldSize h = held_size(r_);
  nval_ = Idx(nbls) * h.nval;
  nrep_ = Idx(nbls) * h.nrep;
  const std::size_t nv = std::size_t(kForcHold * nval_), nr = std::size_t(kForcHold * 3 * nrep_);
  if (held_vals.size() < nv) held_vals.resize(nv);
  if (held_reps.size() < nr) held_reps.resize(nr);
  vals_ = held_vals.data();
  reps_ = held_reps.data();
}

// Copies the pass, so bufp and the factor arrays may be reused as soon as this returns. The output
// does not change until flush runs, and bufq must not be read before then.
void ForcHold::add(int& ifirst, const double* bufp, const double* qexa, const double* qexb,
                   const double* qexc, std::ptrdiff_t ld) {
  if (np_ == kForcHold) flush();
  // Only the first held pass decides between storing and adding. A set ifirst arriving while
  // passes are already held is treated as an addition, so a new batch has to begin with nothing
  // held.
  if (np_ == 0) store_ = (ifirst & 1) != 0;
  // Cleared although nothing is written yet. After a flush forced by a full buffer the following
  // passes therefore add to what that flush stored.
  ifirst = 0;
  held_copy(nbls_, nfij_, r_.e0, r_.e1, r_.e2, r_.f0, r_.f1, r_.f2, bufp, ld > 0 ? ld : nbls_,
            vals_ + np_ * nval_);
  double* fr = reps_ + np_ * 3 * nrep_;
  // Lays out A, B and C as three blocks nrep_ apart, each repeating the nbls factors row after
  // row. With nbls_ = 2 and nrep_ = 6, block A reads a1 a2 a1 a2 a1 a2.
  for (Idx i = 0; i < nrep_; i += nbls_)
    for (int m = 0; m < nbls_; ++m) {
      fr[i + m] = qexa[m];
      fr[nrep_ + i + m] = qexb[m];
      fr[2 * nrep_ + i + m] = qexc[m];
    }
  ++np_;
}

// Needed after the last add, because add empties the buffer only when it is full. Calling it with
// nothing held has no effect.
void ForcHold::flush() {
  if (np_ == 0) return;
  held_flush(nbls_, nfij_, nfkl_, r_.e0, r_.e1, r_.e2, r_.f0, r_.f1, r_.f2, bufq_, np_, store_, vals_, nval_,
             reps_, nrep_);
  np_ = 0;
}

// Forms the weights factor times contraction coefficient, ngcon per quartet. They are placed by
// quartet number, as gdigforc reads them: for ngcon = 3 and quartet 5 they fill places 12 to 14.
// Quartets not on the list keep their old weights.
void gwtforc2(int nlist, const int* qlist, int ngcon, const double* qcoef, const double* expa,
              const double* expb, const double* expc, int ia, int ib, int ic, double* wgta,
              double* wgtb, double* wgtc) {
  const double a = expa[ia - 1], b = expb[ib - 1], c = expc[ic - 1];
  for (int m = 0; m < nlist; ++m) {
    const Idx o = Idx(ngcon) * (qlist[m] - 1);
    for (Idx t = o; t < o + ngcon; ++t) {
      wgta[t] = a * qcoef[t];
      wgtb[t] = b * qcoef[t];
      wgtc[t] = c * qcoef[t];
    }
  }
}

// As gwtforc2, but the factors differ per quartet and are taken by list position m, while
// coefficients and weights still go by quartet number.
void gwtforc1(int nlist, const int* qlist, int ngcon, const double* qcoef, const double* qexa,
              const double* qexb, const double* qexc, double* wgta, double* wgtb, double* wgtc) {
  for (int m = 0; m < nlist; ++m) {
    const Idx o = Idx(ngcon) * (qlist[m] - 1);
    for (Idx t = o; t < o + ngcon; ++t) {
      wgta[t] = qexa[m] * qcoef[t];
      wgtb[t] = qexb[m] * qcoef[t];
      wgtc[t] = qexc[m] * qcoef[t];
    }
  }
}

namespace {

// One region of gdigforc's later calls, components in Mask.
template <int Mask>
void gregion(const double* bufp, int nfij, int nbls, double* bufg, const int* qlist, int nlist,
             int ngcon, const double* qcoef, const double* wa, const double* wb,
             const double* wc, int e1, int e2, int f1, int f2) {
  // Here the contractions run fastest, then the four components, then the quartets. With ngcon = 2
  // a quartet takes 8 places; quartet 3 starts at 16 within its (e, f) block, and its fB values
  // are the fifth and sixth of its 8.
  const Idx G = ngcon, lq = 4 * G;
  for (int f = f1; f <= f2; ++f)
    for (int e = e1; e <= e2; ++e) {
      const Idx pe = (e - 1) + Idx(nfij) * (f - 1);
      const double* p = bufp + Idx(nlist) * pe;
      double* g = bufg + lq * nbls * pe;
      for (int m = 0; m < nlist; ++m) {
        const double x = p[m];
        // A zero integral adds nothing, so the whole contraction loop is skipped.
        if (x == 0.0) continue;
        const Idx q0 = qlist[m] - 1;
        double* gq = g + lq * q0;
        const Idx c0 = G * q0;
        for (Idx t = 0; t < G; ++t) {
          if constexpr ((Mask & 1) != 0) gq[t] += x * qcoef[c0 + t];
          if constexpr ((Mask & 2) != 0) gq[G + t] += x * wa[c0 + t];
          if constexpr ((Mask & 4) != 0) gq[2 * G + t] += x * wb[c0 + t];
          if constexpr ((Mask & 8) != 0) gq[3 * G + t] += x * wc[c0 + t];
        }
      }
    }
}

}  // namespace

// Expects the weights for the listed quartets to be ready from gwtforc1 or gwtforc2. Only listed
// quartets are set by the first call, so a quartet added to later must have been on that first
// list or been set in some other way.
void gdigforc(const QrtClass& c, int& ifirst, const double* bufp, int nfij, int nfkl, int nbls,
              double* bufg, const int* qlist, int nlist, int ngcon, const double* qcoef,
              const double* wgta, const double* wgtb, const double* wgtc) {
  const ForcRanges r = forc_ranges(c, nfij, nfkl);
  if ((ifirst & 1) != 0) {
    const Idx G = ngcon, lq = 4 * G;
    // Unlike kernel, the first call sets all four components over the full range, including the
    // corner and components that later calls never add to.
    for (int f = r.f0; f <= r.f2; ++f)
      for (int e = r.e0; e <= r.e2; ++e) {
        const Idx pe = (e - 1) + Idx(nfij) * (f - 1);
        const double* p = bufp + Idx(nlist) * pe;
        double* g = bufg + lq * nbls * pe;
        for (int m = 0; m < nlist; ++m) {
          const double x = p[m];
          const Idx q0 = qlist[m] - 1, c0 = G * q0;
          double* gq = g + lq * q0;
          if (x != 0.0) {
            for (Idx t = 0; t < G; ++t) {
              gq[t] = x * qcoef[c0 + t];
              gq[G + t] = x * wgta[c0 + t];
              gq[2 * G + t] = x * wgtb[c0 + t];
              gq[3 * G + t] = x * wgtc[c0 + t];
            }
          } else {
            // While storing, a zero integral cannot be skipped: its places must be cleared, or the
            // later additions would build on old contents.
            for (Idx t = 0; t < lq; ++t) gq[t] = 0.0;
          }
        }
      }
    ifirst = 0;
    return;
  }
  gregion<kAll>(bufp, nfij, nbls, bufg, qlist, nlist, ngcon, qcoef, wgta, wgtb, wgtc, r.e0,
                r.e1 - 1, r.f0, r.f1 - 1);
  gregion<kC>(bufp, nfij, nbls, bufg, qlist, nlist, ngcon, qcoef, wgta, wgtb, wgtc, r.e0,
              r.e1 - 1, r.f1, r.f2);
  gregion<kAB>(bufp, nfij, nbls, bufg, qlist, nlist, ngcon, qcoef, wgta, wgtb, wgtc, r.e1, r.e2,
               r.f0, r.f1 - 1);
}

}  // namespace xal
