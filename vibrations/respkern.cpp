// First-order response kernels.
#include "vibrations/respkern.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/units.h"

namespace xal {

namespace {

// The n x n square of a packed symmetric matrix (factor 1).
void square(int n, const double* P, double* S) {
  // Each element is written on both sides of the diagonal. For i = 2, j = 1 the packed index is
  // 2*3/2 + 1 = 4, and the value goes to (2, 1) and (1, 2).
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      const double v = P[std::size_t(i) * (i + 1) / 2 + j];
      S[std::size_t(j) * n + i] = v;
      S[std::size_t(i) * n + j] = v;
    }
}

void gemm(CBLAS_TRANSPOSE ta, CBLAS_TRANSPOSE tb, int m, int nn, int k, double alpha, const double* A,
          int lda, const double* B, int ldb, double beta, double* C, int ldc) {
  // An empty result returns before BLAS, which rejects a leading dimension of 0, as would arise
  // with no occupied orbitals. C is then left untouched, beta included.
  if (m <= 0 || nn <= 0) return;
  cblas_dgemm(CblasColMajor, ta, tb, m, nn, k, alpha, A, lda, B, ldb, beta, C, ldc);
}

// The pool block of a kernel, released when the kernel returns.
class PoolBlock {
 public:
  explicit PoolBlock(PoolWord words) {
    getmem(words, idx_);
    p_ = bl(idx_);
  }
  // Releases one block, the newest, so PoolBlocks must end in the reverse order of their creation.
  // Local objects do this by themselves; a getmem left open inside their scope would break it.
  ~PoolBlock() { relmem(1); }
  // Copying is barred because two destructors would release two blocks for one getmem.
  PoolBlock(const PoolBlock&) = delete;
  PoolBlock& operator=(const PoolBlock&) = delete;
  double* get() const { return p_; }

 private:
  PoolWord idx_ = 0;
  double* p_ = nullptr;
};

}  // namespace

void PkSym3Acc(double* W, int n, int ntri, const int* iofs, const double* R, const double* X,
               double f, double* Out) {
  // A zero factor would change nothing in Out, so the products and the pool block are skipped.
  if (f == 0.0) return;
  const std::size_t nn = std::size_t(n) * n;
  PoolBlock sq{2 * PoolWord(nn)};
  double* Rs = sq.get();
  double* Xs = Rs + nn;
  square(n, R, Rs);
  for (int k = 0; k < 3; ++k) {
    double* Wk = W + k * nn;
    square(n, X + std::size_t(k) * ntri, Xs);
    gemm(CblasNoTrans, CblasNoTrans, n, n, n, 1.0, Xs, n, Rs, n, 0.0, Wk, n);  // W_k = X_k R
    // The square of X_k has served its purpose in W_k, so its space takes the final product.
    gemm(CblasNoTrans, CblasNoTrans, n, n, n, 1.0, Rs, n, Wk, n, 0.0, Xs, n);  // R W_k
    double* O = Out + std::size_t(k) * ntri;
    // R X_k R is symmetric when R and X_k are, so the lower triangle carries all of it. The
    // offsets run 0, 1, 3, 6, which puts element (2, 1) at 3 + 1 = 4.
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) O[iofs[i] + j] -= 0.5 * f * Xs[std::size_t(j) * n + i];
  }
}

void PkSym3Sub(double* W, int n, int ntri, const int* iofs, const double* R, const double* X,
               double* Out) {
  PkSym3Acc(W, n, ntri, iofs, R, X, 1.0, Out);
}

void Prod3Pk(double* Out, int n, int ntri, const int* iofs, const double* R1, const double* R2,
             const double* X, double* T, double* /*work*/, double f) {
  PoolBlock w{3 * PoolWord(n) * n};
  std::fill(T, T + 3 * std::size_t(ntri), 0.0);
  PkSym3Sub(w.get(), n, ntri, iofs, R1, X, T);
  // PkSym3Sub subtracts from the cleared T, so the sign is turned here before T serves as an
  // operand. With 1 x 1 matrices R1 = 2, X = 3, R2 = 1 and f = 1, T goes from -6 to 6 and Out
  // drops by 3. T is filled even when f is 0.
  cblas_dscal(3 * ntri, -1.0, T, 1);
  PkSym3Acc(w.get(), n, ntri, iofs, R2, T, f, Out);
}

