// Geometry DIIS: the history of points and gradients, its pruning, and the
// step to the extrapolated point.
#include <cmath>
#include <string>
#include <vector>

#include "framework/atoms.h"
#include "framework/fortfmt.h"
#include "framework/linalg.h"
#include "optimizer/intcoords/intcutil.h"
#include "optimizer/step/optstep.h"

namespace xal {

// One call adds the current point to the history, and from the second point on solves for weights
// that sum to 1 and make the combined error vector shortest. The caller must keep xstr, gstr and
// ndiis unchanged between calls.
void GDIIS(int ns, int n, int maxdiis, int& ndiis, int iprnt, const double* V, const double* B,
           double* hinv, const double* xc, const double* g, double* xstr, double* gstr,
           double* bmat, double* e, double* coef, double* xw, double* gw, double* d) {
  auto col = [n](double* a, int k) { return a + std::size_t(k - 1) * n; };
  auto store = [&](int k) {
    for (int i = 0; i < n; ++i) col(xstr, k)[i] = xc[i], col(gstr, k)[i] = g[i];
  };
  auto move = [&](int from, int to) {
    for (int i = 0; i < n; ++i) col(xstr, to)[i] = col(xstr, from)[i], col(gstr, to)[i] = col(gstr, from)[i];
  };
  if (ndiis == 0) {
    store(1);
    ndiis = 1;
    if (iprnt >= 2) intc::out("** Switching on GDIIS **");
    return;
  }
  // The older points, oldest first; the newest stored point stays.
  int kept = ndiis;
  if (ndiis >= 2) {
    // k is the slot under test and p only counts passes. After a rejection the later points slide
    // down, so k stays: with four points and the second rejected, the next pass tests the old
    // third point in slot 2.
    int k = 1;
    for (int p = 1; p <= ndiis - 1; ++p) {
      double r2 = 0;
      for (int i = 0; i < n; ++i) r2 += (col(xstr, k)[i] - xc[i]) * (col(xstr, k)[i] - xc[i]);
      const double r = std::sqrt(r2);
      if (iprnt >= 3)
        intc::out(" Previous point: " + fmt::I(p, 2) + "  Distance from Current point: " +
                  fmt::F(r, 12, 8));
      if (r > 0.3 || r < 0.001) {
        if (iprnt >= 3) intc::out(" point will be rejected");
        for (int j = k + 1; j <= kept; ++j) move(j, j - 1);
        --kept;
      } else {
        ++k;
      }
    }
  }
  int K = kept + 1;
  // With the history full, the oldest point is overwritten by the shift, which frees the last slot
  // for the current one.
  if (K > maxdiis) {
    K = maxdiis;
    for (int j = 2; j <= maxdiis; ++j) move(j, j - 1);
  }
  ndiis = K;
  store(K);
  if (iprnt >= 2) intc::out(" Minimizing Using GDIIS   Size of DIIS Subspace: " + fmt::I(K, 3));

  // Inverse Hessian over the kept modes; error vectors; the DIIS matrix.
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      double s = 0;
      // Directions outside the ns kept modes get no contribution, so the error vectors and the
      // final correction have no part along dropped modes. Each B(m) must be nonzero.
      for (int m = 0; m < ns; ++m) s += V[i + std::size_t(m) * n] * V[j + std::size_t(m) * n] / B[m];
      hinv[i + std::size_t(j) * n] = s;
    }
  for (int k = 1; k <= K; ++k) matxvec(n, hinv, col(gstr, k), col(e, k));
  const int m = K + 1;
  // The matrix is packed with the current size K + 1 as its leading dimension, not the size for
  // maxdiis, because it is factorised as an m x m array.
  auto Bm = [&](int i, int j) -> double& { return bmat[std::size_t(i - 1) + std::size_t(j - 1) * m]; };
  for (int i = 1; i <= K; ++i) {
    for (int j = 1; j <= i; ++j) {
      double s = 0;
      for (int l = 0; l < n; ++l) s += col(e, i)[l] * col(e, j)[l];
      Bm(i, j) = Bm(j, i) = s;
    }
    // The border of ones and the right-hand side (0, ..., 0, 1) force the weights to sum to 1.
    // One-component errors 3 and -1 give weights 0.25 and 0.75, whose combined error is zero.
    Bm(m, i) = Bm(i, m) = 1.0;
  }
  Bm(m, m) = 0.0;
  for (int i = 0; i < K; ++i) coef[i] = 0.0;
  coef[K] = 1.0;

  std::vector<double> vv(static_cast<std::size_t>(m));
  std::vector<int> indx(static_cast<std::size_t>(m));
  int parity = 0, ier = 0;
  ludecomp(bmat, m, vv.data(), indx.data(), parity, ier);
  // ludecomp puts 1e-20 in place of a zero pivot: the matrix is singular
  // then too (two equal points give two equal rows).
  for (int i = 1; i <= m && ier == 0; ++i)
    if (std::abs(Bm(i, i)) <= 1.0e-20) ier = -1;
  if (ier != 0) {
    // Emptying the history makes the next call start afresh from its own point; d is not written
    // in this call.
    ndiis = 0;
    if (iprnt >= 2) intc::out("**WARNING** Error Matrix Singular - Switching Off GDIIS");
    return;
  }
  lusolve(bmat, m, indx.data(), coef);
  double sum = 0;
  for (int i = 0; i < K; ++i) sum += coef[i];
  if (std::abs(sum - 1.0) > 1.0e-6)
    intc::out("**WARNING** Sum of GDIIS Coefficients Differs from Unity\n  Sum is " + fmt::F(sum, 12, 8));
  for (int l = 0; l < n; ++l) {
    double x = 0, y = 0;
    for (int i = 1; i <= K; ++i) x += coef[i - 1] * col(xstr, i)[l], y += coef[i - 1] * col(gstr, i)[l];
    xw[l] = x;
    gw[l] = y;
  }
  for (int l = 0; l < n; ++l) {
    double s = 0;
    for (int j = 0; j < n; ++j) s += hinv[l + std::size_t(j) * n] * gw[j];
    // The extrapolated point less its Newton correction, taken relative to slot K, which holds the
    // current point.
    d[l] = xw[l] - s - col(xstr, K)[l];
  }
}

}  // namespace xal
