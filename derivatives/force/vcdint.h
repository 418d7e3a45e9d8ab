// One-electron integrals of the atomic axial tensors (vibrational circular
// dichroism): overlap derivatives on the bra, and cross products of the
// ket centre with dipole integrals and their derivatives.
//
// Both routines pair every contraction of every shell with every
// contraction of every shell (word 4 below 0: the shell is skipped and adds
// no functions); functions are numbered shell by shell, contraction by
// contraction. The unnamed arguments are not read.
#pragma once

namespace xal {

// Three ncf x ncf matrices, column-major, entry (I, J) of matrix c at
// (c-1) ncf^2 + (J-1) ncf + I (1-based; I the bra function, J the ket):
//   type 1: d(mu|nu)/dA_c with only the bra function mu moved, A the
//           position of `atom` (1-based); rows of functions on other atoms
//           are zero;
//   type 2: 1/2 (B_nu x (mu|r|nu))_c, B_nu the centre of nu (atom not read).
// Any other type stops the job ("vcdint12" 1, "integral type must be 1 or
// 2", the type twice). result: 3 ncf^2 reals, cleared first.
void vcdint12(int, const int* inx, const double* basdat, const double*, int ncs, int ncf, int type,
              int atom, double* result);

// The 3 x 3 tensor of `atom`, entry (c, d) at (d-1) 3 + c (1-based):
// -sum over mu on the atom and every nu of D(mu, nu) 1/2 (B_nu x
// d(mu|r|nu)/dA_d)_c, D a packed lower triangle read symmetrically and not
// doubled. result: 9 reals, cleared first.
void vcdints(int, const int* inx, const double* basdat, const double*, int ncs, int, int,
             const double* D, int atom, double* result);

}  // namespace xal