void CphfCONV3(const double* r, double thr, int m, int /*spare*/, int iter, double cpu,
               double elapsed, int& conv, double& rmax, double& prevx, double& prevy,
               double& prevz, int& rising) {
  double a[3] = {0.0, 0.0, 0.0};
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < m; ++i) a[k] = std::max(a[k], std::abs(r[std::size_t(k) * m + i]));
  const double prev[3] = {prevx, prevy, prevz};
  rising = 0;
  // A component counts as rising only while it is above thr: with thr = 1e-8, growth from 2e-9 to
  // 5e-9 is ignored. The caller must set the previous maxima before the first call, as they are
  // compared at once.
  for (int k = 0; k < 3; ++k)
    if (a[k] > prev[k] && a[k] > thr) rising = -1;
  rmax = std::max({a[0], a[1], a[2]});
  // The worst component decides for all three, and a residual equal to thr counts as converged.
  conv = rmax <= thr ? 1 : 0;
  const int iout = getivalf(key::iout);
  // Printed residuals are raised to at least thr and the times divided by 60; rmax and the stored
  // maxima keep the true values.
  io::write_line(iout, fmt::ff("(I3,3X,3(1X,E11.4),1X,2(F8.2,1X),L5)",
                               {iter, std::max(thr, a[0]), std::max(thr, a[1]), std::max(thr, a[2]),
                                cpu / 60.0, elapsed / 60.0, rising == -1 ? 1 : 0}));
  io::flush(iout);
  prevx = a[0];
  prevy = a[1];
  prevz = a[2];
}

void SubDiagX(int m, int ncol, const double* e, const double* X, double* Y) {
  for (int j = 0; j < ncol; ++j)
    for (int k = 0; k < m; ++k) Y[std::size_t(j) * m + k] -= e[k] * X[std::size_t(j) * m + k];
}

void DivEDIF(int nrow, int ncol, const double* erow, const double* ecol, double shift, double* Y) {
  for (int j = 0; j < ncol; ++j)
    for (int k = 0; k < nrow; ++k) Y[std::size_t(j) * nrow + k] /= erow[k] - (ecol[j] + shift);
}

// The diagonal comes out as 2 Q(i, i). Adding the transpose lets callers form only X C^T and still
// get the full symmetric density.
void SqSymPack(int n, const double* Q, double* Out) {
  std::size_t p = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) Out[p++] = Q[std::size_t(j) * n + i] + Q[std::size_t(i) * n + j];
}

namespace {

// Steps 4 to 8 of the density update, from B (nocc x n, row i holding
// C_i^T (F1 - e_i S1)): U = B C_virt (nocc x nvirt, in Wa) divided by the
// energy differences; X = C_virt U^T (n x nocc, in Xout, which may be B);
// D1 = SqSymPack(f X C_occ^T) through Wa.
void density_from(double f, int n, int nocc, double shift, const double* B, const double* C,
                  const double* e, double* D1, double* Wa, double* Xout) {
  const int nv = n - nocc;
  const double* Cv = C + std::size_t(nocc) * n;
  // This is the last use of B, which is why Xout may share its storage from here on. Wa holds U
  // first and the n x n product later.
  gemm(CblasNoTrans, CblasNoTrans, nocc, nv, n, 1.0, B, nocc, Cv, n, 0.0, Wa, nocc);
  DivEDIF(nocc, nv, e, e + nocc, shift, Wa);
  // With every orbital occupied there is no response, but Xout may still hold B and has to be
  // cleared.
  if (nv > 0)
    gemm(CblasNoTrans, CblasTrans, n, nocc, nv, 1.0, Cv, n, Wa, nocc, 0.0, Xout, n);
  else
    std::fill(Xout, Xout + std::size_t(n) * nocc, 0.0);
  gemm(CblasNoTrans, CblasTrans, n, n, nocc, f, Xout, n, C, n, 0.0, Wa, n);
  SqSymPack(n, Wa, D1);
}

}  // namespace

