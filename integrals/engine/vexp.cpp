// Four- and eight-wide exp(-T), each value checked against the rounding tie.
#include "integrals/engine/vexp.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
// GCC 12's AVX-512 intrinsics start from an undefined vector, which
// -Wmaybe-uninitialized reports at every use.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

#include "integrals/engine/cpufeat.h"

namespace xal {

namespace {

constexpr int kBits = 6;
constexpr int kN = 1 << kBits;  // table points per octave

struct ExpTab {
  alignas(64) double hl[kN][2];  // 2^(j/64) = hl[j][0] + hl[j][1] to about 2^-110
  double lhi, llo;  // ln2 / 64 = lhi + llo; lhi has 39 bits, so k lhi is exact for |k| < 2^14
};

// y^64 = 2^j by Newton steps in quad precision from the double start.
ExpTab make_tab() {
  ExpTab t{};
  for (int j = 0; j < kN; ++j) {
    __float128 y = std::exp2(double(j) / kN);
    const __float128 two_j = __float128(std::uint64_t{1} << j);
    for (int it = 0; it < 3; ++it) {
      __float128 p = y;  // y^64
      for (int s = 0; s < kBits; ++s) p = p * p;
      // f = y^64 - 2^j, f' = 64 y^63 = 64 p / y
      y = y - (p - two_j) * y / (kN * p);
    }
    t.hl[j][0] = double(y);
    t.hl[j][1] = double(y - __float128(t.hl[j][0]));
  }
  // ln 2 to about 2^-110 as the sum of two doubles.
  const __float128 ln2 = __float128(0x1.62e42fefa39efp-1) + __float128(0x1.abc9e3b39803fp-56);
  const __float128 l = ln2 / kN;
  const double lh = std::bit_cast<double>(std::bit_cast<std::uint64_t>(double(l)) &
                                          ~((std::uint64_t{1} << 14) - 1));
  t.lhi = lh;
  t.llo = double(l - __float128(lh));
  return t;
}

const ExpTab tab = make_tab();

// The table pairs (hi, lo) of entries a, b, c, d in the four 128-bit lanes.
[[gnu::target("arch=x86-64-v4"), gnu::always_inline]] inline __m512d pairs4(int a, int b, int c,
                                                                          int d) {
  const __m256d ab = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load_pd(tab.hl[a])),
                                          _mm_load_pd(tab.hl[b]), 1);
  const __m256d cd = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load_pd(tab.hl[c])),
                                          _mm_load_pd(tab.hl[d]), 1);
  return _mm512_insertf64x4(_mm512_castpd256_pd512(ab), cd, 1);
}

}  // namespace

