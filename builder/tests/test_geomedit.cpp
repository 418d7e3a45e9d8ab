// The geometry information text against texts written by
// tools/make_geomedit_fixtures.py from the text's layouts; length, angle and
// torsion changes, presets and resets measured with the usual formulas; the
// torsion search on butane and where it declines.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "builder/core/edit.h"
#include "builder/core/geomedit.h"
#include "builder/core/select.h"
#include "builder/tests/bmodel_fix.h"
#include "viewer/core/bonds.h"
#include "viewer/core/elements.h"
#include "viewer/core/vectors.h"

namespace orvane {
namespace {

constexpr double kPiD = 3.14159265358979323846;
// 0.00174 rad is 0.0997 degrees, so this tolerance only just covers where a reset may stop.
constexpr double kTolDeg = 0.1;  // the resets stop within 0.00174 rad

// A file that cannot be opened gives an empty string, which the caller has to check for.
std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A molecule of a .geo fixture: count, "symbol sybyl uff x y z" rows in
// bohr, count, "atom atom code" rows.
std::unique_ptr<BModel> read_geo(const std::string& name) {
  std::ifstream in(std::string(BUILDER_TEST_DATA) + "/" + name);
  std::ostringstream err;
  auto m = create_empty_bmodel(err);
  int n = 0, nb = 0;
  in >> n;
  // The arrays are sized for the atoms alone at first, because the bond count stands after the
  // atom rows in the file.
  if (!m || !in || !grow_bmodel_to(*m, n, 0, err)) return nullptr;
  for (int i = 0; i < n; ++i) {
    std::string sym;
    in >> sym >> m->atom_sybyl_types[std::size_t(i)] >> m->atom_uff_types[std::size_t(i)] >>
        m->atom_coords[i][0] >> m->atom_coords[i][1] >> m->atom_coords[i][2];
    m->atom_types[std::size_t(i)] = get_atom_type_num(sym);
  }
  m->n_atoms = n;
  in >> nb;
  // The second call makes room for the bonds now that their count is known, before any bond is
  // written.
  if (!in || !grow_bmodel_to(*m, n, nb, err)) return nullptr;
  for (int b = 0; b < nb; ++b) in >> m->bonds[b][0] >> m->bonds[b][1] >> m->bonds[b][2];
  m->n_bonds = nb;
  // A failed read leaves the stream in error, and later reads then do nothing. This one check
  // therefore catches a short or malformed bond row.
  return in ? std::move(m) : nullptr;
}

// Points into the model's own storage, so the values follow each edit; `coords` makes the copy
// that is needed for a before and after comparison.
const double* xyz(const BModel& m, int i) { return m.atom_coords[i]; }

double dist(const BModel& m, int i, int j) {
  double s = 0;
  for (int k = 0; k < 3; ++k) s += (xyz(m, i)[k] - xyz(m, j)[k]) * (xyz(m, i)[k] - xyz(m, j)[k]);
  return std::sqrt(s);
}

// The angle at atom j, without a sign, in 0 to 180 degrees.
double bend_deg(const BModel& m, int i, int j, int k) {
  double u[3], v[3];
  for (int c = 0; c < 3; ++c) u[c] = xyz(m, i)[c] - xyz(m, j)[c], v[c] = xyz(m, k)[c] - xyz(m, j)[c];
  const double x = dot(u, v) / (magnitude(u) * magnitude(v));
  // Rounding can push the cosine of a straight or folded angle slightly past 1 or -1, where acos
  // gives NaN; the clamp keeps the 0 and 180 presets measurable.
  return std::acos(std::fmax(-1.0, std::fmin(1.0, x))) * 180.0 / kPiD;
}

// IUPAC dihedral (atan2 form), degrees.
double dihedral_deg(const BModel& m, int a, int b, int c, int d) {
  double b1[3], b2[3], b3[3], n1[3], n2[3];
  for (int k = 0; k < 3; ++k) {
    b1[k] = xyz(m, b)[k] - xyz(m, a)[k];
    b2[k] = xyz(m, c)[k] - xyz(m, b)[k];
    b3[k] = xyz(m, d)[k] - xyz(m, c)[k];
  }
  cross(b1, b2, n1);
  cross(b2, b3, n2);
  // atan2 keeps the sign and covers the full circle, which acos could not. The length of b2 brings
  // the sine term to the scale of the cosine term; without it the angle would depend on the bond
  // length.
  return std::atan2(magnitude(b2) * dot(b1, n2), dot(n1, n2)) * 180.0 / kPiD;
}

// Difference of two angles in degrees, folded into [0, 180].
double angle_off(double a, double b) {
  // Angles on either side of the half turn come out close: 179 and -179 differ by 358, and the
  // smaller of 358 and 2 is 2.
  const double d = std::fmod(std::fabs(a - b), 360.0);
  return std::fmin(d, 360.0 - d);
}

// A flat copy in which axis k of atom i sits at 3 * i + k.
std::vector<double> coords(const BModel& m) {
  std::vector<double> c;
  for (int i = 0; i < m.n_atoms; ++i) c.insert(c.end(), xyz(m, i), xyz(m, i) + 3);
  return c;
}

// Old marks are cleared first, so nothing an earlier pick selected moves along with the listed
// atoms.
void select_only(BModel& m, std::initializer_list<int> atoms) {
  for (int i = 0; i < m.n_atoms; ++i) m.build->sel_full[std::size_t(i)] = 0;
  for (int a : atoms) m.build->sel_full[std::size_t(a)] = 1;
}

// Picks and bond codes to set on acrolein; the name also selects the fixture file that holds the
// expected text. A -1 among the atoms or bonds is an empty slot.
struct InfoCase {
  const char* name;
  int ff_kind;
  int atoms[4];
  int bonds[3];
  int recode[3][2];  // bond, new code; -1 ends
};

TEST(GeomInfo, TextOfPickedAtomsAndBondsMatchesFixtures) {
  const InfoCase cases[] = {
      {"atoms4_sybyl", 0, {3, 2, 1, 0}, {-1, -1, -1}, {{-1, 0}}},
      {"atoms4_uff", 1, {7, 2, 1, 6}, {-1, -1, -1}, {{-1, 0}}},
      {"atoms1_uff", 1, {5, -1, -1, -1}, {-1, -1, -1}, {{-1, 0}}},
      {"atoms3_sybyl", 0, {0, 1, 2, -1}, {-1, -1, -1}, {{-1, 0}}},
      {"atoms_gap", 0, {4, 3, -1, 2}, {-1, -1, -1}, {{-1, 0}}},
      {"bonds_chain", 0, {-1, -1, -1, -1}, {0, 1, 2}, {{-1, 0}}},
      {"bonds_angle", 1, {-1, -1, -1, -1}, {1, 2, -1}, {{-1, 0}}},
      {"bonds_apart", 0, {-1, -1, -1, -1}, {0, 2, -1}, {{-1, 0}}},
      {"bonds_codes", 0, {-1, -1, -1, -1}, {0, 1, 2}, {{0, 9}, {1, 4}, {2, 6}}},
  };
  for (const InfoCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = read_geo("acrolein.geo");
    ASSERT_TRUE(m);
    m->ff_kind = c.ff_kind;
    std::copy_n(c.atoms, 4, m->sel_atoms);
    std::copy_n(c.bonds, 3, m->sel_bonds);
    // The loop has to stop at the first -1 and not skip over it. In {{-1, 0}} the other two
    // entries are filled with zeros, and reading on would set bond 0 to code 0.
    for (int k = 0; k < 3 && c.recode[k][0] >= 0; ++k) m->bonds[c.recode[k][0]][2] = c.recode[k][1];
    const std::string want =
        slurp(std::string(BUILDER_TEST_DATA) + "/info_" + c.name + ".txt");
    // Stops here with a plain failure when the fixture cannot be read, before the texts are
    // compared.
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(binfo_text(*m), want);
  }
}

TEST(GeomInfo, PickedAtomsBeyondTheModelEndTheRows) {
  auto m = read_geo("acrolein.geo");
  ASSERT_TRUE(m);
  // Index 40 is past the model's atoms. It ends the list, so the valid atom 2 behind it gets no
  // row either, and two atoms are too few for an angle.
  const int atoms[4] = {0, 1, 40, 2};
  std::copy_n(atoms, 4, m->sel_atoms);
  const std::string t = binfo_text(*m);
  EXPECT_EQ(std::count(t.begin(), t.end(), '\n'), 3);  // header and two rows
  EXPECT_EQ(t.find("Angle"), std::string::npos);
}

// The selected atoms move by minus the amount times length_dir and the others stay exactly where
// they are. The directions are unit vectors, so the amount is a distance in bohr.
TEST(GeomEdit, LengthDragMovesTheSelectionAgainstTheDirection) {
  const double dirs[][3] = {{1, 0, 0}, {0.6, 0.8, 0}, {0, 0, -1}};
  for (const auto& dir : dirs) {
    auto m = testfix::ethane();
    BuildState s;
    select_only(*m, {1, 5, 6, 7});
    std::copy_n(dir, 3, s.length_dir);
    const auto before = coords(*m);
    change_bond_length(*m, s, 0.1);
    const auto after = coords(*m);
    for (int i = 0; i < m->n_atoms; ++i)
      for (int k = 0; k < 3; ++k) {
        const double moved = m->build->sel_full[std::size_t(i)] ? -0.1 * dir[k] : 0.0;
        EXPECT_NEAR(after[std::size_t(3 * i + k)] - before[std::size_t(3 * i + k)], moved, 1e-12);
      }
    EXPECT_EQ(s.modified, 1);
  }
  // along the bond: the C-C distance grows by 0.1 bohr... with the direction
  // from the moving carbon to the fixed one it shrinks.
  auto m = testfix::ethane();
  BuildState s;
  select_only(*m, {1, 5, 6, 7});
  const double d0 = dist(*m, 0, 1);
  // With the direction at -x, a change of +0.1 moves the selection by +0.1 in x, away from atom 0,
  // and the bond grows by the full amount because it lies along x.
  s.length_dir[0] = -1.0;
  change_bond_length(*m, s, 0.1);
  EXPECT_NEAR(dist(*m, 0, 1), d0 + 0.1, 1e-12);
}

// Water-like O with H1 fixed and H2 moving; the angle bonds 0 (O-H1) and
// 1 (O-H2), the bend axis the plane normal as a pick sets it.
struct AngleFix {
  std::unique_ptr<BModel> m;
  BuildState s;
  AngleFix() {
    // H2 is placed 1.8 bohr from O at this angle from the x axis, and H1 1.8 bohr along x (2.1 -
    // 0.3), so the bend starts at 104.5 degrees.
    const double a = 104.5 * kPiD / 180.0;
    m = testfix::make_bmodel(
        {{"O", 0.3, -0.2, 0.1}, {"H", 2.1, -0.2, 0.1}, {"H", 0.3 + 1.8 * std::cos(a), -0.2 + 1.8 * std::sin(a), 0.1}},
        {{0, 1, 0}, {0, 2, 0}});
    s.angle_bonds[0] = 0;
    s.angle_bonds[1] = 1;
    // Marks the side that is to move. The preset test asserts the result: atom 2 is selected and
    // atom 1 is not.
    select_bond_angle_selection(*m, s, 0, 1);
    m->sel_atoms[0] = 1, m->sel_atoms[1] = 0, m->sel_atoms[3] = 2;
    // The axis is stored while the three atoms still span a plane. At 0 or 180 degrees they lie on
    // one line and no normal could be found from them.
    get_normal_to_plane_3p(xyz(*m, 0), xyz(*m, 1), xyz(*m, 2), s.bend_axis);
    // The starting bend, to which the "Original" preset goes back.
    s.saved_torsion = bend_deg(*m, 1, 0, 2);
  }
};

TEST(GeomEdit, AnglePresetsSetTheBendAndOriginalRestoresIt) {
  AngleFix f;
  ASSERT_EQ(f.m->build->sel_full[2], 1);
  ASSERT_EQ(f.m->build->sel_full[1], 0);
  std::ostringstream err;
  // The order matters: after 0 and 180 the atoms are in line, so reaching 90 requires the stored
  // bend axis.
  const double presets[] = {0, 180, 90, 30, -120, 150};
  for (double p : presets) {
    SCOPED_TRACE(p);
    ASSERT_TRUE(apply_angle_preset(*f.m, f.s, p, err));
    // bend_deg has no sign, so the -120 preset is measured as 120.
    EXPECT_NEAR(bend_deg(*f.m, 1, 0, 2), std::fabs(p), kTolDeg);
    EXPECT_NEAR(dist(*f.m, 0, 2), 1.8, 1e-9);
    EXPECT_NEAR(dist(*f.m, 0, 1), 1.8, 1e-9);
  }
  // "Original" resolves to the saved 104.5 degrees, whatever the last preset was.
  const double target = preset_target(kAnglePresets[0], "Original", f.s.saved_torsion);
  ASSERT_TRUE(apply_angle_preset(*f.m, f.s, target, err));
  EXPECT_NEAR(bend_deg(*f.m, 1, 0, 2), 104.5, kTolDeg);
  EXPECT_EQ(err.str(), "");
  double shown = 0;
  // The value shown has to be read from the present geometry, which is back at the starting angle.
  ASSERT_TRUE(current_preset_value(*f.m, f.s, shown));
  EXPECT_NEAR(shown, 104.5, kTolDeg);
}

TEST(GeomEdit, AngleDragTurnsByTheAmount) {
  AngleFix f;
  change_bond_angle(*f.m, f.s, 10.0 * kPiD / 180.0);
  // Only the size of the turn is checked; whether the drag opens or closes the angle is left open.
  EXPECT_NEAR(std::fabs(bend_deg(*f.m, 1, 0, 2) - 104.5), 10.0, 1e-9);
  EXPECT_NEAR(dist(*f.m, 0, 2), 1.8, 1e-9);
  // A state in which no angle has been picked must leave the coordinates bit for bit the same,
  // hence the exact comparison.
  BuildState none;
  const auto before = coords(*f.m);
  change_bond_angle(*f.m, none, 0.5);
  EXPECT_EQ(coords(*f.m), before);
}

// 60 and -150 are used as angles directly, while 400 hands the choice to the label. "Original"
// then gives the saved 33.5, a number such as "-120.50" gives itself, and a label without a
// number, or an empty one, gives 0.
TEST(GeomEdit, PresetTargetFromButtonAndLabel) {
  const struct {
    int value;
    const char* label;
    double want;
  } cases[] = {{60, "60", 60}, {-150, "-150", -150}, {400, "Original", 33.5},
               {400, "-120.50", -120.5}, {400, "Unchanged", 0}, {400, "", 0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(preset_target(c.value, c.label, 33.5), c.want) << c.label;
}

struct Butane {
  std::unique_ptr<BModel> m = read_geo("butane.geo");
  BuildState s;
  // The central bond C1-C2 (bond 1) as the rotation bond, the smaller side moving.
  void pick_central() {
    // The bond selection has to come first: the next call turns the three selected bonds into the
    // four selected atoms that info_torsion reads.
    select_rotation_bond(*m, s, 1, 1, 0);
    model_bonds_sel_2_atom_sel(*m, m->sel_bonds[0], m->sel_bonds[1], m->sel_bonds[2]);
  }
  // Measures the torsion over the four selected atoms, whose outer two need not be carbons. All
  // four slots must hold valid atoms, so pick_central or an equivalent selection comes before it.
  double info_torsion() const {
    const std::int32_t* a = m->sel_atoms;
    return dihedral_deg(*m, a[0], a[1], a[2], a[3]);
  }
};

TEST(GeomEdit, TorsionPresetsAndOriginal) {
  Butane b;
  ASSERT_TRUE(b.m);
  b.pick_central();
  ASSERT_EQ(b.m->sel_bonds[1], 1);
  // Saved before the first preset turns anything, since "Original" has to return to this value at
  // the end.
  b.s.saved_torsion = b.info_torsion();
  std::ostringstream err;
  for (double p : {60.0, 180.0, -90.0, 0.0, -30.0}) {
    SCOPED_TRACE(p);
    ASSERT_TRUE(apply_angle_preset(*b.m, b.s, p, err));
    // angle_off treats -180 and 180 as the same angle, so it does not matter on which side the 180
    // preset stops.
    EXPECT_LT(angle_off(b.info_torsion(), p), kTolDeg);
    // 1.53 angstrom is about 2.891 bohr. Turning about the central bond leaves both of its atoms
    // in place, so the length may not drift over the presets.
    EXPECT_NEAR(dist(*b.m, 1, 2), 1.53 / 0.52917706, 1e-9);
  }
  ASSERT_TRUE(apply_angle_preset(*b.m, b.s, preset_target(400, "Original", b.s.saved_torsion), err));
  EXPECT_LT(angle_off(b.info_torsion(), b.s.saved_torsion), kTolDeg);
  EXPECT_EQ(err.str(), "");
}

TEST(GeomEdit, ResetTorsionEndsAtZeroFromAnyStart) {
  // Both signs, a start near the half turn, and 0.05, which already lies within the tolerance.
  for (double start : {10.0, 100.0, -100.0, 179.0, -30.0, 0.05}) {
    SCOPED_TRACE(start);
    Butane b;
    b.pick_central();
    std::ostringstream err;
    // The preset only sets up the start, so the real starting angle may be up to the tolerance
    // away from the one named.
    ASSERT_TRUE(apply_angle_preset(*b.m, b.s, start, err));
    reset_torsion(*b.m, b.s, err);
    EXPECT_LT(angle_off(b.info_torsion(), 0.0), kTolDeg);
    EXPECT_EQ(err.str(), "");
  }
}

TEST(GeomEdit, ResetTorsionWithoutInfoAtomsSaysSo) {
  Butane b;
  b.s.rotation_bond = 1;
  // The rotation bond is set but the four atoms that define the torsion are not, so the reset must
  // report this and move nothing.
  std::fill_n(b.m->sel_atoms, 4, -1);
  const auto before = coords(*b.m);
  std::ostringstream err;
  reset_torsion(*b.m, b.s, err);
  EXPECT_EQ(err.str(), "error in reset_torsion\n");
  EXPECT_EQ(coords(*b.m), before);
}

TEST(GeomEdit, TorsionDragTurnsAboutTheMiddleBond) {
  Butane b;
  b.s.torsion_bonds[0] = 0, b.s.torsion_bonds[1] = 1, b.s.torsion_bonds[2] = 2;
  // Atom 3 and the hydrogens on its side of the middle bond. Atom 2 lies on the axis and would not
  // move in any case.
  select_only(*b.m, {3, 9, 10, 11, 12, 13});
  const double t0 = dihedral_deg(*b.m, 0, 1, 2, 3);
  change_bond_torsion(*b.m, b.s, 30.0 * kPiD / 180.0);
  EXPECT_NEAR(angle_off(dihedral_deg(*b.m, 0, 1, 2, 3), t0), 30.0, 1e-9);
  // Atom 3 turns about an axis through atom 2, so the bend at atom 2 keeps its 112 degrees.
  EXPECT_NEAR(bend_deg(*b.m, 1, 2, 3), 112.0, 1e-9);
}

TEST(TorsionSearch, ButaneEndsAnti) {
  Butane b;
  ASSERT_TRUE(b.m);
  b.pick_central();
  // A copy of the selection, since the search has to hand it back unchanged.
  const std::vector<std::uint8_t> sel(b.m->build->sel_full.data(),
                                      b.m->build->sel_full.data() + b.m->n_atoms);
  // The start is gauche, at 65 degrees, so an anti ending can only come from the search.
  ASSERT_LT(angle_off(dihedral_deg(*b.m, 0, 1, 2, 3), 65.0), 1e-6);
  int redraws = 0;
  TorsionSearchHooks hooks;
  hooks.redraw = [&] { ++redraws; };
  std::ostringstream err, out;
  const TorsionSearch r = auto_torsion_adjust(*b.m, b.s, err, out, hooks);
  EXPECT_TRUE(r.searched);
  EXPECT_EQ(r.rotations, 23);
  // One energy more than there are turns, as the position before the first turn is measured too.
  EXPECT_EQ(r.energies, 24);
  // The search compares steps of a full turn and does not minimise, so the result is held only to
  // within 15 degrees of anti.
  EXPECT_LT(angle_off(dihedral_deg(*b.m, 0, 1, 2, 3), 180.0), 15.0);
  EXPECT_EQ(redraws, 1 + 12 + 1);  // after the reset, every other step, at the end
  EXPECT_EQ(std::vector<std::uint8_t>(b.m->build->sel_full.data(),
                                      b.m->build->sel_full.data() + b.m->n_atoms),
            sel);
  EXPECT_NEAR(dist(*b.m, 1, 2), 1.53 / 0.52917706, 1e-9);
  EXPECT_EQ(err.str() + out.str(), "");
}

TEST(TorsionSearch, FreeValencesSearchAsHydrogensAndTurnBack) {
  Butane b;
  // Atom 11 becomes a free valence, with its own element, Sybyl type and UFF type; the last checks
  // require all three back after the search.
  b.m->atom_types[11] = kElementOO;
  b.m->atom_sybyl_types[11] = 32;
  b.m->atom_uff_types[11] = 0;
  b.pick_central();
  std::vector<std::pair<int, int>> fixed;  // bond, element of atom 11 then
  std::vector<double> lengths;             // C-atom 11 after the bond's length is set
  TorsionSearchHooks hooks;
  // Called once on the way into the search and once on the way out. At both calls only atom 11 may
  // be selected, and its element must already have been switched, so the first call sees 0 and the
  // second kElementOO.
  hooks.fix_bond = [&](BModel& m, BuildState& s, int bond) {
    int selected = 0;
    for (int i = 0; i < m.n_atoms; ++i) selected += m.build->sel_full[std::size_t(i)];
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(m.build->sel_full[11], 1);
    fixed.push_back({bond, m.atom_types[11]});
    // Sets the bond's length for the element atom 11 has at that moment, which is why the two
    // recorded lengths differ.
    optimize_bond(m, s, bond);
    lengths.push_back(dist(m, 3, 11));
  };
  std::ostringstream err, out;
  EXPECT_TRUE(auto_torsion_adjust(*b.m, b.s, err, out, hooks).searched);
  const std::vector<std::pair<int, int>> want = {{10, 0}, {10, kElementOO}};
  EXPECT_EQ(fixed, want);
  // C-H sqrt(2.93 * 1.42) bohr for the search, the free valence 0.525 A after.
  ASSERT_EQ(lengths.size(), 2u);
  // About 2.040 bohr for the hydrogen, against about 0.992 for the free valence below.
  EXPECT_NEAR(lengths[0], std::sqrt(2.93 * 1.42), 1e-6);
  EXPECT_NEAR(lengths[1], 0.525 * 1.88972666351, 1e-6);
  EXPECT_EQ(b.m->atom_types[11], kElementOO);
  EXPECT_EQ(b.m->atom_sybyl_types[11], 32);
  EXPECT_EQ(b.m->atom_uff_types[11], 0);
}

TEST(TorsionSearch, DeclinedAboutTerminalAndHigherOrderBonds) {
  const struct {
    const char* what;
    int bond;
    int recode[2][2];  // bond, code; -1 ends
    // A terminal bond changes nothing. A double rotation bond, or double bonds on both sides of
    // it, only brings the torsion to zero, while a double bond on one side still allows the full
    // search.
    bool moves, reset_only, searched;
  } cases[] = {
      {"terminal C-H", 3, {{-1, 0}}, false, false, false},
      {"double bond", 1, {{1, 1}, {-1, 0}}, true, true, false},
      {"double bonds on both sides", 1, {{0, 1}, {2, 1}}, true, true, false},
      {"a double bond on one side", 1, {{0, 1}, {-1, 0}}, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Butane b;
    for (int k = 0; k < 2 && c.recode[k][0] >= 0; ++k) b.m->bonds[c.recode[k][0]][2] = c.recode[k][1];
    select_rotation_bond(*b.m, b.s, c.bond, 1, 0);
    const auto before = coords(*b.m);
    std::ostringstream err, out;
    // Without hooks the search must still run; the last row does so and returns 24 energies.
    const TorsionSearch r = auto_torsion_adjust(*b.m, b.s, err, out);
    EXPECT_EQ(r.searched, c.searched);
    EXPECT_EQ(r.reset_only, c.reset_only);
    EXPECT_EQ(r.energies, c.searched ? 24 : 0);
    // Exact comparison, so the terminal bond must leave the coordinates bit for bit the same.
    EXPECT_EQ(coords(*b.m) != before, c.moves);
    if (c.reset_only) {
      // info_torsion needs the four selected atoms, which this test does not set itself, so they
      // have to be in place after the calls above.
      EXPECT_LT(angle_off(b.info_torsion(), 0.0), kTolDeg);
    }
  }
}

// The codes are changed step by step on one model. Bond 1 lies between bonds 0 and 2: a higher
// order on bond 0 alone still gives 0, and only with bond 2 raised as well is the answer 1.
TEST(TorsionSearch, NeighbourBondsOfHigherOrder) {
  auto m = read_geo("butane.geo");
  EXPECT_EQ(neighbour_bonds_high_order(*m, 1), 0);
  m->bonds[0][2] = 1;
  EXPECT_EQ(neighbour_bonds_high_order(*m, 1), 0);
  m->bonds[2][2] = 2;
  EXPECT_EQ(neighbour_bonds_high_order(*m, 1), 1);
  // An index past the last bond is answered with 0.
  EXPECT_EQ(neighbour_bonds_high_order(*m, 99), 0);
}

}  // namespace
}  // namespace orvane
