// Structure queries, traversals and the Edit-menu selection commands.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "bmodel_fix.h"
#include "builder/core/select.h"
#include "builder/core/structure.h"
#include "viewer/core/vectors.h"

namespace orvane {
namespace {

using testfix::ethane;
using testfix::make_bmodel;

TEST(BuilderStructure, PickCategories) {
  // 0-1 bonded, 2 isolated: terminal atoms are 3 without an anchor or when
  // they are the anchor, 4 while another atom is.
  auto m = make_bmodel({{"C", 0, 0, 0}, {"C", 2.9, 0, 0}, {"O", 9, 0, 0}}, {{0, 1, 0}});
  BuildState s;
  struct Case {
    int anchor, picked, want;
  } cases[] = {{-1, 0, 3}, {0, 0, 3}, {1, 0, 4}, {-1, 2, 2}, {-1, -1, 0},
               {-1, -7, 0}, {-1, 3, 1}, {-1, 4, 0}, {-1, 99, 0}};
  for (const Case& c : cases) {
    s.anchor_atom = c.anchor;
    EXPECT_EQ(selection_is(*m, s, c.picked), c.want) << c.anchor << " " << c.picked;
  }
}

TEST(BuilderStructure, ElementTests) {
  auto m = make_bmodel({{"H", 0, 0, 0}, {"He", 0, 0, 0}, {"Hf", 0, 0, 0}, {"Hg", 0, 0, 0},
                        {"Ho", 0, 0, 0}, {"Hs", 0, 0, 0}, {"C", 0, 0, 0}, {"OO", 0, 0, 0},
                        {"O", 0, 0, 0}},
                       {{6, 7, 0}, {6, 8, 1}});
  for (int i = 0; i < 6; ++i) EXPECT_EQ(is_h(*m, i), 1) << i;
  EXPECT_EQ(is_h(*m, 6), 0);
  EXPECT_EQ(is_h(*m, 9), 0);
  EXPECT_EQ(is_dummy(*m, 7), 1);
  EXPECT_EQ(is_dummy(*m, 8), 0);
  EXPECT_EQ(is_valence_atom(*m, 7), 1);
  EXPECT_EQ(is_valence_atom(*m, 8), 0);  // its one bond is double
  EXPECT_EQ(get_bond_number(*m, 8, 6), 1);
  EXPECT_EQ(get_bond_number(*m, 7, 8), -1);
  EXPECT_EQ(get_bond_pair(*m, 6), 7);
  EXPECT_EQ(get_bond_pair(*m, 0), -1);
}

TEST(BuilderStructure, ChiralBondNotInRingsAndOnlyAtCrowdedAtoms) {
  // Cyclopropane ring 0-1-2 with a methyl 3 on atom 0 carrying three H,
  // and atom 0 with four bonds.
  auto m = make_bmodel({{"C", 0, 0, 0}, {"C", 2.9, 0, 0}, {"C", 1.4, 2.5, 0}, {"C", -2, -2, 0},
                        {"H", -3, -1, 0}, {"H", -2, -3, 1}, {"H", -2, -3, -1}, {"H", 0, 0, 2}},
                       {{0, 1, 0}, {1, 2, 0}, {2, 0, 0}, {0, 3, 0}, {3, 4, 0}, {3, 5, 0},
                        {3, 6, 0}, {0, 7, 0}});
  EXPECT_EQ(chiral_bond(*m, 0), 0);  // ring bond
  EXPECT_EQ(chiral_bond(*m, 3), 1);  // 0 has four bonds, 3 four
  EXPECT_EQ(chiral_bond(*m, 4), 1);  // 3 has four bonds
  auto e = make_bmodel({{"C", 0, 0, 0}, {"O", 2.6, 0, 0}, {"H", 3.5, 1.5, 0}},
                       {{0, 1, 0}, {1, 2, 0}});
  EXPECT_EQ(chiral_bond(*e, 0), 0);  // at most three bonds each
  EXPECT_EQ(atoms_selected(*m), 0);  // the test leaves the selection clear
}

TEST(BuilderStructure, NewValencePositions) {
  struct Case {
    const char* what;
    std::unique_ptr<BModel> m;
    double want[3];
  };
  Case cases[] = {
      {"sp: straight on", make_bmodel({{"C", 1, 1, 0}, {"C", 3, 1, 0}}, {{0, 1, 2}}), {-1, 1, 0}},
      {"bent: away from the midpoint",
       make_bmodel({{"O", 0, 0, 0}, {"H", 1, 1, 0}, {"H", -1, 1, 0}}, {{0, 1, 0}, {0, 2, 0}}),
       {0, -1, 0}},
      // On a tie a + n, n from the vertex b2: (b1 - b2) x (b3 - b2) points down.
      {"planar: on the normal",
       make_bmodel({{"C", 0, 0, 0}, {"H", 2, 0, 0}, {"H", -1, 1.7, 0}, {"H", -1, -1.7, 0}},
                   {{0, 1, 0}, {0, 2, 0}, {0, 3, 0}}),
       {0, 0, -1}},
      {"pyramid: away from the neighbours",
       make_bmodel({{"N", 0, 0, 0.5}, {"H", 2, 0, 0}, {"H", -1, 1.7, 0}, {"H", -1, -1.7, 0}},
                   {{0, 1, 0}, {0, 2, 0}, {0, 3, 0}}),
       {0, 0, 1.5}},
      {"no bond", make_bmodel({{"C", 4, 5, 6}}, {}), {4, 6, 6}},
  };
  for (Case& c : cases) {
    double p[3];
    new_valence_position(*c.m, 0, p);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], c.want[k], 1e-12) << c.what << " " << k;
  }
  // The planar case's valence is perpendicular to every bond.
  Case& planar = cases[2];
  double p[3], v[3], b[3];
  new_valence_position(*planar.m, 0, p);
  get_vector(planar.m->atom_coords[0], p, v);
  for (int i = 1; i < 4; ++i) {
    get_vector(planar.m->atom_coords[0], planar.m->atom_coords[i], b);
    EXPECT_NEAR(dot(v, b), 0.0, 1e-12);
  }
}

