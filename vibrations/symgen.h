// Symmetry completion and averaging of second-derivative quantities, atom
// block by atom block.
//
// Conventions: N atoms, ntrans operations (at most 120), operation k a 3x3
// matrix by columns at ops[9(k-1)], identity first; images img(N, ntrans),
// 1-based, column k for operation k. H(3N, 3N) by columns, block (a, c) the
// rows of atom a and the columns of atom c; D(3N, 3) by columns, the 3x3
// block of atom a its rows 3(a-1)+1..3a (the nuclear axis) against the
// dipole components; P(3N, 6) with the columns XX, XY, YY, XZ, YZ, ZZ.
// done(N): non-zero for an atom whose rows were computed.
#pragma once

namespace xal {

// Adds to H, for every atom b reached first from a computed atom a by an
// operation R, the blocks (b, d) = R H(a, c) R^T of every c whose image d
// is not computed. marks: N integers; W: 9 reals of scratch.
void HesSymGen(int N, int ntrans, const int* done, const int* img, const double* ops, int* marks,
               double* W, double* H);
// The same for the dipole derivatives: D_b += R D_a R^T.
void DipSymGen(int N, int ntrans, const int* done, const int* img, const double* ops, int* marks,
               double* W, double* D);
// D := the average over the group of R D_a R^T placed at the image atom,
// then elements below thresh in magnitude 0. work: 9N reals.
void SymDIPD(int N, int ntrans, const int* img, const double* ops, double* W, double* work,
             double thresh, double* D);

// alpha(3, 3) := the average of R alpha R^T over the operations, then
// elements below thresh in magnitude 0. S1, S2: 9 reals of scratch.
void SymPOL(int ntrans, const double* ops, double* S1, double* S2, double thresh, double* alpha);
// P(3N, 6) := the group average of the polarizability derivatives (the
// operation acts on the nuclear axis and on the packed tensor of each
// row), then elements below thresh 0. W: 18 reals; acc: 18N reals.
void SymPOLD(int N, int ntrans, const int* img, const double* ops, double* W, double* acc,
             double thresh, double* P);

}  // namespace xal
