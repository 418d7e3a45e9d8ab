/*
 * Prepares the recursion data of a quartet list and picks the side on which its integrals are
 * built, bra or ket. The fill step turns pair data into qc2, qc4, qc5 and the ratio zeta/eta in
 * qw5, and the direction is then judged by how much powers of that ratio, or of a given growth
 * bound, would amplify rounding. When the ket side is built, qw5 must hold eta/zeta instead, so
 * the returned TwelCase and the contents of qw5 belong together. A block is first judged as a
 * whole from bounds in the depot; the per-list routines then work on one primitive combination at
 * a time and add its quartets to the natural or switched counter in the pass statistics.
 */
#include "integrals/engine/blkstab.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "framework/depot.h"
#include "integrals/engine/blkstate.h"
#include "integrals/engine/cpufeat.h"

namespace xal {

namespace {

using idx = std::ptrdiff_t;

// Each derivative order takes one level off the transfer count nmin in both stability tests. A
// word not listed here counts as order 0.
int derivative_order(std::string_view word) {
  if (word == "shif" || word == "forc") return 1;
  if (word == "hess") return 2;
  return 0;
}

// Digits the threshold leaves: trunc(log10(thr) + base), at least 0 (the
// logarithm kept for the last threshold: every pass of a block asks).
int allowance(const BlockState& st, int base) {
  // The cache is per thread, so concurrent block states do not share it. Example: a threshold of
  // 3e-10 has logarithm -9.52, which with base 15 gives 5.48 and so 5 digits; 1e-17 would give -2
  // and is raised to 0.
  thread_local double thr = 0.0, lg = 0.0;
  if (st.thrint != thr || thr == 0.0) {
    thr = st.thrint;
    lg = std::log10(thr);
  }
  const int a = int(std::trunc(lg + base));
  return std::max(a, 0);
}

// The built side gets the depth from LT, the other side its own limit; the sign of SPIJ selects
// case 1 or 2.
TwelCase bra_built(const QrtClass& q) { return {q.LT - 2, q.LKL - 2, q.SPIJ > 0 ? 1 : 2}; }

// Mirror of bra_built: here e carries the depth from LT, and SPKL selects case 3 or 4.
TwelCase ket_built(const QrtClass& q) { return {q.LIJ - 2, q.LT - 2, q.SPKL > 0 ? 3 : 4}; }

#if defined(__x86_64__)
// One quartet a step, its three directions in one vector from the pairs'
// records (lane 3 idle); each lane the scalar expression's operations in
// its order (no FMA).
__attribute__((target("avx2"), always_inline)) inline void put3(__m256d x, double* c, idx nn) {
  // Lanes 0, 1, 2 go to three columns nn apart. Lane 3 is not stored, so the last column is not
  // overrun by a four-wide write.
  const __m128d lo = _mm256_castpd256_pd128(x);
  _mm_storel_pd(c, lo);
  _mm_storeh_pd(c + nn, lo);
  _mm_storel_pd(c + 2 * nn, _mm256_extractf128_pd(x, 1));
}

// A pair record is 12 doubles: three vectors at offsets 0, 4 and 8, each padded to four so that
// the unaligned loads stay inside the record. They stand for b3, b1, b6 of the scalar loop (k3,
// k1, k6 for the ket).
template <bool kKetY>
__attribute__((target("avx2"))) void fill2_wide(const Fill2& f) {
  const idx nn = f.count;
  const __m256d rv = _mm256_set1_pd(f.r), ev = _mm256_set1_pd(f.reta);
  const int *qi5 = f.qi5, *qi3 = f.qi3, *qi4 = f.qi4;
  const double *rb = f.rb, *rk = f.rk;
  double *c2 = f.c2, *c4 = f.c4, *c5 = f.c5;
  for (idx n = 0; n < nn; ++n) {
    // The entries of qi5, qi3 and qi4 are 1-based. The subtraction handles the lookup through pos;
    // the record pointers arrive one record early to absorb the other offset.
    const int pos = qi5[n];
    const double* B = rb + 12 * idx(qi3[pos - 1]);
    const double* K = rk + 12 * idx(qi4[pos - 1]);
    // Add first, then multiply by r, as the scalar loop does; another order or a fused operation
    // could change the last bits.
    const __m256d w = _mm256_mul_pd(_mm256_add_pd(_mm256_loadu_pd(B), _mm256_loadu_pd(K)), rv);
    put3(_mm256_sub_pd(w, _mm256_loadu_pd(B + 4)), c2 + n, nn);
    if (kKetY) put3(_mm256_sub_pd(w, _mm256_loadu_pd(K + 4)), c4 + n, nn);
    put3(_mm256_mul_pd(_mm256_add_pd(_mm256_loadu_pd(B + 8), _mm256_loadu_pd(K + 8)), ev), c5 + n,
         nn);
  }
}
#endif

}  // namespace

void fill2(const Fill2& f, bool kety, bool wide) {
#if defined(__x86_64__)
  // A null record pointer on either side sends the list to the scalar loop below, so callers may
  // ask for the wide form unconditionally.
  if (wide && kernel_form_on(KernelForm::avx2) && f.rb && f.rk) {
    if (kety)
      fill2_wide<true>(f);
    else
      fill2_wide<false>(f);
    return;
  }
#endif
  const idx nn = f.count, nij = f.nij, nkl = f.nkl;
  const double r = f.r, reta = f.reta;
  const int *qi5 = f.qi5, *qi3 = f.qi3, *qi4 = f.qi4;
  const double *b3 = f.b3, *b1 = f.b1, *b6 = f.b6, *k3 = f.k3, *k1 = f.k1, *k6 = f.k6;
  double *c2 = f.c2, *c4 = f.c4, *c5 = f.c5;
  for (idx n = 0; n < nn; ++n) {
    const int pos = qi5[n];
    // p and q stay 1-based, because the b and k pointers already point one element before their
    // first column.
    const idx p = qi3[pos - 1], q = qi4[pos - 1];
    auto one = [&](idx u) {
      const idx ib = nij * u + p, ik = nkl * u + q;
      const double w = (b3[ib] + k3[ik]) * r;
      c2[n + nn * u] = w - b1[ib];
      if (kety) c4[n + nn * u] = w - k1[ik];
      c5[n + nn * u] = (b6[ib] + k6[ik]) * reta;
    };
    one(0);
    one(1);
    one(2);
  }
}

namespace {

// Recursion quantities with the ratio zeta/eta. Route 1: exponent data of
// each quartet's pairs; route 2: those of (ijp, klp). Returns the largest
// 1/eta and 1/zeta over the list.
template <bool kRoute1, bool kKetY = true>
void fill(int count, const BlockPairs& bp, int ijp, int klp, QuartetList& ql, double& mkout,
          double& mbout) {
  // bo and ko skip the three direction columns of the earlier combinations. zb and zk fold in the
  // 1-based numbering: with offij = 1, ijp = 1 and p = 1, zb + p is 0, the first element. Route 2
  // has one exponent entry per combination, hence just ijp - 1.
  const idx nij = bp.nij, nkl = bp.nkl;
  const idx bo = nij * 3 * (ijp - 1), ko = nkl * 3 * (klp - 1);
  const idx zb = kRoute1 ? idx(bp.bnpij) * (ijp - 1) + bp.offij - 2 : ijp - 1;
  const idx zk = kRoute1 ? idx(bp.bnpkl) * (klp - 1) + bp.offkl - 2 : klp - 1;
  const idx nn = count;
  // The maxima in locals (the list's stores could alias the callers'),
  // so that they stay in registers across the list.
  double mk = 0.0, mb = 0.0;
  if (!kRoute1) {
    mb = bp.pdrij[zb];
    mk = bp.pdrkl[zk];
    // Zeta times 1/eta, one value for the whole list; qw5[1] and beyond are not written on this
    // route.
    ql.qw5[0] = bp.pdpij[zb] * mk;
    // One r and 1/eta for the list; the pair records where the block has
    // them.
    const double r = ql.qw1[0], reta = mk;
    // The record pointers are biased like the column pointers. Example: nij = 4, ijp = 2, p = 1
    // gives 12 * (4 - 1) + 12 = 48, the start of the fifth record, which is the first pair of the
    // second combination.
    const Fill2 f{count, bp.nij, bp.nkl, ql.qi5, ql.qi3, ql.qi4,
                  bp.ppij3 + bo - 1, bp.ppij1 + bo - 1, bp.ppij6 + bo - 1,
                  bp.ppkl3 + ko - 1, bp.ppkl1 + ko - 1, bp.ppkl6 + ko - 1,
                  r, reta, ql.qc2, ql.qc4, ql.qc5,
                  bp.ppijr ? bp.ppijr + 12 * (nij * (ijp - 1) - 1) : nullptr,
                  bp.ppklr ? bp.ppklr + 12 * (nkl * (klp - 1) - 1) : nullptr};
    fill2(f, kKetY, true);
    mkout = mk;
    mbout = mb;
    return;
  }
  for (idx n = 0; n < nn; ++n) {
    const int pos = ql.qi5[n];
    const idx p = ql.qi3[pos - 1], q = ql.qi4[pos - 1];
    const double r = kRoute1 ? ql.qw1[n] : ql.qw1[0];
    double reta;
    if (kRoute1) {
      // 1/eta follows the ket pair and zeta the bra pair, so both the ratio and the maxima have to
      // be gathered quartet by quartet.
      reta = bp.pdrkl[zk + q];
      ql.qw5[n] = bp.pdpij[zb + p] * reta;
      mk = std::max(mk, reta);
      mb = std::max(mb, bp.pdrij[zb + p]);
    } else {
      reta = mk;
    }
    for (idx u = 0; u < 3; ++u) {
      const idx ib = bo + nij * u + p - 1, ik = ko + nkl * u + q - 1;
      const double w = (bp.ppij3[ib] + bp.ppkl3[ik]) * r;
      ql.qc2[n + nn * u] = w - bp.ppij1[ib];
      if (kKetY) ql.qc4[n + nn * u] = w - bp.ppkl1[ik];
      ql.qc5[n + nn * u] = (bp.ppij6[ib] + bp.ppkl6[ik]) * reta;
    }
  }
  mkout = mk;
  mbout = mb;
}

// qc4 alone, as fill forms it.
template <bool kRoute1>
void fill_kety(int count, const BlockPairs& bp, int ijp, int klp, QuartetList& ql) {
  // Reads qw1 and the pair arrays but not qw5, so it can run after the ratio has been inverted.
  const idx nij = bp.nij, nkl = bp.nkl;
  const idx bo = nij * 3 * (ijp - 1), ko = nkl * 3 * (klp - 1);
  const idx nn = count;
  for (idx n = 0; n < nn; ++n) {
    const int pos = ql.qi5[n];
    const idx p = ql.qi3[pos - 1], q = ql.qi4[pos - 1];
    for (idx u = 0; u < 3; ++u) {
      const idx ib = bo + nij * u + p - 1, ik = ko + nkl * u + q - 1;
      const double w = (bp.ppij3[ib] + bp.ppkl3[ik]) * ql.qw1[kRoute1 ? n : 0];
      ql.qc4[n + nn * u] = w - bp.ppkl1[ik];
    }
  }
}

// Transfer ratio eta/zeta in place of zeta/eta.
template <bool kRoute1>
void invert_ratio(int count, const BlockPairs& bp, int ijp, int klp, QuartetList& ql) {
  // Formed from the stored 1/zeta and eta rather than as a reciprocal of qw5, with the same index
  // offsets as fill. It overwrites qw5 and leaves the qc arrays alone.
  if (kRoute1) {
    const idx zb = idx(bp.bnpij) * (ijp - 1) + bp.offij - 2;
    const idx zk = idx(bp.bnpkl) * (klp - 1) + bp.offkl - 2;
    for (idx n = 0; n < count; ++n) {
      const int pos = ql.qi5[n];
      ql.qw5[n] = bp.pdrij[zb + ql.qi3[pos - 1]] * bp.pdpkl[zk + ql.qi4[pos - 1]];
    }
  } else {
    ql.qw5[0] = bp.pdrij[ijp - 1] * bp.pdpkl[klp - 1];
  }
}

template <bool kRoute1>
void qest(BlockState& st, int count, const BlockPairs& bp, int ijp, int klp, QuartetList& ql,
          bool kety = true) {
  // Counted as natural at once; qbest moves the count over if it switches later.
  st.stats.nqnatural += count;
  double mk, mb;
  if (!kety)
    fill<kRoute1, false>(count, bp, ijp, klp, ql, mk, mb);
  else
    fill<kRoute1>(count, bp, ijp, klp, ql, mk, mb);
  // fill leaves zeta/eta, which suits a bra-built class. Equal limits count as bra-built, in
  // agreement with twel_natural_case.
  if (st.qrtclass.LIJ < st.qrtclass.LKL) invert_ratio<kRoute1>(count, bp, ijp, klp, ql);
}

// x^n by repeated products (n >= 0).
double ipow(double x, int n) {
  double p = 1.0;
  for (int k = 0; k < n; ++k) p *= x;
  return p;
}

// The natural direction unless its transfer grows by more than a factor
// 10 over its levels and the other direction's grows less (the transfer
// multiplies by zeta/eta at every level of a bra-built class, by eta/zeta
// of a ket-built one).
template <bool kRoute1>
TwelCase qbest(BlockState& st, int count, const BlockPairs& bp, int ijp, int klp, QuartetList& ql,
               bool kety = true) {
  const QrtClass& c = st.qrtclass;
  const bool bra = c.LIJ >= c.LKL;
  // A ket-built class needs qc4, so the caller's request to leave it out is honoured for a
  // bra-built one alone.
  kety = kety || !bra;
  qest<kRoute1>(st, count, bp, ijp, klp, ql, kety);
  double hi = 0.0, lo = 0.0;  // largest zeta/eta and eta/zeta over the list
  if (kRoute1 && bra) {
    // A correctly rounded 1/r falls as r grows: the largest 1/r is 1/(the
    // smallest r), one division a list.
    double least = HUGE_VAL;
    // Example: ratios 0.5 and 4 give hi = 4 and least = 0.5, hence lo = 2.
    for (idx n = 0; n < idx(count); ++n) {
      hi = std::max(hi, ql.qw5[n]);
      least = std::min(least, ql.qw5[n]);
    }
    lo = std::max(lo, 1.0 / least);
  } else {
    for (idx n = 0; n < (kRoute1 ? idx(count) : 1); ++n) {
      // For a ket-built class qest has already stored eta/zeta, so the reciprocal brings r back to
      // zeta/eta.
      const double r = bra ? ql.qw5[n] : 1.0 / ql.qw5[n];
      hi = std::max(hi, r);
      lo = std::max(lo, 1.0 / r);
    }
  }
  // Each direction's worst ratio is raised to the levels of the side it transfers to. Example: LIJ
  // = 4, LKL = 3, hi = 5, lo = 2 compares 5^2 = 25 with 2^3 = 8; 25 exceeds both 10 and 8, so the
  // list switches to ket-built.
  if (!switch_gain(bra ? hi : lo, bra ? c.LKL - 1 : c.LIJ - 1, bra ? lo : hi,
                   bra ? c.LIJ - 1 : c.LKL - 1))
    return twel_natural_case(c);
  // A switch must replace the ratio and also supply qc4 if the first fill skipped it, since the
  // ket-built recursion uses it.
  if (bra) {
    invert_ratio<kRoute1>(count, bp, ijp, klp, ql);
    if (!kety) fill_kety<kRoute1>(count, bp, ijp, klp, ql);
  } else {
    for (idx n = 0; n < (kRoute1 ? idx(count) : 1); ++n) ql.qw5[n] = 1.0 / ql.qw5[n];
  }
  st.stats.nqnatural -= count;
  st.stats.nqswitched += count;
  return bra ? ket_built(c) : bra_built(c);
}

// Unlike qbest, this tests the natural direction against the digits the threshold allows and takes
// the other one on failure without comparing the two. Example: grow = 4, mk = 10, nmin = 3 loses
// round(3 log10 40) = 5 digits, which passes with A = 5.
template <bool kRoute1>
TwelCase qstab(BlockState& st, int count, const BlockPairs& bp, int ijp, int klp, QuartetList& ql,
               std::string_view word, double grow) {
  const QrtClass& c = st.qrtclass;
  const int A = allowance(st, 15);
  double mk, mb;
  fill<kRoute1>(count, bp, ijp, klp, ql, mk, mb);
  const int nmin = std::min(c.LIJ, c.LKL) - 1 - derivative_order(word);
  if (c.LIJ >= c.LKL) {
    if (stab_within(grow, mk, nmin, A)) {
      st.stats.nqnatural += count;
      return bra_built(c);
    }
    invert_ratio<kRoute1>(count, bp, ijp, klp, ql);
    st.stats.nqswitched += count;
    return ket_built(c);
  }
  // Here the natural choice is ket-built, so accepting it is what requires the inversion; the
  // switched path below keeps fill's zeta/eta.
  if (stab_within(grow, mb, nmin, A)) {
    invert_ratio<kRoute1>(count, bp, ijp, klp, ql);
    st.stats.nqnatural += count;
    return ket_built(c);
  }
  st.stats.nqswitched += count;
  return bra_built(c);
}

}  // namespace

// The powers x^kx, y^ky decide when clear of both boundaries by a relative
// 1e-9, far beyond what the logarithms' and products' rounding (a few units
// in the last place) can move; otherwise the logarithms decide.
bool switch_gain(double x, int kx, double y, int ky) {
  constexpr double margin = 1e-9, tiny = 1e-300, huge = 1e300;
  const auto by_logs = [&] {
    const double g = kx * std::log10(x), h = ky * std::log10(y);
    return g > 1.0 && h < g;
  };
  // Written as a negated conjunction so that a NaN also goes to the logarithms. Negative exponents
  // go there too, because ipow would return 1 for them.
  if (!(x >= tiny && x <= huge && y >= tiny && y <= huge) || kx < 0 || ky < 0) return by_logs();
  const double px = ipow(x, kx);
  // Example: x = 2, kx = 3 gives 8 and ends here without looking at y. With x = 4, kx = 2 the
  // power is 16, and y = 3, ky = 2 gives 9, so the answer is true.
  if (px <= 10.0 * (1.0 - margin)) return false;
  // Catches a power too close to 10 to be certain and one that has overflowed.
  if (!(px >= 10.0 * (1.0 + margin) && px <= huge)) return by_logs();
  const double py = ipow(y, ky);
  if (!(py <= huge)) return by_logs();
  if (py <= px * (1.0 - margin)) return true;
  if (py >= px * (1.0 + margin)) return false;
  return by_logs();
}

// Growth up to 10 costs nothing however many steps there are. Example: a*b = 20 over 3 steps gives
// 3.90, hence 4 digits.
int stabdig(double a, double b, int n) {
  const double g = a * b;
  if (g <= 10.0) return 0;
  return int(std::lround(n * std::log10(g)));
}

bool stab_within(double a, double b, int n, int A) {
  const double g = a * b;
  if (g <= 10.0) return A >= 0;
  if (n < 1 || !(g <= 1e300)) return stabdig(a, b, n) <= A;
  // n is at least 1 from here on, so the initial bn = 0 forces the bound to be computed on a
  // thread's first use.
  thread_local int bn = 0, bA = -1;
  thread_local double bound = 0.0;
  if (bn != n || bA != A) {
    // Rounding to nearest keeps the loss at A as long as n log10(g) stays below A + 1/2. Example:
    // A = 5, n = 3 gives 10^(5.5/3), about 68.1.
    bound = std::pow(10.0, (A + 0.5) / n);
    bn = n;
    bA = A;
  }
  constexpr double margin = 1e-9;
  if (g < bound * (1.0 - margin)) return true;
  if (g > bound * (1.0 + margin)) return false;
  return stabdig(a, b, n) <= A;
}

TwelCase twel_natural_case(const QrtClass& q) {
  return q.LIJ >= q.LKL ? bra_built(q) : ket_built(q);
}

// A depot value of 1 for "stab" accepts the block without further tests. Otherwise the growth
// bounds must already be in the depot when a block gets past the early acceptance of low angular
// momentum or few transfer levels.
bool blkstab(const BlockState& st, std::string_view word) {
  if (getivalf("stab") == 1) return true;
  const QrtClass& c = st.qrtclass;
  const int dord = derivative_order(word);
  // Total angular momentum of the class and the lower side's levels.
  const int tp = c.LT - 2 * dord;
  const int nmin = std::min(c.LIJ, c.LKL) - 1 - dord;
  const int lmax = std::max({c.LA, c.LB, c.LC, c.LD});
  if (tp <= 4 || lmax <= 2 || nmin <= 1) return true;
  // A derivative order also costs a digit of the allowance: with threshold 3e-10, "hess" leaves 3
  // digits where order 0 leaves 5.
  const int A = allowance(st, 15 - dord);
  if (c.LKL <= c.LIJ) return !(A < stabdig(getrvalf("boamax"), getrvalf("rapbmax"), nmin));
  return !(A < stabdig(getrvalf("docmax"), getrvalf("rcpdmax"), nmin));
}

void qest_g1(BlockState& st, int count, const BlockPairs& bp, int ijp, int klp, QuartetList& ql) {
  qest<true>(st, count, bp, ijp, klp, ql);
}
void qest_g2(BlockState& st, int count, const BlockPairs& bp, int ijp, int klp, QuartetList& ql) {
  qest<false>(st, count, bp, ijp, klp, ql);
}
TwelCase qbest_g1(BlockState& st, int count, const BlockPairs& bp, int ijp, int klp,
                  QuartetList& ql, bool kety) {
  return qbest<true>(st, count, bp, ijp, klp, ql, kety);
}
TwelCase qbest_g2(BlockState& st, int count, const BlockPairs& bp, int ijp, int klp,
                  QuartetList& ql, bool kety) {
  return qbest<false>(st, count, bp, ijp, klp, ql, kety);
}
namespace {
// The key follows the same LIJ >= LKL test as qstab, so the bound matches the side whose 1/eta or
// 1/zeta it is multiplied by.
double stored_growth(const BlockState& st) {
  return getrvalf(st.qrtclass.LIJ >= st.qrtclass.LKL ? "boa_max" : "doc_max");
}
}  // namespace

TwelCase qstab_g1(BlockState& st, int count, const BlockPairs& bp, int ijp, int klp,
                  QuartetList& ql, std::string_view word) {
  return qstab<true>(st, count, bp, ijp, klp, ql, word, stored_growth(st));
}
TwelCase qstab_g2(BlockState& st, int count, const BlockPairs& bp, int ijp, int klp,
                  QuartetList& ql, std::string_view word) {
  return qstab<false>(st, count, bp, ijp, klp, ql, word, stored_growth(st));
}
// Takes the bound from the argument and so does not read the depot, which lets the caller vary it
// from pass to pass.
TwelCase qstab_grow_g1(BlockState& st, int count, const BlockPairs& bp, int ijp, int klp,
                       QuartetList& ql, std::string_view word, double grow) {
  return qstab<true>(st, count, bp, ijp, klp, ql, word, grow);
}
TwelCase qstab_grow_g2(BlockState& st, int count, const BlockPairs& bp, int ijp, int klp,
                       QuartetList& ql, std::string_view word, double grow) {
  return qstab<false>(st, count, bp, ijp, klp, ql, word, grow);
}

}  // namespace xal
