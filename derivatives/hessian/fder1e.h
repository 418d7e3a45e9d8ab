// One-electron derivative Fock terms and first-order overlap matrices of a
// pass of atoms, and the one-electron dipole-moment derivatives.
//
// Pass buffer F (3, last - first + 1, ntri): element (a, k, ij) the
// derivative by coordinate a of the atom at position first + k - 1 of the
// packed pair ij = mu(mu - 1)/2 + nu (nu <= mu), added to. pos: the
// position of every atom (1-based atoms; 0: in no pass). Field block: the
// switches sw1 (x, y, z with F1..F3) and sw2 (xx, xy, yy, xz, yz, zz with
// F4..F9), 1 = on. The open-shell forms add the same terms to FA and FB.
#pragma once

namespace xal {

// Kinetic energy (translation rule: d/dB = -d/dA, same-atom pairs give
// nothing) plus the field terms, whose moments about a fixed origin are
// not invariant: their derivatives by both centres explicitly, same-atom
// pairs included.
void FderKin(int first, int last, const int* inx, int sw1, int sw2, const double F[9],
             const double* basdat, int ncs, const int* pos, double* FA);
void FderKinU(int first, int last, const int* inx, int sw1, int sw2, const double F[9],
              const double* basdat, int ncs, const int* pos, double* FA, double* FB);
// Overlap derivatives (translation rule).
void FderOvl(int first, int last, const int* inx, const double* basdat, int ncs, const int* pos,
             double* FA);
// Electron-nuclear attraction of centres 1..na + "ndum1" (xnuc 5 reals a
// centre): the basis centres' terms and, for an atom in the pass, the
// attracting centre's; a dummy has no slot.
void FderVne(int na, int first, int last, const int* inx, const double* basdat,
             const double* xnuc, int ncs, const int* pos, double* FA);
void FderVneU(int na, int first, int last, const int* inx, const double* basdat,
              const double* xnuc, int ncs, const int* pos, double* FA, double* FB);
// One attracting centre c (1-based) at cpos when inpass.
void FderVne1(bool inpass, int c, int cpos, int first, int last, const int* inx,
              const double* basdat, const double* xnuc, int ncs, const int* pos, double* FA,
              double* FB = nullptr);

// P (3, na, 3) := -sum D0(mn) d(m|r_c|n)/dA_a, both centres explicitly,
// same-atom pairs included; written to ".deriv_temp" under the scratch prefix (3 na
// lines: atom, then direction; 10 blanks and P(a, A, 1..3) in F20.14).
void DipDer1E(int na, const int* inx, const double* basdat, int ncs, const double* D0, double* P);

}  // namespace xal
