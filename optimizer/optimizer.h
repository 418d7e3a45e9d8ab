// Geometry optimizer: the services used outside the optimizer so far (the
// Hessian file reader, the rotation and symmetrisation of a Cartesian
// Hessian, the selection of Hessian modes and the connectivity matrix).
//
// Conventions: atoms 1..n; coordinates xc(3, n) in bohr, atom a at
// xc[3*(a-1)]; a Cartesian Hessian H(3n, 3n) by columns, coordinate
// 3(a-1)+c for component c of atom a; 3x3 matrices by columns; the
// connectivity ic(n, n) of 32-bit integers by columns, 1 bonded, 0 not.
#pragma once
#include <string_view>

namespace xal {

// Reads the first "$hess..." section of the Hessian file fname (unit 40)
// into H(n, n), filled in full from the lower triangle. istat -1 when the
// file cannot be opened (H untouched), 0 after a read. Fatal "OPTIMIZE
// module": 42 dimension on file not n, 43 no "$hess" line, 44 no "$end"
// after the matrix. nlen is not used (fname is taken whole).
void RdHESS(std::string_view fname, int nlen, int n, int iprnt, double* H, int& istat);

// H(3n, 3n) := (1 x R) H (1 x R)^T block by block from the lower block
// triangle; W is 3x3 work. The result is exactly symmetric block-wise.
void RotHESS(int n, const double* R, double* W, double* H);

// rotated = some element of R differs from the unit matrix by more than
// tol. At print level 7 and above prints " Rotation Matrix is:" and R.
void ChkROT(const double* R, int iprnt, double tol, bool& rotated);

// hout := the average over the ntrans operations of the Hessian hin(3n, 3n)
// carried by each operation (block (a, d) of an operation with matrix R
// and images b = neq(a), e = neq(d) is R^T hin(b, e) R), then every element
// of the lower triangle below thresh in magnitude set to 0 and the upper
// triangle copied from the lower one. trans(3, 3, ntrans) by columns,
// operation 1 the identity; neq(n, ntrans) 1-based images. With one
// operation only the cleaning and the copy. T and U (9n^2 each) are the
// work arrays of the interface and are not needed. hout must not be hin.
void SymHESS(int n, int ntrans, const int* neq, const double* trans, const double* hin,
             double* T, double* U, double thresh, double* hout);

// Keeps the modes of the ascending eigenvalues B(n) with eigenvectors
// V(n, n) (columns) that may carry a step: the eigenvalues of magnitude
// not above thresh between the last one below -thresh and the first one
// above thresh are removed, the later eigenvalues and columns moved up;
// with lgrad also every mode whose overlap with the gradient G (its first
// n - ncon components) is below thresh in magnitude (a negative one with a
// component above 1e-8 among the last ncon counts as a constraint mode and
// lowers nconx). nconx := ncon on entry when ncon >= 1. ns: the modes kept.
// No eigenvalue above thresh with n >= 10: "***ERROR*** Hessian Appears to
// have all zero or negative eigenvalues" and stop 9. Prints the kept modes
// at print level 2 and above, the eigenvectors at 4.
void SelMODES(int n, int ncon, int iprnt, double* V, double* B, bool lgrad, const double* G,
              double thresh, int& nconx, int& ns);

// neg := the number of leading entries of B(1..ns) that are not positive.
void NumNEG(int ns, const double* B, int& neg);

// Completes the connectivity ic(n, n) (bonds already set stay) from the
// distances and the homonuclear bond lengths (atomic numbers 1..92) scaled
// by fact; removes bonds spanning a straight chain, then joins fragments
// through their closest contacts. ierr 0, or -1 when n < 2 or, for n > 2,
// no bond was found. An atomic number outside 1..92 bonds nothing by
// distance (the join step still connects it).
void ConnMAT(int n, const int* ian, const double* xc, double fact, int* ic, int& ierr);

}  // namespace xal
