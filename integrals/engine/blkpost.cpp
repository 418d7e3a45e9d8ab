#include "integrals/engine/blkpost.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/fatal.h"
#include "framework/mxm.h"
#include "framework/pool.h"
#include "integrals/deriv/hrrforc.h"
#include "integrals/deriv/hrrhess.h"
#include "integrals/engine/blkstate.h"
#include "integrals/engine/blkwork.h"
#include "integrals/engine/datlog.h"
#include "integrals/engine/ddvec.h"
#include "integrals/engine/digest.h"
#include "integrals/engine/listclones.h"
#include "integrals/engine/listvec.h"
#include "integrals/engine/spdig.h"
#include "integrals/engine/twelblk.h"

namespace xal {

namespace {

using Idx = std::ptrdiff_t;

// The second shell's levels of the double-double bra recurrence formed in
// double from the rounded level below them: the top two (their rounding is
// amplified least; (hg|hg) within 3.1e-14 of its largest against the
// long-double reference, 9.7e-15 with every level double-double).
constexpr int kBraTopDouble = 2;

// y = a * x + z over n elements; double or double-double (ddvec.h).
[[gnu::always_inline]] inline void axpz(double* __restrict y, const double* __restrict a,
                                        const double* __restrict x, const double* __restrict z,
                                        Idx n) {
  for (Idx v = 0; v < n; ++v) y[v] = a[v] * x[v] + z[v];
}
// Double-double: short columns (the quartets of a block) inline, longer
// ones by the vector kernels; the same operations either way.
inline void axpz(DDv y, const double* a, DDv x, DDv z, Idx n) {
  if (n >= 4) {
    const DDKernel k = dd_axpz_kernel(false);
    return k(y.hi, y.lo, a, x.hi, x.lo, z.hi, z.lo, n);
  }
  for (Idx v = 0; v < n; ++v) dd_axpz1(a[v], x.hi[v], x.lo[v], z.hi[v], z.lo[v], y.hi[v], y.lo[v]);
}
inline void axpz(double* y, const double* a, DDv x, DDv z, Idx n) {
  if (n >= 4) {
    const DDKernel k = dd_axpz_kernel(true);
    return k(y, nullptr, a, x.hi, x.lo, z.hi, z.lo, n);
  }
  for (Idx v = 0; v < n; ++v) {
    double h, l;
    dd_axpz1(a[v], x.hi[v], x.lo[v], z.hi[v], z.lo[v], h, l);
    y[v] = h + l;
  }
}

// The same with one a for every element (a list of one quartet): the
// kernels read it once; the same operations.
inline void axpz1(DDv y, double a, DDv x, DDv z, Idx n) {
  if (n >= 4) {
    const DDKernel1 k = dd_axpz_kernel1(false);
    return k(y.hi, y.lo, a, x.hi, x.lo, z.hi, z.lo, n);
  }
  for (Idx v = 0; v < n; ++v) dd_axpz1(a, x.hi[v], x.lo[v], z.hi[v], z.lo[v], y.hi[v], y.lo[v]);
}
inline void axpz1(double* y, double a, DDv x, DDv z, Idx n) {
  if (n >= 4) {
    const DDKernel1 k = dd_axpz_kernel1(true);
    return k(y, nullptr, a, x.hi, x.lo, z.hi, z.lo, n);
  }
  for (Idx v = 0; v < n; ++v) {
    double h, l;
    dd_axpz1(a, x.hi[v], x.lo[v], z.hi[v], z.lo[v], h, l);
    y[v] = h + l;
  }
}

// The double levels of the wide bra recurrence: y = a x + z (a per element
// or one for all), each form out of line (no FMA: the same bits).
XAL_LIST_FORMS(void, axpz_run,
               (double* __restrict y, const double* __restrict a, const double* __restrict x,
                const double* __restrict z, Idx n),
               (y, a, x, z, n)) {
  for (Idx v = 0; v < n; ++v) y[v] = a[v] * x[v] + z[v];
}
XAL_LIST_FORMS(void, axpz1_run,
               (double* __restrict y, double a, const double* __restrict x,
                const double* __restrict z, Idx n),
               (y, a, x, z, n)) {
  for (Idx v = 0; v < n; ++v) y[v] = a * x[v] + z[v];
}
inline void axpz1(double* y, double a, const double* x, const double* z, Idx n) {
  axpz1_run(y, a, x, z, n);
}

// y_u = a_u * x + z_u, u = 1..3, over n elements: x read once for the three.
// Out of line, so that its ten pointers stay in registers.
XAL_LIST_FORMS(void, axpz3,
               (double* __restrict y1, double* __restrict y2, double* __restrict y3,
                const double* __restrict a1, const double* __restrict a2,
                const double* __restrict a3, const double* __restrict x,
                const double* __restrict z1, const double* __restrict z2,
                const double* __restrict z3, Idx n),
               (y1, y2, y3, a1, a2, a3, x, z1, z2, z3, n)) {
  for (Idx v = 0; v < n; ++v) {
    const double xv = x[v];
    y1[v] = a1[v] * xv + z1[v];
    y2[v] = a2[v] * xv + z2[v];
    y3[v] = a3[v] * xv + z3[v];
  }
}
template <class Y, class X>
inline void axpz3(Y y1, Y y2, Y y3, const double* a1, const double* a2, const double* a3, X x,
                  X z1, X z2, X z3, Idx n) {
  axpz(y1, a1, x, z1, n);
  axpz(y2, a2, x, z2, n);
  axpz(y3, a3, x, z3, n);
}

// y := x over n elements of disjoint arrays; short runs (one-quartet
// blocks copy one value at a time) without the library call.
[[gnu::always_inline]] inline void copyn(const double* x, double* y, Idx n) {
  if (n >= 16) {
    vcopy(x, y, int(n));
    return;
  }
  for (Idx i = 0; i < n; ++i) y[i] = x[i];
}

// y := x over n elements (to double rounded).
inline void copyv(const double* x, double* y, int n) { copyn(x, y, n); }
inline void copyv(DDv x, double* y, int n) { dd_copy(x, y, n); }

// The horizontal recurrence over arrays P (double* or a double-double
// view) read from inputs CP (const double* or the view); the pair vectors
// in double, the output of finfock_t in double.
template <class P>
[[gnu::always_inline]] inline void hrrstep_t(P X, int nkdim, const double* AB, int nv, int la1, int lb1, int itop) {
  if (lb1 < 2) return;
  const LogicTables& t = logtab;
  const Idx V = nv, ld = V * nkdim;
  for (int L = 2; L <= lb1; ++L)
    for (int i = c3(L - 1) + 1; i <= c3(L); ++i) {
      const int u = t.dirfst[i], J = t.lowfst[i];
      const double* ab = AB + V * (u - 1);
      const P Xi = X + ld * (i - 1);
      const P XJ = X + ld * (J - 1);
      for (int v = itop - L; v >= la1; --v)
        for (int k = c3(v - 1) + 1; k <= c3(v); ++k)
          axpz(Xi + V * (k - 1), ab, XJ + V * (k - 1), XJ + V * (t.idup[k][u] - 1), V);
    }
}

// X holds component k of the first shell at X + xk (k - 1); W holds
// component k of the first shell and i of the second at W + wk (k - 1 - a0)
// + wi (i - 1 - b0); its type PW may round P's. one (double-double only):
// every element has the same pair vector (one quartet, V = 1), read as a
// number along the runs; elsewhere V = 1 reads it once anyway.
template <class CP, class P, class PW>
[[gnu::always_inline]] inline void hrrbra_t(CP X, Idx xk, P w1, int maxnf, const double* ab,
                                            int nv, int lca, int lcb, int itop, PW W, Idx wk,
                                            Idx wi, int a0, int b0, bool one = false) {
  const LogicTables& t = logtab;
  const Idx V = nv, l1 = V * maxnf;
  // Double-double rows of the work arrays (sk = dk = V): runs of k over
  // which k + 1u steps with k in one call, AB_u repeated along the run in
  // abrun (u = 1..3, each V mrun long; not needed for one).
  constexpr bool kRuns = std::is_same_v<P, DDv>;
  const int mrun = std::max(1, (itop - 2) * (itop - 1) / 2);
  const double* abrun = nullptr;
  if constexpr (kRuns) {
    if (!one) {
      thread_local std::vector<double> rep;
      const Idx n = V * mrun;
      if (rep.size() < std::size_t(3 * n)) rep.resize(std::size_t(3 * n));
      for (int u = 0; u < 3; ++u)
        for (int m = 0; m < mrun; ++m) std::copy_n(ab + V * u, V, rep.data() + n * u + V * m);
      abrun = rep.data();
    }
  }
  // Column i over the first-shell levels vhi down to vlo: dst(:, k - koff) =
  // AB_u src(:, k) + src(:, k + 1u), rows sk and dk apart.
  auto level = [&](int i, int vlo, int vhi, auto src, Idx sk, auto dst, Idx dk, int koff)
                   __attribute__((always_inline)) {
    const int u = t.dirfst[i];
    const double* a = ab + V * (u - 1);
    if constexpr (kRuns) {
      if (sk == V && dk == V) {
        const double* ar = one ? nullptr : abrun + V * mrun * (u - 1);
        for (int v = vhi; v >= vlo; --v)
          for (int k = c3(v - 1) + 1, kend = c3(v); k <= kend;) {
            const int z = t.idup[k][u];
            int m = 1;
            while (k + m <= kend && (one || m < mrun) && t.idup[k + m][u] == z + m) ++m;
            if (one) {
              axpz1(dst + V * (k - 1 - koff), a[0], src + V * (k - 1), src + V * (z - 1), V * m);
            } else {
              if constexpr (std::is_same_v<decltype(src), double*>) {
                axpz_run(dst + V * (k - 1 - koff), ar, src + V * (k - 1), src + V * (z - 1),
                         V * m);
              } else {
                axpz(dst + V * (k - 1 - koff), ar, src + V * (k - 1), src + V * (z - 1), V * m);
              }
            }
            k += m;
          }
        return;
      }
      if constexpr (std::is_same_v<decltype(src), double*> &&
                    std::is_same_v<decltype(dst), double*>) {
        // The double top level into the results: the AVX2 clones.
        for (int v = vhi; v >= vlo; --v)
          for (int k = c3(v - 1) + 1; k <= c3(v); ++k) {
            double* const y = dst + dk * (k - 1 - koff);
            const double *x = src + sk * (k - 1), *z = src + sk * (t.idup[k][u] - 1);
            if (one) {
              axpz1_run(y, a[0], x, z, V);
            } else {
              axpz_run(y, a, x, z, V);
            }
          }
        return;
      }
    }
    for (int v = vhi; v >= vlo; --v)
      for (int k = c3(v - 1) + 1; k <= c3(v); ++k)
        axpz(dst + dk * (k - 1 - koff), a, src + sk * (k - 1), src + sk * (t.idup[k][u] - 1), V);
  };
  // The second shell's p level: its columns 2..4 (di apart) from column 1
  // in one pass over it.
  auto plevel = [&](int vlo, int vhi, auto src, Idx sk, auto dst, Idx di, Idx dk, int koff)
                    __attribute__((always_inline)) {
    const int u2 = t.dirfst[2], u3 = t.dirfst[3], u4 = t.dirfst[4];
    const double *a2 = ab + V * (u2 - 1), *a3 = ab + V * (u3 - 1), *a4 = ab + V * (u4 - 1);
    for (int v = vhi; v >= vlo; --v)
      for (int k = c3(v - 1) + 1; k <= c3(v); ++k) {
        const auto y = dst + dk * (k - 1 - koff);
        if constexpr (kRuns) {
          if (one) {
            // One pair vector: the kernels of one a (the same bits).
            const auto x = src + sk * (k - 1);
            axpz1(y, a2[0], x, src + sk * (t.idup[k][u2] - 1), V);
            axpz1(y + di, a3[0], x, src + sk * (t.idup[k][u3] - 1), V);
            axpz1(y + 2 * di, a4[0], x, src + sk * (t.idup[k][u4] - 1), V);
            continue;
          }
        }
        axpz3(y, y + di, y + 2 * di, a2, a3, a4, src + sk * (k - 1),
              src + sk * (t.idup[k][u2] - 1), src + sk * (t.idup[k][u3] - 1),
              src + sk * (t.idup[k][u4] - 1), V);
      }
  };
  if (lcb == 2) {
    plevel(lca, itop - 2, X, xk, W + wi * (1 - b0), wi, wk, a0);
    return;
  }
  // Double-double: the second shell's levels 2 .. kdd in double-double,
  // level kdd rounded to double into its rows' high halves, the levels
  // above from those in double.
  int kdd = lcb;
  if constexpr (kRuns) kdd = std::max(2, lcb - kBraTopDouble);
  auto row = [&](int i) { return w1 + l1 * (i - 1); };
  if constexpr (kRuns) {
    if (kdd == 2) {
      plevel(lca, itop - 2, X, xk, row(2).hi, l1, V, 0);
    } else {
      plevel(lca, itop - 2, X, xk, row(2), l1, V, 0);
    }
  } else {
    plevel(lca, itop - 2, X, xk, row(2), l1, V, 0);
  }
  for (int L = 3; L < lcb; ++L)
    for (int i = c3(L - 1) + 1; i <= c3(L); ++i) {
      const int j = t.lowfst[i];
      if constexpr (kRuns) {
        if (L > kdd) {
          level(i, lca, itop - L, row(j).hi, V, row(i).hi, V, 0);
          continue;
        }
        if (L == kdd) {
          level(i, lca, itop - L, row(j), V, row(i).hi, V, 0);
          continue;
        }
      }
      level(i, lca, itop - L, row(j), V, row(i), V, 0);
    }
  for (int i = c3(lcb - 1) + 1; i <= c3(lcb); ++i) {
    const P src = row(t.lowfst[i]);
    if constexpr (kRuns) {
      if (lcb > kdd) {
        level(i, lca + 1, itop - lcb, src.hi, V, row(i).hi, V, 0);
        level(i, lca, lca, src.hi, V, W + wi * (i - 1 - b0), wk, a0);
        continue;
      }
    }
    level(i, lca + 1, itop - lcb, src, V, row(i), V, 0);
    level(i, lca, lca, src, V, W + wi * (i - 1 - b0), wk, a0);
  }
}

// hrrbra over ncol columns: column c read at X + xo[c], written at W + wo[c].
void hrrbra_cols(const double* X, Idx xk, const Idx* xo, double* w1, int maxnf, const double* ab,
                 int nv, int lca, int lcb, int itop, double* W, Idx wk, Idx wi, const Idx* wo,
                 int a0, int b0, int ncol) {
  if (itop == lca + lcb && nv < 4 && Idx(nv) * ncol >= 4 &&
      hrrfix_cols(X, xk, xo, ab, nv, lca, lcb, W, wk, wi, wo, a0, b0, ncol))
    return;
  for (int c = 0; c < ncol; ++c)
    hrrbra(X + xo[c], xk, w1, maxnf, ab, nv, lca, lcb, itop, W + wo[c], wk, wi, a0, b0);
}

// hrrbra over ncol columns: column c read at X + xs c, written at W + ws c.
void hrrbra_n(const double* X, Idx xk, double* w1, int maxnf, const double* ab, int nv, int lca,
              int lcb, int itop, double* W, Idx wk, Idx wi, int a0, int b0, int ncol, Idx xs,
              Idx ws) {
  if (itop == lca + lcb && hrrfix(X, xk, ab, nv, lca, lcb, W, wk, wi, a0, b0, ncol, xs, ws))
    return;
  for (int c = 0; c < ncol; ++c)
    hrrbra(X + xs * c, xk, w1, maxnf, ab, nv, lca, lcb, itop, W + ws * c, wk, wi, a0, b0);
}

// Where finfock_t reads and writes, in strides of the pointers: the input
// (e, f) at in + ie (e - 1) + jf (f - 1); w2 (a, b, f) at w2 + wa (a - 1 - a0)
// + wb (b - 1 - b0) + wf (f - 1 - f0): offsets 0 with the double layout, or
// the compact form of only the class's components (offsets c3(LA - 1),
// c3(LB - 1), c3(MKL - 1)). The bra recurrence takes fchunk ket functions
// at once as one vector of nv fchunk elements (their input and w2 columns
// consecutive: jf = wf = nv when fchunk > 1), with the pair vectors
// repeated per function in abrep (3 nv fchunk).
struct FinForm {
  Idx ie, jf, wa, wb, wf;
  int a0 = 0, b0 = 0, f0 = 0;
  int fchunk = 1;
  double* abrep = nullptr;
  int brarows = 0;  // rows of the bra recurrence's work per element (0: maxnf)
  // The ket recurrence over abchunk (a, b) pairs at once (vectors of nv
  // abchunk elements) when above 1: w2 rearranged into kwork as (nv, ab, f)
  // (ab = (a - a1) nb + b - b1), then the work (ketrows per element), the
  // results (nv abchunk, NC, ND) and the pair vectors repeated per pair.
  int abchunk = 1;
  double* kwork = nullptr;
  int ketrows = 0;
};

// The double layout: (nv, nfij, nfkl) in, w2 (nv, nfa, nfbm, nfkl).
FinForm fin_double(int nv, int nfij, int nfa, int nfbm) {
  const Idx NV = nv;
  return {NV, NV * nfij, NV, NV * nfa, NV * nfa * nfbm};
}

// Columns that one call of hrrbra_cols takes from finfock_t.
constexpr int kMaxCols = 256;

// The bra recurrence works in wb (P), the ket recurrence in w1 (double).
template <class CP, class P>
void finfock_t(const QrtClass& c, double* out, CP in, int nfkl, P wb, double* w1, int maxnf,
               double* w2, const FinForm& g, int nv, const double* abvec, const double* cdvec,
               int nsz1, int nsz2, int nsz3, int nsz4) {
  const Idx NV = nv;
  const int fb = c3(c.MKL - 1) + 1;
  // The shells' function ranges a1..a2 .. d1..d2 and the recurrence words.
  const int LA = c.LA, LB = c.LB, LC = c.LC, LD = c.LD, itb = c.LIJ + 1, itk = c.LKL + 1;
  const int a1 = c3(LA - 1) + 1, a2 = c3(LA), b1 = c3(LB - 1) + 1, b2 = c3(LB);
  const int c1 = c3(LC - 1) + 1, c2 = c3(LC), d1 = c3(LD - 1) + 1;
  const bool brarec = c.LIJ != c.MIJ, ketrec = c.LKL > c.MKL;
  bool bracols = false;
  if constexpr (std::is_same_v<P, double*> && std::is_same_v<CP, const double*>) {
    // No bra recurrence (B an s shell: column (a, b1) is bra function a)
    // and short columns: the ket recurrences read the input in place.
    const int na = a2 - a1 + 1;
    if (!brarec && ketrec && b1 == c3(LB) && g.a0 == 0 && g.f0 == 0 && g.abchunk == 1 &&
        nv < 4 && na <= kMaxCols) {
      const Idx oc = NV * nsz4, oa = NV * nsz3 * nsz4 * nsz2;
      Idx xo[kMaxCols], wo[kMaxCols];
      for (int a = a1; a <= a2; ++a) {
        xo[a - a1] = g.ie * (a - 1);
        wo[a - a1] = oa * (a - a1);
      }
      hrrbra_cols(in, g.jf, xo, w1, maxnf, cdvec, nv, LC, LD, itk, out, oc, NV, wo, c1 - 1,
                  d1 - 1, na);
      return;
    }
  }
  if constexpr (std::is_same_v<P, double*>) {
    // Short columns: all ket functions' bra recurrences in one call.
    if (brarec && g.fchunk == 1 && nv < 4 && nfkl - fb + 1 <= kMaxCols) {
      Idx xo[kMaxCols], wo[kMaxCols];
      const int nf = nfkl - fb + 1;
      for (int k = 0; k < nf; ++k) {
        xo[k] = g.jf * (fb + k - 1);
        wo[k] = g.wf * (fb + k - 1 - g.f0);
      }
      const int rows = g.brarows > 0 ? g.brarows : maxnf;
      hrrbra_cols(in, g.ie, xo, wb, rows, abvec, nv, LA, LB, itb, w2, g.wa, g.wb, wo, g.a0, g.b0,
                  nf);
      bracols = true;
    } else if (brarec && g.fchunk == 1) {
      // Every ket function's column in one call.
      const int rows = g.brarows > 0 ? g.brarows : maxnf;
      hrrbra_n(in + g.jf * (fb - 1), g.ie, wb, rows, abvec, nv, LA, LB, itb,
               w2 + g.wf * (fb - 1 - g.f0), g.wa, g.wb, g.a0, g.b0, nfkl - fb + 1, g.jf, g.wf);
      bracols = true;
    }
  }
  int rep = 0;  // the functions abrep repeats the pair vectors for
  for (int f = fb; !bracols && f <= nfkl; f += g.fchunk) {
    const int nc = std::min(g.fchunk, nfkl - f + 1);
    const int V = nv * nc;
    const CP col = in + g.jf * (f - 1);
    double* const w2f = w2 + g.wf * (f - 1 - g.f0);
    if (!brarec) {
      for (int a = a1; a <= a2; ++a) copyv(col + g.ie * (a - 1), w2f + g.wa * (a - 1 - g.a0), V);
      continue;
    }
    const double* ab = abvec;
    if (nc > 1) {
      if (nc != rep) {
        for (int u = 0; u < 3; ++u)
          for (int k = 0; k < nc; ++k)
            std::copy_n(abvec + NV * u, NV, g.abrep + Idx(V) * u + NV * k);
        rep = nc;
      }
      ab = g.abrep;
    }
    const int rows = g.brarows > 0 ? g.brarows : maxnf;
    if constexpr (std::is_same_v<P, double*>) {
      hrrbra(col, g.ie, wb, rows, ab, V, LA, LB, itb, w2f, g.wa, g.wb, g.a0, g.b0);
    } else {
      hrrbra_t(col, g.ie, wb, rows, ab, V, LA, LB, itb, w2f, g.wa, g.wb, g.a0, g.b0, nv == 1);
    }
  }
  // Per (a, b) the ket recurrence (in double) reads its column of w2 in
  // place and writes the output places, posmap's over (nsz1 .. nsz4), d
  // fastest; without a ket recurrence w2 is copied there. The column's rows
  // are addressed from function 1 (the compact form's start less f0 rows).
  const Idx oc = NV * nsz4, ob = NV * nsz3 * nsz4, oa = ob * nsz2;
  if (ketrec && g.abchunk > 1) {
    const int nbb = b2 - b1 + 1, nab = (a2 - a1 + 1) * nbb, nf = nfkl - fb + 1;
    const Idx lab = NV * nab;
    double* const t2 = g.kwork;
    auto column = [&](int p) {
      return w2 + g.wa * (a1 + p / nbb - 1 - g.a0) + g.wb * (b1 + p % nbb - 1 - g.b0) -
             g.wf * (g.f0 - fb + 1);
    };
    int p = 0;
    // One element per quartet (one-quartet blocks): four pairs' columns at
    // once, each f's four values side by side, no loop over the quartets.
    if (NV == 1) {
      for (; p + 4 <= nab; p += 4) {
        const double *s0 = column(p), *s1 = column(p + 1), *s2 = column(p + 2),
                     *s3 = column(p + 3);
        double* dst = t2 + p;
        for (int f = 0; f < nf; ++f, dst += lab) {
          const Idx k = g.wf * f;
          dst[0] = s0[k];
          dst[1] = s1[k];
          dst[2] = s2[k];
          dst[3] = s3[k];
        }
      }
    }
    for (; p < nab; ++p) {
      const double* src = column(p);
      double* const dst = t2 + NV * p;
      for (int f = 0; f < nf; ++f)
        for (Idx v = 0; v < NV; ++v) dst[lab * f + v] = src[g.wf * f + v];
    }
    const Idx most = NV * g.abchunk;
    double* const kw = t2 + lab * nf;
    double* const T = kw + most * g.ketrows;
    double* const cdrep = T + most * nsz3 * nsz4;
    int rep = 0;
    for (int p0 = 0; p0 < nab; p0 += g.abchunk) {
      const int np = std::min(g.abchunk, nab - p0);
      const Idx V = NV * np;
      if (np != rep) {
        for (int u = 0; u < 3; ++u)
          for (int k = 0; k < np; ++k) std::copy_n(cdvec + NV * u, NV, cdrep + V * u + NV * k);
        rep = np;
      }
      // The results (c, d) at T + V (nsz4 c + d), in the output's order.
      hrrbra(t2 + NV * p0 - lab * (fb - 1), lab, kw, c3(c.LKL - 1), cdrep, int(V), LC, LD, itk,
             T, V * nsz4, V, c1 - 1, d1 - 1);
      const int ncd = nsz3 * nsz4;
      auto place = [&](int p) { return out + oa * (p / nbb) + ob * (p % nbb); };
      int p = p0;
      if (NV == 1) {
        for (; p + 4 <= p0 + np; p += 4) {
          double *o0 = place(p), *o1 = place(p + 1), *o2 = place(p + 2), *o3 = place(p + 3);
          const double* R = T + (p - p0);
          for (int j = 0; j < ncd; ++j, R += V) {
            o0[j] = R[0];
            o1[j] = R[1];
            o2[j] = R[2];
            o3[j] = R[3];
          }
        }
      }
      for (; p < p0 + np; ++p) {
        double* const O = place(p);
        const double* const R = T + NV * (p - p0);
        for (int j = 0; j < ncd; ++j)
          for (Idx v = 0; v < NV; ++v) O[NV * j + v] = R[V * j + v];
      }
    }
    return;
  }
  if constexpr (std::is_same_v<P, double*>) {
    const int nab = (a2 - a1 + 1) * (b2 - b1 + 1);
    if (ketrec && nv < 4 && nab <= kMaxCols) {
      Idx xo[kMaxCols], wo[kMaxCols];
      int k = 0;
      for (int a = a1; a <= a2; ++a)
        for (int b = b1; b <= b2; ++b, ++k) {
          xo[k] = g.wa * (a - 1 - g.a0) + g.wb * (b - 1 - g.b0) - g.wf * g.f0;
          wo[k] = oa * (a - a1) + ob * (b - b1);
        }
      hrrbra_cols(w2, g.wf, xo, w1, maxnf, cdvec, nv, LC, LD, itk, out, oc, NV, wo, c1 - 1, d1 - 1,
                  nab);
      return;
    }
  }
  for (int a = a1; a <= a2; ++a) {
    if (ketrec) {
      // The columns of every b in one call.
      hrrbra_n(w2 + g.wa * (a - 1 - g.a0) + g.wb * (b1 - 1 - g.b0) - g.wf * g.f0, g.wf, w1, maxnf,
               cdvec, nv, LC, LD, itk, out + oa * (a - a1), oc, NV, c1 - 1, d1 - 1, b2 - b1 + 1,
               g.wb, ob);
      continue;
    }
    for (int b = b1; b <= b2; ++b) {
      const double* col = w2 + g.wa * (a - 1 - g.a0) + g.wb * (b - 1 - g.b0) - g.wf * g.f0;
      double* const O = out + oa * (a - a1) + ob * (b - b1);
      for (int cc = c1; cc <= c2; ++cc) copyv(col + g.wf * (cc - 1), O + oc * (cc - c1), nv);
    }
  }
}

}  // namespace

XAL_LIST_FORMS(void, hrrstep,
               (double* X, int nkdim, const double* AB, int nv, int la1, int lb1, int itop),
               (X, nkdim, AB, nv, la1, lb1, itop)) {
  hrrstep_t(X, nkdim, AB, nv, la1, lb1, itop);
}

XAL_LIST_FORMS(void, hrrbra,
               (const double* X, std::ptrdiff_t xk, double* w1, int maxnf, const double* ab, int nv,
                int lca, int lcb, int itop, double* W, std::ptrdiff_t wk, std::ptrdiff_t wi, int a0,
                int b0),
               (X, xk, w1, maxnf, ab, nv, lca, lcb, itop, W, wk, wi, a0, b0)) {
  if (itop == lca + lcb && hrrfix(X, xk, ab, nv, lca, lcb, W, wk, wi, a0, b0)) return;
  hrrbra_t(X, xk, w1, maxnf, ab, nv, lca, lcb, itop, W, wk, wi, a0, b0);
}

void finfock(const QrtClass& c, double* out, const double* in, int nfij, int nfkl, double* w1,
             int maxnf, int maxnt, double* w2, int nfa, int nfbm, int nv, const double* abvec,
             const double* cdvec, int nsz1, int nsz2, int nsz3, int nsz4) {
  (void)maxnt;
  FinForm g = fin_double(nv, nfij, nfa, nfbm);
  if (nv == 1 && c.LIJ != c.MIJ) {
    // One quartet with a bra recurrence: w2 in the compact form with the
    // ket functions fastest, so that the bra's four columns a vector are
    // consecutive places and the ket's columns have consecutive rows.
    const int na = c3(c.LA) - c3(c.LA - 1), nf = nfkl - c3(c.MKL - 1);
    g = {1, nfij, nf, Idx(nf) * na, 1, c3(c.LA - 1), c3(c.LB - 1), c3(c.MKL - 1)};
  }
  finfock_t(c, out, in, nfkl, w1, w1, maxnf, w2, g, nv, abvec, cdvec, nsz1, nsz2, nsz3, nsz4);
}

void posmap(int* qpos, int nsz1, int nsz2, int nsz3, int nsz4) {
  // In storage order: the count at (a, b, c, d) is 1 + d + nsz4 (c + nsz3
  // (b + nsz2 a)).
  Idx i = 0;
  for (int d = 0; d < nsz4; ++d)
    for (int c = 0; c < nsz3; ++c)
      for (int b = 0; b < nsz2; ++b)
        for (int a = 0; a < nsz1; ++a) qpos[i++] = 1 + d + nsz4 * (c + nsz3 * (b + nsz2 * a));
}

void pairexp(int ncomp, int nbls, int nij, int nkl, const int* qpij, const int* qpkl,
             const double* abpair, const double* cdpair, int& abvec, int& cdvec) {
  const Idx nvec = Idx(ncomp) * nbls;
  getmem(int(3 * nvec), abvec);
  getmem(int(3 * nvec), cdvec);
  double* ab = bl(abvec);
  double* cd = bl(cdvec);
  for (int q = 0; q < nbls; ++q) {
    const Idx i = qpij[q] - 1, k = qpkl[q] - 1;
    for (int u = 0; u < 3; ++u) {
      const double x = abpair[i + Idx(nij) * u], y = cdpair[k + Idx(nkl) * u];
      for (int j = 0; j < ncomp; ++j) {
        ab[Idx(q) * ncomp + j + nvec * u] = x;
        cd[Idx(q) * ncomp + j + nvec * u] = y;
      }
    }
  }
}

void fincopy(const QrtClass& c, int nfij, int nfkl, int nv, double* out, const double* in,
             const double* spbra, const double* spket, const double* sppair, int nfbm) {
  // Place (ab, cd) = d + nsz4 (c-1 + nsz3 (b-1 + nsz2 (a-1))) = cd + nsz3 nsz4 (ab - 1).
  const int n34 = c.NC * c.ND;
  auto place = [&](int ab, int cd) { return out + Idx(nv) * ((cd - 1) + Idx(n34) * (ab - 1)); };
  for (int f = c.ISTKL; f <= nfkl; ++f)
    for (int e = c.ISTIJ; e <= nfij; ++e)
      copyn(in + Idx(nv) * ((e - 1) + Idx(nfij) * (f - 1)), place(e - c.ISTIJ + 1, f - c.ISTKL + 1),
            nv);
  if (c.SPKL == 1 || c.SPKL == 2)
    for (int e = c.ISTIJ; e <= nfij; ++e)
      vcopy(spket + Idx(nv) * (e - 1), place(e - c.ISTIJ + 1, 1), nv);
  if (c.SPIJ == 1 || c.SPIJ == 2)
    for (int f = c.ISTKL; f <= nfkl; ++f)
      vcopy(spbra + Idx(nv) * Idx(nfbm) * (f - 1), place(1, f - c.ISTKL + 1), nv);
  if (c.NSP == 2) vcopy(sppair, place(1, 1), nv);
}

void spxfer(int n, const double* R, double* out1, double* out2, double* out3, const double* in1,
            const double* in2, const double* in3, const double* s) {
  const Idx N = n;
  for (Idx v = 0; v < N; ++v) out1[v] = s[v] * R[v] + in1[v];
  for (Idx v = 0; v < N; ++v) out2[v] = s[v] * R[N + v] + in2[v];
  for (Idx v = 0; v < N; ++v) out3[v] = s[v] * R[2 * N + v] + in3[v];
}

void finsp(const QrtClass& c, double* out, const double* bufc, const double* const bufs[16], int nv,
           const double* abvec, const double* cdvec, const SpWork& w) {
  const Idx V = nv;
  const bool sp1 = c.SPIJ & 1, sp2 = c.SPIJ & 2, sp3 = c.SPKL & 1, sp4 = c.SPKL & 2;
  const int nfij = c.NIJ, nfkl = c.NKL;
  const int maxnf = std::max(nfij, nfkl);
  const Idx nsa = c3(c.MIJ), nsc = c3(c.MKL), na = c3(c.LA), nb = c3(c.LB);
  const int F0 = (sp3 && c.LD <= 2) || (sp4 && c.LC <= 2) ? 1 : c3(c.MKL - 1) + 1;
  const int C0 = sp3 && c.LD <= 2 ? 1 : c3(c.LC - 1) + 1;
  // Function ranges of the shells (an sp shell: 1..4) and code ranges.
  auto lo = [](int L, bool sp) { return sp ? 1 : c3(L - 1) + 1; };
  const int a1 = lo(c.LA, sp1), a2 = c3(c.LA), b1 = lo(c.LB, sp2), b2 = c3(c.LB);
  const int c1 = lo(c.LC, sp3), d1 = lo(c.LD, sp4);
  const int ac = c3(c.LA - 1) + 1, bc = c3(c.LB - 1) + 1;
  const bool one = c.NSP == 1;
  double* W1 = w.w[1];
  double* W2 = w.w[2];
  double* W3 = w.w[3];
  double* W4 = w.w[4];
  double* W5 = one ? w.w[3] : w.w[5];
  double* W7 = w.w[7];
  // Where pass 1 leaves (a, b, f) of a coefficient set: a scratch array or,
  // when pass 2 would only copy it (the ket without recurrence, the sets
  // with the s function of an sp fourth shell), its output place (c = f,
  // d = d1; posmap's running count, d fastest).
  struct Tgt {
    double* p;
    Idx sa, sb, sf;
    int a0, b0, f0;
    double* at(int a, int b, int f) const {
      return p + sa * (a - 1 - a0) + sb * (b - 1 - b0) + sf * (f - 1 - f0);
    }
  };
  const Idx od = V, oc = V * c.ND, ob = oc * c.NC, oa = ob * c.NB;  // output strides
  const Tgt Tout{out, oa, ob, oc, a1 - 1, b1 - 1, c1 - 1};
  const Tgt T2 = c.LD == 1 ? Tout : Tgt{W2, V, V * na, V * na * nsa, 0, 0, 0};
  const Tgt T4{W4, V, V * na, V * na * nb, 0, 0, 0};
  auto w2 = [&](int a, int b, int f) { return T2.at(a, b, f); };
  // Rows alo..ahi of column b from consecutive rows of src.
  auto rows = [&](const double* src, const Tgt& T, int alo, int ahi, int b, int f) {
    if (T.sa == V) {
      vcopy(src, T.at(alo, b, f), int(V * (ahi - alo + 1)));
    } else {
      for (int a = alo; a <= ahi; ++a) vcopy(src + V * (a - alo), T.at(a, b, f), nv);
    }
  };
  auto s2 = [&](auto* A, int x, int f) { return A + V * ((x - 1) + nsa * (f - 1)); };
  auto s3 = [&](const double* A, int e, int f) { return A + V * ((e - 1) + Idx(nfij) * (f - 1)); };
  auto xfer = [&](const double* R, double* o, Idx os, const double* in, Idx is, const double* sv) {
    spxfer(nv, R, o, o + os, o + 2 * os, in, in + is, in + 2 * is, sv);
  };
  // The sets with one bra and one ket shell (X2: 1 AC, 2 AD, 3 BC, 4 BD)
  // and the triples (X3: ABC, ABD, ACD, BCD) as pass 2 reads them: formed in
  // pass 1 where the bra moves the s function (an sp first shell before a p
  // shell), else the sp targets themselves.
  const double* X2[5] = {nullptr, w.x2[1], w.x2[2], bufs[9], bufs[10]};
  const double* X3[5] = {nullptr, bufs[11], bufs[12], w.x134, bufs[14]};
  if (c.LB == 1) X2[1] = bufs[7], X2[2] = bufs[8], X3[3] = bufs[13];
  // Pass 1: the bra.
  // The bra recurrence reads its input column in place and writes the
  // first shell's level straight into the set's target; the columns
  // without a recurrence (all when LB = 1, the s column of an sp second
  // shell) are the input rows. The s rows of an sp first shell in the
  // recurrence columns are never computed: the sp stores below set them.
  // With a ket recurrence pass 2 reads the columns without a bra
  // recurrence of the empty set and of the third shell's from the sets in
  // place: pass 1 leaves them (keep false). Without one, pass 2 needs only
  // the third shell's set at c = s: pass 1 writes it into the output places
  // after the empty set's stores there.
  const bool keep = c.LD == 1;
  auto bra = [&](const double* in, double* scratch, const Tgt& T, int f, bool cols) {
    if (c.LB > 1)
      hrrbra(in, V, scratch, maxnf, abvec, nv, c.LA, c.LB, c.LIJ + 1, T.at(T.a0 + 1, T.b0 + 1, f),
             T.sa, T.sb, T.a0, T.b0);
    if (cols)
      for (int b = b1; b < (c.LB > 1 ? bc : b2 + 1); ++b) rows(in + V * (a1 - 1), T, a1, a2, b, f);
  };
  for (int f = F0; f <= nfkl; ++f) {
    const bool sr = f <= nsc;
    const bool f3 = sr && sp3, f4 = sr && sp4, f7 = sp3 && sp4 && f == 1;
    bra(s3(bufc, 1, f), W1, T2, f, keep);
    if (f3 && !keep) bra(s3(bufs[3], 1, f), W3, T4, f, false);
    if (f4) bra(s3(bufs[4], 1, f), W5, Tout, f, true);
    if (f7) bra(bufs[6], W7, Tout, 1, true);  // after the fourth shell's set there
    if (sp1) {
      const double* A = bufs[1];
      if (c.LB > 1)
        xfer(abvec, w2(1, 2, f), T2.sb, s2(A, 2, f), V, s2(A, 1, f));
      else if (keep)
        vcopy(s2(A, 1, f), w2(1, 1, f), nv);
    }
    if (sp2 && keep) rows(s2(bufs[2], ac, f), T2, ac, a2, 1, f);
    if (sp1 && sp2 && keep) vcopy(bufs[5] + V * (f - 1), w2(1, 1, f), nv);
    if (f3 && keep && f == 1) bra(s3(bufs[3], 1, 1), W3, Tout, 1, true);
    if (sr && c.LB > 1) {
      // Stores of the sets with one bra and one ket shell, then the triples
      // (the others are read in place, X2 and X3).
      const bool x1[5] = {false, bool(c.SPAC), bool(c.SPAD), false, false};
      for (int k = 1; k <= 2; ++k) {
        if (!x1[k]) continue;
        const double* A = bufs[6 + k];
        xfer(abvec, s2(w.x2[k], 2, f), V, s2(A, 2, f), V, s2(A, 1, f));
      }
      if (f == 1 && c.SPACD) xfer(abvec, w.x134 + V, V, bufs[13] + V, V, bufs[13]);
    }
  }
  // Pass 2: per (a, b) the ket recurrence reads its column of the pass-1
  // layout in place and writes the finished values, and so do the
  // insertions, straight into the output places: (c, d) of one (a, b) at
  // O + V (ND (c - c1) + (d - d1)).
  double* O = nullptr;
  auto o = [&](int k, int i) { return O + oc * (k - c1) + od * (i - d1); };
  auto ketstep = [&](const double* H, Idx ld, int x) {
    // H(:, x, f) at H + V (x - 1) + ld (f - 1).
    const double* h = H + V * (x - 1);
    if (c.LD == 1)
      vcopy(h, o(1, 1), nv);
    else
      xfer(cdvec, o(1, 2), od, h + ld, ld, h);
  };
  for (int a = a1; a <= a2; ++a)
    for (int b = b1; b <= b2; ++b) {
      O = Tout.at(a, b, c1);
      if (c.LD > 1) {
        // (a, b, f) over f, a column without a bra recurrence from its set.
        const double* X = w2(a, b, 1);
        Idx xs = T2.sf;
        if (c.LB == 1) {
          const bool s1 = sp1 && a == 1;
          X = s1 ? s2(bufs[1], 1, 1) : s3(bufc, a, 1);
          xs = s1 ? V * nsa : V * Idx(nfij);
        } else if (b < bc) {
          X = a >= ac ? s2(bufs[2], a, 1) : bufs[5];
          xs = a >= ac ? V * nsa : V;
        }
        hrrbra(X, xs, W1, maxnf, cdvec, nv, c.LC, c.LD, c.LKL + 1, O, oc, od, c1 - 1, d1 - 1);
      }
      if (sp3 && !keep) {
        // The third shell's set, a column without a bra recurrence in place.
        const bool in = c.LB == 1 || b < bc;
        const double* H = in ? s3(bufs[3], a, 1) : T4.at(a, b, 1);
        const Idx hs = in ? V * Idx(nfij) : T4.sf;
        xfer(cdvec, o(1, 2), od, H + hs, hs, H);
      }
      const bool acode = a >= ac, bcode = b >= bc;
      const Idx lx = V * nsa;  // ket stride of the cross stores
      if (c.SPKL == 1) {
        if (c.SPAC && a == 1 && bcode) ketstep(X2[1], lx, b);
        if (c.SPBC && b == 1 && acode) ketstep(X2[3], lx, a);
        if (c.SPABC && a == 1 && b == 1) ketstep(X3[1], V, 1);
      } else if (c.SPKL == 2) {
        for (int cc = C0; cc <= nsc; ++cc) {
          if (c.SPAD && a == 1 && bcode) vcopy(s2(X2[2], b, cc), o(cc, 1), nv);
          if (c.SPBD && b == 1 && acode) vcopy(s2(X2[4], a, cc), o(cc, 1), nv);
          if (c.SPABD && a == 1 && b == 1) vcopy(X3[2] + V * (cc - 1), o(cc, 1), nv);
        }
      } else if (c.SPKL == 3) {
        auto triple = [&](const double* H3, const double* H4, const double* T, int x) {
          xfer(cdvec, o(1, 2), od, s2(H3, x, 2), lx, s2(H3, x, 1));
          for (int cc = 2; cc <= 4; ++cc) vcopy(s2(H4, x, cc), o(cc, 1), nv);
          vcopy(T + V * (x - 1), o(1, 1), nv);
        };
        if (c.SPACD && a == 1 && bcode) triple(X2[1], X2[2], X3[3], b);
        if (c.SPBCD && b == 1 && acode) triple(X2[3], X2[4], X3[4], a);
        if (c.NSP == 4 && a == 1 && b == 1) {
          xfer(cdvec, o(1, 2), od, X3[1] + V, V, X3[1]);
          for (int cc = 2; cc <= 4; ++cc) vcopy(X3[2] + V * (cc - 1), o(cc, 1), nv);
          vcopy(bufs[15], o(1, 1), nv);
        }
      }
    }
}

void blkpost(BlockState& st, int nbls, int nfij, int nfkl, int nij, int nkl, int ngcon) {
  digword_check(st.taskwd, "blkpost");
  const QrtClass& c = st.qrtclass;
  const BlkWork& b = st.blkwork;
  if (c.NSP != 0 && ngcon > 1)
    fatalerr(1, "blkpost", "a class with sp shells and general contraction is not supported");
  const bool copy = c.MIJ == c.LIJ && c.MKL == c.LKL;
  const bool sp1 = c.SPIJ & 1, sp2 = c.SPIJ & 2, sp3 = c.SPKL & 1, sp4 = c.SPKL & 2;
  if (!copy && (c.LA < c.LB || c.LC < c.LD || (sp2 && !sp1 && c.LA < 3) || (sp4 && !sp3 && c.LC < 3)))
    fatalerr(1, "blkpost", "a shell pair of the class has its lower angular momentum first");
  const int maxnf = std::max(nfij, nfkl), maxnt = std::max(c3(c.LB), c3(c.LD));
  const std::string_view tw = st.taskwd;
  const bool forc = tw == "forc", hess = tw == "hess";
  if ((forc || hess) && c.NSP != 0)
    fatalerr(1, "blkpost",
             "\"" + st.taskwd + "\" integrals over sp shells are not available: split them");
  const bool shif = tw == "shif";
  const int ncomp = forc ? 9 : hess ? 45 : shif ? 6 : 1, nvec = ncomp * nbls;
  int qp = 0;
  getmem4(c.NQ, qp);
  int* qpos = pool_ints(qp, c.NQ).data();
  // The output places where a step reads them (the copy path, the sp
  // finishing and the double ket pass place by the formula; the copy path
  // keeps the request, as the pool's high-water figures of a job count it).
  auto places = [&] { posmap(qpos, c.NA, c.NB, c.NC, c.ND); };
  // "shif": the six values behind the raised batch (counts one level up),
  // written behind a first area of NQ words a quartet and part.
  const double* bufc =
      bl(b.blkbuf2) + (shif ? Idx(nbls) * c3(c.LIJ + 1) * c3(c.LKL + 1) * ngcon : 0);
  double* bufq = bl(b.blkbuf) + (shif ? Idx(c.NQ) * nbls * ngcon : 0);
  const Idx inpart = Idx(nfij) * nfkl * nvec, outpart = Idx(c.NQ) * nvec;
  if (hess) {
    // The first derivatives of every part, then the second derivatives.
    const Idx pin = Idx(nfij) * nfkl * nbls, pout = Idx(c.NQ) * nbls;
    double* hq = bufq + 9 * pout * ngcon;
    if (copy) {
      for (int k = 0; k < ngcon; ++k) {
        fincopy(c, nfij, nfkl, 9 * nbls, bufq + 9 * pout * k, bl(b.dbat1) + 9 * pin * k, nullptr,
                nullptr, nullptr, c3(c.MIJ));
        fincopy(c, nfij, nfkl, 45 * nbls, hq + 45 * pout * k, bl(b.dbat2) + 45 * pin * k, nullptr,
                nullptr, nullptr, c3(c.MIJ));
      }
      relmem(1);
      return;
    }
    int ab = 0, cd = 0;
    places();
    pairexp(45, nbls, nij, nkl, pool_ints(b.qi3, nbls).data(), pool_ints(b.qi4, nbls).data(),
            bl(b.cenij), bl(b.cenkl), ab, cd);
    HessWork hw;
    const Idx w1 = Idx(nbls) * maxnf * maxnt, w2 = Idx(nbls) * c3(c.LA) * c3(c.MIJ) * nfkl;
    hw.h1 = bl(b.gcm1);
    hw.g1 = hw.h1 + 45 * w1;
    hw.p1 = hw.g1 + 9 * w1;
    hw.maxnf = maxnf;
    hw.maxnt = maxnt;
    hw.h2 = bl(b.gcm2);
    hw.g2 = hw.h2 + 45 * w2;
    hw.p2 = hw.g2 + 9 * w2;
    hw.nfa = c3(c.LA);
    hw.nfbm = c3(c.MIJ);
    for (int k = 0; k < ngcon; ++k)
      hrrhess(c, bufq + 9 * pout * k, hq + 45 * pout * k, bl(b.dbat2) + 45 * pin * k,
              bl(b.dbat1) + 9 * pin * k, bl(b.dbat0) + pin * k, nfij, nfkl, hw, nbls, bl(ab),
              bl(cd), qpos);
    relmem(3);
    return;
  }
  if (copy) {
    // The sp-shell accumulators of the class; for the pair, the last set
    // flag wins.
    const SpTargets t = sptargets(b);
    const double* spbra = c.SPIJ == 2 ? t.s[2] : t.s[1];
    const double* spket = c.SPKL == 2 ? t.s[4] : t.s[3];
    const double* sppair = t.s[7];
    if (c.SPAD) sppair = t.s[8];
    if (c.SPBC) sppair = t.s[9];
    if (c.SPBD) sppair = t.s[10];
    for (int k = 0; k < ngcon; ++k)
      fincopy(c, nfij, nfkl, nvec, bufq + outpart * k, bufc + inpart * k, spbra, spket, sppair,
              c3(c.MIJ));
    relmem(1);
    return;
  }
  int ab = 0, cd = 0;
  if (forc) {
    places();
    int lz[4];  // the zero and non-zero lists; their counts live in z
    for (int k = 0; k < 4; ++k) getmem4(3 * nbls, lz[k]);
    PairZeros z;
    z.abzero = pool_start_ints(lz[0], 3 * nbls).data();
    z.abnz = pool_start_ints(lz[1], 3 * nbls).data();
    z.cdzero = pool_start_ints(lz[2], 3 * nbls).data();
    z.cdnz = pool_start_ints(lz[3], 3 * nbls).data();
    pairexpz(ncomp, nbls, nij, nkl, pool_ints(b.qi3, nbls).data(), pool_ints(b.qi4, nbls).data(),
             bl(b.cenij), bl(b.cenkl), ab, cd, z);
    const Idx pl = Idx(nfij) * nfkl * nbls;
    const Idx w1 = Idx(9) * nbls * maxnf * maxnt, w2 = Idx(9) * nbls * c3(c.LA) * c3(c.MIJ) * nfkl;
    double* g1 = bl(b.gcm1);
    double* g2 = bl(b.gcm2);
    for (int k = 0; k < ngcon; ++k)
      hrrforc(c, bufq + outpart * k, bufc + inpart * k, bl(b.dbat0) + pl * k, nfij, nfkl, g1,
              g1 + w1, maxnf, maxnt, g2, g2 + w2, c3(c.LA), c3(c.MIJ), nbls, bl(ab), bl(cd), qpos,
              z);
    relmem(7);
    return;
  }
  pairexp(ncomp, nbls, nij, nkl, pool_ints(b.qi3, nbls).data(), pool_ints(b.qi4, nbls).data(),
          bl(b.cenij), bl(b.cenkl), ab, cd);
  if (c.NSP != 0) {
    const SpTargets t = sptargets(b);
    SpWork sw;
    const int ws[8] = {1, b.gcm1, b.gcm2, b.gcs1, b.gct1, b.gcs2, 1, b.gcs3};
    for (int k = 1; k < 8; ++k) sw.w[k] = bl(ws[k]);
    sw.x2[1] = bl(b.gcbk1);
    sw.x2[2] = bl(b.gcbk2);
    sw.x134 = bl(b.gcb1);
    finsp(c, bufq, bufc, t.s, nvec, bl(ab), bl(cd), sw);
    relmem(3);
    return;
  }
  if (twel_wide(st.taskwd, c.LT, c.NSP, ngcon)) {
    // [e0|f0] in double-double (one contraction part, ket functions faster
    // than the bra's) through the bra recurrence over chunks of ket
    // functions (work in both halves of gcm1, blkwork.h), its results
    // rounded into gcm2 in the compact form (the ket functions fastest); the
    // ket recurrence in double.
    const int na = c3(c.LA) - c3(c.LA - 1);
    const int nf = nfkl - c3(c.MKL - 1), ch = b.widech;
    const Idx NV = nvec, W = NV * ch * wide_rows(c);
    double* g1 = bl(b.gcm1);
    const DDv wb{g1, g1 + W};
    FinForm g{NV * nfkl, NV, NV * nf, NV * nf * na, NV, c3(c.LA - 1), c3(c.LB - 1),
              c3(c.MKL - 1), ch, g1 + 2 * W, c3(c.LIJ - 1), b.wideabch, g1,
              wide_ketrows(c)};
    finfock_t(c, bufq, wide_buffer(st, nbls), nfkl, wb, g1, maxnf, bl(b.gcm2), g, nvec, bl(ab),
              bl(cd), c.NA, c.NB, c.NC, c.ND);
  } else {
    for (int k = 0; k < ngcon; ++k)
      finfock(c, bufq + outpart * k, bufc + inpart * k, nfij, nfkl, bl(b.gcm1), maxnf, maxnt,
              bl(b.gcm2), c3(c.LA), c3(c.MIJ), nvec, bl(ab), bl(cd), c.NA, c.NB, c.NC, c.ND);
  }
  relmem(3);
}

}  // namespace xal
