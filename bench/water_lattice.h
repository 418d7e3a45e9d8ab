// A cubic lattice of water molecules (O-H bonds, bohr) centred at the
// origin, for the drawing timings of the viewer and the builder.
#pragma once
#include <algorithm>
#include <cmath>
#include <sstream>

#include "viewer/core/model.h"

namespace orvane {

// Fills the first `atoms` atoms of a molecule whose tables hold them and
// 2 atoms / 3 + 2 bonds.
template <class M>
void fill_water_lattice(M& m, int atoms) {
  const int side = 1 + int(std::cbrt(double(atoms) / 3.0));
  const double d[3][3] = {{0, 0, 0}, {1.81, 0, 0}, {-0.45, 1.76, 0}};
  int n = 0;
  m.n_bonds = 0;
  for (int i = 0; i < side && n < atoms; ++i)
    for (int j = 0; j < side && n < atoms; ++j)
      for (int k = 0; k < side && n < atoms; ++k)
        for (int a = 0; a < 3 && n < atoms; ++a, ++n) {
          m.atom_types[std::size_t(n)] = a == 0 ? 7 : 0;
          m.atom_coords[n][0] = 5.67 * i + d[a][0];
          m.atom_coords[n][1] = 5.67 * j + d[a][1];
          m.atom_coords[n][2] = 5.67 * k + d[a][2];
          if (a > 0) {
            m.bonds[m.n_bonds][0] = n - a;
            m.bonds[m.n_bonds][1] = n;
            m.bonds[m.n_bonds][2] = 0;
            ++m.n_bonds;
          }
        }
  m.n_atoms = n;
  double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c) {
      lo[c] = std::min(lo[c], m.atom_coords[i][c]);
      hi[c] = std::max(hi[c], m.atom_coords[i][c]);
    }
  // centred as the Center item would
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c) m.atom_coords[i][c] -= 0.5 * (lo[c] + hi[c]);
}

}  // namespace orvane
