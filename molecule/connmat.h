// Connectivity matrix of a molecule from its distances.
//
// Conventions: atoms 1..n; coordinates xc(3, n) in bohr, atom a at
// xc[3*(a-1)]; the connectivity ic(n, n) of 32-bit integers by columns,
// 1 bonded, 0 not.
#pragma once

namespace xal {

// Homonuclear bond lengths (bohr) of atomic numbers 1..92, held as the
// single-precision values of the two-decimal table: kBond[z - 1] for atomic
// number z. The connectivity's bonds and the reference lengths of the
// optimizer's default torsion force constants.
inline constexpr float kBond[92] = {
    1.42f, 4.00f, 5.10f, 4.16f, 3.21f, 2.93f, 2.74f, 2.74f, 2.65f, 6.00f,  // H-Ne
    5.86f, 5.67f, 5.01f, 4.35f, 4.16f, 3.87f, 3.78f, 8.00f, 7.37f, 6.58f,  // Na-Ca
    5.44f, 5.00f, 4.62f, 4.42f, 4.40f, 4.38f, 4.38f, 4.36f, 4.35f, 4.72f,  // Sc-Zn
    4.72f, 4.62f, 4.58f, 4.44f, 4.35f, 9.00f, 8.16f, 7.22f, 6.12f, 5.50f,  // Ga-Zr
    5.06f, 4.88f, 4.80f, 4.70f, 4.72f, 4.84f, 5.06f, 5.33f, 5.67f, 5.30f,  // Nb-Sn
    5.33f, 5.18f, 5.03f, 9.00f, 8.88f, 7.48f, 6.40f, 6.00f, 6.00f, 6.00f,  // Sb-Nd
    6.00f, 6.00f, 6.00f, 6.00f, 6.00f, 6.00f, 6.00f, 6.00f, 6.00f, 6.00f,  // Pm-Yb
    6.00f, 5.44f, 5.06f, 4.92f, 4.84f, 4.76f, 4.76f, 4.88f, 5.06f, 5.44f,  // Lu-Hg
    5.86f, 5.82f, 5.75f, 6.00f, 6.00f, 6.00f, 6.00f, 6.00f, 6.00f, 6.00f,  // Tl-Th
    6.00f, 6.00f};                                                        // Pa, U

// Completes the connectivity ic(n, n) (bonds already set stay) from the
// distances and the homonuclear bond lengths (atomic numbers 1..92) scaled
// by fact; removes bonds spanning a straight chain, then joins fragments
// through their closest contacts. ierr 0, or -1 when n < 2 or, for n > 2,
// no bond was found. An atomic number outside 1..92 bonds nothing by
// distance (the join step still connects it).
void ConnMAT(int n, const int* ian, const double* xc, double fact, int* ic, int& ierr);

}  // namespace xal
