#include "integrals/engine/ddvec.h"

#include "integrals/engine/listclones.h"

namespace xal {

namespace {

using Idx = std::ptrdiff_t;

// The kernel of dd_axpz over plain pointers (the loop of a clone taking
// the views by value is left scalar). y is never x or z: the recurrence
// writes another column.
XAL_LIST_CLONES void axpz_kernel(double* __restrict yh, double* __restrict yl,
                                 const double* __restrict a, const double* __restrict xh,
                                 const double* __restrict xl, const double* __restrict zh,
                                 const double* __restrict zl, Idx n) {
  for (Idx v = 0; v < n; ++v) {
    double h, l;
    dd_axpz1(a[v], xh[v], xl[v], zh[v], zl[v], h, l);
    yh[v] = h;
    yl[v] = l;
  }
}

XAL_LIST_CLONES void axpz_round_kernel(double* __restrict y, const double* __restrict a,
                                       const double* __restrict xh, const double* __restrict xl,
                                       const double* __restrict zh, const double* __restrict zl,
                                       Idx n) {
  for (Idx v = 0; v < n; ++v) {
    double h, l;
    dd_axpz1(a[v], xh[v], xl[v], zh[v], zl[v], h, l);
    y[v] = h + l;
  }
}

}  // namespace

void dd_axpz(double* y, const double* a, DDv x, DDv z, Idx n) {
  axpz_round_kernel(y, a, x.hi, x.lo, z.hi, z.lo, n);
}

void dd_axpz(DDv y, const double* a, DDv x, DDv z, Idx n) {
  axpz_kernel(y.hi, y.lo, a, x.hi, x.lo, z.hi, z.lo, n);
}

void dd_copy(DDv x, double* y, Idx n) {
  for (Idx v = 0; v < n; ++v) y[v] = x.hi[v] + x.lo[v];
}

void dd_scatter(bool store, int n, const long double* p, DDv t, const int* list) {
  for (int m = 0; m < n; ++m) {
    const double xh = double(p[m]), xl = double(p[m] - xh);
    const Idx q = list[m] - 1;
    if (store) {
      t.hi[q] = xh;
      t.lo[q] = xl;
      continue;
    }
    const double a = t.hi[q], s = a + xh, bb = s - a;
    const double e = ((a - (s - bb)) + (xh - bb)) + (t.lo[q] + xl);
    t.hi[q] = s + e;
    t.lo[q] = e - (t.hi[q] - s);
  }
}

}  // namespace xal
