// Two operations of the pointer steps: turning the selection about screen
// axes through the origin atom (closed-form quarter turns), and the torsion
// bonds shown about a rotation bond (the largest branches at each end).
#include <gtest/gtest.h>

#include <cmath>

#include "bmodel_fix.h"
#include "builder/core/moves.h"
#include "builder/core/select.h"

namespace orvane {
namespace {

using testfix::make_bmodel;

TEST(BuilderReorient, QuarterTurnsAboutTheScreenAxes) {
  struct Case {
    double a1, a2;
    bool z;
    double want[3];  // atom 1 after the turn (origin atom 0 at (1, 1, 0))
  };
  // atom 1 at (2, 1, 0): one bohr along the screen's right from the origin;
  // the unturned view has right x, up y, and up x right = -z
  for (const Case& c : {Case{M_PI / 2, 0.0, true, {1, 0, 0}},        // about -z
                        Case{M_PI / 2, 0.0, false, {2, 1, 0}},       // about x: on the axis
                        Case{0.0, M_PI / 2, false, {1, 1, -1}},      // about y
                        Case{M_PI / 2, M_PI / 2, true, {1, 0, 0}}}) {  // z ignores angle 2
    auto m = make_bmodel({{"C", 1, 1, 0}, {"C", 2, 1, 0}, {"C", 1, 3, 0}}, {});
    m->build->sel_full[1] = 1;
    BuildState s;
    s.orient_atom = 0;
    BuilderView v;
    reorient(*m, s, v, c.a1, c.a2, c.z);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(m->atom_coords[1][k], c.want[k], 1e-12) << c.a1 << c.z;
    EXPECT_EQ(m->atom_coords[2][1], 3.0);  // not selected
  }
  // a view turned by 90 degrees about z: the screen's right is the model's -y
  auto m = make_bmodel({{"C", 1, 1, 0}, {"C", 2, 1, 0}}, {});
  m->build->sel_full[1] = 1;
  BuildState s;
  s.orient_atom = 0;
  BuilderView v;
  v.quat[2] = float(std::sin(M_PI / 4));
  v.quat[3] = float(std::cos(M_PI / 4));
  reorient(*m, s, v, M_PI / 2, 0.0, false);  // about the model's -y (or +y): x goes to z
  EXPECT_NEAR(m->atom_coords[1][0], 1.0, 1e-6);
  EXPECT_NEAR(std::abs(m->atom_coords[1][2]), 1.0, 1e-6);
  // no origin atom: nothing moves
  s.orient_atom = -1;
  const double z = m->atom_coords[1][2];
  reorient(*m, s, v, 1.0, 1.0, false);
  EXPECT_EQ(m->atom_coords[1][2], z);
}

TEST(BuilderRotateInfoBonds, LargestBranchAtEachEnd) {
  // C0-C1-C2-C3 with H4 on C1, a methyl C5 (H6, H7) on C2 and H8 on C3
  auto m = make_bmodel({{"C", 0, 0, 0}, {"C", 1, 0, 0}, {"C", 2, 0, 0}, {"C", 3, 0, 0},
                        {"H", 1, 1, 0}, {"C", 2, 1, 0}, {"H", 2, 2, 0}, {"H", 3, 1, 0},
                        {"H", 4, 0, 0}},
                       {{0, 1, 0}, {1, 2, 0}, {2, 3, 0}, {1, 4, 0}, {2, 5, 0}, {5, 6, 0},
                        {5, 7, 0}, {3, 8, 0}});
  ASSERT_TRUE(m);
  m->build->sel_full[3] = 1;
  BuildState s;
  struct Case {
    int bond;
    int want[3];
  };
  // about C1-C2: the methyl (3 atoms) is the largest branch of both ends;
  // at C1 then the bonds to C0 and H4 tie (the first wins)
  for (const Case& c : {Case{1, {4, 1, 0}},
                        // about C2-C3: C1's side ties the methyl and comes first; at C3 H8
                        Case{2, {1, 2, 7}},
                        // a terminal bond: only the other end has neighbours
                        Case{0, {1, 0, -1}},
                        Case{-1, {-1, -1, -1}}}) {
    select_rotate_about_bond_info_bonds(*m, s, c.bond);
    EXPECT_EQ(s.rotate_info_bonds[0], c.want[0]) << c.bond;
    EXPECT_EQ(s.rotate_info_bonds[1], c.want[1]) << c.bond;
    EXPECT_EQ(s.rotate_info_bonds[2], c.want[2]) << c.bond;
    // the selection is kept
    for (int i = 0; i < m->n_atoms; ++i)
      EXPECT_EQ(m->build->sel_full[std::size_t(i)], i == 3 ? 1 : 0) << c.bond << " " << i;
  }
}

}  // namespace
}  // namespace orvane
