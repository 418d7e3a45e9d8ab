// Mass weighting and the projection of overall translations and rotations
// out of a Cartesian Hessian (the frequency analysis and the reaction path).
//
// Conventions: atoms 1..N; a Cartesian vector holds x, y, z per atom, atom
// a at [3(a-1) .. 3(a-1)+2] (bohr); a Hessian is n x n (n = 3N) by columns.
// Masses in amu.
#pragma once

namespace xal {

// flag 1: each atom's components times sqrt(mass) (Cartesian to mass-
// weighted); -1: times 1/sqrt(mass); any other flag: nothing.
void MassWtV(int flag, int natoms, const double* masses, double* v);
// Element (i, j) of atoms I, J times 1/sqrt(mI mJ), all n^2 elements.
void MassWtH(int natoms, const double* masses, double* H);

// T(3, 3) := the inertia tensor of the atoms about the point c (amu bohr^2):
// diagonal sums m (y^2 + z^2) ..., off-diagonal -sum m x y ...
void InertiaTensor(int natoms, const double* masses, const double* xyz, const double* c, double* T);
// Centre of mass (cx, cy, cz), then subtracted from every atom.
void CtrMASS(int natoms, const double* masses, double* xyz, double& cx, double& cy, double& cz);
// Columns 1..6 of out (n each, cleared by the caller): the three mass-
// weighted translations and the rotations about the principal axes
// axes(3, 3) (by columns) of the centred coordinates xyz; a column whose
// squared length exceeds 1e-8 is normalised, a smaller one kept as it is.
void TRVecs(int natoms, const double* masses, const double* xyz, const double* axes, double* out);
// The rigid-body directions of the atoms into the columns of out (n each,
// room for 6): the vectors of TRVecs for the principal axes through the
// centre of mass that do not vanish, orthonormal in mass-weighted space.
// Returns their count: 6, 5 for a linear molecule, 3 for an atom. xyz is
// not changed. An inertia tensor that cannot be diagonalised stops as
// ProjTRF does.
int RigidVecs(int natoms, const double* masses, const double* xyz, double* out);
// H := P H P with P = 1 - sum t t^T over the six vectors of TRVecs built
// from the principal axes of inertia. A (n^2) receives P; B receives the
// vectors and then H P and must hold max(n^2, 6n) words. xyz comes back
// as it went in (centred during the work). At print level 2 and above
// " Translations and Rotations Projected Out of Hessian"; at 6 the vectors
// and P. An inertia tensor that cannot be diagonalised: "***ERROR***
// Unable to Diagonalize inertia tensor" and stop 9.
void ProjTRF(int natoms, int iprint, double* xyz, const double* masses, double* A, double* B,
             double* H);

}  // namespace xal
