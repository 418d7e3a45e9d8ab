// Basis-function counts, density matrices and orbital reordering.
//
// Conventions: indices 1-based (values in tables and maps are 1-based);
// arrays are plain pointers to element 1; integers 32-bit, reals 8-byte;
// matrices by columns. Packed symmetric element (i, j), j <= i, at
// i(i-1)/2 + j. Transposed orbital coefficients: nocc rows and n columns,
// column i holding basis function i in the occupied orbitals.
#pragma once

namespace xal {

// counts(a) := basis functions on atom a (a = 1..natoms). shells holds four
// ints per shell: type (1..13), unused, atom, general contractions - 1.
void nfunat(int natoms, int nshells, const int* shells, int* counts);
// D (packed, order n) := 2 C^T C for the transposed coefficients C (nocc x n).
// Both take n^2 pool words for the product and release them.
void densrhf(int n, int nocc, const double* C, double* D);
// Da := Ca^T Ca, Db := Cb^T Cb (Ca nalpha x n, Cb nbeta x n).
void densuhf(int n, int nalpha, int nbeta, const double* Ca, const double* Cb, double* Da,
             double* Db);
// target(k, map(i)) := source(i, k), i = 1..n, k = 1..m; source n x m,
// target m x n.
void mocolmap(int n, int m, const int* map, const double* source, double* target);
// target(j, perm(i)) := |perm(|v|)| with the sign of v, v = images(j, i),
// for i = 1..nf, j = 1..nimg; both tables 7 x nf. Image entries are non-zero.
void symfmap(int nf, int nimg, const int* perm, const int* images, int* target);
// The number of leading elements of list(1..n) not greater than x (n when
// none is greater, 0 for n < 1; a NaN x gives n).
int ifirstgt(int n, const double* list, double x);

}  // namespace xal
