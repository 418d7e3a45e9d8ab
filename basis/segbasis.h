// Segmentation of the basis for the derivative codes: "l" (sp) shells into
// an s and a p shell, generally contracted shells into one shell per
// contraction, and the restoration of the replaced description.
//
// The basis description is the one of the named values "ncs", "nsh",
// "ibas" (13 reals per primitive) and "ictr" (12 four-byte integers per
// shell), layouts in basis/basis.h. Function maps hold one integer per
// basis function: map[i-1] = new (1-based) position of old function i.
// Packed triangles: element (i, j), j <= i, at i(i-1)/2 + j (1-based).
#pragma once
#include <string_view>

namespace xal {

// Rewrites the basis when it holds "l" shells: new tables in the pool (and
// a function map), put into the standard shell order; the replaced values
// kept under "ncs_lsh", "ibas_lsh", "nsh_lsh", "ictr_lsh". nflag := number
// of "l" shells (0: nothing done); ictr := the new shell table. Except for
// the caller word "basiss", keeps "SymFunPr"/"SymShPr" under "sfpr_sp"/
// "sspr_sp", rebuilds the symmetry images and permutes the caller's
// matrices over basis functions ("forces", "hessian", "nmrshift",
// "mp2grad"; rhf false: the beta matrices too). work: the pool base
// (bl(1)); inx: the current shell table.
void SegLsh(bool rhf, double* work, const int* inx, int& ictr, int& nflag, std::string_view caller);
// The same for generally contracted shells (kept under "ncs_gcsh",
// "ibas_gcs", "nsh_gcsh", "ictr_gcs"); the symmetry images are rebuilt for
// every caller. Expects a basis without "l" shells.
void SegGcsh(bool rhf, double* work, const int* inx, int& ictr, int& nflag, std::string_view caller);
// Put back the description replaced by SegLsh / SegGcsh (nothing when nflag
// is 0) and release the last pool request.
void RestLsh(double* work, int& ictr, int nflag);
void RestGcsh(double* work, int& ictr, int nflag);

// new(map(i), map(j)) := old(i, j) of a packed triangle of order ncf,
// through the scratch triangle.
void PermTri(const int* map, int ncf, double* tri, double* scratch);
// new(map(j), i) := old(j, i) of an ncf x ncf matrix by columns.
void PermRows(const int* map, int ncf, double* mat, double* scratch);

}  // namespace xal