// x = -T = (64 m + j) ln2/64 + r, |r| <= ln2/128; exp(x) = 2^m (hi_j + lo_j)
// (1 + r + r^2 P(r)), P to r^4/720 (dropped terms below 2^-65). The sum
// y = hi_j + tmp is rounded once with its remainder exact; tmp's own error
// (one rounding of the fused multiply-add) is below 2^-61 of y, 1/256 ulp.
[[gnu::target("avx2,fma")]] int negexp_vec(int n, const double* t, double tmax, double s,
                                           double* e, int* slow) {
  const __m256d zero = _mm256_setzero_pd(), top = _mm256_set1_pd(tmax);
  const __m256d inv = _mm256_set1_pd(kN / 0.69314718055994530942);
  const __m256d lhi = _mm256_set1_pd(tab.lhi), llo = _mm256_set1_pd(tab.llo);
  const __m256d c2 = _mm256_set1_pd(1.0 / 2), c3 = _mm256_set1_pd(1.0 / 6),
                c4 = _mm256_set1_pd(1.0 / 24), c5 = _mm256_set1_pd(1.0 / 120),
                c6 = _mm256_set1_pd(1.0 / 720);
  const __m256d sv = _mm256_set1_pd(s);
  // Accepted where |remainder| < (1/2 - 1/32) of the ulp below the value.
  const __m256d band = _mm256_set1_pd(0.5 - 1.0 / 32);
  const __m256d absmask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
  const __m128i jmask = _mm_set1_epi32(kN - 1);
  const __m256i bias = _mm256_set1_epi64x(1023), onei = _mm256_set1_epi64x(1);
  int nslow = 0;
  for (int j0 = 0; j0 < n; j0 += 4) {
    const int j = std::min(j0, n - 4);
    const __m256d tv = _mm256_loadu_pd(t + j);
    const __m256d want = _mm256_and_pd(_mm256_cmp_pd(tv, zero, _CMP_GT_OQ),
                                       _mm256_cmp_pd(tv, top, _CMP_LT_OQ));
    // k = round(T 64/ln2) (other lanes give values that are masked off;
    // the table index stays in range); r = rh + rl = (k lhi - T) + k llo,
    // the first difference exact.
    const __m256d kd = _mm256_round_pd(_mm256_mul_pd(tv, inv), _MM_FROUND_TO_NEAREST_INT |
                                                                    _MM_FROUND_NO_EXC);
    const __m256d r1 = _mm256_fmsub_pd(kd, lhi, tv);
    const __m256d rh = _mm256_fmadd_pd(kd, llo, r1);
    const __m256d rl = _mm256_fmadd_pd(kd, llo, _mm256_sub_pd(r1, rh));
    const __m128i k = _mm256_cvtpd_epi32(kd);
    const __m128i jj = _mm_and_si128(_mm_sub_epi32(_mm_setzero_si128(), k), jmask);
    const __m256i m = _mm256_cvtepi32_epi64(_mm_srai_epi32(_mm_sub_epi32(_mm_setzero_si128(), k), kBits));
    const __m256d scale = _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_add_epi64(m, bias), 52));
    // Each lane's pair in one load (cheaper than two gathers).
    alignas(16) int ji[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(ji), jj);
    const __m256d p01 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load_pd(tab.hl[ji[0]])),
                                             _mm_load_pd(tab.hl[ji[2]]), 1);
    const __m256d p23 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load_pd(tab.hl[ji[1]])),
                                             _mm_load_pd(tab.hl[ji[3]]), 1);
    const __m256d sh = _mm256_unpacklo_pd(p01, p23), sl = _mm256_unpackhi_pd(p01, p23);
    // q = rl + rh^2 P(rh): exp(r) = 1 + rh + q (P in two halves).
    const __m256d r2 = _mm256_mul_pd(rh, rh), r4 = _mm256_mul_pd(r2, r2);
    const __m256d plo = _mm256_fmadd_pd(c3, rh, c2);
    const __m256d phi = _mm256_fmadd_pd(c6, r2, _mm256_fmadd_pd(c5, rh, c4));
    const __m256d q = _mm256_fmadd_pd(r4, phi, _mm256_fmadd_pd(r2, plo, rl));
    // y + res = sh + tmp, tmp = sh rh + (sh q + sl).
    const __m256d tmp = _mm256_fmadd_pd(sh, rh, _mm256_fmadd_pd(sh, q, sl));
    const __m256d y = _mm256_add_pd(sh, tmp);
    const __m256d res = _mm256_add_pd(_mm256_sub_pd(sh, y), tmp);
    // The ulp below y (never above the ulp on either side).
    const __m256d ulp = _mm256_sub_pd(
        y, _mm256_castsi256_pd(_mm256_sub_epi64(_mm256_castpd_si256(y), onei)));
    const __m256d ok = _mm256_cmp_pd(_mm256_and_pd(res, absmask), _mm256_mul_pd(band, ulp),
                                     _CMP_LT_OQ);
    const __m256d val = _mm256_and_pd(_mm256_mul_pd(sv, _mm256_mul_pd(y, scale)), want);
    _mm256_storeu_pd(e + j, val);
    // Lanes for std::exp, those of an earlier group left out.
    unsigned bits = unsigned(_mm256_movemask_pd(_mm256_andnot_pd(ok, want))) >> (j0 - j) << (j0 - j);
    for (; bits != 0; bits &= bits - 1) slow[nslow++] = j + std::countr_zero(bits);
  }
  return nslow;
}

