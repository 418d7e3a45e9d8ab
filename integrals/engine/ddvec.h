// Double-double vectors for the horizontal recurrence of the wide classes
// (integrals/engine/twelblk.h): value i of a view is hi[i] + lo[i]. The
// transfer's results and the digestion's sums have |lo[i]| at most half an
// ulp of hi[i]; the steps in between may leave it larger. Products and
// sums are formed without rounding error (a product's error by Dekker's
// split, or by one fused multiply-add on processors with FMA: both exact),
// so every form gives the same bits.
#pragma once
#include <cstddef>

namespace xal {

struct DDv {
  double* hi;
  double* lo;
  DDv operator+(std::ptrdiff_t k) const { return {hi + k, lo + k}; }
};

// p + e = a b exactly (p = fl(a b)).
[[gnu::always_inline]] inline void dd_two_prod(double a, double b, double& p, double& e) {
  constexpr double kSplit = 134217729.0;  // 2^27 + 1
  p = a * b;
  const double ca = kSplit * a, cb = kSplit * b;
  const double ah = ca - (ca - a), al = a - ah, bh = cb - (cb - b), bl = b - bh;
  e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}

// s + t = a + b exactly (s = fl(a + b)).
[[gnu::always_inline]] inline void dd_two_sum(double a, double b, double& s, double& t) {
  s = a + b;
  const double bb = s - a;
  t = (a - (s - bb)) + (b - bb);
}

// (hi, lo) = a (xh + xl) + (zh + zl); kFma: the product's error fused
// (only where the processor has FMA). The pair is left as the sum gives it
// (hi the rounded sum of the high parts, lo the rest: not renormalised, so
// |lo| may exceed half an ulp of hi; hi + lo is the value either way).
template <bool kFma = false>
[[gnu::always_inline]] inline void dd_axpz1(double a, double xh, double xl, double zh, double zl,
                                            double& hi, double& lo) {
  double p, e;
  if constexpr (kFma) {
    p = a * xh;
    e = __builtin_fma(a, xh, -p);
  } else {
    dd_two_prod(a, xh, p, e);
  }
  e += a * xl;
  double t;
  dd_two_sum(p, zh, hi, t);
  lo = t + (e + zl);
}

// y = a x + z over n elements (a in double) (pairs as dd_axpz1 leaves them).
void dd_axpz(DDv y, const double* a, DDv x, DDv z, std::ptrdiff_t n);
// The same rounded to double into y.
void dd_axpz(double* y, const double* a, DDv x, DDv z, std::ptrdiff_t n);
// The kernel of those two that runs now (cpufeat.h: plain, or with FMA
// for avx2 and wider) (yh, yl, a, xh, xl, zh, zl, n): yl unused when
// rounded (round) to double into yh.
using DDKernel = void (*)(double*, double*, const double*, const double*, const double*,
                          const double*, const double*, std::ptrdiff_t);
DDKernel dd_axpz_kernel(bool round);
// The same with one a for every element (a list of one quartet): a read
// once, not per element; the same bits as the kernel over a repeated a.
using DDKernel1 = void (*)(double*, double*, double, const double*, const double*,
                           const double*, const double*, std::ptrdiff_t);
DDKernel1 dd_axpz_kernel1(bool round);
// One component row of the wide classes' transfer in double-double: the
// row's entries (arrays addressed from function 1, each value's low half lo
// further on) in chunks of four from e, over which e + 1_u = e + su and
// e - 1_u = e - sd (sd 0 where every exponent k is 0), the k/(2 eta) of
// the four at kv: hi[4], lo[4], then k[4] (where k is 0 the term reads
// a(e)). A chunk's entries past its run are written again by the next
// chunks; none past ehi is written.
struct DDTrfChunk {
  int e, su, sd, kv;
};
struct DDTrfRow {
  double* o;
  const double* a;   // the level below (e, e + 1_u, e - 1_u)
  const double* s2;  // two levels below (e), or none
  std::ptrdiff_t lo;
  const DDTrfChunk* chunk;
  int nchunk, ehi;
  double cuh, cul, rh, rl, kth, ktl;  // C_u, R, the s2 term's k/(2 eta)
  const double* kv;
  bool alo = true, s2lo = true;  // a, s2 with low halves (the kernel in double)
};
// o(e) = C_u a(e) - R a(e + 1_u) + kn(k) a(e - 1_u) + kt s2(e) (bra to ket)
// or (C_u a(e) - a(e + 1_u) + kn(k) a(e - 1_u) + kt s2(e)) R (ket to bra):
// each product's error exact (FMA or Dekker's split, the same bits), the
// terms summed with exact two-sums, their errors in double, the pair
// not renormalised (as dd_axpz1).
using DDTrfKernel = void (*)(const DDTrfRow&, bool ket_to_bra);
// The form that runs now (cpufeat.h): plain, with FMA (avx2), or with FMA
// and AVX-512's 32 registers, still four-wide (avx512).
DDTrfKernel dd_trf_kernel();
// The same row in double (entries hi + lo rounded, or hi alone where alo /
// s2lo is false; the coefficients' high halves; no low halves written),
// for the top levels, whose rounding the fewest later levels amplify.
DDTrfKernel dd_trf_kernel_double();
// One quartet's vertical recursion in double-double (a wide class's list
// of one quartet): function g's orders at h + ld (g - 1), each value x held
// as (hi, d) lo further on, x = hi - d (ld_get's halves); the s column's
// orders 0..top set. Forms the functions of levels 1 .. v + 1 (orders top
// - l + 1 of level l) as the long-double recursion does, each value
// renormalised: [a + 1_i]^m = X_i [a]^m + Y_i [a]^(m+1) + k/(2 zeta)
// ([a - 1_i]^m - rho/zeta [a - 1_i]^(m+1)), k the exponent i of a. Vectors
// of four orders: ld at least top + 4 (a column's last vector reads and
// writes inside it; its lanes past the orders written as 0).
struct DDVrr {
  double* h;
  std::ptrdiff_t ld, lo;
  int top, v;
  const double *X, *Y;  // X_u, Y_u, u = 1..3
  const double* c;      // k/(2 zeta), k = 1..: hi c[2 (k - 1)], lo c[2 k - 1]
  double rh, rl;        // rho/zeta
};
using DDVrrKernel = void (*)(const DDVrr&);
// The form that runs now, as dd_trf_kernel (every form the same bits).
DDVrrKernel dd_vrr_kernel();
// (yh, yl) = the exact two-sum of (xh, xl) over n values (a pair
// renormalised), dd_two_sum's operations.
void dd_renorm(const double* xh, const double* xl, double* yh, double* yl, std::ptrdiff_t n);
// y = x rounded to double.
void dd_copy(DDv x, double* y, std::ptrdiff_t n);
// hi + lo = v exactly (lo = +0 for v a double).
[[gnu::always_inline]] inline void dd_split(long double v, double& hi, double& lo) {
  hi = static_cast<double>(v);
  lo = static_cast<double>(v - hi);
}

// A long double value x as split halves, p[0] = double(x) and p[lo] =
// double(p[0] - x) (exact), read back as p[0] - p[lo] (exact; -0 stays -0):
// the one-quartet long-double recursion and transfer keep their columns
// so, without 80-bit loads and stores.
[[gnu::always_inline]] inline long double ld_get(const double* p, std::ptrdiff_t lo) {
  return static_cast<long double>(p[0]) - p[lo];
}
[[gnu::always_inline]] inline void ld_put(double* p, std::ptrdiff_t lo, long double v) {
  const double h = static_cast<double>(v);
  p[0] = h;
  p[lo] = static_cast<double>(h - v);
}

// (th, tl) += (xh, xl), renormalised.
[[gnu::always_inline]] inline void dd_add_to(double& th, double& tl, double xh, double xl) {
  double s, d;
  dd_two_sum(th, xh, s, d);
  const double e = d + (tl + xl);
  th = s + e;
  tl = e - (th - s);
}

// t(list(m)) = (store) or += get(m) = (hi, lo), m = 0..n-1, t 1-based by
// position. Inline: the digestion calls it per value on lists of one
// quartet.
template <class Get>
[[gnu::always_inline]] inline void dd_scatter_by(bool store, int n, Get get, DDv t,
                                                 const int* list) {
  for (int m = 0; m < n; ++m) {
    double xh, xl;
    get(m, xh, xl);
    const std::ptrdiff_t q = list[m] - 1;
    if (store) {
      t.hi[q] = xh;
      t.lo[q] = xl;
      continue;
    }
    dd_add_to(t.hi[q], t.lo[q], xh, xl);
  }
}

// t(i ts) = (store) or += p(i ps), i = 0..n-1 (pairs from the views' starts,
// strides in elements): dd_scatter_by's operations over one row (the
// digestion of one listed quartet), the same bits with FMA or without.
void dd_scatter_row(bool store, DDv t, std::ptrdiff_t ts, DDv p, std::ptrdiff_t ps,
                    std::ptrdiff_t n);

// From p in long double (split exactly).
[[gnu::always_inline]] inline void dd_scatter(bool store, int n, const long double* p, DDv t,
                                              const int* list) {
  dd_scatter_by(
      store, n, [p](int m, double& h, double& l) __attribute__((always_inline)) { dd_split(p[m], h, l); },
      t, list);
}

// The same from a double-double source p (each value already split as
// dd_scatter splits a long double).
[[gnu::always_inline]] inline void dd_scatter(bool store, int n, DDv p, DDv t, const int* list) {
  dd_scatter_by(
      store, n,
      [p](int m, double& h, double& l) __attribute__((always_inline)) {
        h = p.hi[m];
        l = p.lo[m];
      },
      t, list);
}

}  // namespace xal
