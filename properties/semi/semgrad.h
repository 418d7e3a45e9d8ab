// The Cartesian gradient of a semi-empirical energy: for every atom pair,
// the energy of the pair at the converged (frozen) density differentiated
// by central differences in the position of one of its atoms.
//
// Conventions: energies in eV, coordinates in Angstrom, the gradient in
// kcal/mol per Angstrom, 3 per atom (x, y, z), atom after atom. Pair
// matrices are packed lower triangles by rows of order nA + nB (at most
// 18), the orbitals of pair atom 1 first.
#pragma once
#include <span>
#include <string_view>

#include "properties/semi/semfock.h"
#include "properties/semi/semparm.h"

namespace xal {

// One atom of a pair: atomic number, position and its orbital range in
// the molecule's numbering (f, m, l; only the differences count).
struct SemPairAtom {
  int z = 0;
  double x[3] = {0, 0, 0};
  int f = 0, m = 0, l = 0;
};

// The energy (eV) of the pair of atoms 1 and 2 at the pair densities p
// (total), pa and pb (alpha, beta; pb only for an open shell): the core
// Hamiltonian of the pair (one-centre energies, resonance from the
// overlaps, electron-core attractions), its two-centre Fock terms and the
// core-core repulsion; the one-centre two-electron terms are left out.
// row: a row-start table of at least 18 entries.
double sempaire(const SemParSet& par, std::string_view method, const double* p, const double* pa,
                const double* pb, const SemPairAtom& a1, const SemPairAtom& a2, bool open,
                std::span<const int> row);

// G (3 per atom, cleared first): the gradient of the energy at the
// converged total, alpha and beta densities (beta only for nbeta > 0; for
// a closed shell alpha is half the total), from the pair energies at
// +-5e-7 Angstrom of each coordinate of the later atom of each pair. With
// print level 3 or more the gradient is printed.
void semgrad(const SemParSet& par, int na, const int* iz, const double* xyz,
             std::string_view method, int iprint, const SemOrbitals& orb, int nbeta,
             const double* p, const double* pa, const double* pb, double* g);

}  // namespace xal
