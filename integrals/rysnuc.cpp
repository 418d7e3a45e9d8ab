/*
 * Computes nuclear attraction blocks for a pair of primitives by Rys quadrature. rysnucpr runs
 * three steps in a fixed order: rysroots leaves roots and weights in ryscom, rys1dint turns them
 * into one-dimensional tables in rystab, and rysassem multiplies and sums these. Both records are
 * global, so nothing may overwrite them between the steps.
 */
#include "integrals/rysnuc.h"

#include <cmath>

#include "framework/fatal.h"
#include "integrals/onepair.h"
#include "integrals/rys.h"

namespace xal {

RysTables rystab;

void rysnucpr(int Li, int Lj, double a, double b, double pref, double Ax, double Ay, double Az,
              double Bx, double By, double Bz, double Cx, double Cy, double Cz, double* out) {
  const double A[3] = {Ax, Ay, Az}, B[3] = {Bx, By, Bz}, C[3] = {Cx, Cy, Cz};
  // Integer division: an angular sum of 2 or 3 needs 2 roots, a sum of 4 needs 3.
  const int n = (angl(Li) + angl(Lj)) / 2 + 1;
  const double p = a + b;
  double P[3], X = 0.0;
  for (int d = 0; d < 3; ++d) {
    P[d] = (a * A[d] + b * B[d]) / p;
    X += (P[d] - C[d]) * (P[d] - C[d]);
  }
  rysroots(p * X, n);
  rys1dint(Li, Lj, pref, p, P, A, B, C);
  rysassem(Li, Lj, out);
}

void rys1dint(int Li, int Lj, double pref, double p, const double* P, const double* A,
              const double* B, const double* C) {
  const int li = angl(Li), lj = angl(Lj), nr = ryscom.NROOTS;
  if (nr > kRysTabRoots) fatalerr(1, "rys1dint", "too many Rys roots, n=", nr, kRysTabRoots);
  const double F = 2.0 * std::sqrt(p / M_PI) * pref;
  // Nodes of the rules 1..nmax points, one rule after another.
  const int nmax = (li + lj + 2) / 2, nnode = nmax * (nmax + 1) / 2;
  const double* r = ghnodes(1);
  const double* w = ghweights(1);
  double* tab[3] = {rystab.x, rystab.y, rystab.z};
  constexpr int kNodes = kGhMaxPoints * (kGhMaxPoints + 1) / 2;
  double fa[kNodes * kRysTabPow], fb[kNodes * kRysTabPow];  // [node][power]
  for (int g = 0; g < nr; ++g) {
    // U holds r/(1 - r) for root r, so v equals p/(1 - r). s scales the node offsets only and is
    // not multiplied into the sums.
    const double u = p * ryscom.U[g], v = p + u, s = 1.0 / std::sqrt(v);
    for (int d = 0; d < 3; ++d) {
      const double Pd = (p * P[d] + u * C[d]) / v;
      for (int m = 0; m < nnode; ++m) {
        const double x = Pd + r[m] * s;
        double* ra = fa + m * kRysTabPow;
        double* rb = fb + m * kRysTabPow;
        // The weight sits in power 0 and is carried by the recursion into all higher powers, so rb
        // must start at 1 to count it once.
        ra[0] = w[m];
        for (int k = 1; k <= li; ++k) ra[k] = ra[k - 1] * (x - A[d]);
        rb[0] = 1.0;
        for (int l = 1; l <= lj; ++l) rb[l] = rb[l - 1] * (x - B[d]);
      }
      // Weight and prefactor go into z alone, because rysassem multiplies x, y and z and would
      // otherwise apply them three times.
      const double f = d == 2 ? ryscom.W[g] * F : 1.0;
      double* t = tab[d];
      for (int k = 0; k <= li; ++k)
        for (int l = 0; l <= lj; ++l) {
          // An n-point rule is exact to degree 2n - 1. For k + l = 3, n = 2 and m0 = 1, so nodes 1
          // and 2 are used.
          const int n = (k + l + 2) / 2, m0 = n * (n - 1) / 2;
          double sum = 0.0;
          for (int m = m0; m < m0 + n; ++m) sum += fa[m * kRysTabPow + k] * fb[m * kRysTabPow + l];
          t[rysidx(g, k, l)] = f * sum;
        }
    }
  }
}

void rysassem(int Li, int Lj, double* out) {
  const int nr = ryscom.NROOTS, ni = ncomp(Li), nj = ncomp(Lj);
  if (nr > kRysTabRoots) fatalerr(1, "rysassem", "too many Rys roots, n=", nr, kRysTabRoots);
  const std::array<int, 3>* pa = comppow(Li);
  const std::array<int, 3>* pb = comppow(Lj);
  for (int i = 0; i < ni; ++i)
    for (int j = 0; j < nj; ++j) {
      double s = 0.0;
      for (int g = 0; g < nr; ++g)
        s += rystab.x[rysidx(g, pa[i][0], pb[j][0])] * rystab.y[rysidx(g, pa[i][1], pb[j][1])] *
             rystab.z[rysidx(g, pa[i][2], pb[j][2])];
      out[i * nj + j] = s;
    }
}

}  // namespace xal
