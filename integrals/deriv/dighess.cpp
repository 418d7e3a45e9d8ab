/*
 * Multiplies batches of primitive integrals by 1, fa, fb, fc and the six products of two of these
 * factors, and gathers the ten results for each quartet. The segmented entry points fill a Weights
 * record and pass through kernel, sweep and sweep_rows to the loops in region. For general
 * contraction, gwthess2 or gwthess1 first folds the factors into the coefficients, and gdighess
 * then sweeps with the result. In both paths an odd ifirst makes the batch overwrite the target
 * and is then set to 0, so later batches add. The order of the ten weights is shared by products,
 * weights10, dighess1 and the bit masks, which must change together.
 */
#include "integrals/deriv/dighess.h"

#include <cstddef>
#include <utility>

#include "integrals/engine/datlog.h"
#include "integrals/engine/qrtclass.h"

namespace xal {

namespace {

using Idx = std::ptrdiff_t;

// Bounds of the three bra ranges [a0, a1), [a1, a2), [a2, a3) and of the
// ket ranges, positions 1-based.
struct Ranges3 {
  int a0, a1, a2, a3, b0, b1, b2, b3;
};

Ranges3 ranges3(const QrtClass& c, int nfij, int nfkl) {
  // Each end bound is also the next range's start, so the ranges neither overlap nor leave gaps.
  // When MIJ equals LIJ - 1, a0 and a1 coincide and the first bra range is empty; its loops then
  // do nothing.
  return {c3(c.MIJ - 1) + 1, c3(c.LIJ - 2) + 1, c3(c.LIJ - 1) + 1, nfij + 1,
          c3(c.MKL - 1) + 1, c3(c.LKL - 2) + 1, c3(c.LKL - 1) + 1, nfkl + 1};
}

// Component c is bit c - 1. The components each pair of ranges holds.
constexpr int kF0E0 = 0x3FF, kF0E1 = 0x1F6, kF0E2 = 0x190, kF1E0 = 0x268, kF1E1 = 0x060,
              kF2E0 = 0x200;
// The component sets of the kernels.
constexpr int kAll = 0x3FF, kLow = 0x00F, kHigh = 0x3F0;

// The weights of one sweep: w0 per component (route 2), or per batch row
// wr[c][n] (route 1; wr[0] unused, the plain component has weight 1).
struct Weights {
  double w0[10] = {};
  const double* wr[10] = {};
};

// Calls f once per index with the index as a template argument, so f can drop a component with if
// constexpr and the row loop carries no mask test at run time.
template <int... C, class F>
inline void each_comp(std::integer_sequence<int, C...>, F&& f) {
  (f.template operator()<C>(), ...);
}

// Region [e1, e2) x [f1, f2): the listed rows of the components in M and,
// on a first batch, zeros over the components Z of the dropped quartets.
template <bool R1, bool Store, bool Direct, int M, int Z>
void region(int nbls, int nlist, const double* bufp, int nfij, double* base, Idx cs,
            const int* qlist, const int* qcompl, int ndrop, const Weights& w, int e1, int e2,
            int f1, int f2) {
  // Local copies, so that the stores cannot alias the weights.
  double w0[10];
  const double* wr[10];
  // For route 1 only the pointers are copied; the per-row weights behind them are still read in
  // the loop.
  for (int c = 0; c < 10; ++c) w0[c] = w.w0[c], wr[c] = w.wr[c];
  for (int f = f1; f < f2; ++f)
    for (int e = e1; e < e2; ++e) {
      // Source and target share the (e, f) position but differ in row stride: nlist for the
      // compact batch, nbls for the block. The restrict qualifiers require that bufp and the
      // target do not overlap.
      const double* __restrict p = bufp + Idx(nlist) * ((e - 1) + Idx(nfij) * (f - 1));
      double* __restrict d = base + Idx(nbls) * ((e - 1) + Idx(nfij) * (f - 1));
      for (int n = 0; n < nlist; ++n) {
        // With nbls 3 and qlist {1, 3}, batch row 1 goes to k = 2, and qcompl {2} has k = 1 zeroed
        // below on a first batch.
        const Idx k = Direct ? n : qlist[n] - 1;
        const double x = p[n];
        each_comp(std::make_integer_sequence<int, 10>{}, [&]<int C>() {
          if constexpr (((M >> C) & 1) != 0) {
            double v;
            if constexpr (C == 0)
              v = x;
            else if constexpr (R1)
              v = wr[C][n] * x;
            else
              v = w0[C] * x;
            if constexpr (Store)
              d[C * cs + k] = v;
            else
              d[C * cs + k] += v;
          }
        });
      }
      // Dropped quartets have no batch row, yet later batches may add to them, so a first batch
      // must clear them. Z is the kernel's whole component set, so this zeroes more components
      // than M where the range pair holds only some.
      if constexpr (Store)
        for (int n = 0; n < ndrop; ++n) {
          const Idx k = qcompl[n] - 1;
          each_comp(std::make_integer_sequence<int, 10>{}, [&]<int C>() {
            if constexpr (((Z >> C) & 1) != 0) d[C * cs + k] = 0.0;
          });
        }
    }
}

// One kernel over the components K: the six pairs of ranges of U, ket
// outermost. base: the start of component 1.
// Direct: the batch lists every quartet of the block in order (row n is
// quartet n + 1), so the rows are written without the list.
template <bool R1, bool Store, int K, bool Direct>
void sweep_rows(const QrtClass& c, int nbls, int nlist, const double* bufp, int nfij, int nfkl,
                double* base, const int* qlist, const int* qcompl, int ndrop, const Weights& w) {
  const Ranges3 r = ranges3(c, nfij, nfkl);
  // Distance between two components of the same value: component C of a quartet lies C * cs beyond
  // the plain one.
  const Idx cs = Idx(nbls) * nfij * nfkl;
  auto run = [&]<int M>(int e1, int e2, int f1, int f2) {
    region<R1, Store, Direct, M & K, K>(nbls, nlist, bufp, nfij, base, cs, qlist, qcompl, ndrop,
                                        w, e1, e2, f1, f2);
  };
  // A component reaches one bra range further for each factor fa or fb in it, and one ket range
  // further for each fc. So fa * fc (bit 5) is in the four pairs of E0, E1 with F0, F1, while fc *
  // fc (bit 9) stays in E0 and runs through F0, F1 and F2. If M & K is empty, listed rows get
  // nothing there, but dropped ones are still zeroed on a first batch.
  run.template operator()<kF0E0>(r.a0, r.a1, r.b0, r.b1);
  run.template operator()<kF0E1>(r.a1, r.a2, r.b0, r.b1);
  run.template operator()<kF0E2>(r.a2, r.a3, r.b0, r.b1);
  run.template operator()<kF1E0>(r.a0, r.a1, r.b1, r.b2);
  run.template operator()<kF1E1>(r.a1, r.a2, r.b1, r.b2);
  run.template operator()<kF2E0>(r.a0, r.a1, r.b2, r.b3);
}

template <bool R1, bool Store, int K>
void sweep(const QrtClass& c, int nbls, int nlist, const double* bufp, int nfij, int nfkl,
           double* base, const int* qlist, const int* qcompl, int ndrop, const Weights& w) {
  bool direct = nlist == nbls;
  // Full length alone is not enough: qlist {2, 1} with nbls 2 must still go through the list, or
  // the two quartets would be swapped.
  for (int n = 0; direct && n < nlist; ++n) direct = qlist[n] == n + 1;
  if (direct)
    sweep_rows<R1, Store, K, true>(c, nbls, nlist, bufp, nfij, nfkl, base, qlist, qcompl, ndrop, w);
  else
    sweep_rows<R1, Store, K, false>(c, nbls, nlist, bufp, nfij, nfkl, base, qlist, qcompl, ndrop,
                                    w);
}

template <bool R1, int K>
void kernel(const QrtClass& c, int& ifirst, int nbls, int nlist, const double* bufp, int nfij,
            int nfkl, double* base, const int* qlist, const int* qcompl, int ndrop,
            const Weights& w) {
  // Only the lowest bit counts. Even with nlist 0 an odd ifirst runs the storing sweep, which
  // zeroes the dropped quartets, and is then cleared.
  if ((ifirst & 1) != 0) {
    sweep<R1, true, K>(c, nbls, nlist, bufp, nfij, nfkl, base, qlist, qcompl, ndrop, w);
    ifirst = 0;
  } else {
    sweep<R1, false, K>(c, nbls, nlist, bufp, nfij, nfkl, base, qlist, qcompl, ndrop, w);
  }
}

// The order ab, ac, bc, aa, bb, cc gives components 5 to 10, that is bits 4 to 9 of the masks.
void products(double fa, double fb, double fc, double* p) {
  p[0] = fa * fb;
  p[1] = fa * fc;
  p[2] = fb * fc;
  p[3] = fa * fa;
  p[4] = fb * fb;
  p[5] = fc * fc;
}

void (*g_hook)(int) = nullptr;

}  // namespace

void dighess(const QrtClass& c, int& ifirst, int nbls, int nlist, const double* bufp, int nfij,
             int nfkl, double* bufq, const int* qlist, const int* qcompl, int ndrop,
             const double* expa, int ia, const double* expb, int ib, const double* expc, int ic,
             double* prod) {
  // The shell indices ia, ib and ic are 1-based; one factor set serves the whole batch.
  const double fa = expa[ia - 1], fb = expb[ib - 1], fc = expc[ic - 1];
  products(fa, fb, fc, prod);
  Weights w;
  w.w0[0] = 1.0;
  w.w0[1] = fa;
  w.w0[2] = fb;
  w.w0[3] = fc;
  for (int k = 0; k < 6; ++k) w.w0[4 + k] = prod[k];
  kernel<false, kAll>(c, ifirst, nbls, nlist, bufp, nfij, nfkl, bufq, qlist, qcompl, ndrop, w);
}

// Components 1 to 4 only. The second-order entries of w0 stay 0 and are not used, since kLow masks
// them out.
void dighessa(const QrtClass& c, int& ifirst, int nbls, int nlist, const double* bufp, int nfij,
              int nfkl, double* bufq, const int* qlist, const int* qcompl, int ndrop, double fa,
              double fb, double fc) {
  Weights w;
  w.w0[0] = 1.0;
  w.w0[1] = fa;
  w.w0[2] = fb;
  w.w0[3] = fc;
  kernel<false, kLow>(c, ifirst, nbls, nlist, bufp, nfij, nfkl, bufq, qlist, qcompl, ndrop, w);
}

void dighessb(const QrtClass& c, int& ifirst, int nbls, int nlist, const double* bufp, int nfij,
              int nfkl, double* bufq5, const int* qlist, const int* qcompl, int ndrop,
              const double* p) {
  Weights w;
  for (int k = 0; k < 6; ++k) w.w0[4 + k] = p[k];
  // The kernel addresses components 1..10 from the start of component 1.
  double* base = bufq5 - 4 * Idx(nbls) * nfij * nfkl;
  kernel<false, kHigh>(c, ifirst, nbls, nlist, bufp, nfij, nfkl, base, qlist, qcompl, ndrop, w);
}

void dighess2(const QrtClass& c, int& ifirst, int nbls, int nlist, const double* bufp, int nfij,
              int nfkl, double* bufq, const int* qlist, const int* qcompl, int ndrop,
              const double* expa, int ia, const double* expb, int ib, const double* expc, int ic,
              double* prod) {
  const double fa = expa[ia - 1], fb = expb[ib - 1], fc = expc[ic - 1];
  products(fa, fb, fc, prod);
  // Both halves need the caller's ifirst, but the kernel clears what it is given. Handing the
  // second half the cleared flag would make it add to components 5 to 10 before anything was
  // stored there.
  int f = ifirst;
  dighessa(c, f, nbls, nlist, bufp, nfij, nfkl, bufq, qlist, qcompl, ndrop, fa, fb, fc);
  f = ifirst;
  dighessb(c, f, nbls, nlist, bufp, nfij, nfkl, bufq + 4 * Idx(nbls) * nfij * nfkl, qlist, qcompl,
           ndrop, prod);
  // Either half leaves the same value: 0 after a store, the unchanged even number after an add.
  ifirst = f;
}

// Route 1: the factors differ per batch row, so prod needs room for 6 * nlist values and is
// indexed by list position, not by quartet number. Its columns follow the order of products.
void dighess1(const QrtClass& c, int& ifirst, int nbls, int nlist, const double* bufp, int nfij,
              int nfkl, double* bufq, const int* qlist, const int* qcompl, int ndrop,
              const double* qexa, const double* qexb, const double* qexc, double* prod) {
  const Idx n = nlist;
  // The products per row, (nlist, 6).
  for (Idx m = 0; m < n; ++m) {
    const double a = qexa[m], b = qexb[m], cc = qexc[m];
    prod[m] = a * b;
    prod[m + n] = a * cc;
    prod[m + 2 * n] = b * cc;
    prod[m + 3 * n] = a * a;
    prod[m + 4 * n] = b * b;
    prod[m + 5 * n] = cc * cc;
  }
  // wr[0] stays null; the plain component takes the integral itself and does not read it.
  Weights w;
  w.wr[1] = qexa;
  w.wr[2] = qexb;
  w.wr[3] = qexc;
  for (int k = 0; k < 6; ++k) w.wr[4 + k] = prod + n * k;
  kernel<true, kAll>(c, ifirst, nbls, nlist, bufp, nfij, nfkl, bufq, qlist, qcompl, ndrop, w);
}

bool dighess_one_sweep(int nbls, int nfij, int nfkl, int cach) {
  // The leading 10.0 makes the whole product floating point, so large blocks cannot overflow int:
  // 5000 * 1000 * 500 alone would. A block of exactly cach values gives false.
  return 10.0 * nbls * nfij * nfkl < double(cach);
}

void set_dighess_hook(void (*hook)(int)) { g_hook = hook; }
void dighess_hook_call(int kernel) {
  // With no hook set, or after setting a null one, the call does nothing.
  if (g_hook) g_hook(kernel);
}

namespace {

// Same order as components 1 to 10 of the segmented path, with the plain weight 1 in front.
void weights10(double a, double b, double c, double g[10]) {
  g[0] = 1.0;
  g[1] = a;
  g[2] = b;
  g[3] = c;
  g[4] = a * b;
  g[5] = a * c;
  g[6] = b * c;
  g[7] = a * a;
  g[8] = b * b;
  g[9] = c * c;
}

void put_weights(int m, const int* qlist, int ngcon, const double* qcoef, const double g[10],
                 double* wgt10) {
  // Weights are filed by quartet number as (ngcon, 10, nbls), and only listed quartets are
  // written. For ngcon 2 and qlist[m] = 3, the coefficients start at qcoef + 4 and the weights at
  // wgt10 + 40; the fa weights are then entries 42 and 43.
  const Idx G = ngcon, q0 = qlist[m] - 1;
  const double* x = qcoef + G * q0;
  double* w = wgt10 + 10 * G * q0;
  for (int k = 0; k < 10; ++k)
    for (Idx t = 0; t < G; ++t) w[t + G * k] = g[k] * x[t];
}

template <bool Store, int M>
void gregion(const double* bufp, int nfij, int nbls, double* bufg, const int* qlist, int nlist,
             int ngcon, const double* wgt10, int e1, int e2, int f1, int f2) {
  // The target is (ngcon, 10, nbls, nfij, nfkl), so one quartet's lq values are contiguous and
  // match the layout of its weights entry by entry.
  const Idx G = ngcon, lq = 10 * G;
  for (int f = f1; f < f2; ++f)
    for (int e = e1; e < e2; ++e) {
      const Idx pe = (e - 1) + Idx(nfij) * (f - 1);
      const double* p = bufp + Idx(nlist) * pe;
      double* g = bufg + lq * nbls * pe;
      for (int m = 0; m < nlist; ++m) {
        // The integral is taken by list position m, the weights and target by quartet number q0.
        // Quartets not listed are left untouched, on a storing sweep too.
        const double x = p[m];
        const Idx q0 = qlist[m] - 1;
        double* __restrict gq = g + lq * q0;
        const double* __restrict wq = wgt10 + lq * q0;
        for (int k = 0; k < 10; ++k) {
          // Component k covers entries G * k to G * (k + 1) - 1, so a cleared bit skips a whole
          // run of contractions.
          if (((M >> k) & 1) == 0) continue;
          for (Idx t = G * k; t < G * (k + 1); ++t) {
            if constexpr (Store)
              gq[t] = wq[t] * x;
            else
              gq[t] += wq[t] * x;
          }
        }
      }
    }
}

template <bool Store>
void gsweep(const QrtClass& c, const double* bufp, int nfij, int nbls, double* bufg,
            const int* qlist, int nlist, int ngcon, const double* wgt10) {
  // Two ranges a side here: a0 to a1 joins the first two of ranges3. The masks are therefore wider
  // than in sweep_rows: 0x3F6 leaves out only the plain and fc components on the top bra range,
  // and 0x3F8 only plain, fa and fb on the top ket range. The pair of both top ranges is not
  // written.
  const int a0 = c3(c.MIJ - 1) + 1, a1 = c3(c.LIJ - 1) + 1, a2 = nfij + 1;
  const int b0 = c3(c.MKL - 1) + 1, b1 = c3(c.LKL - 1) + 1, b2 = c3(c.LKL) + 1;
  gregion<Store, 0x3FF>(bufp, nfij, nbls, bufg, qlist, nlist, ngcon, wgt10, a0, a1, b0, b1);
  gregion<Store, 0x3F6>(bufp, nfij, nbls, bufg, qlist, nlist, ngcon, wgt10, a1, a2, b0, b1);
  gregion<Store, 0x3F8>(bufp, nfij, nbls, bufg, qlist, nlist, ngcon, wgt10, a0, a1, b1, b2);
}

}  // namespace

void gwthess2(int nlist, const int* qlist, int ngcon, const double* qcoef, const double* expa,
              const double* expb, const double* expc, int ia, int ib, int ic, double* wgt10) {
  double g[10];
  // The factors are the same for all rows, so g is formed once; gwthess1 must form it anew for
  // each row.
  weights10(expa[ia - 1], expb[ib - 1], expc[ic - 1], g);
  for (int m = 0; m < nlist; ++m) put_weights(m, qlist, ngcon, qcoef, g, wgt10);
}

void gwthess1(int nlist, const int* qlist, int ngcon, const double* qcoef, const double* qexa,
              const double* qexb, const double* qexc, double* wgt10) {
  for (int m = 0; m < nlist; ++m) {
    double g[10];
    weights10(qexa[m], qexb[m], qexc[m], g);
    put_weights(m, qlist, ngcon, qcoef, g, wgt10);
  }
}

void gdighess(const QrtClass& c, int& ifirst, const double* bufp, int nfij, int nbls, double* bufg,
              const int* qlist, int nlist, int ngcon, const double* wgt10) {
  // The weights in wgt10 must already be filled for the quartets of this qlist by gwthess2 or
  // gwthess1, as both sweeps only read them.
  if ((ifirst & 1) != 0) {
    gsweep<true>(c, bufp, nfij, nbls, bufg, qlist, nlist, ngcon, wgt10);
    ifirst = 0;
  } else {
    gsweep<false>(c, bufp, nfij, nbls, bufg, qlist, nlist, ngcon, wgt10);
  }
}

}  // namespace xal
