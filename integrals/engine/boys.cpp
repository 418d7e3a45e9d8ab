// Boys function: tables, fast and reference evaluators.
#include "integrals/engine/boys.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <immintrin.h>

#include "integrals/engine/cpufeat.h"
#include "integrals/engine/listclones.h"
#include "integrals/engine/rys.h"
#include "integrals/engine/vexp.h"

namespace xal {

namespace {

constexpr double kScale = 1.1283791670955126;  // 2/sqrt(pi)
constexpr double kScale12 = 1.128379167096;    // the tables' 12-decimal scale
constexpr int kOrders = 25;
constexpr int kNear = 500;
constexpr int kFar = 2000;
// A grid point's orders in overlapping windows of one cache line: window w
// holds orders 4w..4w+7, so the five orders m..m+4 of a Taylor step at
// order m (m <= 20) lie in window m/4, one line.
constexpr int kWin = 8;
constexpr int kWindows = 6;
constexpr int kRow = kWin * kWindows;

struct BoysTables {
  alignas(64) double rows[kNear + kFar][kRow];  // the near grid, then the far one
  alignas(64) double zero[kWin];  // the cell of arguments off the table
  double rinv[21];  // 1/(2i + 1)
};
BoysTables tab;

// Orders 0..kOrders-1 of one grid point into its windows.
void setrow(double* row, const double* g) {
  for (int w = 0; w < kWindows; ++w)
    for (int i = 0; i < kWin; ++i) {
      const int k = 4 * w + i;
      row[kWin * w + i] = k < kOrders ? g[k] : 0.0;
    }
}

// The table path, 0 < T < 44 and m <= 20: G_m by a fourth-order Taylor
// step at the nearest grid point (cell: G_m..G_m+4 there and the step d),
// then downward recursion into g[0..m] (boystable).
inline const double* cell(double t, int m, double& d) {
  const double* row;
  if (t < 5) {
    const int j = static_cast<int>(100 * t + 1);
    row = tab.rows[j - 1];
    d = t - (2 * j - 1) * 0.005;
  } else {
    const int j = static_cast<int>(50 * (t - 5) + 1);
    row = tab.rows[kNear + j - 1];
    d = (t - 5) - (2 * j - 1) * 0.01;
  }
  return row + kWin * (m >> 2) + (m & 3);
}

inline double taylor(const double* gk, double d) {
  return (((gk[4] * 0.25 * d - gk[3]) * (1.0 / 3.0) * d + gk[2]) * 0.5 * d - gk[1]) * d + gk[0];
}

inline double boystop(double t, int m) {
  double d;
  const double* gk = cell(t, m, d);
  return taylor(gk, d);
}

inline void boystable(double t, int m, double* g) {
  double gi = boystop(t, m);
  g[m] = gi;
  if (m == 0) return;
  const double e = kScale * std::exp(-t), t2 = 2 * t;
  for (int i = m; i >= 1; --i) {
    gi = (t2 * gi + e) * tab.rinv[i - 1];
    g[i - 1] = gi;
  }
}

// Upward recursion from G_0 = 1/sqrt(T), with e = s exp(-T) (0 where it
// is negligible): G_i = ((i - 1/2) G_(i-1) - e/2) / T. Stable for i < T.
void upward(double t, int m, double e, double* g) {
  const double rt = 1.0 / t, he = 0.5 * e;
  g[0] = std::sqrt(rt);
  for (int i = 1; i <= m; ++i) g[i] = ((i - 0.5) * g[i - 1] - he) * rt;
}

// The table cell of each lane's T at the order whose first row entry is at
// basev (0 < T < 44 by tabm; the zero cell zcell elsewhere), prefetched, and
// d = T - the cell's centre: near j = int(100 T + 1), d = T - (2j - 1) 0.005;
// far the same in T - 5 with 50 and 0.01.
__attribute__((target("avx2"), always_inline)) inline __m256i cell4(__m256d x, __m256d tabm,
                                                                   __m256i basev, __m256i zcell,
                                                                   __m256d& d) {
  const __m256d one = _mm256_set1_pd(1.0), five = _mm256_set1_pd(5.0);
  const __m256d pts_near = _mm256_set1_pd(100.0), pts_far = _mm256_set1_pd(50.0);
  const __m256d h_near = _mm256_set1_pd(0.005), h_far = _mm256_set1_pd(0.01);
  const __m128i one32 = _mm_set1_epi32(1), row32 = _mm_set1_epi32(kRow);
  const __m256i farv = _mm256_set1_epi64x(8LL * kNear * kRow);  // bytes to the far grid
  const __m256d nearm = _mm256_cmp_pd(x, five, _CMP_LT_OQ);
  const __m256d u = _mm256_blendv_pd(_mm256_sub_pd(x, five), x, nearm);
  const __m256d pts = _mm256_blendv_pd(pts_far, pts_near, nearm);
  const __m256d h = _mm256_blendv_pd(h_far, h_near, nearm);
  const __m128i k = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(pts, u), one));
  const __m256d odd = _mm256_cvtepi32_pd(_mm_sub_epi32(_mm_add_epi32(k, k), one32));
  d = _mm256_sub_pd(u, _mm256_mul_pd(odd, h));
  const __m256i at = _mm256_add_epi64(
      _mm256_add_epi64(basev, _mm256_andnot_si256(_mm256_castpd_si256(nearm), farv)),
      _mm256_slli_epi64(_mm256_cvtepi32_epi64(_mm_mullo_epi32(_mm_sub_epi32(k, one32), row32)),
                        3));
  const __m256i cellp = _mm256_blendv_epi8(zcell, at, _mm256_castpd_si256(tabm));
  alignas(32) const double* p[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(p), cellp);
  for (int l = 0; l < 4; ++l) __builtin_prefetch(p[l]);
  return cellp;
}

