// Batch exchange-correlation Fock contribution, one loop body for one or
// two spins, local or gradient-corrected.
#include "dft/xcfock.h"

#include <cmath>
#include <cstddef>

namespace xal {

namespace {

template <int NS, bool Gga>
void xcfock_batch(int nkeep, const int* ipt, double thrsh, const double* w,
                  const double* const* v, const double* const* vg, const double* val,
                  const double* grd, const int* idx, const int* keep, double* const* f) {
  for (int i = 0; i < nkeep; ++i) {
    // keep holds 1-based point numbers. w and ipt go by the point k, while v and vg go by i, the
    // position in the kept list.
    const int k = keep[i] - 1;
    double c[NS], x[NS][3] = {};
    for (int s = 0; s < NS; ++s) {
      c[s] = v[s][i] * w[k];
      if constexpr (Gga)
        for (int a = 0; a < 3; ++a) x[s][a] = w[k] * vg[s][3 * std::ptrdiff_t(i) + a];
    }
    const int e0 = ipt[k], e1 = ipt[k + 1];
    for (int j = e0; j < e1; ++j) {
      const double vj = val[j];
      const double* gj = grd + 3 * std::ptrdiff_t(j);
      double t[NS];
      bool pass = false;
      for (int s = 0; s < NS; ++s) {
        t[s] = c[s] * vj;
        if constexpr (Gga) t[s] = x[s][0] * gj[0] + x[s][1] * gj[1] + x[s][2] * gj[2] + t[s];
        pass = pass || std::abs(t[s]) > thrsh;
      }
      // A row is skipped only if no spin exceeds thrsh; with two spins, one large value keeps
      // both.
      if (!pass) continue;
      // idx is 1-based and f a packed lower triangle: idx[j] = 3 gives r = 2, and idx[l] = 2 then
      // p = 4, the fifth element. ptrdiff_t keeps the product from overflowing int.
      const std::ptrdiff_t r = std::ptrdiff_t(idx[j]) * (idx[j] - 1) / 2 - 1;
      // Since l stops at j, idx must ascend within a point; otherwise p would leave row idx[j].
      for (int l = e0; l <= j; ++l) {
        const std::ptrdiff_t p = r + idx[l];
        for (int s = 0; s < NS; ++s) {
          if constexpr (Gga) {
            const double* gl = grd + 3 * std::ptrdiff_t(l);
            // The gradient term of j is already in t; this adds the one of l, which makes the sum
            // symmetric in j and l.
            f[s][p] += val[l] * t[s] + (x[s][0] * gl[0] + x[s][1] * gl[1] + x[s][2] * gl[2]) * vj;
          } else {
            f[s][p] += t[s] * val[l];
          }
        }
      }
    }
  }
}

}  // namespace

void XCFockC(int ifun, int nkeep, int, const int* ipt, double thrsh, const double* w,
             const double* v, const double* vg, const double* val, const double* grd,
             const int* idx, const int* keep, double* f) {
  // One-element arrays give the shared loop its spin index. For a local functional the values
  // behind vg are not read.
  const double* vs[1] = {v};
  const double* gs[1] = {vg};
  double* fs[1] = {f};
  if (!xc_gga(ifun))
    xcfock_batch<1, false>(nkeep, ipt, thrsh, w, vs, gs, val, grd, idx, keep, fs);
  else
    xcfock_batch<1, true>(nkeep, ipt, thrsh, w, vs, gs, val, grd, idx, keep, fs);
}

void XCFockU(int ifun, int nkeep, int, const int* ipt, double thrsh, const double* w,
             const double* va, const double* vb, const double* vga, const double* vgb,
             const double* val, const double* grd, const int* idx, const int* keep, double* fa,
             double* fb) {
  // fa and fb are filled in one pass, with a shared skip test.
  const double* vs[2] = {va, vb};
  const double* gs[2] = {vga, vgb};
  double* fs[2] = {fa, fb};
  if (!xc_gga(ifun))
    xcfock_batch<2, false>(nkeep, ipt, thrsh, w, vs, gs, val, grd, idx, keep, fs);
  else
    xcfock_batch<2, true>(nkeep, ipt, thrsh, w, vs, gs, val, grd, idx, keep, fs);
}

}  // namespace xal
