/*
 * Sums sparse lists of basis-function values into derivatives of the density, point by point. The
 * three routines do not call one another but share the batch layout: ipt bounds the entries of a
 * point and idx gives their function numbers. D2RhoPtC overwrites its results, while the other two
 * add to theirs, so those arrays must hold meaningful values beforehand.
 */
#include "dft/densderiv.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace xal {

namespace {

// Element (mu, nu) (from 1, either order) of a packed lower triangle.
double packed(const double* p, int mu, int nu) {
  // Symmetry lets either order read the stored half: (2, 3) and (3, 2) both give 3*2/2 + 2 - 1 =
  // 4.
  if (mu < nu) std::swap(mu, nu);
  return p[std::ptrdiff_t(mu) * (mu - 1) / 2 + nu - 1];
}

// Positions of the second derivatives by direction (0 x, 1 y, 2 z).
constexpr int kD2[3][3] = {{0, 1, 3}, {1, 2, 4}, {3, 4, 5}};
// The order xx, xy, yy, xz, yz, zz as direction pairs.
constexpr int kUV[6][2] = {{0, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}, {2, 2}};

}  // namespace

void D2RhoPtC(int npts, const double* d, const int* ipt, const double* val, const double* grd,
              const double* der2, const int* idx, double* g, double* h) {
  for (int p = 0; p < npts; ++p) {
    double gs[3] = {0.0, 0.0, 0.0}, hs[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    for (int i = ipt[p]; i < ipt[p + 1]; ++i) {
      const double* gi = grd + 3 * std::ptrdiff_t(i);
      const double* hi = der2 + 6 * std::ptrdiff_t(i);
      for (int j = ipt[p]; j < ipt[p + 1]; ++j) {
        const double dm = packed(d, idx[i], idx[j]), pj = val[j];
        const double* gj = grd + 3 * std::ptrdiff_t(j);
        for (int c = 0; c < 3; ++c) gs[c] += dm * gi[c] * pj;
        for (int c = 0; c < 6; ++c) hs[c] += dm * (hi[c] * pj + gi[kUV[c][0]] * gj[kUV[c][1]]);
      }
    }
    // The factor 2 covers the terms with the derivative on the other function, equal in sum
    // because D is symmetric.
    for (int c = 0; c < 3; ++c) g[3 * std::ptrdiff_t(p) + c] = 2.0 * gs[c];
    for (int c = 0; c < 6; ++c) h[6 * std::ptrdiff_t(p) + c] = 2.0 * hs[c];
  }
}

void Rho1PtC(int npts, int n, double thr, const int* ipt, const double* d1, const double* dhat,
             const double* val, const int* idx, const double* c3, const double* c4, double* r) {
  const std::ptrdiff_t l = 3 * std::ptrdiff_t(n);
  for (int p = 0; p < npts; ++p) {
    double* rp = r + l * p;
    for (int i = ipt[p]; i < ipt[p + 1]; ++i) {
      const int mu = idx[i];
      const double dm = dhat[mu - 1], f = c4[p] * val[i];
      if (!(thr <= 2.0 * dm * c3[p] * std::abs(f))) continue;
      // Start of the row of mu. Function numbers must ascend within a point, or idx[j] would run
      // past this row. For mu = 3 and idx[j] = 2 the column is 3 + 1 = 4, from 0.
      const double* row = d1 + l * (std::ptrdiff_t(mu) * (mu - 1) / 2);
      for (int j = ipt[p]; j < i; ++j) {
        // Only j < i is visited, so 2 stands for both orders of the pair; the diagonal below
        // counts once.
        const double t = 2.0 * f * val[j];
        if (!(thr < std::abs(t) * dm)) continue;
        const double* col = row + l * (idx[j] - 1);
        for (std::ptrdiff_t k = 0; k < l; ++k) rp[k] += col[k] * t;
      }
      const double t = c4[p] * val[i] * val[i];
      if (thr < std::abs(t) * dm) {
        const double* col = row + l * (mu - 1);
        for (std::ptrdiff_t k = 0; k < l; ++k) rp[k] += col[k] * t;
      }
    }
  }
}

void DRhoNucC(int npts, int n, const int* atmap, double thr, const double* d, const int* ipt,
              const double* val, const double* grd, const double* der2, const int* idx,
              const double* c3, double* n1, double* n2) {
  const std::ptrdiff_t n3 = 3 * std::ptrdiff_t(n), nn = n3 * n3;
  for (int p = 0; p < npts; ++p) {
    double* a1 = n1 + n3 * p;
    double* a2 = n2 + nn * p;
    for (int i = ipt[p]; i < ipt[p + 1]; ++i) {
      const int mu = idx[i], ra = 3 * (atmap[mu - 1] - 1);
      const double* gi = grd + 3 * std::ptrdiff_t(i);
      const double* hi = der2 + 6 * std::ptrdiff_t(i);
      for (int j = ipt[p]; j < ipt[p + 1]; ++j) {
        const int nu = idx[j], rb = 3 * (atmap[nu - 1] - 1);
        const double dm = 2.0 * packed(d, mu, nu), t = val[j] * dm;
        if (thr <= std::abs(t) * c3[p]) {
          // A function moves with its atom, so a nuclear derivative is minus the point derivative;
          // in the second derivatives the two signs cancel.
          for (int u = 0; u < 3; ++u) a1[ra + u] -= gi[u] * t;
          for (int v = 0; v < 3; ++v)
            for (int u = 0; u < 3; ++u) a2[ra + u + n3 * (ra + v)] += hi[kD2[u][v]] * t;
        }
        // Each pair comes in both orders. For different atoms only the order with the lower atom
        // first is stored; on one atom both orders add to the same block.
        if (ra <= rb) {
          const double* gj = grd + 3 * std::ptrdiff_t(j);
          for (int v = 0; v < 3; ++v)
            for (int u = 0; u < 3; ++u) a2[ra + u + n3 * (rb + v)] += gi[u] * gj[v] * dm;
        }
      }
    }
  }
}

}  // namespace xal
