#include "integrals/engine/ddvec.h"

#include "integrals/engine/listclones.h"

namespace xal {

namespace {

using Idx = std::ptrdiff_t;

// p + e = a b exactly (p = fl(a b)).
[[gnu::always_inline]] inline void two_prod(double a, double b, double& p, double& e) {
  constexpr double kSplit = 134217729.0;  // 2^27 + 1
  p = a * b;
  const double ca = kSplit * a, cb = kSplit * b;
  const double ah = ca - (ca - a), al = a - ah, bh = cb - (cb - b), bl = b - bh;
  e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}

// (hi, lo) = a (xh + xl) + (zh + zl).
[[gnu::always_inline]] inline void axpz1(double a, double xh, double xl, double zh, double zl,
                                         double& hi, double& lo) {
  double p, e;
  two_prod(a, xh, p, e);
  e += a * xl;
  const double s = p + zh, bb = s - p;
  const double t = ((p - (s - bb)) + (zh - bb)) + (e + zl);
  hi = s + t;
  lo = t - (hi - s);
}

}  // namespace

XAL_LIST_CLONES void dd_axpz(DDv y, const double* a, DDv x, DDv z, Idx n) {
  for (Idx v = 0; v < n; ++v) {
    double h, l;
    axpz1(a[v], x.hi[v], x.lo[v], z.hi[v], z.lo[v], h, l);
    y.hi[v] = h;
    y.lo[v] = l;
  }
}

void dd_axpz(DDv y, const double* a, const long double* x, const long double* z, Idx n) {
  for (Idx v = 0; v < n; ++v) {
    const double xh = double(x[v]), zh = double(z[v]);
    axpz1(a[v], xh, double(x[v] - xh), zh, double(z[v] - zh), y.hi[v], y.lo[v]);
  }
}

void dd_copy(const long double* x, DDv y, Idx n) {
  for (Idx v = 0; v < n; ++v) {
    const double h = double(x[v]);
    y.hi[v] = h;
    y.lo[v] = double(x[v] - h);
  }
}

void dd_copy(DDv x, DDv y, Idx n) {
  for (Idx v = 0; v < n; ++v) {
    y.hi[v] = x.hi[v];
    y.lo[v] = x.lo[v];
  }
}

void dd_copy(DDv x, double* y, Idx n) {
  for (Idx v = 0; v < n; ++v) y[v] = x.hi[v] + x.lo[v];
}

}  // namespace xal
