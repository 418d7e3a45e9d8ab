// Batch densities and gradients: one loop body per kernel family, for one
// or two spins, with or without the entry screen.
#include "dft/rhofock.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "integrals/engine/listclones.h"

namespace xal {

namespace {

// Offset of row i (1-based) of a packed lower triangle: element (i, j) is
// at row(i) + j - 1.
inline std::ptrdiff_t row(int i) { return std::ptrdiff_t(i) * (i - 1) / 2; }

// The entry screen of the Fock-build kernels (equality passes).
template <bool Screen>
inline bool screened_out(double v, const double* dmmax, int m, double vmaxk, double thrsh) {
  // Without the screen this branch is discarded, so dmmax is not read and may be null, as RhoPtC
  // and RhoPtU pass it.
  if constexpr (Screen) return std::abs(v) * dmmax[m - 1] * vmaxk < thrsh;
  return false;
}

template <int NS, bool Screen>
void rho_batch(int npts, double thrsh, const int* ipt, const double* const* d,
               const double* dmmax, const double* val, const int* idx, const double* vmax,
               double* const* rho) {
  for (int k = 0; k < npts; ++k) {
    double sum[NS] = {};
    const int e0 = ipt[k], e1 = ipt[k + 1];
    for (int i = e0; i < e1; ++i) {
      const int m = idx[i];
      const double v = val[i];
      // The conditional keeps a null vmax unread when there is no screen. For a pair, the test of
      // the later entry alone decides.
      if (screened_out<Screen>(v, dmmax, m, Screen ? vmax[k] : 0.0, thrsh)) continue;
      // One less than the row start, so that the 1-based idx can index directly: for m = 3, ds[1]
      // is array element 3, which is (3, 1).
      const std::ptrdiff_t r = row(m) - 1;
      for (int s = 0; s < NS; ++s) {
        const double* ds = d[s] + r;
        double t = 0.0;
        for (int u = e0; u < i; ++u) t += ds[idx[u]] * val[u];
        sum[s] += v * (2.0 * t + v * ds[m]);
      }
    }
    for (int s = 0; s < NS; ++s) rho[s][k] = sum[s];
  }
}

// Collects in h the density row of entry i applied to the gradients of its partners, then weights
// it by the value of i. Value and gradient play different parts, so both orders of a pair are
// needed, unlike in rho_batch.
template <int NS, bool Screen>
void drho_batch(int npts, double thrsh, const int* ipt, const double* const* d,
                const double* dmmax, const double* val, const double* grd, const int* idx,
                const double* vmax, const double* rtest, double factor, double* const* drho) {
  for (int k = 0; k < npts; ++k) {
    double g[NS][3] = {};
    // A point that fails leaves g at zero, and the store below still runs, so old contents of drho
    // are overwritten.
    if (std::abs(rtest[k]) >= thrsh) {
      const int e0 = ipt[k], e1 = ipt[k + 1];
      for (int i = e0; i < e1; ++i) {
        const int m = idx[i];
        const double v = val[i];
        if (screened_out<Screen>(v, dmmax, m, Screen ? vmax[k] : 0.0, thrsh)) continue;
        // sum_l D(m, idx(l)) grad phi_l: entries up to i lie in row m,
        // the later ones (larger function numbers) in their own rows.
        double h[NS][3] = {};
        auto add = [&](std::ptrdiff_t p, int l) {
          const double* gl = grd + 3 * std::ptrdiff_t(l);
          for (int s = 0; s < NS; ++s) {
            const double dv = d[s][p];
            h[s][0] += dv * gl[0];
            h[s][1] += dv * gl[1];
            h[s][2] += dv * gl[2];
          }
        };
        const std::ptrdiff_t rm = row(m) - 1;
        for (int l = e0; l <= i; ++l) add(rm + idx[l], l);
        // For m = 2 and partner 5 the element is (5, 2), at 10 - 1 + 2 = 11.
        for (int l = i + 1; l < e1; ++l) add(row(idx[l]) - 1 + m, l);
        for (int s = 0; s < NS; ++s)
          for (int c = 0; c < 3; ++c) g[s][c] += v * h[s][c];
      }
    }
    for (int s = 0; s < NS; ++s)
      for (int c = 0; c < 3; ++c) drho[s][3 * std::ptrdiff_t(k) + c] = factor * g[s][c];
  }
}

// Four doubles at any 8-byte boundary.
using V4 = double __attribute__((vector_size(32), aligned(8), may_alias));

// Reused from batch to batch: the batch's functions (local numbers by
// function), their density block, the entries' local numbers and runs, and
// the per-entry sums of one point.
struct PtWork {
  std::vector<int> loc, fun, li, runs;
  std::vector<double> dloc, h;
};
// One set per thread, so threads do not share buffers. Two Blocks alive at once in one thread
// would disturb each other's loc and fun.
PtWork& pt_work() {
  thread_local PtWork w;
  return w;
}
// Grows but never shrinks, and old contents stay, so callers must fill what they read. A larger
// request for the same vector may move it and end earlier pointers.
template <class T>
T* room(std::vector<T>& v, std::size_t n) {
  if (v.size() < n) v.resize(n);
  return v.data();
}

// h[j] += d[j] g over one run for the three components.
[[gnu::always_inline]] inline void run_axpy3(double* __restrict hx, double* __restrict hy,
                                             double* __restrict hz, const double* __restrict d,
                                             const double* g, int n) {
  // Each element gets one product and one addition in both loops, so where a run is cut has no
  // effect on rounding. A run of 6 takes one vector step and two scalar ones.
  int j = 0;
  const V4 gx = {g[0], g[0], g[0], g[0]}, gy = {g[1], g[1], g[1], g[1]},
           gz = {g[2], g[2], g[2], g[2]};
  for (; j + 4 <= n; j += 4) {
    const V4& dv = *reinterpret_cast<const V4*>(d + j);
    *reinterpret_cast<V4*>(hx + j) += dv * gx;
    *reinterpret_cast<V4*>(hy + j) += dv * gy;
    *reinterpret_cast<V4*>(hz + j) += dv * gz;
  }
  for (; j < n; ++j) {
    hx[j] += d[j] * g[0];
    hy[j] += d[j] * g[1];
    hz[j] += d[j] * g[2];
  }
}

// The density block of a batch's functions: fun[0..nu) the functions of
// the points taken (ascending), loc[m] the local number of function m (-1
// between batches: the destructor restores it), d(a, b) at dl[s nn + a nu + b].
struct Block {
  PtWork& pw;
  int nu = 0, nmax = 0;
  std::ptrdiff_t nn = 0;
  const int* loc = nullptr;
  const double* dl = nullptr;
  // Resets just the entries this batch set, so the cost follows its functions and not the basis
  // size. It needs pw.fun unchanged since gather_block.
  ~Block() {
    for (int a = 0; a < nu; ++a) pw.loc[std::size_t(pw.fun[std::size_t(a)])] = -1;
  }
};

// Passes twice over the points chosen by take: first for the sizes, then to list each function
// once. It then numbers the functions and copies their density elements into a small full square
// per spin, so the sums can read contiguous rows.
template <int NS, class Take>
void gather_block(Block& bk, int npts, int ncf, const int* ipt, const int* idx,
                  const double* const* d, Take take) {
  PtWork& pw = bk.pw;
  // ncf is just the starting bound; a larger number in idx raises it, so loc covers each index
  // used below.
  int top = ncf;
  for (int k = 0; k < npts; ++k)
    if (take(k)) {
      bk.nmax = std::max(bk.nmax, ipt[k + 1] - ipt[k]);
      for (int e = ipt[k]; e < ipt[k + 1]; ++e) top = std::max(top, idx[e]);
    }
  // New elements start at -1; the older ones are -1 already, because the previous Block reset
  // them.
  if (pw.loc.size() < std::size_t(top) + 1) pw.loc.resize(std::size_t(top) + 1, -1);
  int* loc = pw.loc.data();
  int* fun = room(pw.fun, std::size_t(top));
  int nu = 0;
  for (int k = 0; k < npts; ++k)
    if (take(k))
      for (int e = ipt[k]; e < ipt[k + 1]; ++e)
        if (loc[idx[e]] < 0) {
          // The zero is just a mark against listing the function twice; the real number follows
          // after the sort.
          loc[idx[e]] = 0;
          fun[nu++] = idx[e];
        }
  // Ascending order makes fun[b] <= fun[a] for b <= a, so the copy below stays inside row fun[a]
  // of the triangle. Functions 3, 4 and 7 become 0, 1 and 2, so a point with 4 and 7 has a single
  // run.
  std::sort(fun, fun + nu);
  for (int a = 0; a < nu; ++a) loc[fun[a]] = a;
  const std::ptrdiff_t ldl = nu, nn = ldl * ldl;
  double* dl = room(pw.dloc, std::size_t(NS * nn));
  for (int s = 0; s < NS; ++s) {
    double* ds = dl + s * nn;
    for (int a = 0; a < nu; ++a) {
      const double* ra = d[s] + row(fun[a]) - 1;
      for (int b = 0; b <= a; ++b) ds[a * ldl + b] = ds[b * ldl + a] = ra[fun[b]];
    }
  }
  bk.nu = nu;
  bk.nn = nn;
  bk.loc = loc;
  bk.dl = dl;
}

// The local numbers of a point's entries and the starts of their runs of
// consecutive numbers (runs[nrun] = n); returns nrun.
inline int point_runs(const Block& bk, const int* ix, int n, int* li, int* runs) {
  int nrun = 0;
  for (int f = 0; f < n; ++f) {
    li[f] = bk.loc[ix[f]];
    // Local numbers 0, 1, 3, 4, 5 give runs = 0, 2, 5 and nrun = 2; the closing n gives the last
    // run its length.
    if (f == 0 || li[f] != li[f - 1] + 1) runs[nrun++] = f;
  }
  runs[nrun] = n;
  return nrun;
}

// drho_batch without the entry screen, each sum in its order: the per-entry
// sums sum_l D(m, idx(l)) grad phi_l are built partner by partner (l
// outer), run by run, from the batch's density block. Built for AVX2 and
// for any x86-64; no FMA, so both round as the scalar code.
XAL_LIST_FORMS_T(int NS, NS, void, drho_points,
                 (int npts, int ncf, double thrsh, const int* ipt, const double* const* d,
                  const double* val, const double* grd, const int* idx, const double* rtest,
                  double factor, double* const* drho),
                 (npts, ncf, thrsh, ipt, d, val, grd, idx, rtest, factor, drho)) {
  Block bk{pt_work()};
  // The test must match the one in the loop below: a point left out here may have functions with
  // loc = -1, which would index in front of the block.
  gather_block<NS>(bk, npts, ncf, ipt, idx, d,
                   [&](int k) { return std::abs(rtest[k]) >= thrsh; });
  PtWork& pw = bk.pw;
  const std::ptrdiff_t nu = bk.nu;
  // The extra element of runs takes the closing n when each entry is a run of its own.
  int* li = room(pw.li, std::size_t(bk.nmax) + 1);
  int* runs = room(pw.runs, std::size_t(bk.nmax) + 1);
  double* h = room(pw.h, std::size_t(3 * NS) * std::size_t(bk.nmax) + 1);
  for (int k = 0; k < npts; ++k) {
    double g[NS][3] = {};
    if (std::abs(rtest[k]) >= thrsh) {
      const int e0 = ipt[k], n = ipt[k + 1] - e0;
      const int nrun = point_runs(bk, idx + e0, n, li, runs);
      // Laid out with this point's n as h[(3 s + c) n + i], and cleared since the runs add to it.
      // With n = 5, the z sum of spin 1 and entry 3 is at 28.
      std::fill(h, h + 3 * NS * std::ptrdiff_t(n), 0.0);
      for (int l = 0; l < n; ++l) {
        const double* gl = grd + 3 * std::ptrdiff_t(e0 + l);
        for (int s = 0; s < NS; ++s) {
          // Row of partner l; the block is symmetric, so its elements D(l, i) serve as D(i, l).
          const double* dr = bk.dl + s * bk.nn + li[l] * nu;
          double* hs = h + 3 * std::ptrdiff_t(s) * n;
          for (int r = 0; r < nrun; ++r) {
            const int f0 = runs[r];
            run_axpy3(hs + f0, hs + n + f0, hs + 2 * n + f0, dr + li[f0], gl, runs[r + 1] - f0);
          }
        }
      }
      for (int i = 0; i < n; ++i) {
        const double v = val[e0 + i];
        for (int s = 0; s < NS; ++s)
          for (int c = 0; c < 3; ++c) g[s][c] += v * h[(3 * s + c) * std::ptrdiff_t(n) + i];
      }
    }
    for (int s = 0; s < NS; ++s)
      for (int c = 0; c < 3; ++c) drho[s][3 * std::ptrdiff_t(k) + c] = factor * g[s][c];
  }
}

}  // namespace

void RhoFockC(int npts, int, double thrsh, const int* ipt, const double* d, const double* dmmax,
              const double* val, const int* idx, const double* vmax, double* rho) {
  const double* ds[1] = {d};
  double* rs[1] = {rho};
  rho_batch<1, true>(npts, thrsh, ipt, ds, dmmax, val, idx, vmax, rs);
}

void RhoFockU(int npts, int, double thrsh, const int* ipt, const double* da, const double* db,
              const double* dmmax, const double* val, const int* idx, const double* vmax,
              double* rhoa, double* rhob) {
  const double* ds[2] = {da, db};
  double* rs[2] = {rhoa, rhob};
  rho_batch<2, true>(npts, thrsh, ipt, ds, dmmax, val, idx, vmax, rs);
}

void DRhoFockC(int npts, int, double thrsh, const int* ipt, const double* d, const double* dmmax,
               const double* val, const double* grd, const int* idx, const double* vmax,
               const double* rho, double* drho) {
  const double* ds[1] = {d};
  double* gs[1] = {drho};
  drho_batch<1, true>(npts, thrsh, ipt, ds, dmmax, val, grd, idx, vmax, rho, 1.0, gs);
}

void DRhoFockU(int npts, int, double thrsh, const int* ipt, const double* da, const double* db,
               const double* dmmax, const double* val, const double* grd, const int* idx,
               const double* vmax, const double* rhot, double* drhoa, double* drhob) {
  const double* ds[2] = {da, db};
  double* gs[2] = {drhoa, drhob};
  drho_batch<2, true>(npts, thrsh, ipt, ds, dmmax, val, grd, idx, vmax, rhot, 2.0, gs);
}

void RhoPtC(int npts, int, const int* ipt, const double* d, const double* val, const int* idx,
            double* rho) {
  const double* ds[1] = {d};
  double* rs[1] = {rho};
  // The unscreened form reads neither the threshold nor the two null arrays.
  rho_batch<1, false>(npts, 0.0, ipt, ds, nullptr, val, idx, nullptr, rs);
}

void RhoPtU(int npts, int, const int* ipt, const double* da, const double* db, const double* val,
            const int* idx, double* rhoa, double* rhob) {
  const double* ds[2] = {da, db};
  double* rs[2] = {rhoa, rhob};
  rho_batch<2, false>(npts, 0.0, ipt, ds, nullptr, val, idx, nullptr, rs);
}

void DRhoPtC(int npts, int ncf, double thrsh, const int* ipt, const double* d, const double* val,
             const double* grd, const int* idx, const double* rho, double* drho) {
  const double* ds[1] = {d};
  double* gs[1] = {drho};
  drho_points<1>(npts, ncf, thrsh, ipt, ds, val, grd, idx, rho, 1.0, gs);
}

void DRhoPtU(int npts, int ncf, double thrsh, const int* ipt, const double* da, const double* db,
             const double* val, const double* grd, const int* idx, const double* rhot,
             double* drhoa, double* drhob) {
  const double* ds[2] = {da, db};
  double* gs[2] = {drhoa, drhob};
  drho_points<2>(npts, ncf, thrsh, ipt, ds, val, grd, idx, rhot, 2.0, gs);
}

void DPhiPt(int npts, int, const int* ipt, int nrow, const double* m, const double* val,
            const int* idx, double* psi, double* rho) {
  const std::ptrdiff_t ld = nrow;
  // daxpy adds, so psi is cleared first; a point without entries thus gets zero orbitals and zero
  // density.
  for (std::ptrdiff_t i = 0; i < ld * npts; ++i) psi[i] = 0.0;
  for (int k = 0; k < npts; ++k) {
    double* pk = psi + ld * k;
    for (int e = ipt[k]; e < ipt[k + 1]; ++e)
      cblas_daxpy(nrow, val[e], m + ld * (idx[e] - 1), 1, pk, 1);
    rho[k] = cblas_ddot(nrow, pk, 1, pk, 1);
  }
}

void DPhiGPt(int npts, int, double thr, const int* ipt, int nrow, const double* m,
             const double* grd, const int* idx, const double* rho, const double* psi, double* w3,
             double* g) {
  const std::ptrdiff_t ld = nrow;
  for (int k = 0; k < npts; ++k) {
    if (rho[k] < thr) continue;
    // w3 is reused from point to point and daxpy accumulates, so it is cleared each time; column c
    // then collects the orbital derivatives in direction c.
    for (std::ptrdiff_t i = 0; i < 3 * ld; ++i) w3[i] = 0.0;
    for (int c = 0; c < 3; ++c)
      for (int e = ipt[k]; e < ipt[k + 1]; ++e)
        cblas_daxpy(nrow, grd[3 * std::ptrdiff_t(e) + c], m + ld * (idx[e] - 1), 1, w3 + ld * c,
                    1);
    // This column must come from DPhiPt with the same nrow, m and batch lists, or values and
    // derivatives belong to different orbitals.
    const double* pk = psi + ld * k;
    // Derivative of the sum of psi_u^2, hence the 2: a single orbital with value 0.2 and
    // derivative 0.4 gives 0.16.
    for (int c = 0; c < 3; ++c) g[3 * std::ptrdiff_t(k) + c] = 2.0 * cblas_ddot(nrow, pk, 1, w3 + ld * c, 1);
  }
}

}  // namespace xal
