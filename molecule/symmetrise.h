// SYMMETRY module: the Abelian symmetry of the job imposed on matrices over
// basis functions, in place, one sweep per generator.
//
// Conventions:
// - SymFunPr: the pool table of basis-function images, 4-byte integers held
//   in 8-byte pool words (iputat/igetat); entry (k, i), 1-based, is integer
//   number k + 7*(i-1): the image of function i under operation k of the
//   operation list, negated when the function changes sign. Rows 1..ngener
//   are used. Pass the first pool word of the table (bl(index)).
// - Packed symmetric matrix: lower triangle by rows, (i, j) with i >= j at
//   i(i-1)/2 + j (1-based), ncf(ncf+1)/2 reals.
// - Square matrix: ncf x ncf by columns.
// - Operation codes (the Abelian codes of the symmetry file): 1 s(yz),
//   2 s(xz), 3 s(xy), 4 C2(z), 5 C2(y), 6 C2(x), 7 inversion.
// With ngener = 0 nothing changes.
#pragma once

namespace xal {

// Sign (+1 or -1) that the operation with Abelian code `code` (1..7) gives
// the Cartesian component comp (1 x, 2 y, 3 z).
int abelian_sign(int code, int comp);

// Skeleton Fock matrix F (packed) to the full one: the plain sum of its
// images under all 2^ngener operations. nfock must be 1, else fatal
// "illegal use of multifock" (routine "focksymm_scf").
void focksymm_scf(int ngener, int ncf, int nfock, double* F, const double* symfunpr);

// P (packed) replaced by its average over the group; change = the largest
// change made at a visited element (0 when ngener = 0).
void symmpack(int ngener, int ncf, double* P, const double* symfunpr, double& change);

// Square M that transforms like Cartesian component comp (1..3) summed over
// the group, each image with the component's sign; codes: the operation
// codes of the operation list (at least ngener entries).
void gradsym(int ngener, const int* codes, int ncf, const double* symfunpr, int comp, double* M);

}  // namespace xal
