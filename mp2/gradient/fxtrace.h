// The X and W terms of the MP2 gradient: traces of the first-order Fock or
// overlap matrices of every atom with a square matrix.
#pragma once

#include <span>
#include <string_view>

namespace xal {

// For atom a = 1..natoms: reads record a of the direct-access unit (the
// packed x, y, z matrices, 3 ntri reals) into the contiguous named
// matrices "fxsx", "fxsy", "fxsz" (symmetric, ncf) and subtracts from
// force(d, a) (x, y, z of atom 1 first) the sum over mu, nu of
// A^(d)(mu, nu) M(mu, nu), M the square named matrix `contract`.
void fxtrace(int natoms, std::span<double> force, int unit, int ntri, std::string_view contract, int ncf);

}  // namespace xal
