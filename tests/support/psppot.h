// Test support: pseudopotentials put into the work pool and the store as
// the basis module leaves them, for the tests of the pseudopotential
// integrals and of the modules that use them.
#pragma once
#include <vector>

namespace ecptest {

// A radial term d r^(n-2) exp(-zeta r^2).
struct Term {
  int n;
  double zeta, d;
};
// The potential on an atom: L blocks after the local one (projectors l =
// 0 .. L-1), ncore the core electrons.
struct Centre {
  int atom = 1, L = 0, ncore = 0;
  std::vector<std::vector<Term>> blocks;  // local, then l = 0 .. L-1
};

// Puts the potentials into the pool and the store ("npsp", "nradp",
// "maxlpsp" 6, "iiecpdat", "inrrad", "iarad", "icrad"), with the
// program's record layout. The pool must be allocated.
void install_potentials(const std::vector<Centre>& centres);

}  // namespace ecptest
