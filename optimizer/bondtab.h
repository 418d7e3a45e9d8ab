// Homonuclear bond lengths (bohr) of atomic numbers 1..92, held as the
// single-precision values of the two-decimal table: the bonds of the
// connectivity matrix and the reference lengths of the default torsion
// force constants. kBond[z - 1] is the length of atomic number z.
#pragma once

namespace xal {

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

}  // namespace xal