TEST(BuilderStructure, BoundingBoxes) {
  auto m = make_bmodel({{"C", 20, 0, 0}}, {});
  get_bounding_box(*m);
  EXPECT_EQ(m->box_min[0], 9.0);
  EXPECT_EQ(m->box_max[0], 20.0);
  EXPECT_EQ(m->box_min[1], 0.0);
  EXPECT_EQ(m->box_max[1], 0.0);
  auto far = make_bmodel({{"C", -30, 1, 2}, {"C", 5, 40, -12}}, {});
  get_bounding_box(*far);
  EXPECT_EQ(far->box_min[0], -30.0);
  EXPECT_EQ(far->box_max[1], 40.0);
  EXPECT_EQ(far->box_min[2], -12.0);
  EXPECT_EQ(far->box_max[2], 2.0);
  float lo[3], hi[3];
  get_sel_bounding_box(*far, lo, hi);
  EXPECT_EQ(lo[0], 10000.0f);
  EXPECT_EQ(hi[0], -10000.0f);
  far->build->sel_full[1] = 1;
  get_sel_bounding_box(*far, lo, hi);
  EXPECT_EQ(lo[1], 40.0f);
  EXPECT_EQ(hi[2], -12.0f);
}

std::string flags(const BModel& m) {
  std::string s;
  for (int i = 0; i < m.n_atoms; ++i) s += m.build->sel_full[std::size_t(i)] ? '1' : '0';
  return s;
}