// 0 < T < 44: the lanes that take the table.
__attribute__((target("avx2"), always_inline)) inline __m256d tabmask(__m256d x) {
  return _mm256_and_pd(_mm256_cmp_pd(x, _mm256_setzero_pd(), _CMP_GT_OQ),
                       _mm256_cmp_pd(x, _mm256_set1_pd(44.0), _CMP_LT_OQ));
}

// What the list form needs of each quartet j < n (n >= 4) of a piece, by
// path: 0 < T < 44 the cell at order m (cell4: gk, dt), 2T and the scale
// (t2, sc); T >= 44 1/T and the scale (rt, su) and all ones in up; zeros
// (gk: the zero cell) where the path is not taken. Four at a time without
// branches (the paths mix at random along a list), the last four again
// when n is not a multiple of 4. Returns 1 if a quartet takes the table,
// | 2 the upward recursion, | 4 neither (T <= 0).
__attribute__((target("avx2"))) int classify(int n, const double* t, const double* scale, int m,
                                             const double** gk, double* dt, double* t2, double* sc,
                                             double* rt, double* su, std::uint64_t* up) {
  const __m256d one = _mm256_set1_pd(1.0), top = _mm256_set1_pd(44.0);
  const auto base = reinterpret_cast<long long>(&tab.rows[0][0] + kWin * (m >> 2) + (m & 3));
  const __m256i basev = _mm256_set1_epi64x(base);
  const __m256i zcell = _mm256_set1_epi64x(reinterpret_cast<long long>(tab.zero));
  int flags = 0;
  for (int j0 = 0; j0 < n; j0 += 4) {
    const int j = std::min(j0, n - 4);
    const __m256d x = _mm256_loadu_pd(t + j), s = scale ? _mm256_loadu_pd(scale + j) : one;
    const __m256d tabm = tabmask(x);
    const __m256d upm = _mm256_cmp_pd(x, top, _CMP_GE_OQ);
    __m256d d;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(gk + j), cell4(x, tabm, basev, zcell, d));
    _mm256_storeu_pd(dt + j, _mm256_and_pd(d, tabm));
    _mm256_storeu_pd(t2 + j, _mm256_and_pd(_mm256_add_pd(x, x), tabm));
    _mm256_storeu_pd(sc + j, _mm256_and_pd(s, tabm));
    _mm256_storeu_pd(rt + j, _mm256_and_pd(_mm256_div_pd(one, x), upm));
    _mm256_storeu_pd(su + j, _mm256_and_pd(s, upm));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(up + j), _mm256_castpd_si256(upm));
    const int mt = _mm256_movemask_pd(tabm), mu = _mm256_movemask_pd(upm);
    flags |= (mt ? 1 : 0) | (mu ? 2 : 0) | ((mt | mu) != 15 ? 4 : 0);
  }
  return flags;
}

