// Fock terms of the semi-empirical SCF: the two-centre Coulomb and exchange
// terms from the two-centre integral list, the one-centre terms of each
// atom, and the electronic energy 1/2 sum P (H + F).
//
// Conventions: energies in eV. Matrices over the n valence orbitals are
// packed lower triangles by rows: element (i, j), i >= j, 1-based, at
// position i(i-1)/2 + j, stored at index i(i-1)/2 + j - 1. f, m, l are the
// 1-based orbital ranges of semparm (first, last s or p, last orbital) of
// the atoms 0..na-1; row[i-1] = i(i-1)/2 is the row-start table. The
// routines add to F; they never clear it.
#pragma once
#include <span>
#include <string_view>

#include "properties/semi/semparm.h"

namespace xal {

// The semi-empirical orbital ranges and the row-start table of packed storage.
struct SemOrbitals {
  std::span<const int> f, m, l;
  std::span<const int> row;  // row[i-1] = i(i-1)/2, i = 1..n
};

// Two-centre terms added to F from the list w (pairs (A, B), A later, in
// the order of semhmat): for MINDO/3 (method word "mindo...") the Coulomb
// terms gamma Pt(j, j) on the diagonals and the exchange -gamma P(i, j);
// for the NDDO methods the s, p integrals of each pair with the total
// density pt and the same-spin density p, the d orbitals through the
// pair's (ss|ss) and the atoms' s, p and d populations. For a closed shell
// p is half the total density.
void semtcfock(int na, std::string_view method, const SemOrbitals& orb, std::span<const double> w,
               const double* pt, const double* p, double* fock);

// One-centre terms of every atom added to the Fock matrix F of the spin of
// r: p the total density, r the same-spin density, s the other-spin one
// (a closed shell passes the half density as both).
void semfock1(const SemParSet& par, int na, const int* iz, const SemOrbitals& orb, const double* p,
              const double* r, const double* s, double* fock);

// The electronic energy 1/2 sum_i P(i,i)(H(i,i) + F(i,i)) + sum_{i>j}
// P(i,j)(H(i,j) + F(i,j)) of n orbitals (0 for n < 1).
double semeelec(int n, const double* p, const double* h, const double* fock);

}  // namespace xal
