// Basis-function counts, density matrices, orbital reordering, the
// symmetry image tables of basis functions and shells, and the symmetry
// switch.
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

// Builds the symmetry image tables of the current basis (named values
// "SymFunPr", "SymShPr": pool addresses of 7*ncf and 7*ncs four-byte
// integers). With reuse and existing tables, refreshes the coordinates from
// the coordinate file and rebuilds the tables in place; otherwise takes new
// tables from the pool. Reads "ncs", "ncf", "nsh", "inuc", "ibas", "ictr",
// "iout", "acc".
void symimg(bool reuse);
// Symmetry off for a step: "nsymC" := "nsym"; the count copies := 0, the
// weight := 1; "nsym" := 0.
void symoff();
// Symmetry back on: the copies and "nsym" := "nsymC", the weight
// 1/(nsymC + 1). Stops through the store when "nsymC" was never set.
void symon();

// ---- seams ------------------------------------------------------------------
// Services of other subsystems that symimg, symoff and symon need
// (basfun_seams.cpp). The integral task copy (integrals/settings.h
// twotask_nsym) and the geometry symmetry block (molecule/symload.h
// symblock) are set directly; the parts marked SEAM are stand-ins for
// their owners to complete:
//   symcopies_set/get  - integral block machinery (count, weight): SEAM.
//   symimg_overlap     - one-electron integrals (symfunov): SEAM.

// The copies of the operation count kept outside the named-value store.
struct SymCountCopies {
  int twotask = 0;      // integral task
  int oneblock = 0;     // integral block machinery
  double weight = 1.0;  // block machinery weight 1/(nsym + 1)
  int symblock = 0;     // geometry symmetry block
};
// Stores nsym in every copy and the weight (block machinery part: SEAM).
void symcopies_set(int nsym, double weight);
// The copies as they stand.
SymCountCopies symcopies_get();
// The symmetry block's operation count and its list of operations.
const int* symblock_ops(int& nops);
// SEAM (one-electron integrals): symfunov with the arguments symimg passes.
// The tables are pool words holding 4-byte integers (iputat convention).
void symimg_overlap(int ncs, int nsh, int ncf, int nops, const int* ops, double* nuc,
                    double* bas, double* work, double* ctr, double* funtab, double* shtab,
                    double tol, int iout);

}  // namespace xal