// The Taylor step for the four cells of gk[0..3] at d: each cell's first
// four orders in one load, turned into one vector per order; each lane the
// scalar step's operations in its order (no FMA).
__attribute__((target("avx2"), always_inline)) inline __m256d taylor4(const double* const* gk,
                                                                     __m256d d) {
  const __m256d q4 = _mm256_set1_pd(0.25), q3 = _mm256_set1_pd(1.0 / 3.0),
                q2 = _mm256_set1_pd(0.5);
  const double *p0 = gk[0], *p1 = gk[1], *p2 = gk[2], *p3 = gk[3];
  const __m256d r0 = _mm256_loadu_pd(p0), r1 = _mm256_loadu_pd(p1), r2 = _mm256_loadu_pd(p2),
                r3 = _mm256_loadu_pd(p3);
  // (r0 r1 r2 r3) by rows -> g0..g3 by orders.
  const __m256d lo01 = _mm256_unpacklo_pd(r0, r1), hi01 = _mm256_unpackhi_pd(r0, r1);
  const __m256d lo23 = _mm256_unpacklo_pd(r2, r3), hi23 = _mm256_unpackhi_pd(r2, r3);
  const __m256d g0 = _mm256_permute2f128_pd(lo01, lo23, 0x20);
  const __m256d g1 = _mm256_permute2f128_pd(hi01, hi23, 0x20);
  const __m256d g2 = _mm256_permute2f128_pd(lo01, lo23, 0x31);
  const __m256d g3 = _mm256_permute2f128_pd(hi01, hi23, 0x31);
  const __m256d g4 = _mm256_set_pd(p3[4], p2[4], p1[4], p0[4]);
  __m256d a = _mm256_sub_pd(_mm256_mul_pd(_mm256_mul_pd(g4, q4), d), g3);
  a = _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(a, q3), d), g2);
  a = _mm256_sub_pd(_mm256_mul_pd(_mm256_mul_pd(a, q2), d), g1);
  return _mm256_add_pd(_mm256_mul_pd(a, d), g0);
}

// gi[j] = taylor4 of gk[j..j+3] at dt[j..j+3], j < n (n >= 4).
__attribute__((target("avx2"))) void taylor_list(int n, const double* const* gk, const double* dt,
                                                 double* gi) {
  for (int j0 = 0; j0 < n; j0 += 4) {
    const int j = std::min(j0, n - 4);
    _mm256_storeu_pd(gi + j, taylor4(gk + j, _mm256_loadu_pd(dt + j)));
  }
}

// The list forms' first step over a chunk of nc >= 4, four at a time: the
// cell of each T at the order of base (cell4: gk, dt; the zero cell off
// the table). Whether any T takes the table.
__attribute__((target("avx2"))) inline bool locate(int nc, const double* tc, const double* base,
                                                   const double** gk, double* dt) {
  const __m256i basev = _mm256_set1_epi64x(reinterpret_cast<long long>(base));
  const __m256i zcell = _mm256_set1_epi64x(reinterpret_cast<long long>(tab.zero));
  int mt = 0;
  for (int j0 = 0; j0 < nc; j0 += 4) {
    const int j = std::min(j0, nc - 4);
    const __m256d x = _mm256_loadu_pd(tc + j);
    const __m256d tabm = tabmask(x);
    __m256d d;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(gk + j), cell4(x, tabm, basev, zcell, d));
    _mm256_storeu_pd(dt + j, d);
    mt |= _mm256_movemask_pd(tabm);
  }
  return mt != 0;
}

// The chunk of a list of n >= 4 that starts at i0: a last chunk of 1..3
// is taken as the list's last four.
inline void chunk_at(int n, int i0, int chunk, int& b, int& nc) {
  b = i0;
  nc = std::min(chunk, n - i0);
  if (nc < 4) {
    b = n - 4;
    nc = 4;
  }
}

