// Distortion, arrows and the builder hand-off of a selected mode.
#include <cmath>
#include <sstream>

#include "viewer/calc/geometry.h"
#include "viewer/calc/scene.h"
#include "viewer/calc/vibmode.h"
#include "viewer/calc/tests/molfix.h"

namespace orvane {
namespace {

// Water in bohr with one mode: unscaled vectors along z, scaled along x;
// the oxygen does not move in the unscaled mode.
std::unique_ptr<Model> water_mode() {
  // Atom types and bond ends count from zero: type 7 is written as O, type 0 as H, and the bond
  // {0, 1, 0} appears as "1 2 1" in the hand-off text.
  auto m = test::make_model({{7, 0, 0, 0.25}, {0, 1.5, 0, -0.75}, {0, -1.5, 0, -0.75}},
                            {{0, 1, 0}, {0, 2, 0}});
  PropBlock& p = *m->props;
  p.n_modes = p.n_sqm_modes = 1;
  // The two sets differ in axis and in the atom that rests, so a result taken from the wrong set
  // cannot pass. The components are binary fractions, which float holds exactly.
  const float un[3][3] = {{0, 0, 0}, {0, 0, 0.5f}, {0, 0, -0.25f}};
  const float sc[3][3] = {{0.125f, 0, 0}, {0.5f, 0, 0}, {0, 0, 0}};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) {
      p.normal_modes(0, i)[k] = un[i][k];
      p.sqm_normal_modes(0, i)[k] = sc[i][k];
    }
  m->atom_sybyl_types[0] = 0;   // undefined: empty name
  m->atom_sybyl_types[1] = 32;  // "OO"
  m->atom_sybyl_types[2] = 1;
  m->atom_uff_types[0] = 0;     // unknown: two blanks
  m->atom_uff_types[1] = 1;
  m->atom_uff_types[2] = 2;
  p.disp->freq_sel = 0;
  return m;
}

TEST(VibMode, DistortionUsesUnscaledModesAnimationTheShownSet) {
  auto m = water_mode();
  DispBlock& d = *m->props->disp;
  d.show_sqm = 1;
  d.distort = 0.5f;
  struct Case {
    bool anim, reverse;
    double want_h1[3];
  };
  const Case cases[] = {
      {false, false, {1.5, 0, -0.5}},   // +0.5 * (0, 0, 0.5)
      {false, true, {1.5, 0, -1.0}},    // reversed
      {true, false, {1.5 + 0.3 * 0.5, 0, -0.75}},  // phase 0.3 along the scaled mode
      {true, true, {1.5 + 0.3 * 0.5, 0, -0.75}},   // reverse leaves the animation
  };
  for (const Case& c : cases) {
    d.freq_anim = c.anim;
    d.freq_anim_phase = 0.3f;
    d.distort_reverse = c.reverse;
    double got[3];
    displayed_coord(*m, 1, got);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], c.want_h1[k], 1e-7) << c.anim << c.reverse;
  }
  double out[3];
  d.distort_reverse = 0;
  distort_coord(*m, 1, out);
  EXPECT_NEAR(out[2], -0.5, 1e-12);
  // Index 3 is one past the last atom. The result is zeros and not the value left in out by the
  // call before.
  distort_coord(*m, 3, out);
  EXPECT_EQ(out[0] + out[1] + out[2], 0.0);
  d.freq_sel = -1;
  distort_coord(*m, 1, out);
  EXPECT_EQ(out[2], 0.0);
}

