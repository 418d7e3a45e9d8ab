// The symmetry images of the correlated occupied orbitals.
#pragma once

#include <span>

namespace xal {

// For orbitals iorb = first..last (1-based columns of C, ncf x norb) and
// operations ns = 1..nsym: table[(ns - 1) + nsym (iorb - first)] = +jorb
// when the operation carries iorb into orbital jorb of the range, -jorb
// into minus it (overlaps within 2e-8 of the norm, the search from first),
// 0 when there is none. funimg: the image function of function k under
// operation ns at (ns - 1) + 7 (k - 1), negative for a sign change. Print
// level 4 or more lists every entry on `iout`. An orbital without image
// stops after the whole table (fatal 1, "OrbSymPair", "Orbitals do not
// conform to symmetry").
void OrbSymPair(int nsym, int ncf, const double* C, const int* funimg, int first, int last, int iprint,
                std::span<int> table, int iout);

}  // namespace xal
