// Small models for the tests: atoms given by element number and position in
// bohr, bonds by 0-based atoms and code.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>

#include "viewer/core/model.h"

namespace orvane::test {

struct AtomSpec {
  int element;
  double x, y, z;
};
struct BondSpec {
  int a, b, code;
};

inline std::unique_ptr<Model> make_model(std::initializer_list<AtomSpec> atoms,
                                         std::initializer_list<BondSpec> bonds = {}) {
  std::ostringstream err;
  auto m = create_model(err);
  EXPECT_TRUE(m) << err.str();
  int i = 0;
  for (const AtomSpec& a : atoms) {
    m->atom_types[std::size_t(i)] = a.element;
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

}  // namespace orvane::test
