#include "integrals/fock/fockkern.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <memory>

#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/fatal.h"
#include "integrals/engine/batch.h"
#include "integrals/engine/cpufeat.h"
#include "integrals/engine/listvec.h"

namespace xal {

namespace {

using std::size_t;

enum class Walk { nested, table4, table3 };

// The walks are inlined whole into each kernel (and its instruction-set
// versions below).
#define XAL_INLINE __attribute__((always_inline))

// Any pair table of a quartet (s1 s2, s3 s4, s1 s3, ...) holds at most
// this many entries; a class with a larger one goes value by value.
constexpr int kPairMax = kFockTableMax;
// Quartets gathered at once: one cache line of the batch's fast index.
constexpr int kGroup = 8;
// Up to this many values per quartet the pair sums cost more than they
// save (their set-up and scatter per quartet): value by value.
constexpr long kSumsMin = 256;

// The six function pairs of one quartet, each a table over its two local
// indices (0-based, first index slower: ab at i s2 + j, cd at k s4 + l,
// ac at i s3 + k, bd at j s4 + l, ad at i s4 + l, bc at j s3 + k).
enum Pair { kAB, kCD, kAC, kBD, kAD, kBC, kPairs };

// Per call (one class): the packed positions of the pairs (0-based, times
// the matrix count) of the quartet in hand, the density values at them and
// the sums into them. Spins 1: closed shell (Coulomb and exchange from one
// density); 2: open shell (Coulomb from Dt, exchange from each spin's own).
template <int kSpins>
struct QuartetWork {
  int s1 = 0, s2 = 0, s3 = 0, s4 = 0;
  int len[kPairs] = {};
  std::array<std::array<size_t, kPairMax>, kPairs> pos;
  std::array<std::array<double, kPairMax>, 2 + 4 * kSpins> d, sum;  // ab, cd, then ac bd ad bc per spin
  std::array<double, kGroup * kFockTableMax> x;                    // gathered values, kGroup quartets
  std::array<double, kPairMax> block;                              // one ket block, masked

