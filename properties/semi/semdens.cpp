/*
 * Forms a packed density from orbitals, extrapolates or damps it between iterations, and rotates
 * occupied orbitals against virtual ones. The routines keep no state of their own: the history
 * lives in the caller's q and d, which must come back unchanged on the next semextrap call.
 * sempseudo updates c in place, so a density formed earlier does not reflect its rotations.
 */
#include "properties/semi/semdens.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "framework/atoms.h"

namespace xal {

void semdens(int n, int nocc, const double* c, double* w, double* p) {
  const std::size_t nn = std::size_t(n > 0 ? n : 0);
  if (nocc <= 0) {
    std::fill_n(p, nn * (nn + 1) / 2, 0.0);
    return;
  }
  // The lower triangle of C_occ C_occ' (BLAS), then packed by rows.
  cblas_dsyrk(CblasColMajor, CblasLower, CblasNoTrans, n, nocc, 1.0, c, n, 0.0, w, n);
  std::size_t ij = 0;
  for (std::size_t i = 0; i < nn; ++i)
    for (std::size_t j = 0; j <= i; ++j, ++ij) p[ij] = w[i + nn * j];
}

void semextrap(int n, double* p, double* q, double* d, int k, double& dmax) {
  constexpr double kDamp = 0.05;  // largest move of a diagonal element from k = 4 on
  const double limit = k <= 3 ? 1.0e10 : kDamp;
  const bool third = k % 3 == 0;
  double s1 = 0, s2 = 0;
  dmax = 0;
  for (int i = 1; i <= n; ++i) {
    const std::size_t ii = std::size_t(i) * std::size_t(i + 1) / 2 - 1;
    const double pi = p[ii], qi = q[ii];
    dmax = std::max(dmax, std::abs(pi - qi));
    if (third) {
      s1 += (pi - qi) * (pi - qi);
      // Second difference of the diagonal over three densities. With values 1.00, 1.08, 1.12 the
      // change is 0.04 and t is -0.04; if all elements behave so, factor is 1 and p goes on to
      // 1.16.
      const double t = pi - 2 * qi + d[i - 1];
      s2 += t * t;
    }
    // Save the old diagonal now, because the next loop overwrites q with p.
    d[i - 1] = qi;
  }
  // The bound on s1 keeps the factor below 10, and s2 > 0 guards the division.
  const double factor = third && s2 > 0 && s1 < 100 * s2 ? std::sqrt(s1 / s2) : 0.0;
  std::size_t ij = 0;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j < i; ++j, ++ij) {
      p[ij] += factor * (p[ij] - q[ij]);
      q[ij] = p[ij];
    }
    const double c = p[ij] - q[ij];
    if (std::abs(c) <= limit)
      p[ij] += factor * c;
    else
      p[ij] = c < 0 ? q[ij] - limit : q[ij] + limit;
    q[ij] = p[ij];
    ++ij;
  }
}

void sempseudo(int n, int nocc, const double* eps, const double* fock, double* /*t: unused*/,
               double* fv, double* c) {
  if (nocc + 1 > n) return;
  const std::size_t nn = std::size_t(n), no = std::size_t(nocc > 0 ? nocc : 0);
  // f_ij = c_i' F c_j for all pairs at once: F C_virt, then C_occ' (F C_virt).
  const int nv = n - nocc;
  double big = 0;
  if (no > 0) {
    std::vector<double> f(nn * nn), fc(nn * std::size_t(nv));
    pk2sq(n, fock, f.data());
    cblas_dsymm(CblasColMajor, CblasLeft, CblasLower, n, nv, 1.0, f.data(), n, c + nn * no, n, 0.0,
                fc.data(), n);
    cblas_dgemm(CblasColMajor, CblasTrans, CblasNoTrans, nocc, nv, n, 1.0, c, n, fc.data(), n, 0.0,
                fv, nocc);
    for (std::size_t k = 0; k < no * std::size_t(nv); ++k) big = std::max(big, std::abs(fv[k]));
  }
  const double tiny = 0.04 * big;
  for (int j = nocc; j < n; ++j) {
    const double* fj = fv + no * std::size_t(j - nocc);
    for (std::size_t i = 0; i < no; ++i) {
      const double f = fj[i];
      // Written as a negation so that a NaN coupling is skipped too.
      if (!(std::abs(f) >= tiny)) continue;
      const double d = eps[i] - eps[j];
      double r = std::sqrt(d * d + 4 * f * f);
      if (r == 0) continue;  // no coupling and equal levels: no defined rotation
      // Giving r the sign of d keeps alpha in 0..1, so a is at least 0.707. For d = -3 and f = 2,
      // r = -5, alpha = 0.6, a = 0.894 and b = 0.447.
      if (d < 0) r = -r;
      // Rounding could push the ratio just above 1 and make the root for b a NaN.
      const double alpha = std::min(d / r, 1.0);
      const double a = std::sqrt((1 + alpha) * 0.5);
      double b = std::sqrt((1 - alpha) * 0.5);
      if (f < 0) b = -b;
      // C_i := a C_i - b C_j, C_j := b C_i + a C_j.
      cblas_drot(n, c + nn * i, 1, c + nn * std::size_t(j), 1, a, -b);
    }
  }
}

}  // namespace xal
