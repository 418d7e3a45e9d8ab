/*
 * Compares the whole text of the info panel, character by character, for picked atoms, picked
 * bonds and a picked NICS point, and for the status at the end of the header line. Most tests
 * start from the same small water model and then set selections or results in it. What is picked
 * decides the layout, while flags in the property and display blocks decide the status. Column
 * widths and trailing blanks are part of the expected text.
 */
#include <gtest/gtest.h>

#include "molfix.h"
#include "viewer/calc/infopanel.h"
#include "viewer/core/elements.h"

namespace orvane {
namespace {

using test::make_model;

// Coordinates are stored in bohr and printed in angstrom, so an atom placed at A shows as 1.000.
const double A = kBohrPerAngstrom;

// O at the origin, H 1 A along x and along y: distances 1, angle 90.
std::unique_ptr<Model> water() {
  // Element numbers start at 0 here: 0 prints as H and 7 as O. Bond codes 0 and 1 print as single
  // and double.
  auto m = make_model({{7, 0, 0, 0}, {0, A, 0, 0}, {0, 0, A, 0}}, {{0, 1, 0}, {0, 2, 1}});
  m->props->final_energy = -76.0;
  m->props->has_final_energy = 1;
  return m;
}

// With atoms shown, the status follows this text on the same line, so the status tests below only
// add their own ending.
const char* const kAtomHeader = "ATOM#  TYPE     X       Y       Z      [H2O]  3 atoms   ";

TEST(InfoPanel, AtomMode) {
  auto m = water();
  EXPECT_EQ(info_text(*m), std::string(kAtomHeader) + "Final Energy=-76.000000 Eh\n");
  // Slots hold 0-based atoms in the order picked, while the panel counts from 1: slot value 1
  // prints as atom 2. A distance stands on the line of the first atom of its pair.
  m->sel_atoms[0] = 1;
  m->sel_atoms[1] = 0;
  EXPECT_EQ(info_text(*m), std::string(kAtomHeader) + "Final Energy=-76.000000 Eh\n" +
                               "   2    H     1.000   0.000   0.000    "
                               "Distance    [  2,  1]         =  1.0000 A\n"
                               "   1    O     0.000   0.000   0.000    \n");
  // The third pick adds the angle on the second atom's line, since that atom is its vertex: H-O-H,
  // 90 degrees.
  m->sel_atoms[2] = 2;
  EXPECT_EQ(info_text(*m), std::string(kAtomHeader) + "Final Energy=-76.000000 Eh\n" +
                               "   2    H     1.000   0.000   0.000    "
                               "Distance    [  2,  1]         =  1.0000 A\n"
                               "   1    O     0.000   0.000   0.000    "
                               "Angle       [  2,  1,  3]     = 90.0000\n"
                               "   3    H     0.000   1.000   0.000    \n");
}

TEST(InfoPanel, BondMode) {
  auto m = water();
  // Bonds are printed with their 0-based number but their atoms from 1, so bond 1 between atoms 0
  // and 2 reads "1 [ O 1, H 3]". The angle is the one between the two bonds at the O they share.
  m->sel_bonds[0] = 1;
  m->sel_bonds[1] = 0;
  EXPECT_EQ(info_text(*m),
            "BOND#      ATOMS    TYPE      LENGTH     [H2O]\n"
            "  1    [ O 1, H 3]  double      1.0000 A    Angle   [  1,  0]       = 90.0000\n"
            "  0    [ O 1, H 2]  single      1.0000 A    \n");
  // the atoms of the bonds are left in the atom slots
  EXPECT_EQ(m->sel_atoms[1], 0);
  m->bonds[1][2] = -2;
  // -1 empties the second slot, so the angle and the second line disappear.
  m->sel_bonds[1] = -1;
  EXPECT_EQ(info_text(*m),
            "BOND#      ATOMS    TYPE      LENGTH     [H2O]\n"
            "  1    [ O 1, H 3]  undefined    1.0000 A    \n");  // nine letters: no padding
}

TEST(InfoPanel, NicsMode) {
  auto m = water();
  PropBlock& p = *m->props;
  ASSERT_TRUE(p.nics_points.alloc(2, 4));
  const double pts[2][4] = {{1, 1, 1, 0}, {0.5, -0.25, 1.0, -9.87654}};
  for (int k = 0; k < 2; ++k)
    for (int c = 0; c < 4; ++c) p.nics_points[k][c] = pts[k][c];
  p.n_nics = 2;
  m->sel_atoms[0] = 1;  // a picked NICS point hides atoms and bonds
  m->sel_bonds[0] = 0;
  // Picks are numbered through atoms, bonds and then NICS points: 3 + 2 + 1 = 6 is the point with
  // index 1, printed as 2. The fourth value of a point is its average.
  m->sel_nics = m->n_atoms + m->n_bonds + 1;
  EXPECT_EQ(info_text(*m),
            "NICS POINT      X         Y         Z      [2 NICS points]\n"
            "   2          0.5000   -0.2500    1.0000\tAverage=  -9.8765 ppm\n");
}

TEST(InfoPanel, StatusPrecedence) {
  auto m = water();
  PropBlock& p = *m->props;
  DispBlock& d = *p.disp;
  p.dipole[0] = 1.5;
  p.dipole[3] = 1.5;
  p.long_axis[0] = 0.25;
  ASSERT_TRUE(p.opt_energy.resize(4));
  p.opt_energy[2] = -75.5;
  ASSERT_TRUE(p.mo_energies[1].resize(3));
  p.mo_energies[1][2] = -0.5f;
  ASSERT_TRUE(p.mo_energies[4].resize(3));
  p.mo_energies[4][2] = 0.25f;
  ASSERT_TRUE(p.opt_geoms.alloc(4, 3, 3));
  struct Step {
    const char* what;
    void (*set)(PropBlock&, DispBlock&);
    const char* status;
  };
  // The steps add up: nothing is reset between rows, so each status must win over all those
  // switched on before it. Reordering the rows would change what is tested. Selected indices are
  // 0-based, so opt_cur 2 reads opt_energy[2] and prints as step 3.
  const Step steps[] = {
      {"no final energy in the file", [](PropBlock& p, DispBlock&) { p.has_final_energy = 0; },
       "Final Energy: none\n"},
      {"long axis", [](PropBlock&, DispBlock& d) { d.show_long_axis = 1; },
       "Mol. Long Axis.: [ 0.2500,  0.0000,  0.0000] \n"},
      {"dipole over long axis", [](PropBlock&, DispBlock& d) { d.show_dipole = 1; },
       "Dip. Mom.: [ 1.5000,  0.0000,  0.0000] Len =  1.5000 Debyes\n"},
      {"optimisation step over dipole",
       [](PropBlock& p, DispBlock&) { p.opt_geoms_read = 4; p.opt_cur = 2; },
       "Energy=-75.500000 Eh (Geometry Optimziation step # 3)\n"},
      {"beta orbital", [](PropBlock&, DispBlock& d) { d.orb_sel = 2; d.orb_type = 1; },
       "Orbital #3 Energy=-0.500000\n"},
      {"natural orbital", [](PropBlock&, DispBlock& d) { d.orb_kind = 2; },
       "Orbital #3 Energy=0.250000\n"},
      {"density", [](PropBlock&, DispBlock& d) { d.orb_sel = -2; }, "Electron Density\n"},
      {"spin density", [](PropBlock&, DispBlock& d) { d.orb_sel = -3; }, "Spin Density\n"},
  };
  for (const Step& s : steps) {
    s.set(p, d);
    EXPECT_EQ(info_text(*m), std::string(kAtomHeader) + s.status) << s.what;
  }
}

// An energy the job did not end with as a result says so.
TEST(InfoPanel, UnfinishedResults) {
  const struct {
    bool energy, unconverged, unfinished;
    // Both remarks share one pair of brackets, convergence first, and the unfinished job is
    // mentioned even when there is no energy.
    const char* status;
  } cases[] = {
      {true, false, false, "Final Energy=-76.000000 Eh\n"},
      {true, true, false, "Final Energy=-76.000000 Eh (optimization not converged)\n"},
      {true, false, true, "Final Energy=-76.000000 Eh (job not finished)\n"},
      {true, true, true, "Final Energy=-76.000000 Eh (optimization not converged, job not finished)\n"},
      {false, false, true, "Final Energy: none (job not finished)\n"},
  };
  for (const auto& c : cases) {
    auto m = water();
    m->props->has_final_energy = c.energy;
    m->props->opt_unconverged = c.unconverged;
    m->props->job_unfinished = c.unfinished;
    EXPECT_EQ(info_text(*m), std::string(kAtomHeader) + c.status);
  }
}

TEST(InfoPanel, BondTypeNames) {
  const char* const names[] = {"single",   "double", "triple",   "amide",
                               "aromatic", "2.5",    "hydrogen", "unknown"};
  for (int c = 0; c < 8; ++c) EXPECT_STREQ(bond_type_name(c), names[c]);
  // The names cover codes 0 to 7; 8 is the first past the end, and negative codes must not index
  // the table either.
  for (int c : {-2, -1, 8}) EXPECT_STREQ(bond_type_name(c), "undefined");
}

}  // namespace
}  // namespace orvane