void Den1UpdS(double f, int n, int nocc, double shift, const double* F1, const double* S1,
              const double* C, const double* e, double* D1, double* Wa, double* Wb, double* Wc) {
  square(n, F1, Wa);
  gemm(CblasTrans, CblasNoTrans, nocc, n, n, 1.0, C, n, Wa, n, 0.0, Wb, nocc);
  // The square of F1 is spent once Wb is formed, so Wa can take S1. Both half-transformed matrices
  // must exist before SubDiagX joins them row by row, each row with its own orbital energy.
  square(n, S1, Wa);
  gemm(CblasTrans, CblasNoTrans, nocc, n, n, 1.0, C, n, Wa, n, 0.0, Wc, nocc);
  SubDiagX(nocc, n, e, Wc, Wb);
  density_from(f, n, nocc, shift, Wb, C, e, D1, Wa, Wb);
}

void Den1Upd(double f, int n, int nocc, double shift, const double* F1, const double* C,
             const double* e, double* D1, double* Wa, double* Wc) {
  square(n, F1, Wa);
  gemm(CblasTrans, CblasNoTrans, nocc, n, n, 1.0, C, n, Wa, n, 0.0, Wc, nocc);
  density_from(f, n, nocc, shift, Wc, C, e, D1, Wa, Wc);
}

void Den1OvlS(double f, double* A, double* B, double* T, int n, const double* P, const double* S1,
              double* D1) {
  square(n, P, A);
  square(n, S1, B);
  gemm(CblasNoTrans, CblasNoTrans, n, n, n, 1.0, A, n, B, n, 0.0, T, n);
  // The factor enters only in this second product, so T keeps the unscaled P S1 that Den1Upd3S
  // needs for its coefficients. S1 in B is overwritten.
  gemm(CblasNoTrans, CblasNoTrans, n, n, n, f, T, n, A, n, 0.0, B, n);
  std::size_t p = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) D1[p++] -= B[std::size_t(i) * n + j];  // B(j, i)
}

void Den1Upd3S(bool closed, int n, int ntri, int nocc, const Den1Upd3SData& orb, const double* F1,
               const double* S1, double* D1, int keep, double* C1) {
  // The closed-shell density P already contains the occupation 2, so P S1 P carries 4 and the
  // factor 0.5 brings it back to 2, in line with the first factor.
  const double f1 = closed ? 2.0 : 1.0, f2 = closed ? 0.5 : 1.0;
  const std::size_t nn = std::size_t(n) * n, no = std::size_t(n) * nocc;
  const int nv = n - nocc;
  {
    // The inner scope gives these three blocks back before the next three are taken, so the pool
    // must hold the larger set and not the sum of both.
    PoolBlock wa{PoolWord(nn)}, wb{PoolWord(n) * std::max(nocc, nv)}, wc{PoolWord(no)};
    for (int k = 0; k < 3; ++k) {
      Den1UpdS(f1, n, nocc, 0.0, F1 + std::size_t(k) * ntri, S1 + std::size_t(k) * ntri, orb.C,
               orb.e, D1 + std::size_t(k) * ntri, wa.get(), wb.get(), wc.get());
      // X_k has to be saved now, as the next component overwrites Wb.
      if (keep) std::copy(wb.get(), wb.get() + no, C1 + k * no);
    }
  }
  PoolBlock a{PoolWord(nn)}, b{PoolWord(nn)}, t{PoolWord(nn)};
  // Must follow the first loop: Den1UpdS assigns D1, while Den1OvlS subtracts from it.
  for (int k = 0; k < 3; ++k) {
    Den1OvlS(f2, a.get(), b.get(), t.get(), n, orb.P, S1 + std::size_t(k) * ntri,
             D1 + std::size_t(k) * ntri);
    // With P = 2 C_occ C_occ^T the factor -0.25 amounts to -0.5 C_occ C_occ^T S1 C_occ, the
    // occupied part that keeps the orbitals orthonormal to first order. It is added to the X_k
    // saved above.
    if (keep)
      gemm(CblasNoTrans, CblasNoTrans, n, nocc, n, -0.25, t.get(), n, orb.C, n, 1.0, C1 + k * no, n);
  }
}

}  // namespace xal
