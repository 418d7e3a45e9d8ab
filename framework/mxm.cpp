#include "framework/mxm.h"

#include <cblas.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "framework/depot.h"
#include "framework/pool.h"
#include "framework/units.h"

namespace xal {

namespace {

constexpr int kBlk = 60;

// Block of A (row-major, link index fastest), block of B (column-major,
// link index fastest) and the product block (column-major, ld kBlk).
alignas(64) double buf_a[kBlk * kBlk];
alignas(64) double buf_b[kBlk * kBlk];
alignas(64) double buf_r[kBlk * kBlk];

// Two lanes of the link-index sum at a time (SSE2 is the x86-64 baseline).
typedef double v2d __attribute__((vector_size(16)));

inline v2d load2(const double* p) {
  v2d v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline double hsum(v2d v) { return v[0] + v[1]; }

// buf_r(nr x nc) += buf_a(nr x nk) * buf_b(nk x nc): 3 x 3 tiles of results,
// the innermost loop running along the link index.
void block_product(int nr, int nk, int nc) {
  const int nk2 = nk & ~1;
  int j = 0;
  for (; j + 3 <= nc; j += 3) {
    const double* b0 = buf_b + (j + 0) * kBlk;
    const double* b1 = buf_b + (j + 1) * kBlk;
    const double* b2 = buf_b + (j + 2) * kBlk;
    int i = 0;
    for (; i + 3 <= nr; i += 3) {
      const double* a0 = buf_a + (i + 0) * kBlk;
      const double* a1 = buf_a + (i + 1) * kBlk;
      const double* a2 = buf_a + (i + 2) * kBlk;
      v2d s00{0, 0}, s01{0, 0}, s02{0, 0}, s10{0, 0}, s11{0, 0}, s12{0, 0}, s20{0, 0},
          s21{0, 0}, s22{0, 0};
      for (int k = 0; k < nk2; k += 2) {
        const v2d x0 = load2(a0 + k), x1 = load2(a1 + k), x2 = load2(a2 + k);
        const v2d y0 = load2(b0 + k), y1 = load2(b1 + k), y2 = load2(b2 + k);
        s00 += x0 * y0;
        s01 += x0 * y1;
        s02 += x0 * y2;
        s10 += x1 * y0;
        s11 += x1 * y1;
        s12 += x1 * y2;
        s20 += x2 * y0;
        s21 += x2 * y1;
        s22 += x2 * y2;
      }
      double t[3][3] = {{hsum(s00), hsum(s01), hsum(s02)},
                        {hsum(s10), hsum(s11), hsum(s12)},
                        {hsum(s20), hsum(s21), hsum(s22)}};
      if (nk2 < nk) {
        const int k = nk2;
        const double x[3] = {a0[k], a1[k], a2[k]}, y[3] = {b0[k], b1[k], b2[k]};
        for (int p = 0; p < 3; ++p)
          for (int q = 0; q < 3; ++q) t[p][q] += x[p] * y[q];
      }
      for (int q = 0; q < 3; ++q)
        for (int p = 0; p < 3; ++p) buf_r[(i + p) + (j + q) * kBlk] += t[p][q];
    }
    // Rows left over.
    for (; i < nr; ++i) {
      const double* a0 = buf_a + i * kBlk;
      double t0 = 0, t1 = 0, t2 = 0;
      for (int k = 0; k < nk; ++k) {
        t0 += a0[k] * b0[k];
        t1 += a0[k] * b1[k];
        t2 += a0[k] * b2[k];
      }
      buf_r[i + (j + 0) * kBlk] += t0;
      buf_r[i + (j + 1) * kBlk] += t1;
      buf_r[i + (j + 2) * kBlk] += t2;
    }
  }
  // Columns left over.
  for (; j < nc; ++j) {
    const double* b0 = buf_b + j * kBlk;
    for (int i = 0; i < nr; ++i) {
      const double* a0 = buf_a + i * kBlk;
      double t0 = 0;
      for (int k = 0; k < nk; ++k) t0 += a0[k] * b0[k];
      buf_r[i + j * kBlk] += t0;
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
        for (int i = 0; i < nr; ++i) {
          const double* src = A + std::ptrdiff_t(r0 + i) * mca + std::ptrdiff_t(k0) * mra;
          double* dst = buf_a + i * kBlk;
          for (int k = 0; k < nk; ++k) dst[k] = src[std::ptrdiff_t(k) * mra];
        }
        for (int j = 0; j < nc; ++j) {
          const double* src = B + std::ptrdiff_t(k0) * mcb + std::ptrdiff_t(c0 + j) * mrb;
          double* dst = buf_b + j * kBlk;
          for (int k = 0; k < nk; ++k) dst[k] = src[std::ptrdiff_t(k) * mcb];
        }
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

}  // namespace

void mxmspc(const double* A, int mca, int mra, const double* B, int mcb, int mrb, double* R,
            int mcr, int mrr, int nrow, int nlink, int ncol) {
  if (nrow < 1 || ncol < 1) return;
  for (int j = 0; j < ncol; ++j)
    for (int i = 0; i < nrow; ++i) R[std::ptrdiff_t(i) * mcr + std::ptrdiff_t(j) * mrr] = 0.0;
  if (nlink < 1) return;
  mxm_blocked(A, mca, mra, B, mcb, mrb, R, mcr, mrr, nrow, nlink, ncol);
}

void mxmspcadd(const double* A, int mca, int mra, const double* B, int mcb, int mrb, double* R,
               int mcr, int mrr, int nrow, int nlink, int ncol) {
  if (nrow < 1 || ncol < 1 || nlink < 1) return;
  mxm_blocked(A, mca, mra, B, mcb, mrb, R, mcr, mrr, nrow, nlink, ncol);
}

void mamu(const double* A, const double* B, double* C, int fa, int fb, int fc, int n) {
  auto bad = [](int f) { return f != 0 && f != 1; };
  if (bad(fa) || bad(fb) || bad(fc)) {
    const int out = getivalf("iout");
    const std::string msg = "incorrect use of mamu: integer arguments must be 1 or 0";
    io::write_line(out, "mamu");
    if (fa != 0 || fb != 0)
      io::write_line(out, msg + " " + std::to_string(fa) + " " + std::to_string(fb));
    else
      io::write_line(out, msg);
    return;
  }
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

void vcopy(const double* x, double* y, int n) {
  if (n > 0) cblas_dcopy(n, x, 1, y, 1);
}

}  // namespace xal
