// Atomic-density guess: the job's basis regrouped atom by atom for the
// atomic SCF (primbas) and the placement of an atom's d and f densities
// on spherical or Cartesian shells (atdcart, atfcart). The entry ATOM_Den
// is declared in scf/atomden.h.
//
// Conventions: atoms 1-based; positions within an atom's functions
// 1-based (spos, ppos); inx and basdat as in basis/setinx.h and
// jobfiles/basfiles.h; D column-major with leading dimension nbasis.
#pragma once
#include <vector>

namespace xal {

// The shells of atom a of inx (grouped by atom, each atom by shell type),
// by symmetry g = 0..3 (s p d f; entries 4 and 5 stay 0):
//   nshl[g] contracted functions (an sp shell once under s and once under
//   p, each general contraction of a shell once), nprl[g] primitives,
//   nprsh[g + 6k] primitives of the k-th function of g (room for 6 x the
//   atom's functions);
//   expo, coef: all primitives, symmetry after symmetry (a primitive once
//   for each contraction it serves), coefficients of normalised primitives;
//   spos/ppos the position of each s function / first p component;
//   dcomp/fcomp 5 or 6 / 7 or 10 per d / f shell; lmax the highest
//   symmetry with a primitive, 1-based (at least 1).
// Fatal "primbas" 1 "impossible type" for a type below 1, 2 for a
// generally contracted sp shell.
void primbas(int a, int nshell, const int* inx, const double* basdat, int* nprsh, int* nprl,
             int* nshl, std::vector<double>& expo, std::vector<double>& coef, int* spos,
             int* ppos, int* dcomp, int* fcomp, int& lmax);

// Lays the atom's d (f) density P (packed lower triangle by rows over its
// nd (nf) shells, summed over the 2l+1 components) into D: the block of
// shells i >= j is P(i, j)/(2l+1) T_i T_j^T, T the identity for a
// spherical shell and the spherical-to-Cartesian matrix for a Cartesian
// one, each shell with its own component count (comp), the first shell
// after position pos (0-based). Only blocks with row >= column are written.
void atdcart(int nbasis, int nd, const int* dcomp, int pos, const double* P, double* D);
void atfcart(int nbasis, int nf, const int* fcomp, int pos, const double* P, double* D);

}  // namespace xal
