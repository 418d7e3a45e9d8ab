// Small builder molecules for the tests: atoms by symbol and position
// (bohr), bonds by 0-based atoms and code.
#pragma once
#include <array>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>

#include "viewer/core/elements.h"
#include "viewer/core/model.h"

namespace orvane::testfix {

struct AtomSpec {
  const char* symbol;
  double x, y, z;
};
struct BondSpec {
  int a, b, code;
};

inline std::unique_ptr<BModel> make_bmodel(std::initializer_list<AtomSpec> atoms,
                                           std::initializer_list<BondSpec> bonds) {
  std::ostringstream err;
  auto m = create_empty_bmodel(err);
  grow_bmodel_to(*m, int(atoms.size()), int(bonds.size()), err);
  int i = 0;
  for (const AtomSpec& a : atoms) {
    std::string s = a.symbol;
    m->atom_types[std::size_t(i)] = get_atom_type_num(s);
    m->atom_sybyl_types[std::size_t(i)] = 32;
    m->atom_uff_types[std::size_t(i)] = 0;
    m->atom_coords[i][0] = a.x;
    m->atom_coords[i][1] = a.y;
    m->atom_coords[i][2] = a.z;
    ++i;
  }
  m->n_atoms = i;
  int k = 0;
  for (const BondSpec& b : bonds) {
    m->bonds[k][0] = b.a;
    m->bonds[k][1] = b.b;
    m->bonds[k][2] = b.code;
    ++k;
  }
  m->n_bonds = k;
  return m;
}

// Ethane-like chain C0-C1 with three H on each carbon.
inline std::unique_ptr<BModel> ethane() {
  return make_bmodel({{"C", 0, 0, 0}, {"C", 2.9, 0, 0}, {"H", -0.7, 1.7, 0},
                      {"H", -0.7, -0.9, 1.5}, {"H", -0.7, -0.9, -1.5}, {"H", 3.6, 1.7, 0},
                      {"H", 3.6, -0.9, 1.5}, {"H", 3.6, -0.9, -1.5}},
                     {{0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {0, 4, 0}, {1, 5, 0}, {1, 6, 0}, {1, 7, 0}});
}

}  // namespace orvane::testfix
