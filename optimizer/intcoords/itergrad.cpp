// The gradient over the optimisation coordinates by preconditioned
// conjugate gradients on the normal equations (B^T B) gq = B^T gx, with
// B (3N, nd) as stored (column i = coordinate i).
#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "framework/fortfmt.h"
#include "optimizer/intcoords/intcutil.h"
#include "optimizer/intcoords/transform.h"

namespace xal {

void IterGRAD(int N, int nd, const double* B, const double* gx, int iprnt, double* T, double* rhs,
              double* d, double* wv, double* gq, int& ierr) {
  const int n3 = 3 * N;
  ierr = -1;
  // A coordinate that moves no atom has no preconditioner.
  for (int i = 0; i < nd; ++i) {
    const double* bi = B + std::size_t(n3) * i;
    const double s = cblas_ddot(n3, bi, 1, bi, 1);
    if (s == 0.0) return;
    d[i] = 1.0 / s;
  }
  for (int i = 0; i < nd; ++i) {
    rhs[i] = cblas_ddot(n3, B + std::size_t(n3) * i, 1, gx, 1);
    gq[i] = rhs[i] * d[i];
  }
  for (int i = 0; i < nd; ++i)
    for (int x = 0; x < n3; ++x) T[std::size_t(i) + std::size_t(nd) * x] = B[std::size_t(x) + std::size_t(n3) * i];
  if (iprnt >= 3) intc::out("\n     Iterative generation of Internal Gradient");
  CONJUGATE(N, nd, B, T, rhs, d, gq, 5.0e-9, 999, iprnt, wv, ierr);
}

void CONJUGATE(int N, int nd, const double* B, const double* T, const double* b, const double* d,
               double* x, double tol, int maxit, int iprnt, double* wv, int& ierr) {
  const int n3 = 3 * N;
  ierr = 0;
  double *p = wv, *r = wv + nd, *q = wv + 2 * std::size_t(nd), *z = wv + 3 * std::size_t(nd),
         *w = wv + 4 * std::size_t(nd);
  // y = (B^T B) v: w = B v through the rows of B (the columns of T), then B^T w.
  auto apply = [&](const double* v, double* y) {
    cblas_dgemv(CblasColMajor, CblasTrans, nd, n3, 1.0, T, nd, v, 1, 0.0, w, 1);
    cblas_dgemv(CblasColMajor, CblasTrans, n3, nd, 1.0, B, n3, w, 1, 0.0, y, 1);
  };
  apply(x, r);
  for (int i = 0; i < nd; ++i) {
    r[i] = b[i] - r[i];
    z[i] = d[i] * r[i];
    p[i] = z[i];
  }
  double rho = cblas_ddot(nd, r, 1, z, 1);
  if (std::abs(rho) < 1e-30) return;
  for (int n = 1;; ++n) {
    apply(p, q);
    const double alpha = rho / cblas_ddot(nd, p, 1, q, 1);
    cblas_daxpy(nd, alpha, p, 1, x, 1);
    cblas_daxpy(nd, -alpha, q, 1, r, 1);
    double rmax = 0.0, ss = 0.0;
    for (int i = 0; i < nd; ++i) {
      rmax = std::max(rmax, std::abs(r[i]));
      ss += r[i] * r[i];
    }
    const double rms = std::sqrt(ss / nd);
    if (iprnt >= 3)
      intc::out("     Cycle: " + fmt::I(n, 3) + "  Maximum deviation: " + fmt::F(rmax, 12, 8) +
                "  RMS deviation: " + fmt::F(rms, 12, 8));
    if (rmax < tol) {
      intc::out(" Gradient converged in" + fmt::I(n, 4) + " cycles");
      return;
    }
    if (n > maxit) {
      intc::out("\n  ***ERROR*** Exceeded allowed number of iterative cycles in <CONJUGATE>");
      ierr = -1;
      return;
    }
    for (int i = 0; i < nd; ++i) z[i] = d[i] * r[i];
    const double rnew = cblas_ddot(nd, z, 1, r, 1);
    const double beta = rnew / rho;
    for (int i = 0; i < nd; ++i) p[i] = z[i] + beta * p[i];
    rho = rnew;
  }
}

}  // namespace xal
