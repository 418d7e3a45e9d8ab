// Services of the semi-empirical module that the initial guess uses:
// heavy-atom and ghost counts, removal of ghost centres, and the element
// check of a method.
//
// Conventions: atoms 0..n-1 in the arrays (centre i+1); heavy atoms have
// atomic number above 2; ghost centres a nuclear charge below 0.99.
#pragma once
#include <span>
#include <string>
#include <string_view>

namespace xal {

// Number of atoms with atomic number above 2.
void semnheavy(int n, const int* iz, int& nheavy);
// Ghost centres (charge below 0.99): heavy ones in nghost_heavy, the others in nghost_light.
void semghost(int n, const int* iz, const double* charges, int& nghost_heavy, int& nghost_light);
// Removes in place every centre whose charge is not above 0.99 from the
// labels, atomic numbers, charges and coordinates (3 per centre); n shrinks.
void semrmdum(int& n, std::span<std::string> labels, int* iz, double* charges, double* xyz);
// Element check of a method: status -1 at the first atom whose element the
// method's list refuses (the counts may then be partly lowered), else 0
// with nalpha and nbeta lowered by the core pairs (Z - c(Z))/2 of every
// atom; a closed shell (nbeta 0 on entry) keeps nbeta 0. Lists: "pm3";
// "mindo"; every other word the list of AM1 and MNDO, without lithium for
// "am1".
void semchkel(std::string_view method, int n, const int* iz, int& nalpha, int& nbeta,
              int& status);

}  // namespace xal
