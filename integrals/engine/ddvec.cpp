#include "integrals/engine/ddvec.h"

#include "integrals/engine/listclones.h"

namespace xal {

namespace {

using Idx = std::ptrdiff_t;

// The kernels of dd_axpz over plain pointers (the loop of a clone taking
// the views by value is left scalar), rounded to double into y or not. y
// is never x or z: the recurrence writes another column.
template <bool kFma, bool kRound>
[[gnu::always_inline]] inline void axpz_body(double* __restrict yh, double* __restrict yl,
                                             const double* __restrict a,
                                             const double* __restrict xh,
                                             const double* __restrict xl,
                                             const double* __restrict zh,
                                             const double* __restrict zl, Idx n) {
  for (Idx v = 0; v < n; ++v) {
    double h, l;
    dd_axpz1<kFma>(a[v], xh[v], xl[v], zh[v], zl[v], h, l);
    if constexpr (kRound) {
      yh[v] = h + l;
    } else {
      yh[v] = h;
      yl[v] = l;
    }
  }
}

template <bool kRound>
XAL_LIST_CLONES void axpz_kernel(double* yh, double* yl, const double* a, const double* xh,
                                 const double* xl, const double* zh, const double* zl, Idx n) {
  axpz_body<false, kRound>(yh, yl, a, xh, xl, zh, zl, n);
}

template <bool kRound>
[[gnu::target("avx2,fma")]] void axpz_kernel_fma(double* yh, double* yl, const double* a,
                                                 const double* xh, const double* xl,
                                                 const double* zh, const double* zl, Idx n) {
  axpz_body<true, kRound>(yh, yl, a, xh, xl, zh, zl, n);
}

// The processor's form, chosen once.
template <bool kRound>
void axpz_any(double* yh, double* yl, const double* a, const double* xh, const double* xl,
              const double* zh, const double* zl, Idx n) {
  static const bool fma = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  (fma ? axpz_kernel_fma<kRound> : axpz_kernel<kRound>)(yh, yl, a, xh, xl, zh, zl, n);
}

}  // namespace

void dd_axpz(double* y, const double* a, DDv x, DDv z, Idx n) {
  axpz_any<true>(y, nullptr, a, x.hi, x.lo, z.hi, z.lo, n);
}

void dd_axpz(DDv y, const double* a, DDv x, DDv z, Idx n) {
  axpz_any<false>(y.hi, y.lo, a, x.hi, x.lo, z.hi, z.lo, n);
}

DDKernel dd_axpz_kernel(bool round) {
  const bool fma = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  if (round) return fma ? axpz_kernel_fma<true> : axpz_kernel<true>;
  return fma ? axpz_kernel_fma<false> : axpz_kernel<false>;
}

void dd_copy(DDv x, double* y, Idx n) {
  for (Idx v = 0; v < n; ++v) y[v] = x.hi[v] + x.lo[v];
}

}  // namespace xal
