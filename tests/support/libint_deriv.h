// Whole-basis first-derivative ERIs from libint2 (one engine for all shell
// quartets), in the program's conventions (libint_ref.h's RefShell: table
// coefficients, Cartesian order d xx yy zz xy xz yz).
#pragma once
#include <vector>

#include "tests/support/libint_ref.h"

namespace xaltest {

// Shells in basis order with the atom (1-based) of each; one contraction
// each (a general contraction as consecutive entries), l <= 4. types: the
// program's shell type of each entry (spherical d, f, g reduced with the
// written-out tables of sphref.h); empty: Cartesian.
struct DerivBasis {
  std::vector<RefShell> shells;
  std::vector<int> atoms;
  std::vector<int> types;
  int nfun(std::size_t shell) const;
  int ncf() const;
};

// d(ab|cd)/dX for X = x, y, z of atoms 1..natoms: element (a, b, c, d) of
// coordinate 3 (atom - 1) + axis at [(coord * ncf + a) * ncf + b) * ncf + c)
// * ncf + d], functions 0-based.
std::vector<double> ref_basis_eri_d1(const DerivBasis& b, int natoms);

}  // namespace xaltest
