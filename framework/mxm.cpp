#include "framework/mxm.h"

#include <cblas.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/fatal.h"
#include "framework/pool.h"
#include "framework/units.h"

namespace xal {

namespace {

constexpr int kBlk = 60;

// Block of A (nr x nk), block of B (nk x nc) and the product block
// (nr x nc), each by columns with leading dimension kBlk.
alignas(64) double buf_a[kBlk * kBlk];
alignas(64) double buf_b[kBlk * kBlk];
alignas(64) double buf_r[kBlk * kBlk];

// buf_r(nr x nc) += buf_a(nr x nk) * buf_b(nk x nc) by DGEMM on the
// buffered blocks. A's block is held with its row index fastest, the form
// in which DGEMM takes it fastest (about 1.4 times faster per block than
// the link index fastest, read transposed).
void block_product(int nr, int nk, int nc) {
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, nr, nc, nk, 1.0, buf_a, kBlk, buf_b, kBlk,
              1.0, buf_r, kBlk);
}

// buf(p, q) := x(p, q) for p < np, q < nq, buf with leading dimension kBlk
// and x(p, q) at x[p*sp + q*sq]; the loops run so that the source is read
// along its smaller spacing.
void fill_block(double* buf, const double* x, int sp, int sq, int np, int nq) {
  if (std::abs(sp) <= std::abs(sq)) {
    for (int q = 0; q < nq; ++q) {
      const double* src = x + std::ptrdiff_t(q) * sq;
      double* dst = buf + q * kBlk;
      for (int p = 0; p < np; ++p) dst[p] = src[std::ptrdiff_t(p) * sp];
    }
  } else {
    for (int p = 0; p < np; ++p) {
      const double* src = x + std::ptrdiff_t(p) * sp;
      double* dst = buf + p;
      for (int q = 0; q < nq; ++q) dst[q * kBlk] = src[std::ptrdiff_t(q) * sq];
    }
  }
}

void mxm_blocked(const double* A, int mca, int mra, const double* B, int mcb, int mrb, double* R,
                 int mcr, int mrr, int nrow, int nlink, int ncol) {
  for (int r0 = 0; r0 < nrow; r0 += kBlk) {
    const int nr = std::min(kBlk, nrow - r0);
    for (int c0 = 0; c0 < ncol; c0 += kBlk) {
      const int nc = std::min(kBlk, ncol - c0);
      for (int q = 0; q < nc; ++q) std::memset(buf_r + q * kBlk, 0, sizeof(double) * nr);
      for (int k0 = 0; k0 < nlink; k0 += kBlk) {
        const int nk = std::min(kBlk, nlink - k0);
        fill_block(buf_a, A + std::ptrdiff_t(r0) * mca + std::ptrdiff_t(k0) * mra, mca, mra, nr,
                   nk);
        fill_block(buf_b, B + std::ptrdiff_t(k0) * mcb + std::ptrdiff_t(c0) * mrb, mcb, mrb, nk,
                   nc);
        block_product(nr, nk, nc);
      }
      for (int j = 0; j < nc; ++j) {
        double* dst = R + std::ptrdiff_t(r0) * mcr + std::ptrdiff_t(c0 + j) * mrr;
        const double* src = buf_r + j * kBlk;
        for (int i = 0; i < nr; ++i) dst[std::ptrdiff_t(i) * mcr] += src[i];
      }
    }
  }
}

// An operand of mxmspc as DGEMM takes it: spacing (1, ld) is a column-
// major matrix, (ld, 1) the transpose of one; other spacings are not.
struct Dense {
  bool ok;
  CBLAS_TRANSPOSE op;
  int ld;
};
Dense dense(int mc, int mr, int rows, int cols) {
  if (mc == 1 && mr >= std::max(1, rows)) return {true, CblasNoTrans, mr};
  if (mr == 1 && mc >= std::max(1, cols)) return {true, CblasTrans, mc};
  return {false, CblasNoTrans, 0};
}
CBLAS_TRANSPOSE flip(CBLAS_TRANSPOSE t) { return t == CblasNoTrans ? CblasTrans : CblasNoTrans; }

// R := beta R + A B by one DGEMM when every operand has unit stride in
// one direction (R^T = B^T A^T when R is stored by rows); false otherwise.
bool mxm_direct(const double* A, int mca, int mra, const double* B, int mcb, int mrb, double* R,
                int mcr, int mrr, int nrow, int nlink, int ncol, double beta) {
  const Dense a = dense(mca, mra, nrow, nlink), b = dense(mcb, mrb, nlink, ncol);
  if (!a.ok || !b.ok) return false;
  if (mcr == 1 && mrr >= std::max(1, nrow)) {
    cblas_dgemm(CblasColMajor, a.op, b.op, nrow, ncol, nlink, 1.0, A, a.ld, B, b.ld, beta, R, mrr);
    return true;
  }
  if (mrr == 1 && mcr >= std::max(1, ncol)) {
    cblas_dgemm(CblasColMajor, flip(b.op), flip(a.op), ncol, nrow, nlink, 1.0, B, b.ld, A, a.ld,
                beta, R, mcr);
    return true;
  }
  return false;
}

}  // namespace

