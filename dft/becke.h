// Atomic radii, the per-geometry grid set-up and Becke's fuzzy-cell
// partition weight of a point.
//
// Atom numbers are from 1 (as in the atom-image table); N x N tables are by
// columns, element (a, b) at (a-1) + (b-1) N. Lengths in bohr.
#pragma once

namespace xal {

// 1 / (20 Angstrom in bohr): atoms at least this far from the grid atom's
// nucleus are left out of its partition.
constexpr double kBeckeRdistMin = 0.026458862430102894;

// Atomic radius in bohr: the table value (Angstrom) for 1 <= z <= 96, that
// of element 96 above, 0 for z <= 0.
double GetAtRad(int z);

// For natoms atoms at xc(3, natoms) with atomic numbers ian:
// rdist(a, b) = 1/|X_a - X_b| (0 on the diagonal), aij(a, b) Becke's size
// adjustment (clamped to +-1/2, aij(b, a) = -aij(a, b)), rmin(a) the
// distance to the nearest other atom (0 when there is none), and the
// Lebedev table xleb(3, 1130), wleb(1130).
// An atom of radius 0 (atomic number 0) has no cell: its rdist and aij
// entries are 0, so it counts as infinitely far and enters no partition.
void GridSetup(int natoms, const double* xc, const int* ian, double* rmin, double* rdist,
               double* aij, double* xleb, double* wleb);

// Partition weight of the point (x, y, z) for grid atom iatom. Work arrays
// of natoms entries: dist and prod (reals), list (integers).
double BeckeWt(int iatom, double x, double y, double z, int natoms, const double* xc,
               const double* rdist, const double* aij, double* dist, double* prod, int* list);

}  // namespace xal