// G_0 alone of the order-1 list form (scale 1), j < n (n >= 4): the cells,
// exp(-T) where 0 < T < 44, then per lane the table path's (2T G_1 + e) r_0
// (r_0 = 1 and the scale 1 are exact, left out), sqrt(1/T) where T >= 44
// and the closed form's value elsewhere (T <= 0, not a number).
__attribute__((target("avx2"))) void g0_list(int n, const double* t, double* out) {
  constexpr int kChunk = 64;
  alignas(64) double e[kChunk], dt[kChunk];
  const double* gk[kChunk];
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d top = _mm256_set1_pd(44.0), closed = _mm256_set1_pd(kScale);
  for (int i0 = 0; i0 < n; i0 += kChunk) {
    int b, nc;
    chunk_at(n, i0, kChunk, b, nc);
    const double* tc = t + b;
    double* o = out + b;
    if (locate(nc, tc, &tab.rows[0][0] + 1, gk, dt)) negexp_list(nc, tc, 44.0, kScale, e);
    for (int j0 = 0; j0 < nc; j0 += 4) {
      const int j = std::min(j0, nc - 4);
      const __m256d x = _mm256_loadu_pd(tc + j);
      const __m256d tabm = tabmask(x);
      const __m256d upm = _mm256_cmp_pd(x, top, _CMP_GE_OQ);
      __m256d v = closed;
      if (_mm256_movemask_pd(tabm)) {
        const __m256d gi = taylor4(gk + j, _mm256_loadu_pd(dt + j));
        const __m256d v0 =
            _mm256_add_pd(_mm256_mul_pd(_mm256_add_pd(x, x), gi), _mm256_loadu_pd(e + j));
        v = _mm256_blendv_pd(v, v0, tabm);
      }
      if (_mm256_movemask_pd(upm))
        v = _mm256_blendv_pd(v, _mm256_sqrt_pd(_mm256_div_pd(one, x)), upm);
      _mm256_storeu_pd(o + j, v);
    }
  }
}

// boysscaled for m = M (1..8), j < n (n >= 4), four at a time with every
// order in registers: per lane boyslist's operations of its path (the
// Taylor step and downward recursion, the upward recursion from
// 1/sqrt(T), or the closed form s/(2k + 1) of boysint), each order times
// the scale (1 without one).
template <int M>
__attribute__((target("avx2"))) void scaled_list(int n, const double* t, const double* scale,
                                                 double* out, std::ptrdiff_t stride) {
  constexpr int kChunk = 64;
  alignas(64) double e[kChunk], dt[kChunk];
  const double* gk[kChunk];
  const __m256d one = _mm256_set1_pd(1.0), half = _mm256_set1_pd(0.5),
                top = _mm256_set1_pd(44.0);
  const double* base = &tab.rows[0][0] + kWin * (M >> 2) + (M & 3);
  for (int i0 = 0; i0 < n; i0 += kChunk) {
    int b, nc;
    chunk_at(n, i0, kChunk, b, nc);
    const double* tc = t + b;
    double* o = out + b;
    locate(nc, tc, base, gk, dt);
    negexp_list(nc, tc, 100.0, kScale, e);
    for (int j0 = 0; j0 < nc; j0 += 4) {
      const int j = std::min(j0, nc - 4);
      const __m256d x = _mm256_loadu_pd(tc + j);
      const __m256d s = scale ? _mm256_loadu_pd(scale + b + j) : one;
      const __m256d tabm = tabmask(x);
      const __m256d upm = _mm256_cmp_pd(x, top, _CMP_GE_OQ);
      __m256d v[M + 1];
      for (int k = 0; k <= M; ++k) v[k] = _mm256_mul_pd(s, _mm256_set1_pd(kScale / (2 * k + 1)));
      const __m256d ev = _mm256_loadu_pd(e + j);
      if (_mm256_movemask_pd(tabm)) {
        __m256d gi = taylor4(gk + j, _mm256_loadu_pd(dt + j));
        const __m256d t2 = _mm256_add_pd(x, x);
        v[M] = _mm256_blendv_pd(v[M], _mm256_mul_pd(s, gi), tabm);
        for (int k = M; k >= 1; --k) {
          gi = _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(t2, gi), ev),
                             _mm256_set1_pd(tab.rinv[k - 1]));
          v[k - 1] = _mm256_blendv_pd(v[k - 1], _mm256_mul_pd(s, gi), tabm);
        }
      }
      if (_mm256_movemask_pd(upm)) {
        const __m256d rt = _mm256_div_pd(one, x), he = _mm256_mul_pd(half, ev);
        __m256d gi = _mm256_sqrt_pd(rt);
        v[0] = _mm256_blendv_pd(v[0], _mm256_mul_pd(s, gi), upm);
        for (int k = 1; k <= M; ++k) {
          gi = _mm256_mul_pd(_mm256_sub_pd(_mm256_mul_pd(_mm256_set1_pd(k - 0.5), gi), he), rt);
          v[k] = _mm256_blendv_pd(v[k], _mm256_mul_pd(s, gi), upm);
        }
      }
      for (int k = 0; k <= M; ++k) _mm256_storeu_pd(o + k * stride + j, v[k]);
    }
  }
}

}  // namespace

