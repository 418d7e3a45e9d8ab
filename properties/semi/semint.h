// Two-centre repulsion integrals, electron-core attractions and core-core
// repulsion of one atom pair, by the multipole point-charge model (NDDO
// methods) or the MINDO/3 formulas.
//
// Units: eV; coordinates and distances in Angstrom. Orbitals of an atom:
// s, px, py, pz (d orbitals get no two-centre integrals here). Orbital
// pairs of an atom in packed order, first index outer: (1,1), (2,1), (2,2),
// (3,1), (3,2), (3,3), (4,1), (4,2), (4,3), (4,4).
#pragma once
#include <span>
#include <string_view>

#include "properties/semi/semparm.h"

namespace xal {

// The 22 local two-centre integrals J(1..22) (j[0..21]) of the pair A, B at
// distance r in the local frame (z from B to A), and the core terms
// C_A(1..4) (core[0..3], electrons of A, core of B) and C_B(1..4)
// (core[4..7]). Both arrays are cleared first.
void semlocint(const SemParSet& par, int za, int zb, double r, double* j, double* core);

// Values one pair appends to the two-centre integral list: 1, 10 or 100
// for an NDDO pair (by the orbital counts, at most 4 each), 1 for MINDO/3.
int sempairsize(const SemParSet& par, int za, int zb, bool mindo);

// The pair's integrals in the molecular frame, written at w[0..] (the list
// from position q on, q 1-based and advanced past the block), the
// attraction blocks va (electrons of A, core of B) and vb (10 reals each,
// packed s,p triangle of that atom; NDDO hydrogen: only entry 1 written)
// and the core-core repulsion ecc. MINDO/3 when the method word begins
// with "mindo"; Gaussian core-core terms for "pm3" and "am1". A list too
// short for the block is fatal; the caller keeps the atoms apart.
void sempairint(const SemParSet& par, int za, int zb, const double* xa, const double* xb,
                std::string_view method, std::span<double> w, int& q, double* va, double* vb,
                double& ecc);

}  // namespace xal
