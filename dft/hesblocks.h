// Small routines of the DFT Hessian: the basis-function-to-atom map, the
// completion of a grid atom's blocks by translational invariance, the
// addition of a saved Hessian, and the symmetrisation of the XC Hessian
// integrated over the symmetry-unique grids.
//
// HesXC (3N, 3N) by columns: row 3(A-1)+a, column 3(B-1)+b (atoms from 1);
// only the 3x3 blocks with B >= A are read or written (SymHesDFT rebuilds
// the rest). FdXC (3, N, npair), component fastest, then the atom, then
// the packed pair; npair = ncf(ncf+1)/2.
#pragma once

namespace xal {

// map[mu-1] = atom (word 2) of the shell of basis function mu, shell after
// shell, n = word 10 - word 11 entries a shell (none when n <= 0). A count
// that differs from ncf prints " Oh, My God!  We are DEAD!!" and stops
// (fatal 1 "BasAtMap" with the count and ncf); no entry past ncf is
// written.
void BasAtMap(int ncf, int ncs, const int* inx, int* map);

// FdXC(a, G, p) -= sum over A != G of FdXC(a, A, p), every pair and
// component (the grid atom's own value is kept and added to).
void TrInvFd(double* fdxc, int natoms, int ncf, int g);
// The grid atom's blocks of the upper block triangle from the others:
// first the blocks (j, G), j < G, then (G, j), j > G, then (G, G).
void TrInvHes(double* hesxc, int natoms, int g);
// Block (A, B), B >= A, of W added to that of HesXC.
void HesSymAdd(double* hesxc, const double* w, int natoms);

// W = the sum over the identity and the nsym operations (codes 1-7 of
// molecule/symmetrise.h; any other code gives R = 0) of R_s^T
// H(image(A), image(C)) R_s for every block (A, C), H the HesXC made
// symmetric from its upper triangle (its strict lower triangle is
// overwritten); no division by the group order. Elements below 1e-7 in
// magnitude become 0 and W is exactly symmetric, its lower triangle
// deciding. image(N, nsym) by columns, atoms from 1; scratch R (9 nsym),
// T and U (3N, 3N).
void SymHesDFT(int nsym, int natoms, const int* codes, const int* image, double* r,
               double* hesxc, double* t, double* u, double* w);

}  // namespace xal