void boysexact(double t, int m, double* g) {
  if (m < 0) return;
  if (!(t > 0)) {
    for (int i = 0; i <= m; ++i) g[i] = kScale12 / (2 * i + 1);
    return;
  }
  // Relative tail of order m dropped by the upward form without exp(-T):
  // about T^(m-1/2) e^-T / (Gamma(m+1/2) (1 - (m-1/2)/T)).
  const double a = m + 0.5;
  if (t > a + 1) {
    const double lt = -t + (a - 1) * std::log(t) - std::lgamma(a) - std::log1p(-(a - 1) / t);
    if (lt < std::log(1e-16)) {
      upward(t, m, 0.0, g);
      return;
    }
  }
  const double e = kScale12 * std::exp(-t);
  const int mtop = static_cast<int>(2 * t + static_cast<double>(0.5f * m + 20.0f));
  double gi = e / (2 * mtop + 1);
  if (mtop <= m) g[mtop] = gi;
  for (int i = mtop - 1; i >= 0; --i) {
    gi = (2 * t * gi + e) / (2 * i + 1);
    if (i <= m) g[i] = gi;
  }
}

void boystab() {
  double buf[kOrders];
  for (int j = 1; j <= kNear; ++j) {
    boysexact((j - 0.5) * 0.01, kOrders - 1, buf);
    setrow(tab.rows[j - 1], buf);
  }
  for (int k = 1; k <= kFar; ++k) {
    boysexact((k - 0.5) * 0.02 + 5, kOrders - 1, buf);
    setrow(tab.rows[kNear + k - 1], buf);
  }
  for (int i = 0; i <= 20; ++i) tab.rinv[i] = 1.0 / (2 * i + 1);
}

void boysint(double t, int m, double* g) {
  if (m < 0) return;
  if (!(t > 0)) {
    for (int i = 0; i <= m; ++i) g[i] = kScale / (2 * i + 1);
    return;
  }
  if (t >= 44 && m <= 26) {
    // exp(-T) matters up to order 26 below T = 100.
    upward(t, m, t < 100 ? kScale * std::exp(-t) : 0.0, g);
    return;
  }
  if (m > 20 || t >= 44) {
    boysexact(t, m, g);
    return;
  }
  boystable(t, m, g);
}