void mxmspc(const double* A, int mca, int mra, const double* B, int mcb, int mrb, double* R,
            int mcr, int mrr, int nrow, int nlink, int ncol) {
  if (nrow < 1 || ncol < 1) return;
  for (int j = 0; j < ncol; ++j)
    for (int i = 0; i < nrow; ++i) R[std::ptrdiff_t(i) * mcr + std::ptrdiff_t(j) * mrr] = 0.0;
  if (nlink < 1) return;
  if (mxm_direct(A, mca, mra, B, mcb, mrb, R, mcr, mrr, nrow, nlink, ncol, 0.0)) return;
  mxm_blocked(A, mca, mra, B, mcb, mrb, R, mcr, mrr, nrow, nlink, ncol);
}

void mxmspcadd(const double* A, int mca, int mra, const double* B, int mcb, int mrb, double* R,
               int mcr, int mrr, int nrow, int nlink, int ncol) {
  if (nrow < 1 || ncol < 1 || nlink < 1) return;
  if (mxm_direct(A, mca, mra, B, mcb, mrb, R, mcr, mrr, nrow, nlink, ncol, 1.0)) return;
  mxm_blocked(A, mca, mra, B, mcb, mrb, R, mcr, mrr, nrow, nlink, ncol);
}

void mamu(const double* A, const double* B, double* C, int fa, int fb, int fc, int n) {
  auto bad = [](int f) { return f != 0 && f != 1; };
  if (bad(fa) || bad(fb) || bad(fc)) {
    const int out = getivalf(key::iout);
    const std::string msg = "incorrect use of mamu: integer arguments must be 1 or 0";
    io::write_line(out, "mamu");
    if (fa != 0 || fb != 0)
      io::write_line(out, msg + " " + std::to_string(fa) + " " + std::to_string(fb));
    else
      io::write_line(out, msg);
    return;
  }
  // The copies below count elements in 32 bits: a larger order stops.
  if (PoolWord(n) * n > std::numeric_limits<int>::max())
    fatalerr(1, "mamu", "matrix order too large for one call", n, 0);
  const int nn = n * n;
  int iwb, iwp;
  getmem(nn, iwb);
  getmem(nn, iwp);
  double* wb = bl(iwb);
  double* wp = bl(iwp);
  if (fb == 0)
    pk2sqr(B, wb, n);
  else
    vcopy(B, wb, nn);
  if (fa == 0) {
    int iwa;
    getmem(nn, iwa);
    double* wa = bl(iwa);
    pk2sqr(A, wa, n);
    mxmspc(wb, 1, n, wa, 1, n, wp, 1, n, n, n, n);
    relmem(1);
  } else {
    mxmspc(wb, 1, n, A, 1, n, wp, 1, n, n, n, n);
  }
  if (fc == 0)
    sq2tri(wp, C, n);
  else
    vcopy(wp, C, nn);
  relmem(2);
}

void pk2sqr(const double* P, double* S, int n) {
  std::size_t pos = 0;
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= i; ++k) {
      const double w = P[pos++];
      S[(k - 1) + std::size_t(i - 1) * n] = w;
      S[(i - 1) + std::size_t(k - 1) * n] = w;
    }
}

void sq2tri(const double* A, double* P, int n) {
  std::size_t pos = 0;
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= i; ++k) P[pos++] = A[(k - 1) + std::size_t(i - 1) * n];
}

// Most copies are short columns of a batch: no library call per copy.
void vcopy(const double* x, double* y, int n) {
  if (n > 0) std::memmove(y, x, std::size_t(n) * sizeof(double));
}

}  // namespace xal
