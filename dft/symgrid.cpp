/*
 * Thins an atom's grid in place, one symmetry operation after another, each pass working on the
 * points the previous one left. SymGrid chooses the operations and apply does the filtering, so
 * npoints, the points and the weights shrink together. The arrays must hold npoints entries on
 * entry; what lies beyond the new count afterwards is leftover data.
 */
#include "dft/symgrid.h"

namespace xal {

namespace {

// Applies operation `code` to the grid of an atom at (x, y, z); true when
// the atom satisfies the operation's condition.
bool apply(int code, double x, double y, double z, int& npoints, double* xg, double* wg) {
  bool fixed = false;
  switch (code) {
    case 1: fixed = x == 0.0; break;
    case 2: fixed = y == 0.0; break;
    case 3: fixed = z == 0.0; break;
    case 4: fixed = x == 0.0 && y == 0.0; break;
    case 5: fixed = x == 0.0 && z == 0.0; break;
    case 6: fixed = y == 0.0 && z == 0.0; break;
    case 7: fixed = x == 0.0 && y == 0.0 && z == 0.0; break;
    default: return false;
  }
  if (!fixed) return false;
  int kept = 0;
  for (int i = 0; i < npoints; ++i) {
    const double* p = xg + 3 * static_cast<long>(i);
    double q;
    switch (code) {
      case 1: case 4: q = p[0]; break;
      case 2: case 6: q = p[1]; break;
      case 3: case 5: q = p[2]; break;
      default: q = p[0] * p[1] * p[2]; break;
    }
    if (q > 0.0) continue;
    double* d = xg + 3 * static_cast<long>(kept);
    d[0] = p[0];
    d[1] = p[1];
    d[2] = p[2];
    // With code 1, a point at x = -0.5 and weight 0.2 keeps 0.2, while one at x = 0 gets 0.1. As
    // kept never exceeds i, the write cannot hit an entry still to be read.
    wg[kept] = q == 0.0 ? 0.5 * wg[i] : wg[i];
    ++kept;
  }
  npoints = kept;
  return true;
}

}  // namespace

void SymGrid(int natoms, int iatom, double x, double y, double z, int nsym, int ngener,
             const int* codes, const int* nupr, int& npoints, double* xgrid, double* wgrid) {
  const auto fixes = [&](int g) { return nupr[(iatom - 1) + static_cast<long>(g) * natoms] == iatom; };
  bool applied = false;
  for (int g = 0; g < ngener; ++g)
    if (fixes(g) && apply(codes[g], x, y, z, npoints, xgrid, wgrid)) applied = true;
  if (applied) return;
  for (int g = ngener; g < nsym; ++g)
    if (fixes(g)) apply(codes[g], x, y, z, npoints, xgrid, wgrid);
}

}  // namespace xal