// Each set has one atom at rest, 0 in the unscaled and 2 in the scaled, and that atom gets no
// arrow.
TEST(VibMode, ArrowsFollowTheShownSetAndSkipStillAtoms) {
  auto m = water_mode();
  DispBlock& d = *m->props->disp;
  const int style = 5;
  const std::span<const std::int32_t> el(m->atom_types.data(), 3);
  struct Case {
    int sqm, reverse;
    std::vector<int> atoms;
  };
  for (const Case& c : {Case{0, 0, {1, 2}}, Case{0, 1, {1, 2}}, Case{1, 0, {0, 1}}}) {
    d.show_sqm = c.sqm;
    d.distort_reverse = std::uint8_t(c.reverse);
    const auto arrows = mode_arrows(*m, style);
    ASSERT_EQ(arrows.size(), c.atoms.size());
    for (std::size_t a = 0; a < arrows.size(); ++a) {
      const int i = arrows[a].atom;
      EXPECT_EQ(i, c.atoms[a]);
      const float* v = c.sqm ? m->props->sqm_normal_modes(0, i) : m->props->normal_modes(0, i);
      const double len = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
      // Atom 1 in the unscaled mode has length 0.5, so its arrow measures 2.5 plus 1.2 atom radii.
      // Reversing flips the direction and keeps the length.
      const double L = 5 * len + 1.2 * get_atom_radius(style, el, i, 3);
      const double s = c.reverse ? -1 : 1;
      for (int k = 0; k < 3; ++k) {
        EXPECT_DOUBLE_EQ(arrows[a].from[k], m->atom_coords[i][k]);
        EXPECT_NEAR(arrows[a].tip[k] - arrows[a].from[k], s * L * v[k] / len, 1e-12);
        EXPECT_NEAR(arrows[a].dir[k], s * L * v[k] / len, 1e-12);
      }
    }
  }
  d.freq_sel = 1;  // past the modes
  EXPECT_TRUE(mode_arrows(*m, style).empty());
}

TEST(VibMode, HandOffTextIsTheDistortedBuilderFile) {
  auto m = water_mode();
  DispBlock& d = *m->props->disp;
  d.show_sqm = 1;  // the hand-off still takes the unscaled mode
  d.distort = 0.5f;
  d.distort_reverse = 1;
  std::string text;
  std::ostringstream err;
  ASSERT_TRUE(distortion_handoff_text(*m, text, err));
  // The reversed amplitude of -0.5 takes the second atom from z -0.75 to -1.0 and the third to
  // -0.75 + 0.125 = -0.625. The oxygen keeps its 0.25, since the unscaled mode leaves it at rest.
  const std::string want =
      "$ident: XLB (Orvane builder file)\n"
      "$coord 0.52917706\n"
      "   0.0000000000    0.0000000000    0.2500000000      O               \n"
      "   1.5000000000    0.0000000000   -1.0000000000      H  OO     H_    \n"
      "  -1.5000000000    0.0000000000   -0.6250000000      H  C.3    H_b   \n"
      "$connectivity\n1 2 1\n1 3 1\n$end\n";
  EXPECT_EQ(text, want);
  EXPECT_EQ(handoff_sybyl_name(0), "");
  EXPECT_EQ(handoff_uff_name(0), "  ");
  EXPECT_EQ(handoff_sybyl_name(1), "C.3");
  // Without a selection the stored geometry goes.
  d.freq_sel = -1;
  ASSERT_TRUE(distortion_handoff_text(*m, text, err));
  EXPECT_NE(text.find("   1.5000000000    0.0000000000   -0.7500000000"), std::string::npos);
}

// The path is one argument even with a blank in it, while the parameter string is split and its
// quotes keep "a b" together. Without a path there is no command at all, whatever the parameters
// say.
TEST(VibMode, BuilderArgumentsEndWithTheStdinMark) {
  Config c;
  c.builder_path = "/opt/x y/orvane";
  c.builder_param = "--build \"a b\"";
  const std::vector<std::string> want = {"/opt/x y/orvane", "--build", "a b", "-"};
  EXPECT_EQ(builder_handoff_argv(c), want);
  c.builder_path.clear();
  EXPECT_TRUE(builder_handoff_argv(c).empty());
}

}  // namespace
}  // namespace orvane