namespace {

// boysscaled, or with only0 (m = 1, scale null) just its order-0 values:
// no exponential where T >= 44 (the upward form's G_0 takes none).
XAL_LIST_FORMS(void, boyslist,
               (int n, const double* t, int m, const double* scale, double* out,
                std::ptrdiff_t stride, bool only0),
               (n, t, m, scale, out, stride, only0)) {
  // Pieces of the list, with the same operations per quartet as boysint
  // (so the same values): the table cells located and prefetched, the
  // exponentials (which hide the cells' cache misses), the Taylor steps,
  // then the downward recursion (table) and the upward one (T >= 44)
  // across the piece, vectorised. Other quartets (T <= 0) are written
  // after.
  constexpr int kChunk = 64;
  alignas(64) double gi[kChunk], e[kChunk], t2[kChunk], sc[kChunk], dt[kChunk];
  alignas(64) double rt[kChunk], he[kChunk], su[kChunk], g[64];
  alignas(64) std::uint64_t up[kChunk];  // all ones where T >= 44
  const double* gk[kChunk];
  auto direct = [&](int i) {
    boysint(t[i], m, g);
    const double s = scale ? scale[i] : 1.0;
    for (int k = 0; k <= (only0 ? 0 : m); ++k) out[i + k * stride] = s * g[k];
  };
  if (m > 20) {
    for (int i = 0; i < n; ++i) direct(i);
    return;
  }
  int off[kChunk];
  for (int i0 = 0; i0 < n; i0 += kChunk) {
    const int nc = std::min(kChunk, n - i0);
    const double* tc = t + i0;
    int noff = 0, ntab = 0, nup = 0;
    // Four at a time where the processor has AVX2 and the piece holds four.
    const bool vec = kernel_form_on(KernelForm::avx2) && nc >= 4;
    if (vec) {
      const int f = classify(nc, tc, scale ? scale + i0 : nullptr, m, gk, dt, t2, sc, rt, su, up);
      ntab = f & 1;
      nup = f & 2;
      if (f & 4)
        for (int j = 0; j < nc; ++j)
          if (!(tc[j] > 0)) off[noff++] = j;
    }
    for (int j = 0; j < nc && !vec; ++j) {
      const double tj = tc[j], s = scale ? scale[i0 + j] : 1.0;
      gk[j] = tab.zero;
      dt[j] = t2[j] = sc[j] = rt[j] = su[j] = 0.0;
      up[j] = 0;
      if (tj > 0 && tj < 44) {
        gk[j] = cell(tj, m, dt[j]);
        __builtin_prefetch(gk[j]);
        t2[j] = 2 * tj;
        sc[j] = s;
        ++ntab;
      } else if (tj >= 44) {
        rt[j] = 1.0 / tj;
        su[j] = s;
        up[j] = ~std::uint64_t{0};
        ++nup;
      } else {
        off[noff++] = j;
      }
    }
    // exp(-T) where the table (0 < T < 44) or the upward form below 100
    // takes it.
    if (m > 0) negexp_list(nc, tc, only0 ? 44.0 : 100.0, kScale, e);
    double* o = out + i0;
    if (ntab > 0) {
      if (vec) {
        taylor_list(nc, gk, dt, gi);
      } else {
        for (int j = 0; j < nc; ++j) gi[j] = taylor(gk[j], dt[j]);
      }
      if (!only0)
        for (int j = 0; j < nc; ++j) o[m * stride + j] = sc[j] * gi[j];
      for (int k = m; k >= 1; --k) {
        const double r = tab.rinv[k - 1];
        double* ok = o + (k - 1) * stride;
        for (int j = 0; j < nc; ++j) {
          gi[j] = (t2[j] * gi[j] + e[j]) * r;
          ok[j] = sc[j] * gi[j];
        }
      }
    }
    if (nup > 0) {
      // G_0 = 1/sqrt(T), G_k = ((k - 1/2) G_(k-1) - e/2) / T; over the
      // table's values only where T >= 44.
      for (int j = 0; j < nc; ++j) he[j] = m > 0 ? 0.5 * e[j] : 0.0;
      for (int j = 0; j < nc; ++j) gi[j] = std::sqrt(rt[j]);
      for (int k = 0; k <= (only0 ? 0 : m); ++k) {
        const double h = k - 0.5;
        double* ok = o + k * stride;
        if (k > 0)
          for (int j = 0; j < nc; ++j) gi[j] = (h * gi[j] - he[j]) * rt[j];
        if (ntab > 0) {
          // A select by the bits, so that the loop stays vectorised.
          for (int j = 0; j < nc; ++j) {
            const auto a = std::bit_cast<std::uint64_t>(su[j] * gi[j]);
            const auto b = std::bit_cast<std::uint64_t>(ok[j]);
            ok[j] = std::bit_cast<double>((a & up[j]) | (b & ~up[j]));
          }
        } else {
          for (int j = 0; j < nc; ++j) ok[j] = su[j] * gi[j];
        }
      }
    }
    for (int x = 0; x < noff; ++x) direct(i0 + off[x]);
  }
}

}  // namespace

void boysscaled(int n, const double* t, int m, const double* scale, double* out,
                std::ptrdiff_t stride) {
  if (kernel_form_on(KernelForm::avx2) && n >= 4 && m >= 1 && m <= 8) {
    using Form = void (*)(int, const double*, const double*, double*, std::ptrdiff_t);
    static constexpr Form kForms[] = {scaled_list<1>, scaled_list<2>, scaled_list<3>,
                                      scaled_list<4>, scaled_list<5>, scaled_list<6>,
                                      scaled_list<7>, scaled_list<8>};
    kForms[m - 1](n, t, scale, out, stride);
    return;
  }
  boyslist(n, t, m, scale, out, stride, false);
}

void boys0of1(int n, const double* t, double* out) {
  if (kernel_form_on(KernelForm::avx2) && n >= 4) {
    g0_list(n, t, out);
  } else {
    boyslist(n, t, 1, nullptr, out, n, true);
  }
}

void boyscmn(RysCom& r) {
  double g[2];
  boysint(r.X, 1, g);
  r.F0 = g[0];
  r.F1 = g[1];
}

void boysint6(double t, double& g0, double& g1, double& g2, double& g3, double& g4, double& g5) {
  double g[6];
  boysint(t, 5, g);
  double* out[6] = {&g0, &g1, &g2, &g3, &g4, &g5};
  for (int i = 0; i < 6; ++i) *out[i] = g[i];
}

void boysint2(double t, double& g0, double& g1) {
  double g[2];
  boysint(t, 1, g);
  g0 = g[0];
  g1 = g[1];
}

void boys_reset() { tab = BoysTables{}; }

}  // namespace xal
