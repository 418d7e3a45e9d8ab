// Geometry optimizer: the services used outside the optimizer so far (the
// Hessian file reader, the rotation of a Cartesian Hessian and the
// connectivity matrix).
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

// Completes the connectivity ic(n, n) (bonds already set stay) from the
// distances and the homonuclear bond lengths (atomic numbers 1..92) scaled
// by fact; removes bonds spanning a straight chain, then joins fragments
// through their closest contacts. ierr 0, or -1 when n < 2 or, for n > 2,
// no bond was found. An atomic number outside 1..92 bonds nothing by
// distance (the join step still connects it).
void ConnMAT(int n, const int* ian, const double* xc, double fact, int* ic, int& ierr);

}  // namespace xal
