// Connectivity matrix of a molecule from its distances.
//
// Conventions: atoms 1..n; coordinates xc(3, n) in bohr, atom a at
// xc[3*(a-1)]; the connectivity ic(n, n) of 32-bit integers by columns,
// 1 bonded, 0 not.
#pragma once

namespace xal {

// Completes the connectivity ic(n, n) (bonds already set stay) from the
// distances and the homonuclear bond lengths (atomic numbers 1..92) scaled
// by fact; removes bonds spanning a straight chain, then joins fragments
// through their closest contacts. ierr 0, or -1 when n < 2 or, for n > 2,
// no bond was found. An atomic number outside 1..92 bonds nothing by
// distance (the join step still connects it).
void ConnMAT(int n, const int* ian, const double* xc, double fact, int* ic, int& ierr);

}  // namespace xal
