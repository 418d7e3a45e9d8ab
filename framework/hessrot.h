// Rotation of a Cartesian Hessian into a turned frame, and the test for a
// turned frame.
//
// Conventions: atoms 1..n; a Cartesian Hessian H(3n, 3n) by columns,
// coordinate 3(a-1)+c for component c of atom a; 3x3 matrices by columns.
#pragma once

namespace xal {

// H(3n, 3n) := (1 x R) H (1 x R)^T block by block from the lower block
// triangle; W is 3x3 work. The result is exactly symmetric block-wise.
void RotHESS(int n, const double* R, double* W, double* H);

// rotated = some element of R differs from the unit matrix by more than
// tol. At print level 7 and above prints " Rotation Matrix is:" and R.
void ChkROT(const double* R, int iprnt, double tol, bool& rotated);

}  // namespace xal