  void set_class(const int* sizes, bool s4one) {
    s1 = sizes[0], s2 = sizes[1], s3 = sizes[2], s4 = s4one ? 1 : sizes[3];
    const int l[kPairs] = {s1 * s2, s3 * s4, s1 * s3, s2 * s4, s1 * s4, s2 * s3};
    for (int p = 0; p < kPairs; ++p) len[p] = l[p];
  }
  bool fits() const {
    for (int p = 0; p < kPairs; ++p)
      if (len[p] > kPairMax) return false;
    return true;
  }
  // Column first: consecutive i read consecutive map entries.
  XAL_INLINE void table(Pair p, const int* map, size_t ld, size_t nf, int f1, int n1, int f2,
                        int n2) {
    size_t* t = pos[size_t(p)].data();
    for (int j = 0; j < n2; ++j) {
      const int* col = map + ld * size_t(f2 + j) + size_t(f1);
      for (int i = 0; i < n1; ++i) t[size_t(i * n2 + j)] = size_t(col[i] - 1) * nf;
    }
  }
  // Without exchange only ab and cd (the others are not read).
  XAL_INLINE void positions(const int* map, size_t ld, size_t nf, int fa, int fb, int fc, int fd,
                            bool exch) {
    table(kAB, map, ld, nf, fa, s1, fb, s2);
    table(kCD, map, ld, nf, fc, s3, fd, s4);
    if (!exch) return;
    table(kAC, map, ld, nf, fa, s1, fc, s3);
    table(kBD, map, ld, nf, fb, s2, fd, s4);
    table(kAD, map, ld, nf, fa, s1, fd, s4);
    table(kBC, map, ld, nf, fb, s2, fc, s3);
  }
  // Density values of the quartet's pairs (Dc: Coulomb; Dx: exchange per
  // spin) and cleared sums.
  void load(const double* Dc, const double* const* Dx, bool exch) {
    for (int c = 0; c < 2; ++c) {
      const size_t* p = pos[size_t(c)].data();
      double* dv = d[size_t(c)].data();
      for (int n = 0; n < len[c]; ++n) dv[n] = Dc[p[n]];
      std::fill_n(sum[size_t(c)].data(), len[c], 0.0);
    }
    if (!exch) return;
    for (int s = 0; s < kSpins; ++s)
      for (int e = 0; e < 4; ++e) {
        const size_t* p = pos[size_t(kAC + e)].data();
        double* dv = d[size_t(2 + 4 * s + e)].data();
        for (int n = 0; n < len[kAC + e]; ++n) dv[n] = Dx[s][p[n]];
        std::fill_n(sum[size_t(2 + 4 * s + e)].data(), len[kAC + e], 0.0);
      }
  }
  // Adds f times the sums of slot k at pair p's positions into F.
  void scatter(double* F, int k, Pair p, double f) const {
    const size_t* t = pos[size_t(p)].data();
    const double* s = sum[size_t(k)].data();
    for (int n = 0; n < len[p]; ++n) F[t[n]] += f * s[n];
  }
};

// The work arrays of every kernel of kSpins (some 200-350 kB), made on a
// thread's first call and kept: no stack frame of that size per call and
// one copy however many kernels and instruction-set versions use them.
template <int kSpins>
QuartetWork<kSpins>& quartet_work() {
  static thread_local std::unique_ptr<QuartetWork<kSpins>> w;
  if (!w) w = std::make_unique<QuartetWork<kSpins>>();
  return *w;
}

// The dot products ac, bc of ket row Vk (s4 values) with the rows of D(bd)
// and D(ad), term by term in l order.
[[gnu::always_inline]] inline void row_dots(const double* __restrict Vk,
                                            const double* __restrict dbd,
                                            const double* __restrict dad, int s4, double& ac,
                                            double& bc) {
  double a = 0.0, b = 0.0;
#pragma GCC unroll 6
  for (int l = 0; l < s4; ++l) {
    a += Vk[l] * dbd[l];
    b += Vk[l] * dad[l];
  }
  ac = a, bc = b;
}

// The ket block of bra pair ij (s34 values): in place at unit stride, or
// with kMask read at stride and masked into w.block (at or below half: 0).
template <bool kMask, int kSpins>
[[gnu::always_inline]] inline const double* ket_values(QuartetWork<kSpins>& w, const double* x,
                                                       size_t stride, int ij, int s34,
                                                       double half) {
  if constexpr (!kMask) {
    return x + size_t(ij * s34);
  } else {
    const double* xv = x + stride * size_t(ij * s34);
    double* __restrict block = w.block.data();
    for (int kl = 0; kl < s34; ++kl) {
      const double t = xv[stride * size_t(kl)];
      block[kl] = std::abs(t) > half ? t : 0.0;
    }
    return block;
  }
}

// The sums of one quartet over its values x (x[stride n], n the position,
// shell 4 fastest): J(ab) = sum x D(cd), J(cd) = sum x D(ab) and, with
// exchange, per spin K(ac) = sum x D(bd), K(bd) = sum x D(ac), K(ad) = sum
// x D(bc), K(bc) = sum x D(ad). For each bra pair (i, j) the ket block V
// (s3 x s4) gives two dot products and four small matrix-vector products.
// kMask: the values are read at stride and those at or below half count as
// 0 (the table walks hand them gathered and masked, at stride 1).
// kS3, kS4 > 0 (closed shell): the ket blocks by ket_block.
template <bool kExch, int kSpins, bool kMask, int kS3 = 0, int kS4 = 0>
[[gnu::always_inline]] inline void quartet_sums(QuartetWork<kSpins>& w, const double* x,
                                                size_t stride, double half) {
  if constexpr (kS3 > 0) {
    static_assert(kSpins == 1);
    constexpr int s34 = kS3 * kS4;
    for (int i = 0; i < w.s1; ++i)
      for (int j = 0; j < w.s2; ++j) {
        const double* V = ket_values<kMask>(w, x, stride, i * w.s2 + j, s34, half);
        ket_block<kExch, kS3, kS4>(w, i, j, V);
      }
    return;
  }
  const int s1 = w.s1, s2 = w.s2, s3 = w.s3, s4 = w.s4;
  const int s34 = s3 * s4;
  const double* __restrict dab = w.d[kAB].data();
  const double* __restrict dcd = w.d[kCD].data();
  double* __restrict jab = w.sum[kAB].data();
  double* __restrict jcd = w.sum[kCD].data();
  for (int i = 0; i < s1; ++i)
    for (int j = 0; j < s2; ++j) {
      const int ij = i * s2 + j;
      const double* __restrict V = ket_values<kMask>(w, x, stride, ij, s34, half);
      // J(ab) in four partial sums: no chain of dependent additions.
      const double dij = dab[ij];
      double part[4] = {};
      int kl = 0;
      for (; kl + 4 <= s34; kl += 4)
#pragma GCC unroll 4
        for (int u = 0; u < 4; ++u) {
          part[u] += V[kl + u] * dcd[kl + u];
          jcd[kl + u] += V[kl + u] * dij;
        }
      for (; kl < s34; ++kl) {
        part[0] += V[kl] * dcd[kl];
        jcd[kl] += V[kl] * dij;
      }
      jab[ij] += (part[0] + part[1]) + (part[2] + part[3]);
      if constexpr (kExch)
        for (int s = 0; s < kSpins; ++s) {
          const size_t e = size_t(2 + 4 * s);
          const double* __restrict dac = w.d[e].data() + i * s3;
          const double* __restrict dbd = w.d[e + 1].data() + j * s4;
          const double* __restrict dad = w.d[e + 2].data() + i * s4;
          const double* __restrict dbc = w.d[e + 3].data() + j * s3;
          double* __restrict kac = w.sum[e].data() + i * s3;
          double* __restrict kbd = w.sum[e + 1].data() + j * s4;
          double* __restrict kad = w.sum[e + 2].data() + i * s4;
          double* __restrict kbc = w.sum[e + 3].data() + j * s3;
          for (int k = 0; k < s3; ++k) {
            const double* __restrict Vk = V + k * s4;
            const double fac = dac[k], fbc = dbc[k];
            double ac, bc;
            row_dots(Vk, dbd, dad, s4, ac, bc);
#pragma GCC unroll 6
            for (int l = 0; l < s4; ++l) {
              kbd[l] += Vk[l] * fac;
              kad[l] += Vk[l] * fbc;
            }
            kac[k] += ac;
            kbc[k] += bc;
          }
        }
    }
}

// quartet_sums through ket_block when the ket sizes (s3, s4) are one of
// kKets (each 8 s3 + s4, s4 < 8), tried in their order; false otherwise.
template <bool kExch, bool kMask, int... kKets>
[[gnu::always_inline]] inline bool ket_sized(QuartetWork<1>& w, const double* x, size_t stride,
                                             double half) {
  const int key = 8 * w.s3 + w.s4;
  bool done = false;
  ((!done && key == kKets
        ? (quartet_sums<kExch, 1, kMask, kKets / 8, kKets % 8>(w, x, stride, half), done = true)
        : false),
   ...);
  return done;
}

// Vec4 (listvec.h) is lowered to two SSE halves in the plain build; the
// arithmetic is lane by lane, so each lane takes the scalar loop's terms in
// its order. I4: its lanes as 64-bit integers (sign and comparison masks).
typedef long long I4 __attribute__((vector_size(32)));

// The four-by-four transpose: c[t][r] = p[r][t].
[[gnu::always_inline]] inline void transpose4(const Vec4* p, Vec4* c) {
  const I4 lo = {0, 4, 2, 6}, hi = {1, 5, 3, 7}, first = {0, 1, 4, 5}, second = {2, 3, 6, 7};
  const Vec4 t0 = __builtin_shuffle(p[0], p[1], lo), t1 = __builtin_shuffle(p[0], p[1], hi);
  const Vec4 t2 = __builtin_shuffle(p[2], p[3], lo), t3 = __builtin_shuffle(p[2], p[3], hi);
  c[0] = __builtin_shuffle(t0, t2, first);
  c[1] = __builtin_shuffle(t1, t3, first);
  c[2] = __builtin_shuffle(t0, t2, second);
  c[3] = __builtin_shuffle(t1, t3, second);
}

// Rows p[0..3] (four quartets' values at positions n .. n + 3): quartet
// r's four values to g + r nval.
[[gnu::always_inline]] inline void store_transposed(const Vec4* p, double* __restrict g, int nval) {
  Vec4 c[4];
  transpose4(p, c);
  for (int r = 0; r < 4; ++r) at4(g + r * nval) = c[r];
}

// The gather of the first 4 + o quartets of a group (o = 4: a full group of
// kGroup = 8; o < 4: four and the four from o on, both written to the
// quartets they share, equal), four at a time: the values of quartet r at
// g + r nval, those at or below half as 0, and the largest |x| of each in
// top (as the scalar gather, lane by lane). Four positions at a time are
// written as whole vectors (transposed).
[[gnu::always_inline]] inline void gather_full(const double* x0, size_t stride, int nval,
                                               double half, double* __restrict g, double* top,
                                               int o) {
  static_assert(kGroup == 8);
  const Vec4 h = {half, half, half, half};
  const I4 nosign = {~(1LL << 63), ~(1LL << 63), ~(1LL << 63), ~(1LL << 63)};
  Vec4 top0 = {0.0, 0.0, 0.0, 0.0}, top1 = top0;
  auto masked = [&](int n, Vec4& v0, Vec4& v1) XAL_INLINE {
    const double* xn = x0 + stride * size_t(n);
    const Vec4 u0 = at4(xn), u1 = at4(xn + o);
    const Vec4 a0 = Vec4(I4(u0) & nosign), a1 = Vec4(I4(u1) & nosign);
    v0 = Vec4(I4(u0) & I4(a0 > h)), v1 = Vec4(I4(u1) & I4(a1 > h));
    top0 = a0 > top0 ? a0 : top0;
    top1 = a1 > top1 ? a1 : top1;
  };
  int n = 0;
  for (; n + 4 <= nval; n += 4) {
    Vec4 p0[4], p1[4];
#pragma GCC unroll 4
    for (int u = 0; u < 4; ++u) masked(n + u, p0[u], p1[u]);
    store_transposed(p0, g + n, nval);
    store_transposed(p1, g + size_t(o * nval + n), nval);
  }
  for (; n < nval; ++n) {
    Vec4 v0, v1;
    masked(n, v0, v1);
#pragma GCC unroll 4
    for (int r = 0; r < 4; ++r) {
      g[size_t(r * nval + n)] = v0[r];
      g[size_t((r + o) * nval + n)] = v1[r];
    }
  }
  for (int r = 0; r < 4; ++r) top[r] = top0[r];
  for (int r = 0; r < 4; ++r) top[r + o] = top1[r];
}

// The gather of the first na (4 to 7) quartets of a group (a batch's last
// group), in the kernels' two forms (values moved, none formed: the same
// bits). Out of line: inlined, it costs the walk's full groups a register.
[[gnu::noinline, gnu::target("arch=x86-64-v3")]] void gather_first_v3(
    const double* x0, size_t stride, int nval, double half, double* __restrict g, double* top,
    int na) {
  gather_full(x0, stride, nval, half, g, top, na - 4);
}
[[gnu::noinline]] void gather_first_plain(const double* x0, size_t stride, int nval, double half,
                                          double* __restrict g, double* top, int na) {
  gather_full(x0, stride, nval, half, g, top, na - 4);
}

// One bra pair's ket block V (s3 x s4 values, masked, unit stride) of a
// closed-shell one-matrix quartet with s3 = kS3 and s4 = kS4 (4 to 7), as
// quartet_sums' loops: the J partial sums are the lanes of one vector (the
// values past its last full vector into the first), K(bd) and K(ad) along
// the row in registers over the block.
template <bool kExch, int kS3, int kS4>
[[gnu::always_inline]] inline void ket_block(QuartetWork<1>& w, int i, int j,
                                             const double* __restrict V) {
  constexpr int s34 = kS3 * kS4, kJ4 = s34 / 4 * 4;
  static_assert(kS4 >= 4 && kS4 < 8);
  const int ij = i * w.s2 + j;
  const double* __restrict dcd = w.d[kCD].data();
  double* __restrict jcd = w.sum[kCD].data();
  const double dij = w.d[kAB][size_t(ij)];
  Vec4 part = {0.0, 0.0, 0.0, 0.0};
#pragma GCC unroll 12
  for (int kl = 0; kl < kJ4; kl += 4) {
    const Vec4 v = at4(V + kl);
    part += v * at4(dcd + kl);
    at4(jcd + kl) += v * dij;
  }
  double p0 = part[0];
  for (int kl = kJ4; kl < s34; ++kl) {
    p0 += V[kl] * dcd[kl];
    jcd[kl] += V[kl] * dij;
  }
  w.sum[kAB][size_t(ij)] += (p0 + part[1]) + (part[2] + part[3]);
  if constexpr (kExch) {
    constexpr int kTail = kS4 - 4;  // a row's values past its vector
    const double *dac = w.d[kAC].data() + i * kS3, *dbc = w.d[kBC].data() + j * kS3;
    double *kac = w.sum[kAC].data() + i * kS3, *kbc = w.sum[kBC].data() + j * kS3;
    double *kbd = w.sum[kBD].data() + j * kS4, *kad = w.sum[kAD].data() + i * kS4;
    // D(bd), D(ad) of the row and the tails of K(bd), K(ad) in registers.
    double rbd[kS4], rad[kS4], ebd[kS4], ead[kS4];
    for (int l = 0; l < kS4; ++l) {
      rbd[l] = w.d[kBD][size_t(j * kS4 + l)], rad[l] = w.d[kAD][size_t(i * kS4 + l)];
      ebd[l] = kbd[l], ead[l] = kad[l];
    }
    // With rows of four, the dot products of four rows at a time, one row
    // per lane (the block's columns by a transpose), each term by term in
    // l order as row_dots.
    constexpr int kRows4 = kS4 == 4 ? kS3 / 4 * 4 : 0;
#pragma GCC unroll 2
    for (int k0 = 0; k0 < kRows4; k0 += 4) {
      Vec4 col[4];
      transpose4(&at4(V + k0 * 4), col);
      Vec4 ac = {0.0, 0.0, 0.0, 0.0}, bc = ac;
#pragma GCC unroll 4
      for (int l = 0; l < 4; ++l) {
        ac += col[l] * rbd[l];
        bc += col[l] * rad[l];
      }
      at4(kac + k0) += ac;
      at4(kbc + k0) += bc;
    }
    Vec4 vbd = at4(kbd), vad = at4(kad);
#pragma GCC unroll 6
    for (int k = 0; k < kS3; ++k) {
      const double* __restrict Vk = V + k * kS4;
      const double fac = dac[k], fbc = dbc[k];
      const Vec4 v = at4(Vk);
      vbd += v * fac;
      vad += v * fbc;
#pragma GCC unroll 2
      for (int t = 0; t < kTail; ++t) {
        ebd[4 + t] += Vk[4 + t] * fac;
        ead[4 + t] += Vk[4 + t] * fbc;
      }
      if (k < kRows4) continue;
      double ac, bc;
      row_dots(Vk, rbd, rad, kS4, ac, bc);
      kac[k] += ac;
      kbc[k] += bc;
    }
    at4(kbd) = vbd;
    at4(kad) = vad;
    for (int t = 0; t < kTail; ++t) kbd[4 + t] = ebd[4 + t], kad[4 + t] = ead[4 + t];
  }
}

// Visits every quartet part of the batch, part by part (the order of the
// table walks): f(fa, fb, fc, fd, x) with the four function offsets
// (0-based) and the part's first value.
template <class Visit>
[[gnu::always_inline]] inline void for_each_quartet(const double* X, int nij, int nkl, int slot, const int* labels,
                      const int* sizes, const int* counts, Visit&& f) {
  const BatchLayout l{1, nij, slot, nkl, labels, sizes, counts};
  for (int j = 0; j < nkl; ++j)
    for (int i = 0; i < l.nq; ++i) {
      if (l.parts(i) <= j) continue;
      const int* lab = l.offs(i, j);
      f(lab[0], lab[1], lab[2], lab[3], X + l.first(i, j));
    }
}

// The densities and matrices of one kernel call. Closed shell: Coulomb
// four x D into F, exchange xfac x D from F (nf interleaved matrices).
// Open shell (nf 1): 2x Dt into Fa and Fb, exchange from Da into Fa and
// from Db into Fb.
struct Mats {
  const double* Dc;
  const double* Dx[2];
  double* F[2];
  double cfac, xfac;
};

// One quartet of four disjoint function ranges into one matrix, value by
// value as the walk below (shell 4 fastest): its six pair sets are
// disjoint, so the elements that stay fixed along the inner loop (F(ab)
// along the row; F(ac), F(bc) along d, or with one function in shell 4
// F(bd) along c and F(ad) along the row of a) are summed in registers,
// term by term in the same order. Each position is looked up at the loop
// level where it changes.
template <bool kExch, bool kS4One>
[[gnu::always_inline]] inline void quartet_values(const Mats& m, const int* map, size_t ld,
                                                  const int* f, const int* sz, const double* x,
                                                  size_t stride, double half) {
  const int fa = f[0], fb = f[1], fc = f[2], fd = f[3];
  const int s1 = sz[0], s2 = sz[1], s3 = sz[2], s4 = kS4One ? 1 : sz[3];
  auto pos = [&](int r, int s) { return size_t(map[size_t(r) + ld * size_t(s)] - 1); };
  const double* __restrict Dc = m.Dc;
  const double* __restrict Dx = m.Dx[0];
  double* F = m.F[0];
  const double cfac = m.cfac, xfac = m.xfac;
  // The six updates of value v: t* the elements (registers or F), d* the
  // densities at the partner pairs.
  auto add = [&](double v, double& tab, double& tcd, double& tac, double& tbd, double& tad,
                 double& tbc, double dab, double dcd, double dac, double dbd, double dad,
                 double dbc) XAL_INLINE {
    const double cv = cfac * v, y = xfac * v;
    tab += cv * dcd;
    tcd += cv * dab;
    if constexpr (kExch) {
      tac -= y * dbd;
      tbd -= y * dac;
      tad -= y * dbc;
      tbc -= y * dad;
    }
  };
  size_t n = 0;
  for (int a = fa; a < fa + s1; ++a) {
    // With one function in shell 4, F(ad) is fixed along the whole row a.
    [[maybe_unused]] size_t pad = 0;
    [[maybe_unused]] double dad = 0.0, fad = 0.0;
    if constexpr (kS4One) pad = pos(a, fd), dad = Dx[pad], fad = F[pad];
    for (int b = fb; b < fb + s2; ++b) {
      const size_t pab = pos(a, b);
      const double dab = Dc[pab];
      double fab = F[pab];
      if constexpr (kS4One) {
        const size_t pbd = pos(b, fd);
        const double dbd = Dx[pbd];
        double fbd = F[pbd];
        for (int c = fc; c < fc + s3; ++c, ++n) {
          const double v = x[stride * n];
          if (std::abs(v) <= half) continue;
          const size_t pcd = pos(c, fd), pac = pos(a, c), pbc = pos(b, c);
          add(v, fab, F[pcd], F[pac], fbd, fad, F[pbc], dab, Dc[pcd], Dx[pac], dbd, dad, Dx[pbc]);
        }
        if constexpr (kExch) F[pbd] = fbd;
      } else {
        for (int c = fc; c < fc + s3; ++c) {
          const size_t pac = pos(a, c), pbc = pos(b, c);
          const double dac = Dx[pac], dbc = Dx[pbc];
          double fac = F[pac], fbc = F[pbc];
          for (int d = fd; d < fd + s4; ++d, ++n) {
            const double v = x[stride * n];
            if (std::abs(v) <= half) continue;
            const size_t pcd = pos(c, d), pbd = pos(b, d), pad = pos(a, d);
            add(v, fab, F[pcd], fac, F[pbd], F[pad], fbc, dab, Dc[pcd], dac, Dx[pbd], Dx[pad], dbc);
          }
          if constexpr (kExch) F[pac] = fac, F[pbc] = fbc;
        }
      }
      F[pab] = fab;
    }
    if constexpr (kS4One && kExch) F[pad] = fad;
  }
}

// The kernels of every walk, by a decision per class. Quartets of more
// than kSumsMin values with a fourth shell above one function go through
// the pair sums (table walks gather each quartet's values masked and skip
// a quartet with none above half; a nested walk reads them in place); the
// others, and those whose pair tables would not fit, value by value.
template <bool kExch, int kSpins, int kNf, Walk W>
[[gnu::always_inline]] inline void walk(const Mats& m, int nfock, int ncf, const double* X,
                                        const int* map, int nij, int nkl, int slot,
                                        const int* labels, const int* sizes, const int* counts,
                                        double half, const char* name) {
  constexpr bool kS4One = W == Walk::table3;
  if constexpr (W != Walk::nested) {
    const long q = long(sizes[0]) * sizes[1] * sizes[2] * (kS4One ? 1 : sizes[3]);
    if (q > kFockTableMax) fatalerr(1, name, "The program should not have gotten here!!!", q, kFockTableMax);
  }
  const size_t nf = kNf > 0 ? size_t(kNf) : size_t(nfock > 0 ? nfock : 0);
  if (nf == 0) return;  // no matrices: the guard only
  const size_t ld = size_t(ncf);
  QuartetWork<kSpins>& w = quartet_work<kSpins>();
  w.set_class(sizes, kS4One);
  const size_t stride = size_t(nij);
  const long nval = long(w.s1) * w.s2 * w.s3 * w.s4;
  if (!(w.s4 > 1 && nval > kSumsMin && w.fits())) {
    const int s1 = w.s1, s2 = w.s2, s3 = w.s3, s4 = kS4One ? 1 : w.s4;
    auto pos = [&](int r, int s) { return size_t(map[size_t(r) + ld * size_t(s)] - 1) * nf; };
    const BatchLayout l{1, nij, slot, nkl, labels, sizes, counts};
    for (int i = 0; i < l.nq; ++i)
      for (int j = 0; j < l.parts(i); ++j) {
        const int* lab = l.offs(i, j);
        const int fa = lab[0], fb = lab[1], fc = lab[2], fd = lab[3];
        const double* x = X + l.first(i, j);
        if constexpr (kSpins == 1 && kNf == 1) {
          auto apart = [](int f, int nf_, int g, int ng) { return f + nf_ <= g || g + ng <= f; };
          if (apart(fa, s1, fb, s2) && apart(fa, s1, fc, s3) && apart(fa, s1, fd, s4) &&
              apart(fb, s2, fc, s3) && apart(fb, s2, fd, s4) && apart(fc, s3, fd, s4)) {
            const int f[4] = {fa, fb, fc, fd}, sz[4] = {s1, s2, s3, s4};
            if (s4 == 1)
              quartet_values<kExch, true>(m, map, ld, f, sz, x, stride, half);
            else
              quartet_values<kExch, false>(m, map, ld, f, sz, x, stride, half);
            continue;
          }
        }
        size_t n = 0;
        for (int a = fa; a < fa + s1; ++a)
          for (int b = fb; b < fb + s2; ++b)
            for (int c = fc; c < fc + s3; ++c)
              for (int d = fd; d < fd + s4; ++d, ++n) {
                const double v = x[stride * n];
                if (std::abs(v) <= half) continue;
                const size_t ab = pos(a, b), cd = pos(c, d);
                const double cv = m.cfac * v, y = m.xfac * v;
                for (int s = 0; s < kSpins; ++s)
                  for (size_t k = 0; k < nf; ++k) {
                    m.F[s][ab + k] += cv * m.Dc[cd + k];
                    m.F[s][cd + k] += cv * m.Dc[ab + k];
                  }
                if constexpr (kExch) {
                  const size_t ac = pos(a, c), bd = pos(b, d), ad = pos(a, d), bc = pos(b, c);
                  for (int s = 0; s < kSpins; ++s) {
                    const double* D = m.Dx[s];
                    double* F = m.F[s];
                    for (size_t k = 0; k < nf; ++k) {
                      F[ac + k] -= y * D[bd + k];
                      F[bd + k] -= y * D[ac + k];
                      F[ad + k] -= y * D[bc + k];
                      F[bc + k] -= y * D[ad + k];
                    }
                  }
                }
              }
      }
    return;
  }
  // The sums of one quartet part and their scatter into the matrices.
  auto quartet = [&]<bool kMask>(int fa, int fb, int fc, int fd, const double* v,
                                           size_t vs) XAL_INLINE {
    w.positions(map, ld, nf, fa, fb, fc, fd, kExch);
    for (size_t k = 0; k < nf; ++k) {
      const double* Dx[kSpins];
      for (int s = 0; s < kSpins; ++s) Dx[s] = m.Dx[s] ? m.Dx[s] + k : nullptr;
      w.load(m.Dc + k, Dx, kExch);
      // Ket blocks by the ket shells' sizes, the fourth of 4 to 7 functions
      // (sp, spherical d and f, Cartesian d).
      if constexpr (kSpins == 1 && kNf == 1) {
        if (!ket_sized<kExch, kMask, 8 * 4 + 4, 8 * 6 + 4, 8 * 6 + 6, 8 * 4 + 6, 8 * 5 + 5,
                       8 * 7 + 5, 8 * 3 + 5, 8 * 5 + 7, 8 * 7 + 7, 8 * 3 + 7>(w, v, vs, half))
          quartet_sums<kExch, kSpins, kMask>(w, v, vs, half);
      } else {
        quartet_sums<kExch, kSpins, kMask>(w, v, vs, half);
      }
      for (int s = 0; s < kSpins; ++s) {
        double* F = m.F[s] + k;
        w.scatter(F, kAB, kAB, m.cfac);
        w.scatter(F, kCD, kCD, m.cfac);
        if constexpr (kExch)
          for (int e = 0; e < 4; ++e) w.scatter(F, 2 + 4 * s + e, Pair(kAC + e), -m.xfac);
      }
    }
  };
  if constexpr (W == Walk::table3) {
    return;  // a fourth shell of one function: always value by value
  } else if constexpr (W == Walk::nested) {
    for_each_quartet(X, nij, nkl, slot, labels, sizes, counts,
                     [&](int fa, int fb, int fc, int fd, const double* x) XAL_INLINE {
                       quartet.template operator()<true>(fa, fb, fc, fd, x, stride);
                     });
  } else {
    // Part by part, kGroup quartets at a time: their values gathered masked
    // (one cache line per position), a quartet with none above half skipped.
    const int nval = w.s1 * w.s2 * w.s3 * w.s4;
    const BatchLayout l{1, nij, slot, nkl, labels, sizes, counts};
    for (int j = 0; j < nkl; ++j)
      for (int i0 = 0; i0 < l.nq; i0 += kGroup) {
        int rows[kGroup], na = 0;
        for (int q = 0; q < kGroup && i0 + q < l.nq; ++q)
          if (l.parts(i0 + q) > j) rows[na++] = q;
        if (na == 0) continue;
        // Quartet r's values at g + r nval; a full group reads whole lines.
        const double* x0 = X + l.first(i0, j);
        double* g = w.x.data();
        double top[kGroup] = {};  // largest |x| of each quartet
        auto gather = [&](auto row, int nr) XAL_INLINE {
          for (int n = 0; n < nval; ++n) {
            const double* xn = x0 + stride * size_t(n);
#pragma GCC unroll 8
            for (int r = 0; r < nr; ++r) {
              const double t = xn[row(r)], a = std::abs(t);
              g[size_t(r * nval + n)] = a > half ? t : 0.0;
              top[r] = a > top[r] ? a : top[r];
            }
          }
        };
        if (na == kGroup)
          gather_full(x0, stride, nval, half, g, top, 4);
        else if (na >= 4 && rows[na - 1] == na - 1)
          (kernel_form_on(KernelForm::avx2) ? gather_first_v3 : gather_first_plain)(
              x0, stride, nval, half, g, top, na);
        else
          // (na < kGroup here: the bound is for the unrolled loop.)
          gather([&](int r) { return rows[r]; }, std::min(na, kGroup - 1));
        for (int r = 0; r < na; ++r) {
          if (!(top[r] > half)) continue;
          const int* lab = l.offs(i0 + rows[r], j);
          quartet.template operator()<false>(lab[0], lab[1], lab[2], lab[3],
                                             g + size_t(r * nval), 1);
        }
      }
  }
}

template <bool kExch, int kNf, Walk W>
[[gnu::always_inline]] inline void walk_closed(double xfac, int nfock, int ncf, const double* X, double* F, const double* D,
                 const int* map, int nij, int nkl, int slot, const int* labels, const int* sizes,
                 const int* counts, double half, double four, const char* name) {
  const Mats m{D, {D, nullptr}, {F, nullptr}, four, xfac};
  walk<kExch, 1, kNf, W>(m, nfock, ncf, X, map, nij, nkl, slot, labels, sizes, counts, half, name);
}

template <bool kExch, Walk W>
[[gnu::always_inline]] inline void walk_u(double xfac, int ncf, const double* X, double* Fa, double* Fb, const double* Da,
            const double* Db, const double* Dt, const int* map, int nij, int nkl, int slot,
            const int* labels, const int* sizes, const int* counts, const char* name) {
  const Mats m{Dt, {Da, Db}, {Fa, Fb}, 2.0, xfac};
  walk<kExch, 2, 1, W>(m, 1, ncf, X, map, nij, nkl, slot, labels, sizes, counts, 0.5, name);
}

}  // namespace

// Every kernel in an AVX2+FMA form (x86-64-v3: its products and sums may
// fuse) and a plain one, the first where cpufeat.h has the avx2 form on;
// all kernels of a form alike, so the walks of one class agree bit for bit.
#define XAL_FOCK_FORMS(name, params, args, ...)                                            \
  XAL_INLINE static inline void name##_in params { __VA_ARGS__ }                            \
  [[gnu::target("arch=x86-64-v3")]] static void name##_v3 params { name##_in args; }        \
  static void name##_plain params { name##_in args; }                                       \
  void name params { (kernel_form_on(KernelForm::avx2) ? name##_v3 : name##_plain) args; }
// The closed-shell kernels' parameters and arguments: nfock matrices, one
// matrix, and the same with xfac.
#define XAL_NF_PARAMS \
  (int nfock, int ncf, const double* X, double* F, const double* D, const int* map,  \
   int nij, int nkl, int slot, const int* labels, const int* sizes, const int* counts)
#define XAL_NF_ARGS (nfock, ncf, X, F, D, map, nij, nkl, slot, labels, sizes, counts)
#define XAL_ONE_PARAMS \
  (int ncf, const double* X, double* F, const double* D, const int* map, int nij,  \
   int nkl, int slot, const int* labels, const int* sizes, const int* counts)
#define XAL_ONE_ARGS (ncf, X, F, D, map, nij, nkl, slot, labels, sizes, counts)
#define XAL_XNF_PARAMS \
  (double xfac, int nfock, int ncf, const double* X, double* F, const double* D,  \
   const int* map, int nij, int nkl, int slot, const int* labels, const int* sizes,    \
   const int* counts)
#define XAL_XNF_ARGS (xfac, nfock, ncf, X, F, D, map, nij, nkl, slot, labels, sizes, counts)
#define XAL_XONE_PARAMS \
  (double xfac, int ncf, const double* X, double* F, const double* D, const int* map,  \
   int nij, int nkl, int slot, const int* labels, const int* sizes, const int* counts)
#define XAL_XONE_ARGS (xfac, ncf, X, F, D, map, nij, nkl, slot, labels, sizes, counts)

XAL_FOCK_FORMS(fock_big, XAL_NF_PARAMS, XAL_NF_ARGS,
  walk_closed<true, 0, Walk::nested>(1.0, nfock, ncf, X, F, D, map, nij, nkl, slot, labels, sizes, counts,
                              getrvalf(key::half), getrvalf(key::four), "fock_big");
)
XAL_FOCK_FORMS(fock_nm, XAL_NF_PARAMS, XAL_NF_ARGS,
  walk_closed<true, 0, Walk::table4>(1.0, nfock, ncf, X, F, D, map, nij, nkl, slot, labels, sizes, counts,
                              0.5, 4.0, "fock_nm");
)
XAL_FOCK_FORMS(fock_sm, XAL_NF_PARAMS, XAL_NF_ARGS,
  walk_closed<true, 0, Walk::table3>(1.0, nfock, ncf, X, F, D, map, nij, nkl, slot, labels, sizes, counts,
                              0.5, 4.0, "fock_sm");
)
XAL_FOCK_FORMS(coul_big, XAL_NF_PARAMS, XAL_NF_ARGS,
  walk_closed<false, 0, Walk::nested>(1.0, nfock, ncf, X, F, D, map, nij, nkl, slot, labels, sizes, counts,
                               getrvalf(key::half), getrvalf(key::four), "coul_big");
)
XAL_FOCK_FORMS(coul_nm, XAL_NF_PARAMS, XAL_NF_ARGS,
  walk_closed<false, 0, Walk::table4>(1.0, nfock, ncf, X, F, D, map, nij, nkl, slot, labels, sizes, counts,
                               0.5, 4.0, "coul_nm");
)
XAL_FOCK_FORMS(coul_sm, XAL_NF_PARAMS, XAL_NF_ARGS,
  walk_closed<false, 0, Walk::table3>(1.0, nfock, ncf, X, F, D, map, nij, nkl, slot, labels, sizes, counts,
                               0.5, 4.0, "coul_sm");
)
XAL_FOCK_FORMS(fock_n1, XAL_ONE_PARAMS, XAL_ONE_ARGS,
  walk_closed<true, 1, Walk::table4>(1.0, 1, ncf, X, F, D, map, nij, nkl, slot, labels, sizes, counts, 0.5,
                              4.0, "fock_n1");
)
XAL_FOCK_FORMS(fock_s1, XAL_ONE_PARAMS, XAL_ONE_ARGS,
  walk_closed<true, 1, Walk::table3>(1.0, 1, ncf, X, F, D, map, nij, nkl, slot, labels, sizes, counts, 0.5,
                              4.0, "fock_s1");
)
XAL_FOCK_FORMS(coul_n1, XAL_ONE_PARAMS, XAL_ONE_ARGS,
  walk_closed<false, 1, Walk::table4>(1.0, 1, ncf, X, F, D, map, nij, nkl, slot, labels, sizes, counts,
                               0.5, 4.0, "coul_n1");
)

XAL_FOCK_FORMS(fockx_big, XAL_XNF_PARAMS, XAL_XNF_ARGS,
  walk_closed<true, 0, Walk::nested>(xfac, nfock, ncf, X, F, D, map, nij, nkl, slot, labels, sizes,
                              counts, getrvalf(key::half), getrvalf(key::four), "fockx_big");
)
XAL_FOCK_FORMS(fockx_nm, XAL_XNF_PARAMS, XAL_XNF_ARGS,
  walk_closed<true, 0, Walk::table4>(xfac, nfock, ncf, X, F, D, map, nij, nkl, slot, labels, sizes,
                              counts, 0.5, 4.0, "fockx_nm");
)
XAL_FOCK_FORMS(fockx_sm, XAL_XNF_PARAMS, XAL_XNF_ARGS,
  walk_closed<true, 0, Walk::table3>(xfac, nfock, ncf, X, F, D, map, nij, nkl, slot, labels, sizes,
                              counts, 0.5, 4.0, "fockx_sm");
)
// Quartets of at most kFockTableMax positions by the table walk (groups
// gathered, quartets with nothing above half skipped), larger ones nested.
XAL_FOCK_FORMS(fockx_n1, XAL_XONE_PARAMS, XAL_XONE_ARGS,
  const long q = long(sizes[0]) * sizes[1] * sizes[2] * sizes[3];
  if (q <= kFockTableMax)
    walk_closed<true, 1, Walk::table4>(xfac, 1, ncf, X, F, D, map, nij, nkl, slot, labels, sizes,
                                       counts, 0.5, 4.0, "fockx_n1");
  else
    walk_closed<true, 1, Walk::nested>(xfac, 1, ncf, X, F, D, map, nij, nkl, slot, labels, sizes,
                                       counts, 0.5, 4.0, "fockx_n1");
)

#define XAL_FOCK_U(name, W)                                                                      \
  XAL_FOCK_FORMS(name,                                                                      \
                 (int ncf, const double* X, double* Fa, double* Fb, const double* Da,           \
                  const double* Db, const double* Dt, const int* map, int nij, int nkl,         \
                  int slot, const int* labels, const int* sizes, const int* counts),            \
                 (ncf, X, Fa, Fb, Da, Db, Dt, map, nij, nkl, slot, labels, sizes, counts),      \
                 walk_u<true, W>(1.0, ncf, X, Fa, Fb, Da, Db, Dt, map, nij, nkl, slot, labels,  \
                                 sizes, counts, #name);)
#define XAL_FOCKX_U(name, W)                                                                     \
  XAL_FOCK_FORMS(name,                                                                      \
                 (double xfac, int ncf, const double* X, double* Fa, double* Fb,                \
                  const double* Da, const double* Db, const double* Dt, const int* map,         \
                  int nij, int nkl, int slot, const int* labels, const int* sizes,              \
                  const int* counts),                                                           \
                 (xfac, ncf, X, Fa, Fb, Da, Db, Dt, map, nij, nkl, slot, labels, sizes,         \
                  counts),                                                                      \
                 walk_u<true, W>(xfac, ncf, X, Fa, Fb, Da, Db, Dt, map, nij, nkl, slot, labels, \
                                 sizes, counts, #name);)
#define XAL_COUL_U(name, W)                                                                      \
  XAL_FOCK_FORMS(name,                                                                      \
                 (int ncf, const double* X, double* Fa, double* Fb, const double* Dt,           \
                  const int* map, int nij, int nkl, int slot, const int* labels,                \
                  const int* sizes, const int* counts),                                         \
                 (ncf, X, Fa, Fb, Dt, map, nij, nkl, slot, labels, sizes, counts),              \
                 walk_u<false, W>(0.0, ncf, X, Fa, Fb, nullptr, nullptr, Dt, map, nij, nkl,     \
                                  slot, labels, sizes, counts, #name);)
XAL_FOCK_U(fock_bigU, Walk::nested)
XAL_FOCK_U(fock_nU, Walk::table4)
XAL_FOCK_U(fock_sU, Walk::table3)
XAL_FOCKX_U(fockx_bigU, Walk::nested)
XAL_FOCKX_U(fockx_nU, Walk::table4)
XAL_FOCKX_U(fockx_sU, Walk::table3)
XAL_COUL_U(coul_bigU, Walk::nested)
XAL_COUL_U(coul_nU, Walk::table4)
XAL_COUL_U(coul_sU, Walk::table3)
#undef XAL_FOCK_U
#undef XAL_FOCKX_U
#undef XAL_COUL_U
#undef XAL_FOCK_FORMS
#undef XAL_NF_PARAMS
#undef XAL_NF_ARGS
#undef XAL_ONE_PARAMS
#undef XAL_ONE_ARGS
#undef XAL_XNF_PARAMS
#undef XAL_XNF_ARGS
#undef XAL_XONE_PARAMS
#undef XAL_XONE_ARGS
#undef XAL_INLINE

}  // namespace xal
