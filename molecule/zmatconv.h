// Z-matrix conversion to Cartesian coordinates, the printed Z-matrix, and
// the removal of dummy centres. Tables as in zmatfile.h (by columns,
// entry (i, c) 1-based at (c-1)*N + (i-1)); xyz(3, N) holds centre i at
// xyz[3*(i-1) .. 3*(i-1)+2].
#pragma once
#include <span>
#include <string>

namespace xal {

// Cartesian coordinates of the N centres from zval (lengths in any unit,
// angles in radians) and iz (kind in column 4: 0 dihedral, 1 second bond
// angle, other out-of-plane angle). Centre 1 at the origin, centre 2 on +z,
// centre 3 in the xz plane. Errors print "***ERROR***" lines on "iout";
// coincident or undefined references stop with errstop(9).
void zmatcart(int natoms, std::span<const double> zval, std::span<const int> iz, double* xyz);

// The Z-matrix table (angstrom and degrees) on `unit`.
void PrnZMAT(int unit, int natoms, std::span<const std::string> zsym, std::span<const double> zval,
             std::span<const int> iz);

// Copies the real centres of labels/xyz in order into labels2/xyz2 (which
// may be the same arrays) and counts them in nreal. Dummies: a label
// beginning "x" not followed by "e", "du" or "Du", or "q".
void dropdum(int natoms, std::span<const std::string> labels, const double* xyz, int& nreal,
             std::span<std::string> labels2, double* xyz2);

}  // namespace xal
