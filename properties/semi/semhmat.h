// The core Hamiltonian of a semi-empirical calculation, the two-centre
// integral list and the core-core repulsion energy.
#pragma once
#include <span>
#include <string_view>

#include "properties/semi/semparm.h"

namespace xal {

// Values of the two-centre integral list of the molecule: the sum of the
// pairs' block sizes (sempairsize).
int semnw(const SemParSet& par, int natoms, const int* iz, std::string_view method);

// For the molecule of natoms atoms (atomic numbers iz, coordinates xyz, 3
// per atom, Angstrom) and the orbital ranges f, m, l and one-centre
// energies u of semparm: the core Hamiltonian h (packed lower triangle by
// rows, element (i, j), i >= j, 1-based, at i(i-1)/2 + j; n(n+1)/2 values
// with n = l of the last atom), the two-centre integral list w (the blocks
// of the pairs (A, B), A = 2..N, B = 1..A-1 in order, at least semnw
// values) and the core-core repulsion ecc (eV). With print level 5 or more
// the list is written to the output unit. Coincident atoms stop the job
// ("SEMIEMPIRICAL module") before any integral; arrays too short are fatal.
void semhmat(const SemParSet& par, int natoms, const int* iz, const double* xyz, std::string_view method,
             int iprint, std::span<const int> f, std::span<const int> m, std::span<const int> l,
             std::span<const double> u, std::span<double> h, std::span<double> w, double& ecc);

}  // namespace xal
