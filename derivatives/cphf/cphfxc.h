// The exchange-correlation part of the first-order Fock matrices of a CPHF
// batch of nuclear displacements, on the molecular grid.
//
// Matrices in the builders' layout: for every packed element a run of
// 3 natb doubles (atom 1 x, y, z, atom 2 x, y, z, ...). atflag: natb
// flags, 0 = active. The grids are those of the ngrid atoms of `list`
// (1-based atom numbers; the first-order Fock entries pass every real
// atom: the displacement densities are not totally symmetric).
#pragma once

namespace xal {

// Adds the exchange-correlation part of the active perturbations to FA
// (and FB, open shell: the shell type is the control file's) for a
// functional of the control file; a Hartree-Fock job returns at once.
// The kernels screen with thrC, but never looser than the SCF's
// exchange-correlation build (kScfXcThresh).
// The closed shell passes D and F twice. ncall counts the calls of a
// batch (the caller sets it to 0 at a batch's start; a new batch offset
// sets it to 0 too): the first call makes the grid files, later ones read
// them.
void CPHFDFT(int na, int natb, const int* atflag, int offset, int ngrid, const int* list,
             double* DA, double* DB, double* FA, double* FB, double thrC, int& ncall);

// Exchanges the 3 values of perturbation i with those of iswap[i-1] (when
// not 0), i = 1..nact, in every packed element of M; twice restores M.
void swapxyz(double* M, const int* iswap, int natb, int ncf, int nact);
// dmaxf(m) = the largest |D| (open: max(|DA|, |DB|)) of row and column m
// over the first 3 nact of the n3 components of every element.
void d1rowmax(int n3, int nact, int ncf, const double* D, double* dmaxf);
void d1rowmaxu(int n3, int nact, int ncf, const double* DA, const double* DB, double* dmaxf);

// The kept batch offset back to 0 (program start).
void cphfdft_reset();

}  // namespace xal