// negexp_vec eight lanes at a time (AVX-512), each lane's operations those of
// the four-wide form.
[[gnu::target("arch=x86-64-v4")]] int negexp_vec8(int n, const double* t, double tmax, double s,
                                                 double* e, int* slow) {
  const __m512d zero = _mm512_setzero_pd(), top = _mm512_set1_pd(tmax);
  const __m512d inv = _mm512_set1_pd(kN / 0.69314718055994530942);
  const __m512d lhi = _mm512_set1_pd(tab.lhi), llo = _mm512_set1_pd(tab.llo);
  const __m512d c2 = _mm512_set1_pd(1.0 / 2), c3 = _mm512_set1_pd(1.0 / 6),
                c4 = _mm512_set1_pd(1.0 / 24), c5 = _mm512_set1_pd(1.0 / 120),
                c6 = _mm512_set1_pd(1.0 / 720);
  const __m512d sv = _mm512_set1_pd(s);
  const __m512d band = _mm512_set1_pd(0.5 - 1.0 / 32);
  const __m256i jmask = _mm256_set1_epi32(kN - 1);
  const __m512i bias = _mm512_set1_epi64(1023), onei = _mm512_set1_epi64(1);
  int nslow = 0;
  for (int j0 = 0; j0 < n; j0 += 8) {
    const int j = std::min(j0, n - 8);
    const __m512d tv = _mm512_loadu_pd(t + j);
    const unsigned want = _mm512_cmp_pd_mask(tv, zero, _CMP_GT_OQ) &
                          _mm512_cmp_pd_mask(tv, top, _CMP_LT_OQ);
    const __m512d kd = _mm512_roundscale_pd(_mm512_mul_pd(tv, inv),
                                            _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    const __m512d r1 = _mm512_fmsub_pd(kd, lhi, tv);
    const __m512d rh = _mm512_fmadd_pd(kd, llo, r1);
    const __m512d rl = _mm512_fmadd_pd(kd, llo, _mm512_sub_pd(r1, rh));
    const __m256i nk = _mm256_sub_epi32(_mm256_setzero_si256(), _mm512_cvtpd_epi32(kd));
    const __m256i jj = _mm256_and_si256(nk, jmask);
    const __m512i m = _mm512_cvtepi32_epi64(_mm256_srai_epi32(nk, kBits));
    const __m512d scale = _mm512_castsi512_pd(_mm512_slli_epi64(_mm512_add_epi64(m, bias), 52));
    alignas(32) int ji[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(ji), jj);
    const __m512d pe = pairs4(ji[0], ji[2], ji[4], ji[6]), po = pairs4(ji[1], ji[3], ji[5], ji[7]);
    const __m512d sh = _mm512_unpacklo_pd(pe, po), sl = _mm512_unpackhi_pd(pe, po);
    const __m512d r2 = _mm512_mul_pd(rh, rh), r4 = _mm512_mul_pd(r2, r2);
    const __m512d plo = _mm512_fmadd_pd(c3, rh, c2);
    const __m512d phi = _mm512_fmadd_pd(c6, r2, _mm512_fmadd_pd(c5, rh, c4));
    const __m512d q = _mm512_fmadd_pd(r4, phi, _mm512_fmadd_pd(r2, plo, rl));
    const __m512d tmp = _mm512_fmadd_pd(sh, rh, _mm512_fmadd_pd(sh, q, sl));
    const __m512d y = _mm512_add_pd(sh, tmp);
    const __m512d res = _mm512_add_pd(_mm512_sub_pd(sh, y), tmp);
    const __m512d ulp = _mm512_sub_pd(
        y, _mm512_castsi512_pd(_mm512_sub_epi64(_mm512_castpd_si512(y), onei)));
    const unsigned ok = _mm512_cmp_pd_mask(_mm512_abs_pd(res), _mm512_mul_pd(band, ulp),
                                           _CMP_LT_OQ);
    _mm512_storeu_pd(e + j, _mm512_maskz_mul_pd(__mmask8(want), sv, _mm512_mul_pd(y, scale)));
    unsigned bits = (want & ~ok) >> (j0 - j) << (j0 - j);
    for (; bits != 0; bits &= bits - 1) slow[nslow++] = j + std::countr_zero(bits);
  }
  return nslow;
}

void negexp_list(int n, const double* t, double tmax, double s, double* e) {
  if (!kernel_form_on(KernelForm::avx2) || n < 4) {
    for (int j = 0; j < n; ++j) e[j] = t[j] > 0 && t[j] < tmax ? s * std::exp(-t[j]) : 0.0;
    return;
  }
  const bool wide = kernel_form_on(KernelForm::avx512) && n >= 8;
  const int w = wide ? 8 : 4;
  constexpr int kChunk = 256;
  int slow[kChunk];
  for (int i0 = 0; i0 < n; i0 += kChunk) {
    const int i1 = std::min(n, i0 + kChunk), j0 = std::max(0, std::min(i0, i1 - w));
    const int ns = wide ? negexp_vec8(i1 - j0, t + j0, tmax, s, e + j0, slow)
                        : negexp_vec(i1 - j0, t + j0, tmax, s, e + j0, slow);
    for (int x = 0; x < ns; ++x) e[j0 + slow[x]] = s * std::exp(-t[j0 + slow[x]]);
  }
}

}  // namespace xal
