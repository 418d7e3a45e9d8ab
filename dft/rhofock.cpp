// Batch densities and gradients: one loop body per kernel family, for one
// or two spins, with or without the entry screen.
#include "dft/rhofock.h"

#include <cblas.h>

#include <cmath>
#include <cstddef>

namespace xal {

namespace {

// Offset of row i (1-based) of a packed lower triangle: element (i, j) is
// at row(i) + j - 1.
inline std::ptrdiff_t row(int i) { return std::ptrdiff_t(i) * (i - 1) / 2; }

// The entry screen of the Fock-build kernels (equality passes).
template <bool Screen>
inline bool screened_out(double v, const double* dmmax, int m, double vmaxk, double thrsh) {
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
      if (screened_out<Screen>(v, dmmax, m, Screen ? vmax[k] : 0.0, thrsh)) continue;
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

template <int NS, bool Screen>
void drho_batch(int npts, double thrsh, const int* ipt, const double* const* d,
                const double* dmmax, const double* val, const double* grd, const int* idx,
                const double* vmax, const double* rtest, double factor, double* const* drho) {
  for (int k = 0; k < npts; ++k) {
    double g[NS][3] = {};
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
        for (int l = i + 1; l < e1; ++l) add(row(idx[l]) - 1 + m, l);
        for (int s = 0; s < NS; ++s)
          for (int c = 0; c < 3; ++c) g[s][c] += v * h[s][c];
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
  rho_batch<1, false>(npts, 0.0, ipt, ds, nullptr, val, idx, nullptr, rs);
}

void RhoPtU(int npts, int, const int* ipt, const double* da, const double* db, const double* val,
            const int* idx, double* rhoa, double* rhob) {
  const double* ds[2] = {da, db};
  double* rs[2] = {rhoa, rhob};
  rho_batch<2, false>(npts, 0.0, ipt, ds, nullptr, val, idx, nullptr, rs);
}

void DRhoPtC(int npts, int, double thrsh, const int* ipt, const double* d, const double* val,
             const double* grd, const int* idx, const double* rho, double* drho) {
  const double* ds[1] = {d};
  double* gs[1] = {drho};
  drho_batch<1, false>(npts, thrsh, ipt, ds, nullptr, val, grd, idx, nullptr, rho, 1.0, gs);
}

void DRhoPtU(int npts, int, double thrsh, const int* ipt, const double* da, const double* db,
             const double* val, const double* grd, const int* idx, const double* rhot,
             double* drhoa, double* drhob) {
  const double* ds[2] = {da, db};
  double* gs[2] = {drhoa, drhob};
  drho_batch<2, false>(npts, thrsh, ipt, ds, nullptr, val, grd, idx, nullptr, rhot, 2.0, gs);
}

void DPhiPt(int npts, int, const int* ipt, int nrow, const double* m, const double* val,
            const int* idx, double* psi, double* rho) {
  const std::ptrdiff_t ld = nrow;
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
    for (std::ptrdiff_t i = 0; i < 3 * ld; ++i) w3[i] = 0.0;
    for (int c = 0; c < 3; ++c)
      for (int e = ipt[k]; e < ipt[k + 1]; ++e)
        cblas_daxpy(nrow, grd[3 * std::ptrdiff_t(e) + c], m + ld * (idx[e] - 1), 1, w3 + ld * c,
                    1);
    const double* pk = psi + ld * k;
    for (int c = 0; c < 3; ++c) g[3 * std::ptrdiff_t(k) + c] = 2.0 * cblas_ddot(nrow, pk, 1, w3 + ld * c, 1);
  }
}

}  // namespace xal
