// Symmetric eigen-solvers, LU linear equations, index sort and the small
// vector/matrix family shared by every module.
//
// Conventions: indices 1-based in the documentation; arrays are plain
// pointers to their first element (element 1). Full matrices are stored by
// columns: element (i, j) with leading dimension ld is a[(i-1) + (j-1)*ld].
// Packed symmetric storage: element (i, j), i >= j, at i(i-1)/2 + j (the
// lower triangle row by row = the upper triangle column by column),
// n(n+1)/2 words. Scalars that are inputs are passed by value, results by
// reference. A count of zero or less changes no array in the vector family.
#pragma once

namespace xal {

// ---- eigen-solvers --------------------------------------------------------

// All eigenpairs of the symmetric matrix A (order n, leading dimension ld);
// only the lower triangle (i >= j) is read and A is not changed, unless V
// is the same array as A (allowed). E(1..n) ascending, eigenvector k in
// column k of V (leading dimension ld). Householder reduction then implicit
// QL; takes nothing from the pool. Stops ("eigql") when one eigenvalue needs
// more than 30 QL iterations; does nothing for n < 1.
void eigql(int ld, int n, const double* A, double* E, double* V);

// All eigenpairs of the symmetric n x n matrix A through LAPACK DSYEV
// (JOBZ "V", UPLO "U": the upper triangle is read). The eigenvectors
// overwrite A, E(1..n) ascending; info receives DSYEV's INFO. W is work of
// n*n reals for n >= 4 (LWORK n*n); for n <= 3 a fixed 10-real array is
// used and W is not touched. `spare` is not used.
void eigsym(double* A, int n, double* W, double* spare, double* E, int& info);

// The m lowest eigenpairs of the packed symmetric matrix P (order n) through
// LAPACK DSPEVX: E(1..m) ascending, Z (n x m, leading dimension n). P is
// destroyed (DSPEVX overwrites it). Work from the pool: 8n, 5n and n words,
// and for m < n another n for DSPEVX's eigenvalue array (it may fill all n
// words), released after the call; only E(1..m) is written. Stops
// ("eigselpk") when DSPEVX reports an error or finds fewer than m
// eigenvalues. Nothing for n < 1 or m < 1.
void eigselpk(double* P, double* Z, double* E, int n, int m);
// As eigselpk for all n eigenpairs (RANGE "A"); stops ("eigallpk") likewise.
void eigallpk(double* P, double* Z, double* E, int n);
// The m lowest eigenpairs of the symmetric n x n matrix A (by columns, the
// upper triangle read, A destroyed) through LAPACK DSYEVR: E(1..m)
// ascending, Z (n x m, leading dimension n). For m < n the bisection and
// inverse iteration path with DSPEVX's tolerance, for m = n the MRRR one.
// Work from the heap. Stops ("eigselsq") as eigselpk does. Nothing for
// n < 1 or m < 1.
void eigselsq(double* A, double* Z, double* E, int n, int m);

// Householder reduction of the full symmetric n x n matrix A to tridiagonal
// form, the transformation accumulated in A; d the diagonal, e(i) couples
// i-1 and i (e(1) = 0).
void tridhh(double* A, int n, double* d, double* e);
// Implicit QL on d, e from tridhh, eigenvectors accumulated in Z (n x n).
// ier = -1 after more than 50 iterations for one eigenvalue; eigenvalues are
// not sorted.
void tridql(double* d, double* e, int n, double* Z, int& ier);
// Sorts eigenvalues E ascending (idxsort) and the columns of V (n x n) with
// them; W is work of n*n reals, idx of n integers.
void eigsort(int n, double* E, double* V, double* W, int* idx);

// ---- linear equations ----------------------------------------------------

// Inverse of the general n x n matrix A into B. A is overwritten by its LU
// factors; vv (n reals) and indx (n ints) are work. ier 0, or -1 when a row
// of A has no element of magnitude 1e-20 or more (A and B then untouched).
void invlu(double* A, int n, double* vv, int* indx, double* B, int& ier);
// Crout LU with scaled partial pivoting in place: L (unit diagonal, not
// stored) below, U on and above the diagonal; indx(j) the row exchanged with
// row j at step j (1-based), d the parity (+1/-1). ier -1 for a (nearly)
// zero row, found before anything changes. An exact zero pivot met during
// elimination is replaced by 1e-20 (the callers rely on it).
void ludecomp(double* A, int n, double* vv, int* indx, int& d, int& ier);
// Solves A x = b with the factors of ludecomp; b is overwritten by x.
void lusolve(const double* A, int n, const int* indx, double* b);
// B (n x n) := s * unit matrix.
void unitmat(int n, double s, double* B);

// ---- sorting ---------------------------------------------------------------

// idx(1..n) := a permutation of 1..n (1-based values) with v(idx) ascending.
// n < 50 insertion (stable), 50 <= n < 500 Shell's method, else heapsort.
void idxsort(int n, const double* v, int* idx);

// ---- vectors and matrices ----------------------------------------------------

void cpyd(int n, const double* x, double* y);                   // y := x
void rzero(double* x, int n);                                   // x := 0
void vecadd3(int n, const double* a, const double* b, double* c);  // c := a + b
void vecsub3(int n, const double* a, const double* b, double* c);  // c := a - b
void addvec(const double* x, double* y, int n);                 // y := y + x
void axpyv(const double* x, double s, double* y, int n);        // y := y + s x
void scalv(double* x, double s, int n);                         // x := s x
void transq(double* A, int n);                                  // A := A^T in place
// Expands packed P into the n x n matrix A: f = +1 symmetric; f = -1 gives
// the lower triangle -w, the upper +w and a zero diagonal.
void tri2sq(const double* P, double* A, double f, int n);
// t := trace(P Q) for two packed symmetric matrices of order n.
void trprodpk(const double* P, const double* Q, int n, double& t);
// C (m x nc, ld m) := A^T B, A k x m and B k x nc (ld k), by one DGEMM.
void atbdot(const double* A, const double* B, double* C, int m, int nc, int k);
// y := S x for the packed symmetric S of order n (DSPMV).
void pkmatvec(const double* P, const double* x, double* y, int n);
// y(i) := sum_j A(j, i) x(j), i = i0 .. i0+m-1 (y indexed from i0 too:
// y(i) is y[i-1]); A with leading dimension k.
void atxrows(const double* A, int i0, int m, const double* x, double* y, int k);
// C(i, j) := sum_l A(l, i) B(l, j) for i = i0..i0+ni-1, j = j0..j0+nj-1;
// A, B and C with leading dimension k.
void atbblk(const double* A, int i0, int ni, const double* B, int j0, int nj, double* C, int k);

}  // namespace xal
