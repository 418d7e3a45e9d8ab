#include "integrals/engine/ddvec.h"

#include "integrals/engine/cpufeat.h"
#include "integrals/engine/datlog.h"
#include "integrals/engine/listclones.h"

#include <algorithm>
#include <type_traits>

namespace xal {

namespace {

using Idx = std::ptrdiff_t;

// Four-wide steps (GCC vectors: ymm with AVX2, SSE pairs otherwise).
using V4 = double __attribute__((vector_size(32)));
// The V4 helpers are always inline: no call passes a vector.
#pragma GCC diagnostic ignored "-Wpsabi"

[[gnu::always_inline]] inline V4 ld4(const double* p) {
  V4 v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
[[gnu::always_inline]] inline V4 bc4(double x) { return V4{x, x, x, x}; }

// a per element (a list) or one for all (a double).
[[gnu::always_inline]] inline double a_at(const double* __restrict a, Idx v) { return a[v]; }
[[gnu::always_inline]] inline double a_at(double a, Idx) { return a; }

// The kernels of dd_axpz over plain pointers (the loop of a clone taking
// the views by value is left scalar), rounded to double into y or not. y
// is never x or z: the recurrence writes another column.
template <bool kRound, class A>
[[gnu::always_inline]] inline void axpz_body(double* __restrict yh, double* __restrict yl, A a,
                                             const double* __restrict xh,
                                             const double* __restrict xl,
                                             const double* __restrict zh,
                                             const double* __restrict zl, Idx n) {
  for (Idx v = 0; v < n; ++v) {
    double h, l;
    dd_axpz1<false>(a_at(a, v), xh[v], xl[v], zh[v], zl[v], h, l);
    if constexpr (kRound) {
      yh[v] = h + l;
    } else {
      yh[v] = h;
      yl[v] = l;
    }
  }
}

// a b + c rounded once (the FMA kernels' steps are built for that
// processor alone).
#define XAL_FMA_STEP gnu::always_inline, gnu::target("avx2,fma")
[[XAL_FMA_STEP]] inline double fma_of(double a, double b, double c) {
  return __builtin_fma(a, b, c);
}
[[XAL_FMA_STEP]] inline V4 fma_of(V4 a, V4 b, V4 c) { return __builtin_ia32_vfmaddpd256(a, b, c); }

// dd_axpz1<true>'s step with three of its eight sums on the multiply-add
// units (b 1 + c and c - b as c + b (-1), each rounded once: the same
// bits), which otherwise take three operations to the adders' eight.
template <class T>
[[XAL_FMA_STEP]] inline void axpz_fma_step(T a, T xh, T xl, T zh, T zl, T one, T mone,
                                                 T& hi, T& lo) {
  const T p = a * xh;
  T e = fma_of(a, xh, -p);
  e = fma_of(a * xl, one, e);
  hi = p + zh;
  const T bb = hi - p;
  const T t = (p - (hi - bb)) + fma_of(bb, mone, zh);
  lo = t + fma_of(e, one, zl);
}

// The FMA kernels four at a time, each value loaded once.
template <bool kRound, class A>
[[XAL_FMA_STEP]] inline void axpz_body_fma(double* __restrict yh, double* __restrict yl,
                                                 A a, const double* __restrict xh,
                                                 const double* __restrict xl,
                                                 const double* __restrict zh,
                                                 const double* __restrict zl, Idx n) {
  V4 one = bc4(1.0), mone = bc4(-1.0);
  asm("" : "+x"(one), "+x"(mone));  // not folded back to sums
  constexpr bool kOne = std::is_same_v<A, double>;
  V4 a1{};
  if constexpr (kOne) a1 = bc4(a);
  Idx v = 0;
  for (; v + 4 <= n; v += 4) {
    V4 x = ld4(xh + v), z = ld4(zh + v);
    asm("" : "+x"(x), "+x"(z));  // in registers, not read again by each operation
    V4 av, h, l;
    if constexpr (kOne) {
      av = a1;
    } else {
      av = ld4(a + v);
    }
    axpz_fma_step(av, x, ld4(xl + v), z, ld4(zl + v), one, mone, h, l);
    if constexpr (kRound) {
      h = h + l;
      __builtin_memcpy(yh + v, &h, sizeof h);
    } else {
      __builtin_memcpy(yh + v, &h, sizeof h);
      __builtin_memcpy(yl + v, &l, sizeof l);
    }
  }
  for (; v < n; ++v) {
    double h, l;
    axpz_fma_step(a_at(a, v), xh[v], xl[v], zh[v], zl[v], one[0], mone[0], h, l);
    if constexpr (kRound) {
      yh[v] = h + l;
    } else {
      yh[v] = h;
      yl[v] = l;
    }
  }
}

// The plain form (the avx2 form is the FMA kernel below).
template <bool kRound>
void axpz_kernel(double* yh, double* yl, const double* a, const double* xh,
                 const double* xl, const double* zh, const double* zl, Idx n) {
  axpz_body<kRound>(yh, yl, a, xh, xl, zh, zl, n);
}

template <bool kRound>
[[gnu::target("avx2,fma")]] void axpz_kernel_fma(double* yh, double* yl, const double* a,
                                                 const double* xh, const double* xl,
                                                 const double* zh, const double* zl, Idx n) {
  axpz_body_fma<kRound>(yh, yl, a, xh, xl, zh, zl, n);
}

template <bool kRound>
void axpz_kernel1(double* yh, double* yl, double a, const double* xh,
                  const double* xl, const double* zh, const double* zl, Idx n) {
  axpz_body<kRound>(yh, yl, a, xh, xl, zh, zl, n);
}

template <bool kRound>
[[gnu::target("avx2,fma")]] void axpz_kernel1_fma(double* yh, double* yl, double a,
                                                  const double* xh, const double* xl,
                                                  const double* zh, const double* zl, Idx n) {
  axpz_body_fma<kRound>(yh, yl, a, xh, xl, zh, zl, n);
}

// Whether the FMA kernels run (cpufeat.h).
bool fma_units() { return kernel_form_on(KernelForm::avx2); }

// The form that runs.
template <bool kRound>
void axpz_any(double* yh, double* yl, const double* a, const double* xh, const double* xl,
              const double* zh, const double* zl, Idx n) {
  (fma_units() ? axpz_kernel_fma<kRound> : axpz_kernel<kRound>)(yh, yl, a, xh, xl, zh, zl, n);
}


// p + e = a b exactly.
template <bool kFma>
[[gnu::always_inline]] inline void two_prod4(V4 a, V4 b, V4& p, V4& e) {
  p = a * b;
  if constexpr (kFma) {
    e = __builtin_ia32_vfmaddpd256(a, b, -p);
  } else {
    const V4 k = bc4(134217729.0);  // 2^27 + 1
    const V4 ca = k * a, cb = k * b;
    const V4 ah = ca - (ca - a), al = a - ah, bh = cb - (cb - b), bl = b - bh;
    e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
  }
}
// s + t = a + b exactly.
[[gnu::always_inline]] inline void two_sum4(V4 a, V4 b, V4& s, V4& t) {
  s = a + b;
  const V4 bb = s - a;
  t = (a - (s - bb)) + (b - bb);
}
// s + t = a - b exactly, as two_sum4(a, -b) (x - y is x + (-y)).
[[gnu::always_inline]] inline void two_diff4(V4 a, V4 b, V4& s, V4& t) {
  s = a - b;
  const V4 bb = s - a;
  t = (a - (s - bb)) - (b + bb);
}
// Sums of the four-wide steps: on the adders, or with FMA (Sum4<true>) on
// the multiply-add units, b 1 + c being b + c rounded once (the same
// bits), for steps with more sums than products (the adders would set
// their pace). one is hidden from the optimiser, which folds it back.
template <bool kFma>
struct Sum4 {
  V4 one = bc4(1.0);
  [[gnu::always_inline]] Sum4() {
    if constexpr (kFma) asm("" : "+x"(one));
  }
  [[gnu::always_inline]] V4 add(V4 a, V4 b) const {
    if constexpr (kFma) {
      return __builtin_ia32_vfmaddpd256(a, one, b);
    } else {
      return a + b;
    }
  }
};

// (xh + xl)(ch + cl) as p + e (the xl cl term left out); its two sums on
// the multiply-add units with FMA.
template <bool kFma>
[[gnu::always_inline]] inline void dd_mul4(const Sum4<kFma>& S, V4 xh, V4 xl, V4 ch, V4 cl, V4& p,
                                           V4& e) {
  two_prod4<kFma>(xh, ch, p, e);
  e = S.add(e, S.add(xh * cl, xl * ch));
}

template <bool kFma, bool kKb, bool kS2>
[[gnu::always_inline]] inline void trf_row_body(const DDTrfRow& w) {
  // The row's fields in locals: the stores cannot change them.
  const Idx lo = w.lo;
  double* __restrict const out = w.o;
  const double* __restrict const in = w.a;
  const double* __restrict const in2 = w.s2;
  const DDTrfChunk* const chunk = w.chunk;
  const double* __restrict const kvt = w.kv;
  const int nchunk = w.nchunk, ehi = w.ehi;
  const V4 cuh = bc4(w.cuh), cul = bc4(w.cul), kth = bc4(w.kth), ktl = bc4(w.ktl);
  // Bra to ket: R's term subtracted; ket to bra: R at the end. (The
  // product by R negated is the product by -R exactly: no registers for -R.)
  const V4 rh = bc4(w.rh), rl = bc4(w.rl);
  const V4 zero = bc4(0.0);
  const Sum4<kFma> S;
  for (int c = 0; c < nchunk; ++c) {
    const DDTrfChunk u = chunk[c];
    const int e = u.e;
    const double* kp = kvt + u.kv;
    const V4 knh = ld4(kp), knl = ld4(kp + 4), kz = ld4(kp + 8);
    const double* a = in + e;
    // Where k is 0 the term reads a(e) (e - sd may be unset).
    const V4 ah = ld4(a), al = ld4(a + lo);
    const V4 dh = kz == zero ? ah : ld4(a - u.sd);
    const V4 dl = kz == zero ? al : ld4(a - u.sd + lo);
    V4 s, E, p, q, t;
    dd_mul4(S, ah, al, cuh, cul, s, E);
    if constexpr (kKb) {
      p = ld4(a + u.su);
      q = ld4(a + u.su + lo);
    } else {
      dd_mul4(S, ld4(a + u.su), ld4(a + u.su + lo), rh, rl, p, q);
    }
    two_diff4(s, p, s, t);
    E = E + (t - q);
    dd_mul4(S, dh, dl, knh, knl, p, q);
    two_sum4(s, p, s, t);
    E = E + (t + q);
    if constexpr (kS2) {
      const double* b = in2 + e;
      dd_mul4(S, ld4(b), ld4(b + lo), kth, ktl, p, q);
      two_sum4(s, p, s, t);
      E = E + (t + q);
    }
    // The pair not renormalised (s + E is the value).
    if constexpr (kKb) {
      two_prod4<kFma>(s, rh, p, q);
      E = q + S.add(s * rl, E * rh);
      s = p;
    }
    double* o = out + e;
    if (e + 4 <= ehi + 1) [[likely]] {
      __builtin_memcpy(o, &s, sizeof s);
      __builtin_memcpy(o + lo, &E, sizeof E);
    } else {
      // The lanes up to ehi from the registers (a copy through the stack
      // made GCC store both vectors there on every chunk).
      const int m = ehi - e + 1;
      if (m > 0) {
        o[0] = s[0];
        o[lo] = E[0];
      }
      if (m > 1) {
        o[1] = s[1];
        o[1 + lo] = E[1];
      }
      if (m > 2) {
        o[2] = s[2];
        o[2 + lo] = E[2];
      }
    }
  }
}

template <bool kFma>
[[gnu::always_inline]] inline void trf_row_any(const DDTrfRow& w, bool kb) {
  if (kb) {
    w.s2 ? trf_row_body<kFma, true, true>(w) : trf_row_body<kFma, true, false>(w);
  } else {
    w.s2 ? trf_row_body<kFma, false, true>(w) : trf_row_body<kFma, false, false>(w);
  }
}
void trf_row(const DDTrfRow& w, bool kb) { trf_row_any<false>(w, kb); }
[[gnu::target("avx2,fma")]] void trf_row_fma(const DDTrfRow& w, bool kb) {
  trf_row_any<true>(w, kb);
}
// The same four-wide steps with AVX-512's 32 vector registers (no spills).
[[gnu::target("avx2,fma,avx512f,avx512vl")]] void trf_row_fma32(const DDTrfRow& w, bool kb) {
  trf_row_any<true>(w, kb);
}

// The same row in double: each entry of a double-double level hi + lo
// rounded, the coefficients' high halves, the terms summed in the
// double-double kernel's order; no low halves written. kAlo, kS2lo: the
// level below, two below, double-double (else read hi alone). No FMA, so
// every form gives the same bits.
template <bool kKb, bool kS2, bool kAlo, bool kS2lo>
[[gnu::always_inline]] inline void trf_rowd_body(const DDTrfRow& row) {
  const DDTrfRow w = row;  // a copy the stores cannot change
  const Idx lo = w.lo;
  const V4 cu = bc4(w.cuh), kt = bc4(w.kth), r = bc4(w.rh), zero = bc4(0.0);
  const auto at = [lo](const double* p, auto wide) {
    if constexpr (decltype(wide)::value) {
      return ld4(p) + ld4(p + lo);
    } else {
      return ld4(p);
    }
  };
  const std::bool_constant<kAlo> alo;
  for (int c = 0; c < w.nchunk; ++c) {
    const DDTrfChunk u = w.chunk[c];
    const int e = u.e;
    const double* kp = w.kv + u.kv;
    const V4 kn = ld4(kp), kz = ld4(kp + 8);
    const double* a = w.a + e;
    const V4 av = at(a, alo);
    const V4 dv = kz == zero ? av : at(a - u.sd, alo);
    const V4 up = at(a + u.su, alo);
    V4 s = cu * av - (kKb ? up : up * r);
    s = s + dv * kn;
    if constexpr (kS2) s = s + at(w.s2 + e, std::bool_constant<kS2lo>()) * kt;
    if constexpr (kKb) s = s * r;
    double* o = w.o + e;
    if (e + 4 <= w.ehi + 1) [[likely]] {
      __builtin_memcpy(o, &s, sizeof s);
    } else {
      // As trf_row_body: the lanes from the register.
      const int m = w.ehi - e + 1;
      if (m > 0) o[0] = s[0];
      if (m > 1) o[1] = s[1];
      if (m > 2) o[2] = s[2];
    }
  }
}

template <bool kKb, bool kS2>
[[gnu::always_inline]] inline void trf_rowd_in(const DDTrfRow& w) {
  if (w.alo) {
    w.s2lo ? trf_rowd_body<kKb, kS2, true, true>(w) : trf_rowd_body<kKb, kS2, true, false>(w);
  } else {
    w.s2lo ? trf_rowd_body<kKb, kS2, false, true>(w) : trf_rowd_body<kKb, kS2, false, false>(w);
  }
}
XAL_LIST_FORMS(void, trf_rowd, (const DDTrfRow& w, bool kb), (w, kb)) {
  if (kb) {
    w.s2 ? trf_rowd_in<true, true>(w) : trf_rowd_in<true, false>(w);
  } else {
    w.s2 ? trf_rowd_in<false, true>(w) : trf_rowd_in<false, false>(w);
  }
}

// One column of the double-double recursion: o = x b + y b' (b' one order
// up), full: + c (a - rho/zeta a'); values as (hi, d), x = hi - d (so the
// low halves enter and leave negated), M orders four at a time.
template <bool kFma>
[[gnu::always_inline]] inline void vrr_column(const Sum4<kFma>& S, double* __restrict o,
                                              const double* __restrict b,
                                              const double* __restrict a, Idx lo, double xd,
                                              double yd, bool full, V4 ch, V4 cl, V4 rh, V4 rl,
                                              int M) {
  const V4 x = bc4(xd), y = bc4(yd), nx = bc4(-xd), ny = bc4(-yd), nrh = -rh;
  const V4 zero = bc4(0.0), lane{0.0, 1.0, 2.0, 3.0};
  for (int m = 0; m < M; m += 4) {
    V4 p, e, q, f, s, t;
    two_prod4<kFma>(x, ld4(b + m), p, e);
    e = S.add(e, nx * ld4(b + m + lo));
    two_prod4<kFma>(y, ld4(b + m + 1), q, f);
    f = S.add(f, ny * ld4(b + m + 1 + lo));
    two_sum4(p, q, s, t);
    V4 l = t + (e + f);
    if (full) {
      const V4 a1 = ld4(a + m + 1);
      two_prod4<kFma>(rh, a1, p, e);
      e = e + S.add(rl * a1, nrh * ld4(a + m + 1 + lo));
      two_diff4(ld4(a + m), p, q, t);
      const V4 dl = t - (ld4(a + m + lo) + e);
      dd_mul4(S, q, dl, ch, cl, p, e);
      two_sum4(s, p, s, t);
      l = l + (t + e);
    }
    V4 hi = s + l;
    V4 d = (hi - s) - l;
    if (m + 4 > M) {
      const auto in = lane < bc4(double(M - m));
      hi = in ? hi : zero;
      d = in ? d : zero;
    }
    __builtin_memcpy(o + m, &hi, sizeof hi);
    __builtin_memcpy(o + m + lo, &d, sizeof d);
  }
}

// The recursion's levels in vrr_split's order (twelblk.cpp).
template <bool kFma>
[[gnu::always_inline]] inline void vrr_body(const DDVrr& w) {
  const LogicTables& t = logtab;
  const Sum4<kFma> S;
  const Idx ld = w.ld, lo = w.lo;
  const V4 rh = bc4(w.rh), rl = bc4(w.rl), zero = bc4(0.0);
  double* const h = w.h - ld;  // function g at h + ld g
  const int top = w.top;
  for (int u = 1; u <= 3; ++u)
    vrr_column(S, h + ld * (1 + u), h + ld, nullptr, lo, w.X[u - 1], w.Y[u - 1], false, zero,
               zero, rh, rl, top);
  for (int lam = 1; lam <= w.v; ++lam) {
    const int M = top - lam;
    if (M <= 0) break;
    for (int a = t.c3prev[lam] + 1; a <= t.c3tab[lam]; ++a) {
      for (int i = t.dirlst[a]; i <= 3; ++i) {
        const int b = t.idup[a][i];
        const int k = t.nxyz[b][i], g = t.idup[b][i];
        vrr_column(S, h + ld * g, h + ld * b, h + ld * a, lo, w.X[i - 1], w.Y[i - 1], true,
                   bc4(w.c[2 * (k - 1)]), bc4(w.c[2 * k - 1]), rh, rl, M);
        for (int j = i + 1; j <= 3; ++j)
          vrr_column(S, h + ld * t.idup[b][j], h + ld * b, nullptr, lo, w.X[j - 1], w.Y[j - 1],
                     false, zero, zero, rh, rl, M);
      }
    }
  }
}

void vrr_plain(const DDVrr& w) { vrr_body<false>(w); }
[[gnu::target("avx2,fma")]] void vrr_fma(const DDVrr& w) { vrr_body<true>(w); }
// The same four-wide steps with AVX-512's 32 vector registers (no spills).
[[gnu::target("avx2,fma,avx512f,avx512vl")]] void vrr_fma32(const DDVrr& w) { vrr_body<true>(w); }

}  // namespace

void dd_axpz(double* y, const double* a, DDv x, DDv z, Idx n) {
  axpz_any<true>(y, nullptr, a, x.hi, x.lo, z.hi, z.lo, n);
}

void dd_axpz(DDv y, const double* a, DDv x, DDv z, Idx n) {
  axpz_any<false>(y.hi, y.lo, a, x.hi, x.lo, z.hi, z.lo, n);
}

DDKernel dd_axpz_kernel(bool round) {
  const bool fma = fma_units();
  if (round) return fma ? axpz_kernel_fma<true> : axpz_kernel<true>;
  return fma ? axpz_kernel_fma<false> : axpz_kernel<false>;
}

DDKernel1 dd_axpz_kernel1(bool round) {
  const bool fma = fma_units();
  if (round) return fma ? axpz_kernel1_fma<true> : axpz_kernel1<true>;
  return fma ? axpz_kernel1_fma<false> : axpz_kernel1<false>;
}

namespace {

// The add of dd_scatter_by over a row: the plain form, and the form with
// FMA, which takes four of its eleven sums to the multiply-add units
// (each rounded once: the same bits).
void scatter_row_add(DDv t, Idx ts, DDv p, Idx ps, Idx n) {
  for (Idx i = 0; i < n; ++i) {
    double* const th = t.hi + i * ts;
    double* const tl = t.lo + i * ts;
    dd_add_to(*th, *tl, p.hi[i * ps], p.lo[i * ps]);
  }
}
[[gnu::target("avx2,fma")]] void scatter_row_add_fma(DDv t, Idx ts, DDv p, Idx ps, Idx n) {
  double one = 1.0, mone = -1.0;
  asm("" : "+x"(one), "+x"(mone));  // not folded back to sums
  for (Idx i = 0; i < n; ++i) {
    double* const th = t.hi + i * ts;
    double* const tl = t.lo + i * ts;
    const double a = *th, b = p.hi[i * ps];
    const double s = a + b, bb = s - a;
    const double d = (a - (s - bb)) + __builtin_fma(bb, mone, b);
    const double e = __builtin_fma(d, one, __builtin_fma(*tl, one, p.lo[i * ps]));
    const double h = s + e;
    *th = h;
    *tl = e - __builtin_fma(s, mone, h);
  }
}

}  // namespace

void dd_scatter_row(bool store, DDv t, Idx ts, DDv p, Idx ps, Idx n) {
  if (store) {
    for (Idx i = 0; i < n; ++i) {
      t.hi[i * ts] = p.hi[i * ps];
      t.lo[i * ts] = p.lo[i * ps];
    }
    return;
  }
  (fma_units() ? scatter_row_add_fma : scatter_row_add)(t, ts, p, ps, n);
}

XAL_LIST_FORMS(void, dd_renorm,
               (const double* __restrict xh, const double* __restrict xl, double* __restrict yh,
                double* __restrict yl, Idx n),
               (xh, xl, yh, yl, n)) {
  for (Idx v = 0; v < n; ++v) dd_two_sum(xh[v], xl[v], yh[v], yl[v]);
}

void dd_copy(DDv x, double* y, Idx n) {
  for (Idx v = 0; v < n; ++v) y[v] = x.hi[v] + x.lo[v];
}

// Of a kernel's forms plain, with FMA (avx2) and with FMA and AVX-512's 32
// registers (avx512), the widest on (cpufeat.h).
template <class K>
K form_on(K plain, K fma, K fma32) {
  if (kernel_form_on(KernelForm::avx512)) return fma32;
  return fma_units() ? fma : plain;
}

DDVrrKernel dd_vrr_kernel() { return form_on<DDVrrKernel>(vrr_plain, vrr_fma, vrr_fma32); }

DDTrfKernel dd_trf_kernel() { return form_on<DDTrfKernel>(trf_row, trf_row_fma, trf_row_fma32); }
DDTrfKernel dd_trf_kernel_double() { return trf_rowd; }

}  // namespace xal
