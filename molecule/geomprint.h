// Geometry printout of the set-up: the standard-orientation block, the
// molecular geometry over the bonds found from atomic radii, and the list
// of short interatomic distances. Lengths printed in angstrom, angles in
// degrees; coordinates passed in bohr, xyz(3, n) with centre i (1-based)
// at xyz[3*(i-1)]. Labels are 8-character texts as read.
#pragma once
#include <span>
#include <string>
#include <string_view>

namespace xal {

// The standard-orientation block on unit: heading, coordinate table,
// "   Point Group: " (upper case) and the degrees of freedom.
void prstdor(int unit, int n, std::span<const std::string> labels, const double* xyz,
             std::string_view group, int ndeg);

// Bonds (ConnMAT, factor 0.85), angles and dihedrals of n centres on unit.
// iz: n integers of scratch; ic: n*n integers of scratch.
void prgeom(int unit, int n, std::span<const std::string> labels, const double* xyz, int* iz,
            int* ic);
// The molecular geometry from the connectivity ic(n, n) (1 bonded).
void prdistan(int unit, int n, std::span<const std::string> labels, const double* xyz,
              const int* ic);
// Every pair of centres closer than thresh angstrom (strictly).
void prdistth(int unit, int n, std::span<const std::string> labels, const double* xyz,
              double thresh);

}  // namespace xal
