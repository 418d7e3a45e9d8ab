#include <gtest/gtest.h>

#include <array>

#include "molfix.h"
#include "viewer/calc/selection.h"

namespace orvane {
namespace {

using test::make_model;

std::array<int, 4> atoms(const Model& m) {
  return {m.sel_atoms[0], m.sel_atoms[1], m.sel_atoms[2], m.sel_atoms[3]};
}
std::array<int, 3> bonds(const Model& m) {
  return {m.sel_bonds[0], m.sel_bonds[1], m.sel_bonds[2]};
}

// Methane-like: C0 bonded to H1..H4 (bonds 0..3), plus H1-H5 (bond 4).
std::unique_ptr<Model> star() {
  return make_model({{5, 0, 0, 0}, {0, 1, 1, 1}, {0, -1, -1, 1}, {0, -1, 1, -1},
                     {0, 1, -1, -1}, {0, 2, 2, 2}},
                    {{0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {0, 4, 0}, {1, 5, 0}});
}

TEST(Selection, AtomSlots) {
  auto m = star();
  for (int a : {0, 1, 2, 3, 4}) apply_pick(*m, true, a);
  EXPECT_EQ(atoms(*m), (std::array<int, 4>{4, 3, 2, 1}));  // five atoms keep the last four
  apply_pick(*m, true, 3);                                 // a second click deselects
  EXPECT_EQ(atoms(*m), (std::array<int, 4>{4, 2, 1, -1}));
  m->sel_bonds[0] = 2;
  apply_pick(*m, true, 5);
  EXPECT_EQ(atoms(*m), (std::array<int, 4>{5, 4, 2, 1}));
  EXPECT_EQ(bonds(*m), (std::array<int, 3>{-1, -1, -1}));  // an atom clears the bonds
  apply_pick(*m, false, 0);
  EXPECT_EQ(atoms(*m), (std::array<int, 4>{-1, -1, -1, -1}));
}

TEST(Selection, BondSlots) {
  auto m = star();
  const int n = m->n_atoms;
  apply_pick(*m, true, 1);
  apply_pick(*m, true, n + 0);
  EXPECT_EQ(atoms(*m)[0], -1);  // a bond clears the atoms
  apply_pick(*m, true, n + 1);
  EXPECT_EQ(bonds(*m), (std::array<int, 3>{1, 0, -1}));
  apply_pick(*m, true, n + 2);  // three bonds around C0: no torsion, two kept
  EXPECT_EQ(bonds(*m), (std::array<int, 3>{2, 1, -1}));
  apply_pick(*m, true, n + 1);  // second click on a bond deselects it
  EXPECT_EQ(bonds(*m), (std::array<int, 3>{2, -1, -1}));

  // a chain 4 (H1-H5), 0 (C0-H1), 1 (C0-H2) keeps all three
  apply_pick(*m, false, 0);
  for (int b : {1, 0, 4}) apply_pick(*m, true, n + b);
  EXPECT_EQ(bonds(*m), (std::array<int, 3>{4, 0, 1}));
  // a bond sharing no atom with the last drops the others
  apply_pick(*m, true, n + 2);
  EXPECT_EQ(bonds(*m), (std::array<int, 3>{2, -1, -1}));
}

TEST(Selection, NicsAndOutside) {
  auto m = star();
  m->props->n_nics = 2;
  const int first_nics = m->n_atoms + m->n_bonds;
  apply_pick(*m, true, 2);
  apply_pick(*m, true, first_nics + 1);
  EXPECT_EQ(m->sel_nics, first_nics + 1);
  EXPECT_EQ(atoms(*m)[0], 2);  // the other selections stay
  apply_pick(*m, true, first_nics + 2);  // beyond the points: nothing changes
  EXPECT_EQ(m->sel_nics, first_nics + 1);
  apply_pick(*m, false, 0);
  EXPECT_EQ(m->sel_nics, -1);
}

}  // namespace
}  // namespace orvane
