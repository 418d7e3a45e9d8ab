// Which atoms move when a bond length, angle, torsion or rotation is
// changed, and which bonds the information text shows.
#include <gtest/gtest.h>

#include "bmodel_fix.h"
#include "builder/core/select.h"

namespace orvane {
namespace {

using testfix::ethane;
using testfix::make_bmodel;

// One character per atom in index order, so a failed comparison shows the whole selection pattern.
// The loop is bound by n_atoms, not by the size of sel_full.
std::string flags(const BModel& m) {
  std::string s;
  for (int i = 0; i < m.n_atoms; ++i) s += m.build->sel_full[std::size_t(i)] ? '1' : '0';
  return s;
}

// Benzene ring 0..5 without substituents.
std::unique_ptr<BModel> bare_ring() {
  // Bond i joins atoms i and i + 1, and bond 5 closes the ring, so cutting one bond never
  // separates the atoms into two sides.
  return make_bmodel({{"C", 0, 2.6, 0}, {"C", 2.3, 1.3, 0}, {"C", 2.3, -1.3, 0}, {"C", 0, -2.6, 0},
                      {"C", -2.3, -1.3, 0}, {"C", -2.3, 1.3, 0}},
                     {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 4, 4}, {4, 5, 4}, {5, 0, 4}});
}

// 0 with two H (1, 2) bonded by bond 0 to a chain 3..12.
std::unique_ptr<BModel> three_and_ten() {
  // Bond 0 already names atom 3, which is only filled in further down; the model must not be
  // searched before n_atoms reaches 13.
  auto m = make_bmodel({{"C", 0, 0, 0}, {"H", -1, 1, 0}, {"H", -1, -1, 0}}, {{0, 3, 0}, {0, 1, 0}, {0, 2, 0}});
  std::ostringstream err;
  // Room for 13 atoms and 12 bonds: the three bonds given above plus the nine links of the chain.
  grow_bmodel_to(*m, 13, 12, err);
  for (int i = 3; i < 13; ++i) {
    m->atom_types[std::size_t(i)] = 5;
    // The chain runs along x in steps of 2.9, from 2.9 for atom 3 to 29 for atom 12.
    m->atom_coords[i][0] = 2.9 * (i - 2);
    m->atom_coords[i][1] = m->atom_coords[i][2] = 0.0;
  }
  m->n_atoms = 13;
  for (int i = 3; i < 12; ++i) {
    // The new bonds take numbers 3 to 11, which leaves bond 0 as the link between the two sides.
    const int k = m->n_bonds++;
    m->bonds[k][0] = i;
    m->bonds[k][1] = i + 1;
    m->bonds[k][2] = 0;
  }
  return m;
}

// The model functions build a new molecule for each row, so no selection carries over. In ethane,
// atom 0 holds hydrogens 2 to 4 and atom 1 holds 5 to 7; bond 0 joins the carbons, bonds 1 to 3
// and 4 to 6 lead to the hydrogens. "10111000" is therefore atom 0 with its own three.
TEST(BuilderSides, MovingSides) {
  struct Case {
    const char* what;
    std::unique_ptr<BModel> (*model)();
    char kind;  // l length, a angle, t torsion, r rotation, R rotation with rotate_section 1
    // Bond numbers in the order they are passed; -1 fills the places a kind does not use.
    int b1, b2, b3;
    const char* want;
  } cases[] = {
      {"C-C of ethane: a tie, the first atom's side", ethane, 'l', 0, -1, -1, "10111000"},
      {"C-H: the hydrogen", ethane, 'l', 1, -1, -1, "00100000"},
      {"H-C-C angle: beyond the second bond", ethane, 'a', 4, 0, -1, "10111000"},
      {"C-C-H angle: the terminal atom alone", ethane, 'a', 0, 4, -1, "00000100"},
      {"H-C-C-H torsion", ethane, 't', 1, 0, 4, "00000100"},
      {"ring bond: only the moving atom", bare_ring, 'l', 0, -1, -1, "100000"},
      {"rotation: the smaller side", three_and_ten, 'r', 0, -1, -1, "1110000000000"},
      {"rotation, other section: the larger", three_and_ten, 'R', 0, -1, -1, "0001111111111"},
      {"rotation of a ring bond: the whole ring", bare_ring, 'r', 0, -1, -1, "111111"},
      {"rotation tie: the first atom's side", ethane, 'r', 0, -1, -1, "10111000"},
      {"bad bond: nothing", ethane, 'l', 7, -1, -1, "00000000"},
  };
  for (const Case& c : cases) {
    auto m = c.model();
    BuildState s;
    switch (c.kind) {
      case 'l':
        select_bond_length_selection(*m, s, c.b1);
        // A bond number past the end must leave length_bond at -1 as well as an empty selection,
        // as with bond 7 of ethane, whose bonds end at 6.
        EXPECT_EQ(s.length_bond, c.b1 < m->n_bonds ? c.b1 : -1) << c.what;
        break;
      case 'a':
        select_bond_angle_selection(*m, s, c.b1, c.b2);
        EXPECT_EQ(s.angle_bonds[1], c.b2) << c.what;
        break;
      case 't':
        select_bond_torsion_selection(*m, s, c.b1, c.b2, c.b3);
        EXPECT_EQ(s.torsion_bonds[2], c.b3) << c.what;
        break;
      default:
        // The 1 asks for the atoms to be selected; the last argument switches from the smaller
        // side to the other one. For the chain model that is atoms 0 to 2 against atoms 3 to 12.
        select_rotation_bond(*m, s, c.b1, 1, c.kind == 'R' ? 1 : 0);
        EXPECT_EQ(s.rotation_bond, c.b1) << c.what;
    }
    EXPECT_EQ(flags(*m), c.want) << c.what;
  }
}

TEST(BuilderSides, InfoBondPasses) {
  struct Case {
    const char* what;
    // Runs before select_info_bonds and sets the selection or the chosen bonds that the pass has
    // to prefer over the bond passed in.
    void (*prepare)(BModel&, BuildState&);
    int bond;
    // For a torsion the middle entry is the central bond and the outer two lie at its ends: bond 0
    // of ethane gives 6, 0, 3. Unused entries are -1.
    int want[3];
  } cases[] = {
      {"neighbours on both sides: the last of each", [](BModel&, BuildState&) {}, 0, {6, 0, 3}},
      {"a bond with both atoms selected wins",
       [](BModel& m, BuildState&) { m.build->sel_full[0] = m.build->sel_full[3] = 1; }, 0,
       {2, 0, 6}},
      {"neighbours on one side only: no torsion", [](BModel&, BuildState&) {}, 1, {-1, 1, -1}},
      {"the length bond", [](BModel&, BuildState& s) { s.length_bond = 4; }, 0, {4, -1, -1}},
      {"the angle bonds", [](BModel&, BuildState& s) { s.angle_bonds[0] = 1; s.angle_bonds[1] = 0; },
       0, {1, 0, -1}},
      {"the torsion bonds before the angle",
       [](BModel&, BuildState& s) {
         // The angle bonds are set too, so the expected 2, 0, 5 can only come from the torsion
         // being looked at first.
         s.angle_bonds[0] = 1;
         s.angle_bonds[1] = 0;
         s.torsion_bonds[0] = 2;
         s.torsion_bonds[1] = 0;
         s.torsion_bonds[2] = 5;
       },
       0, {2, 0, 5}},
  };
  for (const Case& c : cases) {
    auto m = ethane();
    BuildState s;
    c.prepare(*m, s);
    select_info_bonds(*m, s, c.bond);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(m->sel_bonds[k], c.want[k]) << c.what << " " << k;
  }
  // The rotation bond of ethane with the selection: its info bonds too.
  auto m = ethane();
  BuildState s;
  // With the selection flag at 0 the info bonds are still filled in, the rotation bond in the
  // middle.
  select_rotation_bond(*m, s, 0, 0, 0);
  EXPECT_EQ(m->sel_bonds[1], 0);
  EXPECT_EQ(flags(*m), "00000000");  // flag 0 leaves the selection
}

TEST(BuilderSides, NonloopingSelectionListsNoAtomTwice) {
  // A ring 1..6 hanging on atom 0, with a methyl-like branch 7-8 on atom 3.
  auto m = make_bmodel({{"C", 0, 0, 0}, {"C", 1, 0, 0}, {"C", 2, 1, 0}, {"C", 3, 1, 0},
                        {"C", 4, 0, 0}, {"C", 3, -1, 0}, {"C", 2, -1, 0}, {"C", 4, 2, 0},
                        {"H", 5, 3, 0}},
                       {{0, 1, 0}, {1, 2, 0}, {2, 3, 0}, {3, 4, 0}, {4, 5, 0}, {5, 6, 0}, {6, 1, 0},
                        {3, 7, 0}, {7, 8, 0}});
  BuildState s;
  deselect_all(*m, s);
  // Atom 0 is marked after everything is deselected, so it is the only atom barred from the list
  // that starts at atom 1.
  m->build->sel_full[0] = 1;  // the fixed side
  std::vector<int> list;
  ASSERT_TRUE(make_nonlooping_selection(*m, 0, 1, list));
  std::vector<int> seen(9, 0);
  for (int x : list) ++seen[std::size_t(x)];
  // At most once, not exactly once: the ring can be entered through atom 2 or atom 6, and the
  // atoms of the way not taken may be absent.
  for (int i = 0; i < 9; ++i) EXPECT_LE(seen[std::size_t(i)], 1) << i;
  // The path to the terminal H goes 1, 2, 3, 7, 8 (or round the other way).
  EXPECT_EQ(seen[8], 1);
  // Atoms 1, 3, 7 and 8 lie on the path whichever way round the ring it goes, so they must appear.
  EXPECT_EQ(seen[7], 1);
  EXPECT_EQ(seen[3], 1);
  EXPECT_EQ(seen[1], 1);
  // The marked atom is a neighbour of the start but must stay out.
  EXPECT_EQ(seen[0], 0);
}

}  // namespace
}  // namespace orvane
