// Reduction of an atomic grid by the symmetry operations that fix its atom.
//
// Operation codes: 1 x -> -x, 2 y -> -y, 3 z -> -z, 4 C2(z), 5 C2(y),
// 6 C2(x), 7 inversion. An operation applies when it maps the atom onto
// itself and the atom's coordinates satisfy its condition exactly (1: X = 0,
// 2: Y = 0, 3: Z = 0, 4: X = Y = 0, 5: X = Z = 0, 6: Y = Z = 0, 7: all 0);
// it keeps the points whose tested quantity (x, y, z, x, z, y, xyz) is
// <= 0, in order, halving the weight where it is exactly 0.
#pragma once

namespace xal {

// Grid atom iatom (from 1) at (x, y, z); codes(nsym), the first ngener the
// generators; nupr(natoms, nsym) by columns, the atom (from 1) onto which
// each operation maps each atom. The generators that fix the atom are
// applied first; only when none applied, the other operations. npoints,
// xgrid(3, npoints), wgrid(npoints) are reduced in place.
void SymGrid(int natoms, int iatom, double x, double y, double z, int nsym, int ngener,
             const int* codes, const int* nupr, int& npoints, double* xgrid, double* wgrid);

}  // namespace xal
