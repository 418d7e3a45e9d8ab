#include "integrals/engine/qrtsym.h"

#include <array>
#include <cstddef>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "framework/fatal.h"
#include "integrals/engine/cpufeat.h"

namespace xal {

namespace {

constexpr int kMaxOps = 7;

// How many distinct values keys(0..n-1) holds (n at most kMaxOps + 1), by
// comparisons only: no sort, no data-dependent branch.
int distinct(const std::uint64_t* keys, int n) {
  int d = 0;
  for (int a = 0; a < n; ++a) {
    bool seen = false;
    for (int b = 0; b < a; ++b) seen |= keys[b] == keys[a];
    d += !seen;
  }
  return d;
}

#if defined(__x86_64__)
// A quartet and its images in eight 32-bit lanes: lane 0 the quartet's own
// pair, lanes 1..nsym (in[nsym]) the images, the rest copies of lane 0;
// rot[s - 1] takes lane a from lane a - s (mod 8).
struct LaneTables {
  alignas(32) int in[kMaxOps + 1][8];
  alignas(32) int rot[kMaxOps][8];
};
constexpr LaneTables kLanes = [] {
  LaneTables t{};
  for (int n = 0; n <= kMaxOps; ++n)
    for (int a = 0; a < 8; ++a) t.in[n][a] = a >= 1 && a <= n ? -1 : 0;
  for (int s = 1; s < 8; ++s)
    for (int a = 0; a < 8; ++a) t.rot[s - 1][a] = (a - s + 8) % 8;
  return t;
}();

__attribute__((target("avx2"), always_inline)) inline __m256i lanes(const int* row) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(row));
}

// Pair p in lane 0, its images img[0..nsym-1] in lanes 1..nsym, p beyond;
// the masked load reads only the images.
__attribute__((target("avx2"), always_inline)) inline __m256i pair_lanes(__m256i in,
                                                                         const int* img, int p) {
  const auto* base =
      reinterpret_cast<const int*>(reinterpret_cast<std::uintptr_t>(img) - sizeof(int));
  const __m256i v = _mm256_maskload_epi32(base, in);
  return _mm256_blendv_epi8(_mm256_set1_epi32(p), v, in);
}

// The scalar walk's flags with no branch per image: kept when no lane's
// (larger pair, smaller pair) is above lane 0's, the flag then the number
// of distinct lanes among 0..nsym.
__attribute__((target("avx2"))) void qrtlist_avx2(int bra, int ket, const int* ipairs, int ldb,
                                                  int ij1, int ij2, int kl1, int kl2,
                                                  const int* isympr, int nsym, int* flags,
                                                  int& kept) {
  const __m256i in = lanes(kLanes.in[nsym]);
  const unsigned imgbits = ((1u << nsym) - 1) << 1;
  std::size_t t = 0;
  for (int i = ij1; i <= ij2; ++i) {
    const int p = ipairs[(bra - 1) + std::size_t(ldb) * (i - 1)];
    const __m256i P = pair_lanes(in, isympr + std::size_t(nsym) * (p - 1), p);
    const int vend = kl2 == 0 ? i : kl2;
    for (int v = kl1; v <= vend; ++v, ++t) {
      if (flags[t] == 0) continue;
      const int q = ipairs[(ket - 1) + std::size_t(ldb) * (v - 1)];
      const __m256i Q = pair_lanes(in, isympr + std::size_t(nsym) * (q - 1), q);
      const __m256i hi = _mm256_max_epi32(P, Q), lo = _mm256_min_epi32(P, Q);
      const __m256i hi0 = _mm256_set1_epi32(p > q ? p : q);
      const __m256i lo0 = _mm256_set1_epi32(p > q ? q : p);
      const __m256i above = _mm256_or_si256(
          _mm256_cmpgt_epi32(hi, hi0),
          _mm256_and_si256(_mm256_cmpeq_epi32(hi, hi0), _mm256_cmpgt_epi32(lo, lo0)));
      if (!_mm256_testz_si256(above, above)) {
        flags[t] = 0;
        continue;
      }
      // Image lane a repeats when it equals lane a - s for some 1 <= s <= a.
      unsigned seen = 0;
      for (int s = 1; s <= nsym; ++s) {
        const __m256i r = lanes(kLanes.rot[s - 1]);
        const __m256i eq = _mm256_and_si256(
            _mm256_cmpeq_epi32(hi, _mm256_permutevar8x32_epi32(hi, r)),
            _mm256_cmpeq_epi32(lo, _mm256_permutevar8x32_epi32(lo, r)));
        seen |= unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(eq))) & (0xffu << s);
      }
      ++kept;
      flags[t] = nsym + 1 - __builtin_popcount(seen & imgbits);
    }
  }
}
#endif

}  // namespace

int ndistinct(std::int64_t* list, int n) {
  // Insertion sort: the same order as an exchange sort, fewer moves.
  for (int a = 1; a < n; ++a) {
    const std::int64_t v = list[a];
    int b = a;
    for (; b > 0 && list[b - 1] > v; --b) list[b] = list[b - 1];
    list[b] = v;
  }
  int d = n > 0 ? 1 : 0;
  for (int a = 1; a < n; ++a) d += list[a] != list[a - 1];
  return d;
}

void qrtlist(int bra, int ket, const int* ipairs, int ldb, int ij1, int ij2, int kl1, int kl2,
             const int* isympr, int nsym, int* flags, int& kept) {
  kept = 0;
  if (ij2 < ij1) return;
  if (nsym > kMaxOps) fatalerr(1, "qrtlist", "more than 7 symmetry operations:", nsym);
#if defined(__x86_64__)
  if (kernel_form_on(KernelForm::avx2) && nsym > 0)
    return qrtlist_avx2(bra, ket, ipairs, ldb, ij1, ij2, kl1, kl2, isympr, nsym, flags, kept);
#endif
  // Quartet keys (larger pair, smaller pair) in 64 bits: their order is
  // the lexicographic order of the pairs. keys[0] the quartet's own.
  auto key = [](int a, int b) {
    return std::uint64_t(std::uint32_t(a > b ? a : b)) << 32 | std::uint32_t(a > b ? b : a);
  };
  std::array<std::uint64_t, kMaxOps + 1> keys{};
  std::size_t t = 0;
  for (int i = ij1; i <= ij2; ++i) {
    const int p = ipairs[(bra - 1) + std::size_t(ldb) * (i - 1)];
    const int* pimg = isympr + std::size_t(nsym) * (p - 1);
    const int vend = kl2 == 0 ? i : kl2;
    for (int v = kl1; v <= vend; ++v, ++t) {
      if (flags[t] == 0) continue;
      const int q = ipairs[(ket - 1) + std::size_t(ldb) * (v - 1)];
      const int* qimg = isympr + std::size_t(nsym) * (q - 1);
      keys[0] = key(p, q);
      // Not the representative as soon as one image is larger.
      bool rep = true;
      for (int k = 0; k < nsym; ++k) {
        keys[std::size_t(k) + 1] = key(pimg[k], qimg[k]);
        if (keys[std::size_t(k) + 1] > keys[0]) {
          rep = false;
          break;
        }
      }
      if (rep) {
        ++kept;
        flags[t] = distinct(keys.data(), nsym + 1);
      } else {
        flags[t] = 0;
      }
    }
  }
}

}  // namespace xal
