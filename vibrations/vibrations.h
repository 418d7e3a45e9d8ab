// Frequencies and finite-difference properties: the intensities of one
// normal mode; the mass weighting and the projection of translations and
// rotations, which the reaction path shares, are in framework/massproj.h.
//
// Conventions: atoms 1..N; a Cartesian vector holds x, y, z per atom, atom
// a at [3(a-1) .. 3(a-1)+2] (bohr); a Hessian is n x n (n = 3N) by columns;
// dipole derivatives D(n, 3), polarizability derivatives P(n, 6) in the
// component order xx, xy, yy, xz, yz, zz and axial tensors A(n, 3), each
// block of n values one after another. Masses in amu.
#pragma once
#include "framework/massproj.h"

namespace xal {

// dmu(c) = sum_i v(i) D_c(i); intensity = 975.12 |dmu|^2 (km/mol).
void IRInt(int n, const double* v, const double* D, double* dmu, double& intensity);
// Raman activity 0.078415936 (45 a^2 + 7 g^2) (A^4/amu) and the
// depolarisation ratio 3 g^2 / (45 a^2 + 4 g^2) (0 when the denominator is
// not above 1e-5) of the mode v from P(n, 6).
void RamanInt(int n, const double* v, const double* P, double& activity, double& depol);
// Rotational strength G (P . M), P and M the mode's dipole and axial-
// tensor derivatives, G = hbar^3 1e59 / (c amu me) of the program's
// constants.
void RotStr(int n, const double* v, const double* D, const double* A, double& strength);

}  // namespace xal
