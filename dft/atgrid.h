// The integration grid of one atom: radial shells (at most 400) cut at 20
// atomic radii, each carrying a Lebedev level chosen by distance zones (or
// a fixed level), every point weighted by its Becke partition weight.
#pragma once

namespace xal {

constexpr int kMaxRad = 400;

// Radial points r(n) and weights w(n) (4 pi r^2 dr included) for n points
// of an atom of atomic number z and radius rad. Scheme 0 Euler-Maclaurin
// (scale rad), 1 Gauss-Chebyshev of the second kind (scale rad/2 from
// z = 3 on, written back into rad), 2 logarithmic (scale 5 bohr). n <= 0
// gives no points; another scheme is a fatal error.
void RadGrid(int n, int scheme, int z, double& rad, double* r, double* w);

// Pruning zones r1, r2, r3 and level offset k for atomic number z, radius
// rad and grid factor f (compared exactly with 1).
void AngZones(int z, double rad, double f, double& r1, double& r2, double& r3, int& k);

// Grid of atom iatom (from 1) of the molecule natoms, xc(3, natoms), ian.
// nrad <= 0: the count trunc((f*50)*c) of the atom's row; at most 400.
// lang 0: levels by zones, 1-7 fixed; above 7 it becomes 7 (written back).
// rdist, aij, xleb, wleb from GridSetup; dist, prod, list: natoms each.
// Out: npoints, xgrid(3, npoints), wgrid(npoints), shell by shell from the
// nucleus out; room for min(nrad, 400) * 434 points.
// An atom of radius 0 gets no points. A negative (or NaN) grid factor or
// a negative angular level is a fatal error.
void MkAtGrid(int natoms, const double* xc, const int* ian, int iatom, int nrad, int& lang,
              double f, int scheme, const double* rdist, const double* aij, const double* xleb,
              const double* wleb, double* dist, double* prod, int* list, int& npoints,
              double* xgrid, double* wgrid);

}  // namespace xal
