/*
 * Evaluates the attraction by replacing 1/|r - C| with a weighted sum of Gaussians about C, one
 * per Rys root, so that each term separates into x, y and z. rysnucpr keeps a fixed order:
 * rysroots fills w.roots, rys1dint builds w.tab from it, and rysassem sums products of the tables.
 * The last two steps take the root count from w.roots, which must stay unchanged between them.
 */
#include "integrals/onel/rysnuc.h"

#include <cmath>

#include "framework/fatal.h"
#include "integrals/engine/rys.h"
#include "integrals/onel/onepair.h"

namespace xal {

void rysnucpr(RysNucWork& w, int Li, int Lj, double a, double b, double pref, double Ax, double Ay,
              double Az, double Bx, double By, double Bz, double Cx, double Cy, double Cz,
              double* out) {
  const double A[3] = {Ax, Ay, Az}, B[3] = {Bx, By, Bz}, C[3] = {Cx, Cy, Cz};
  // The integrand is a polynomial of degree li + lj in the squared root variable, so d with f
  // takes 5/2 + 1 = 3 roots.
  const int n = (angl(Li) + angl(Lj)) / 2 + 1;
  const double p = a + b;
  double P[3], X = 0.0;
  for (int d = 0; d < 3; ++d) {
    P[d] = (a * A[d] + b * B[d]) / p;
    X += (P[d] - C[d]) * (P[d] - C[d]);
  }
  rysroots(w.roots, p * X, n);
  rys1dint(w, Li, Lj, pref, p, P, A, B, C);
  rysassem(w, Li, Lj, out);
}

namespace {

// Factor (x - c)^(k + s) of power k = 0..lmax and shift s (0 for k + s < 0).
inline void shifted_powers(double t, int lmax, int s, double* f) {
  // lmax = 6 with shift 2 needs powers 0..8, the 9 entries of q. For s = -1 and lmax = 2 the
  // result is 0, 1, t.
  double q[kRysTabPow + 2];
  q[0] = 1.0;
  for (int k = 1; k <= lmax + s; ++k) q[k] = q[k - 1] * t;
  for (int k = 0; k <= lmax; ++k) f[k] = k + s < 0 ? 0.0 : q[k + s];
}

}  // namespace

void rys1dshift(RysNucWork& wk, int Li, int Lj, double pref, double p, const double* P,
                const double* A, const double* B, const double* C, const int* sa, const int* sb,
                int extra) {
  const RysCom& ryscom = wk.roots;
  const int li = angl(Li), lj = angl(Lj), nr = ryscom.NROOTS;
  if (nr > kRysTabRoots) fatalerr(1, "rys1dint", "too many Rys roots, n=", nr, kRysTabRoots);
  for (int d = 0; d < 3; ++d) {
    if (sa[d] < -1 || sa[d] > 2 || sb[d] < -1 || sb[d] > 2 || sa[d] + sb[d] > 2 * extra - 2)
      fatalerr(2, "rys1dint", "power shifts outside -1..2 or above 2 together, bra, ket=", sa[d],
               sb[d]);
  }
  const double F = 2.0 * std::sqrt(p / M_PI) * pref;
  // Nodes of the rules 1..nmax points, one rule after another.
  const int nmax = (li + lj) / 2 + extra, nnode = nmax * (nmax + 1) / 2;
  const double* r = ghnodes(1);
  const double* w = ghweights(1);
  constexpr int kNodes = kGhMaxPoints * (kGhMaxPoints + 1) / 2;
  double fa[kNodes * kRysTabPow], fb[kNodes * kRysTabPow];  // [node][power]
  double* tab[3] = {wk.tab.x, wk.tab.y, wk.tab.z};
  for (int g = 0; g < nr; ++g) {
    // Root g adds a Gaussian of exponent u at C, giving total exponent v and centre Pd. Its width
    // factor v^(-3/2) is not applied: it cancels against the change of variable to the root, which
    // leaves the (a+b)^(-3/2) in pref.
    const double u = p * ryscom.U[g], v = p + u, s = 1.0 / std::sqrt(v);
    for (int d = 0; d < 3; ++d) {
      const double Pd = (p * P[d] + u * C[d]) / v;
      for (int m = 0; m < nnode; ++m) {
        const double x = Pd + r[m] * s;
        double* ra = fa + m * kRysTabPow;
        shifted_powers(x - A[d], li, sa[d], ra);
        for (int k = 0; k <= li; ++k) ra[k] *= w[m];
        shifted_powers(x - B[d], lj, sb[d], fb + m * kRysTabPow);
      }
      // The weight and F belong once to the product of the three directions, so z alone carries
      // them.
      const double f = d == 2 ? ryscom.W[g] * F : 1.0;
      double* t = tab[d];
      for (int k = 0; k <= li; ++k)
        for (int l = 0; l <= lj; ++l) {
          // n points are exact to degree 2n - 1: k = 1, l = 2 with extra = 1 takes n = 2, exact to
          // 3, and its nodes start at m0 = 1.
          const int n = (k + l) / 2 + extra, m0 = n * (n - 1) / 2;
          double sum = 0.0;
          for (int m = m0; m < m0 + n; ++m) sum += fa[m * kRysTabPow + k] * fb[m * kRysTabPow + l];
          t[rysidx(g, k, l)] = f * sum;
        }
    }
  }
}

void rys1dint(RysNucWork& w, int Li, int Lj, double pref, double p, const double* P,
              const double* A, const double* B, const double* C) {
  static constexpr int kNone[3] = {0, 0, 0};
  rys1dshift(w, Li, Lj, pref, p, P, A, B, C, kNone, kNone, 1);
}

void rysassem(const RysNucWork& w, int Li, int Lj, double* out) {
  const RysTables& rystab = w.tab;
  const int nr = w.roots.NROOTS, ni = ncomp(Li), nj = ncomp(Lj);
  if (nr > kRysTabRoots) fatalerr(1, "rysassem", "too many Rys roots, n=", nr, kRysTabRoots);
  const std::array<int, 3>* pa = comppow(Li);
  const std::array<int, 3>* pb = comppow(Lj);
  for (int i = 0; i < ni; ++i)
    for (int j = 0; j < nj; ++j) {
      double s = 0.0;
      // The product is formed inside the root sum, since x, y and z separate only for one root at
      // a time.
      for (int g = 0; g < nr; ++g)
        s += rystab.x[rysidx(g, pa[i][0], pb[j][0])] * rystab.y[rysidx(g, pa[i][1], pb[j][1])] *
             rystab.z[rysidx(g, pa[i][2], pb[j][2])];
      out[i * nj + j] = s;
    }
}

}  // namespace xal