TEST(BuilderSelection, EditCommands) {
  // Two segments: ethane (atoms 0..7) and a separate water (8..10).
  auto m = make_bmodel({{"C", 0, 0, 0}, {"C", 2.9, 0, 0}, {"H", -0.7, 1.7, 0}, {"H", -0.7, -0.9, 1.5},
                        {"H", -0.7, -0.9, -1.5}, {"H", 3.6, 1.7, 0}, {"H", 3.6, -0.9, 1.5},
                        {"H", 3.6, -0.9, -1.5}, {"O", 10, 0, 0}, {"H", 11, 1, 0}, {"H", 11, -1, 0}},
                       {{0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {0, 4, 0}, {1, 5, 0}, {1, 6, 0}, {1, 7, 0},
                        {8, 9, 0}, {8, 10, 0}});
  BuildState s;
  s.length_bond = 3;
  s.torsion_bonds[1] = 2;
  s.chiral_bonds[0] = 1;
  m->sel_bonds[0] = 4;
  m->sel_atoms[0] = 2;
  m->build->bond_sel_full[2] = 1;
  struct Step {
    int action;
    const char* want;
  } steps[] = {
      {3, "11111111000"},  // nothing selected: atom 0's segment inverted
      {3, "00000000000"},  // the highest selected atom (7) is in the same segment
      {0, "11111111111"},
      {2, "00000000000"},
  };
  for (const Step& st : steps) {
    select_atoms(*m, s, st.action);
    EXPECT_EQ(flags(*m), st.want) << st.action;
  }
  m->build->sel_full[9] = 1;
  select_atoms(*m, s, 3);  // water's segment inverted: 9 off, 8 and 10 on
  EXPECT_EQ(flags(*m), "00000000101");
  EXPECT_EQ(m->build->bond_sel_full[2], 1);  // Select All and the inversions leave bonds
  select_atoms(*m, s, 1);
  EXPECT_EQ(flags(*m), "00000000000");
  EXPECT_EQ(m->build->bond_sel_full[2], 0);
  EXPECT_EQ(s.length_bond, -1);
  EXPECT_EQ(s.torsion_bonds[1], -1);
  EXPECT_EQ(s.chiral_bonds[0], -1);
  EXPECT_EQ(m->sel_bonds[0], -1);
  EXPECT_EQ(m->sel_atoms[0], 2);  // the info atoms stay
}

TEST(BuilderSelection, AutoSelectKeepsAndRestoresTheSelection) {
  auto m = make_bmodel({{"C", 0, 0, 0}, {"H", 2, 0, 0}, {"O", 9, 0, 0}, {"H", 10, 1, 0}},
                       {{0, 1, 0}, {2, 3, 0}});
  BuildState s;
  std::ostringstream err;
  m->build->sel_full[3] = 1;
  ASSERT_TRUE(auto_select(*m, s, 0, err));
  EXPECT_EQ(flags(*m), "1101");
  auto_deselect(*m, s);
  EXPECT_EQ(flags(*m), "0001");
  // A second deselect has no copy to go back to.
  m->build->sel_full[0] = 1;
  auto_deselect(*m, s);
  EXPECT_EQ(flags(*m), "1001");
  // auto_select twice: the second copy holds the first one's selection.
  ASSERT_TRUE(auto_select(*m, s, 2, err));
  ASSERT_TRUE(auto_select(*m, s, 1, err));
  EXPECT_EQ(flags(*m), "1111");
  auto_deselect(*m, s);
  EXPECT_EQ(flags(*m), "1011");
  EXPECT_TRUE(err.str().empty());
}

TEST(BuilderSelection, SelectionBox) {
  BuildState s;
  struct Case {
    int box[4];
    int want;
  } cases[] = {{{1, 2, 30, 40}, 1}, {{30, 40, 1, 2}, 1}, {{5, 2, 5, 40}, 0},
               {{1, 7, 30, 7}, 0},  {{-1, 2, 30, 40}, 0}, {{0, 0, 1, 1}, 1}};
  for (const Case& c : cases) {
    std::copy_n(c.box, 4, s.selbox);
    EXPECT_EQ(valid_selbox(s), c.want) << c.box[0] << " " << c.box[1];
  }
}

}  // namespace
}  // namespace orvane
