// Matrix-multiply driver: a strided, cache-blocked product kernel and the
// small conversions between full and packed symmetric storage.
//
// Conventions: 1-based indices in the documentation, plain pointers to
// element 1. Full matrices by columns; packed symmetric element (i, j),
// i >= j, at i(i-1)/2 + j. In mxmspc element (i, j) of an operand with
// column spacing mc and row spacing mr is word 1 + (i-1)*mc + (j-1)*mr, so
// (1, ld) is a column-major matrix and (ld, 1) its transpose.
#pragma once

namespace xal {

// R (nrow x ncol) := A (nrow x nlink) * B (nlink x ncol). R is cleared
// first; nothing is written for nrow < 1 or ncol < 1. When every operand
// has unit spacing in one direction (and the other spacing at least its
// extent) the product is one DGEMM; otherwise it goes through 60 x 60
// blocks in static buffers: not reentrant. R must not overlap A or B.
void mxmspc(const double* A, int mca, int mra, const double* B, int mcb, int mrb, double* R,
            int mcr, int mrr, int nrow, int nlink, int ncol);
// As mxmspc, but R := R + A*B. Shares mxmspc's buffers.
void mxmspcadd(const double* A, int mca, int mra, const double* B, int mcb, int mrb, double* R,
               int mcr, int mrr, int nrow, int nlink, int ncol);

// C := B*A for square matrices of order n; fa, fb, fc: 1 full, 0 packed
// (C packed receives the upper triangle of the product column by column).
// Work from the pool (n*n words for B, n*n for the product, n*n for a packed
// A), released before return. A flag other than 0 or 1 writes the misuse
// report on the output unit ("iout") and returns without touching C.
void mamu(const double* A, const double* B, double* C, int fa, int fb, int fc, int n);

// S (n x n) := the full symmetric matrix of the packed triangle P.
void pk2sqr(const double* P, double* S, int n);
// P := the upper triangle of the n x n matrix A, column by column.
void sq2tri(const double* A, double* P, int n);
// y(1..n) := x(1..n) (BLAS DCOPY).
void vcopy(const double* x, double* y, int n);

}  // namespace xal
