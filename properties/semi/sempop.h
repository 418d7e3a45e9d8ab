// Atomic populations and the dipole moment of a converged semi-empirical
// density.
//
// Conventions: packed lower triangles by rows (element (i, j), i >= j,
// 1-based, at index i(i-1)/2 + j - 1); f, l the 1-based first and last
// orbitals of the atoms 0..na-1; coordinates in Angstrom, 3 per atom.
#pragma once
#include <span>
#include <string_view>

#include "properties/semi/semparm.h"

namespace xal {

// pop[a] = sum of P(i, i) over the orbitals f[a]..l[a] of atom a.
void sempop(int na, std::span<const int> f, std::span<const int> l, const double* p, double* pop);

// The hybridisation factor of element z (Debye per unit of P(s, p)): for
// MINDO/3 the fixed table; otherwise 5.0832 times the charge separation
// D1 of the current set for Z = 4..53, and 10.44577751 for lithium
// outside AM1.
double semhyf(const SemParSet& par, std::string_view method, int z);

// The dipole of the net charges q (point-charge term 4.803 q r) and of
// the s-p density of each atom (hybridisation term -hyf P(f+k, f)), in
// Debye in work (1-3 point charges, 4 length, 5-7 hybridisation, 8 length,
// 9-11 total, 12 length); dip the total in atomic units (0.39342658 per
// Debye). Returns its length in atomic units.
double semdipol(const SemParSet& par, int na, const int* iz, const double* xyz,
                std::string_view method, std::span<const int> f, const double* p, const double* q,
                double* work, double* dip);

}  // namespace xal
