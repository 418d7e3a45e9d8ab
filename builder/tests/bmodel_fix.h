// Small builder molecules for the tests: atoms by symbol and position
// (bohr), bonds by 0-based atoms and code; made as the viewer's test
// models are and turned into builder molecules.
#pragma once
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "viewer/calc/tests/molfix.h"
#include "viewer/core/elements.h"
#include "viewer/core/model.h"

namespace orvane::testfix {

struct AtomSpec {
  const char* symbol;
  double x, y, z;
};
using test::BondSpec;

inline std::unique_ptr<BModel> make_bmodel(std::initializer_list<AtomSpec> atoms,
                                           std::initializer_list<BondSpec> bonds) {
  std::vector<test::AtomSpec> numbered;
  for (const AtomSpec& a : atoms) {
    std::string s = a.symbol;
    numbered.push_back({get_atom_type_num(s), a.x, a.y, a.z});
  }
  auto m = test::make_model({}, bonds);
  std::ostringstream err;
  grow_model_to(*m, int(numbered.size()), int(bonds.size()), err);
  for (std::size_t i = 0; i < numbered.size(); ++i) {
    const int k = int(i);
    m->atom_types[i] = numbered[i].element;
    m->atom_coords[k][0] = numbered[i].x;
    m->atom_coords[k][1] = numbered[i].y;
    m->atom_coords[k][2] = numbered[i].z;
  }
  m->n_atoms = int(numbered.size());
  std::unique_ptr<BModel> b;
  model_to_bmodel(b, m, err);
  for (int i = 0; b && i < b->n_atoms; ++i) {
    b->atom_sybyl_types[std::size_t(i)] = 32;
    b->atom_uff_types[std::size_t(i)] = 0;
  }
  return b;
}

// Ethane-like chain C0-C1 with three H on each carbon.
inline std::unique_ptr<BModel> ethane() {
  return make_bmodel({{"C", 0, 0, 0}, {"C", 2.9, 0, 0}, {"H", -0.7, 1.7, 0},
                      {"H", -0.7, -0.9, 1.5}, {"H", -0.7, -0.9, -1.5}, {"H", 3.6, 1.7, 0},
                      {"H", 3.6, -0.9, 1.5}, {"H", 3.6, -0.9, -1.5}},
                     {{0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {0, 4, 0}, {1, 5, 0}, {1, 6, 0}, {1, 7, 0}});
}

}  // namespace orvane::testfix
