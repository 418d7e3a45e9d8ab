/*
 * Combines radial integrals with angular factors and adds the products into T, indexed by the
 * monomial exponents on the two sides of a primitive pair. Sumar1 and Sumar0 compute one value per
 * total exponent triple i, j, k of the local part, and add_splits spreads it over the ways to
 * share that triple between the sides. The projector in Sumar2 couples each side separately, so
 * factors are built per side in the PspWork buffers and joined by a sum over 2l + 1 components. T
 * is added to and not cleared here, so the caller zeroes it. The strides used to read T1 and R
 * must match those the radial routines stored them with.
 */
#include "ecp/sumar.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ecp/angular.h"
#include "framework/fatal.h"

namespace xal {

namespace {

// Adds v to every T(ia, ja, ka, ib, jb, kb) with ia + ib = i, ja + jb = j,
// ka + kb = k (ia..ka <= la, ib..kb <= lb).
void add_splits(double v, int i, int j, int k, int la, int lb, double* T) {
  // The value depends on the total exponents alone, so each split gets it with weight one. The
  // loop bounds keep both parts in range: la = 2, lb = 1, i = 2 gives ia = 1, 2 with ib = 1, 0.
  // Entries with ia + ja + ka above la are filled too, unlike in Sumar2.
  const long a1 = la + 1, a2 = a1 * a1, a3 = a2 * a1, b1 = a3 * (lb + 1), b2 = b1 * (lb + 1);
  for (int ia = std::max(0, i - lb); ia <= std::min(la, i); ++ia)
    for (int ja = std::max(0, j - lb); ja <= std::min(la, j); ++ja)
      for (int ka = std::max(0, k - lb); ka <= std::min(la, k); ++ka)
        T[ia + a1 * ja + a2 * ka + a3 * (i - ia) + b1 * (j - ja) + b2 * (k - ka)] += v;
}

// Monomials of degree n: entries first(n) .. first(n) + (n+1)(n+2)/2 - 1,
// ix rising, then iy rising.
inline int mono_first(int n) { return n * (n + 1) * (n + 2) / 6; }

}  // namespace

void Sumar1(const double* T1, const double* Y, const double* F, int la, int lb, bool general,
            int Lt, double* T, PspWork& w) {
  const int lab = la + lb;
  if (lab > 16) fatalerr(1, "Sumar1", "maximum l value exceeded", lab, 16);
  double* W = w.w17;
  const long ld = lab + 1;
  for (int i = 0; i <= lab; ++i)
    for (int j = 0; j <= lab - i; ++j)
      for (int k = 0; k <= lab - i - j; ++k) {
        const int N = i + j + k;
        if (general)
          omega1(i, j, k, Y, Lt, F, W);
        else
          omega0(i, j, k, Y, Lt, F, W);
        double S = 0.0;
        // A monomial of degree N contains just the orders N, N - 2, ... down to 0 or 1, so N = 3
        // sums lam = 1 and 3. The skipped entries of T1 are not results and must not be read.
        for (int lam = N & 1; lam <= N; lam += 2) S += W[lam] * T1[N + lam * ld];
        if (S != 0.0) add_splits(S, i, j, k, la, lb, T);
      }
}

// An odd power of x, y or z integrates to zero over the sphere, so the loops step by two. This
// also matches DomRad1, which at k = 0 fills just the even N of order 0. Lt must be at least la +
// lb for the lookup in F.
void Sumar0(const double* T1, const double* F, int la, int lb, int Lt, double* T) {
  const int lab = la + lb;
  const long sy = Lt + 1, sz = sy * sy;
  for (int i = 0; i <= lab; i += 2)
    for (int j = 0; j <= lab - i; j += 2)
      for (int k = 0; k <= lab - i - j; k += 2) {
        const double A = T1[i + j + k] * F[i + sy * j + sz * k];
        if (A != 0.0) add_splits(A, i, j, k, la, lb, T);
      }
}

void Sumar2(const double* R, const double* YA, int kindA, const double* YB, int kindB,
            const double* F, int l, int la, int lb, int lab, int nmax, int Lt, double* T,
            PspWork& w) {
  const int lm = std::max(la, lb);
  if (lab < la + lb) fatalerr(1, "Sumar2", "maximum n value exceeded", la + lb, lab);
  if (la > 10 || lb > 10) fatalerr(2, "Sumar2", "maximum n value exceeded", lm, 10);
  if (lm + l > 16 || lm + l > nmax) fatalerr(3, "Sumar2", "maximum l value exceeded", lm + l, 16);
  if (l > 6) fatalerr(4, "Sumar2", "maximum lp value exceeded", l, 6);
  // For a vanishing k the Bessel function is zero except at order 0, so that side is cut to order
  // 0.
  const int lAmax = kindA != 0 ? la + l : 0, lBmax = kindB != 0 ? lb + l : 0;
  const long s1 = lab + 1, s2 = s1 * (nmax + 1);
  const long a1 = la + 1, a2 = a1 * a1, a3 = a2 * a1, b1 = a3 * (lb + 1), b2 = b1 * (lb + 1);
  // The stored factors depend on l, the harmonics and the kinds, so the ready flags are cleared on
  // each call. The factors and zero flags need no clearing, being read after their ready flag is
  // set.
  std::memset(w.ra, 0, sizeof w.ra);
  std::memset(w.rb, 0, sizeof w.rb);
  const int ncomp = 2 * l + 1;
  // The factors of every monomial of degree n at order lam, once per call.
  auto factors = [&](bool sideA, int n, int lam) {
    unsigned char* ready = sideA ? w.ra : w.rb;
    if (ready[lam * 11 + n]) return;
    ready[lam * 11 + n] = 1;
    double* g = sideA ? w.ga : w.gb;
    unsigned char* zero = sideA ? w.za : w.zb;
    const double* Y = sideA ? YA : YB;
    const int kind = sideA ? kindA : kindB;
    // Degree 2, for example, occupies entries 4 to 9.
    int e = mono_first(n);
    for (int ix = 0; ix <= n; ++ix)
      for (int iy = 0; iy <= n - ix; ++iy, ++e) {
        const long p = long(lam) * PspWork::kMono + e;
        double* G = g + 13 * p;
        // Each monomial has 13 slots centred on slot 6, enough for l = 6. A smaller l uses slots 6
        // - l to 6 + l: l = 2 fills 4 to 8, which is where pair starts reading.
        omega2one(ix, iy, n - ix - iy, l, lam, 6, kind, Y, Lt, F, w.scratch, G);
        bool z = true;
        for (int m = 6 - l; m <= 6 + l; ++m) z = z && G[m] == 0.0;
        zero[p] = z;
      }
  };
  auto range = [&](int n, int lmaxs, int& first, int& last) {
    // Orders reachable from projector l with a monomial of degree n: |l - n| at the least, l + n
    // at the most, with the parity of l + n. For l = 1, n = 2 the start 0 has the wrong parity and
    // moves to 1, giving orders 1 and 3. An empty range leaves first > last.
    first = std::max(l - n, 0);
    if ((first - l - n) & 1) ++first;
    last = std::min(l + n, lmaxs);
  };
  for (int N = 0; N <= lab; ++N)
    for (int na = 0; na <= std::min(la, N); ++na) {
      const int nb = N - na;
      if (nb > lb) continue;
      int fa, la_, fb, lb_;
      range(na, lAmax, fa, la_);
      range(nb, lBmax, fb, lb_);
      if (fa > la_ || fb > lb_) continue;
      // The side with fewer orders goes outside. Both loop nests add the same products; they
      // differ in which side's zero flags can skip a whole inner loop.
      const bool aouter = (la_ - fa) / 2 + 1 < (lb_ - fb) / 2 + 1;
      for (int lA = fa; lA <= la_; lA += 2)
        for (int lB = fb; lB <= lb_; lB += 2) {
          const double Rv = R[N + s1 * lA + s2 * lB];
          // Tested before factors is called, so orders with negligible radial integrals cost no
          // angular work.
          if (std::abs(Rv) <= 1e-17) continue;
          factors(true, na, lA);
          factors(false, nb, lB);
          const int ea0 = mono_first(na), eb0 = mono_first(nb);
          const int ma = (na + 1) * (na + 2) / 2, mb = (nb + 1) * (nb + 2) / 2;
          const long pa0 = long(lA) * PspWork::kMono + ea0, pb0 = long(lB) * PspWork::kMono + eb0;
          // One product: T(a, b) += R sum_m GA(m) GB(m).
          auto pair = [&](int ia, int ib) {
            const double* GA = w.ga + 13 * (pa0 + ia) + 6 - l;
            const double* GB = w.gb + 13 * (pb0 + ib) + 6 - l;
            double s = 0.0;
            for (int m = 0; m < ncomp; ++m) s += GA[m] * GB[m];
            return s;
          };
          // Monomial exponents of the entries of degree na and nb.
          int exa[66][3], exb[66][3];
          // These lists must run in the same order as the loops in factors, since ia and ib index
          // both. Degree 10 has 11 * 12 / 2 = 66 monomials, which sets the array size.
          for (int side = 0; side < 2; ++side) {
            const int n = side == 0 ? na : nb;
            auto& ex = side == 0 ? exa : exb;
            int e = 0;
            for (int ix = 0; ix <= n; ++ix)
              for (int iy = 0; iy <= n - ix; ++iy, ++e) {
                ex[e][0] = ix;
                ex[e][1] = iy;
                ex[e][2] = n - ix - iy;
              }
          }
          auto tpos = [&](int ia, int ib) {
            return exa[ia][0] + a1 * exa[ia][1] + a2 * exa[ia][2] + a3 * exb[ib][0] +
                   b1 * exb[ib][1] + b2 * exb[ib][2];
          };
          if (aouter) {
            for (int ia = 0; ia < ma; ++ia) {
              if (w.za[pa0 + ia]) continue;
              for (int ib = 0; ib < mb; ++ib) T[tpos(ia, ib)] += Rv * pair(ia, ib);
            }
          } else {
            for (int ib = 0; ib < mb; ++ib) {
              if (w.zb[pb0 + ib]) continue;
              for (int ia = 0; ia < ma; ++ia) T[tpos(ia, ib)] += Rv * pair(ia, ib);
            }
          }
        }
    }
}

}  // namespace xal
