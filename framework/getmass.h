// Default atomic masses of the geometry input and the frequency module.
#pragma once

namespace xal {

// masses[i-1] = average isotopic mass (amu) of atomic number iz[i-1],
// i = 1..n. A number outside 1..92 stops the job: fatal 2 "GEOMETRY/
// FREQUENCY module", "Unknown Atom  Cannot assign atomic mass", with the
// 1-based position i.
void GetMASS(int n, const int* iz, double* masses);

}  // namespace xal
