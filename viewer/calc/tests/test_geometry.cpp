/*
 * Checks where atoms are displayed and the distances, angles and torsions measured between them.
 * Small models with atoms on simple coordinates are built, and the results are compared with
 * values that can be worked out by hand. The position test changes one model step by step, so the
 * order of its statements matters; the measuring tests use fresh models. The last test holds the
 * builder's functions against those of the viewer.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "molfix.h"
#include "viewer/calc/geometry.h"

namespace orvane {
namespace {

using test::make_model;

void expect_pos(const Model& m, int i, double x, double y, double z, const char* what) {
  double p[3];
  displayed_coord(m, i, p);
  EXPECT_NEAR(p[0], x, 1e-12) << what;
  EXPECT_NEAR(p[1], y, 1e-12) << what;
  EXPECT_NEAR(p[2], z, 1e-12) << what;
}

// Each rule of the displayed position is switched on in turn on top of the
// lower ones, and taken away again from the top.
TEST(Geometry, DisplayedCoordPrecedence) {
  auto m = make_model({{0, 1, 2, 3}, {0, 4, 5, 6}});
  PropBlock& p = *m->props;
  DispBlock& d = *p.disp;
  p.n_modes = 2;
  for (int a = 0; a < 2; ++a)
    for (int c = 0; c < 3; ++c) {
      // The two mode tables hold different shifts, 0.5 and 0.25, so the result tells which of them
      // was read.
      p.normal_modes(1, a)[c] = 0.5f;
      p.sqm_normal_modes(1, a)[c] = 0.25f;
    }
  ASSERT_TRUE(p.opt_geoms.alloc(2, 2, 3));
  ASSERT_TRUE(p.path_geoms.alloc(2, 2, 3));
  ASSERT_TRUE(p.scan_geoms.alloc(2, 2, 3));
  ASSERT_TRUE(p.traj_coords.alloc(2, 3));
  for (int c = 0; c < 3; ++c) {
    // Each source of geometries gets its own constant, 10 to 40, for atom 1 of entry 1, so a
    // displayed position names its source.
    p.opt_geoms(1, 1)[c] = 10.0;
    p.path_geoms(1, 1)[c] = 20.0;
    p.scan_geoms(1, 1)[c] = 30.0;
    p.traj_coords[1][c] = 40.0;
  }
  expect_pos(*m, 1, 4, 5, 6, "stored");
  d.freq_sel = 1;
  d.distort = 2.0f;
  // Stored position plus distort times mode: 4 + 2.0 * 0.5 = 5. With distort_reverse the shift is
  // subtracted, 4 - 1 = 3.
  expect_pos(*m, 1, 5, 6, 7, "distortion");
  d.distort_reverse = 1;
  expect_pos(*m, 1, 3, 4, 5, "reversed distortion");
  p.traj_frames = 5;
  p.traj_cur = 0;
  expect_pos(*m, 1, 40, 40, 40, "trajectory frame");
  // a path set without a selected point leaves the trajectory frame
  d.displayed_set = 1;
  p.path_geoms_read = 2.0;
  expect_pos(*m, 1, 40, 40, 40, "path without point");
  p.path_cur = 1;
  expect_pos(*m, 1, 20, 20, 20, "path point");
  d.displayed_set = 2;
  p.scan_geoms_read = 1.9;  // truncated: only point 0 is there
  p.scan_cur = 1;
  // The count 1.9 is cut to 1, so scan_cur 1 lies outside and the trajectory frame, still set from
  // above, shows through.
  expect_pos(*m, 1, 40, 40, 40, "scan point past the points read");
  p.scan_geoms_read = 2.0;
  expect_pos(*m, 1, 30, 30, 30, "scan point");
  d.displayed_set = 0;
  p.opt_geoms_read = 2;
  p.opt_cur = 1;
  expect_pos(*m, 1, 10, 10, 10, "optimisation step");
  d.freq_anim = 1;
  d.freq_anim_phase = -2.0f;
  // Animation beats every geometry set above and starts again from the stored position: 4 - 2.0 *
  // 0.5 = 3. With show_sqm the shift is halved, 4 - 2.0 * 0.25 = 3.5.
  expect_pos(*m, 1, 3, 4, 5, "animation");
  d.show_sqm = 1;
  expect_pos(*m, 1, 3.5, 4.5, 5.5, "animation of the scaled modes");
  // An index outside 0..n_atoms-1 gives the origin instead of a read outside the table.
  expect_pos(*m, 2, 0, 0, 0, "index n_atoms");
  expect_pos(*m, -1, 0, 0, 0, "negative index");
}

TEST(Geometry, AnglesTable) {
  struct Case {
    const char* what;
    test::AtomSpec a[4];
    double bend, torsion, outp;
  };
  // For "gauche" the normal of the first three atoms is the z axis and i->l is (1, -1, 1), so the
  // cosine is 1/sqrt(3) and the angle about 54.74 degrees. In the flat rows the normal is at right
  // angles to i->l, hence 90.
  const double g = std::acos(1.0 / std::sqrt(3.0)) * 180.0 / M_PI;  // normal to i->l
  const Case cases[] = {
      {"collinear", {{6, 0, 0, 0}, {6, 1, 0, 0}, {6, 2, 0, 0}, {6, 2, 1, 0}}, 180.0, 0.0, 90.0},
      {"cis", {{6, 0, 1, 0}, {6, 0, 0, 0}, {6, 1, 0, 0}, {6, 1, 1, 0}}, 90.0, 0.0, 90.0},
      {"trans", {{6, 0, 1, 0}, {6, 0, 0, 0}, {6, 1, 0, 0}, {6, 1, -1, 0}}, 90.0, 180.0, 90.0},
      {"gauche", {{6, 0, 1, 0}, {6, 0, 0, 0}, {6, 1, 0, 0}, {6, 1, 0, 1}}, 90.0, 90.0, g},
      {"coincident", {{6, 0, 0, 0}, {6, 0, 0, 0}, {6, 1, 0, 0}, {6, 1, 1, 0}}, 0.0, 0.0, 90.0},
  };
  for (const Case& c : cases) {
    auto m = make_model({c.a[0], c.a[1], c.a[2], c.a[3]});
    EXPECT_NEAR(xal_style_bend(*m, 0, 1, 2), c.bend, 1e-9) << c.what;
    // The table holds magnitudes only; the sign of a torsion is checked in the next test.
    EXPECT_NEAR(std::fabs(xal_style_torsion(*m, 0, 1, 2, 3)), c.torsion, 1e-9) << c.what;
    EXPECT_NEAR(std::fabs(outp(*m, 0, 1, 2, 3)), c.outp, 1e-9) << c.what;
  }
}

TEST(Geometry, SignsAndStoredForms) {
  // gauche with the fourth atom above and below the plane
  auto up = make_model({{6, 0, 1, 0}, {6, 0, 0, 0}, {6, 1, 0, 0}, {6, 1, 0, 1}});
  auto down = make_model({{6, 0, 1, 0}, {6, 0, 0, 0}, {6, 1, 0, 0}, {6, 1, 0, -1}});
  const double tu = xal_style_torsion(*up, 0, 1, 2, 3), td = xal_style_torsion(*down, 0, 1, 2, 3);
  EXPECT_NEAR(tu, -td, 1e-9);
  EXPECT_NEAR(std::fabs(tu), 90.0, 1e-9);
  // the plain forms lie in 0..360 and fold to the signed ones
  const double pu = torsion(*up, 0, 1, 2, 3), pd = torsion(*down, 0, 1, 2, 3);
  // Mirror images give 90 and 270 in the plain form, which add up to 360; fmin folds either one
  // back to 90.
  EXPECT_NEAR(pu + pd, 360.0, 1e-6);
  EXPECT_NEAR(std::fmin(pu, 360.0 - pu), 90.0, 1e-6);
  const double b = bend(*up, 0, 1, 2);
  EXPECT_NEAR(std::fmin(b, 360.0 - b), 90.0, 1e-6);
  EXPECT_NEAR(distance(*up, 0, 3), std::sqrt(3.0), 1e-12);
}

TEST(Geometry, IndexOutOfRange) {
  auto m = make_model({{6, 0, 1, 0}, {6, 0, 0, 0}, {6, 1, 0, 0}, {6, 1, 0, 1}});
  // Each function gets the bad index in another place, so the check can't be limited to one
  // argument.
  for (int bad : {-1, 4}) {  // 4 is n_atoms
    EXPECT_EQ(xal_style_torsion(*m, 0, 1, 2, bad), 0.0) << bad;
    EXPECT_EQ(outp(*m, bad, 1, 2, 3), 0.0) << bad;
    EXPECT_EQ(torsion(*m, 0, bad, 2, 3), 0.0) << bad;
  }
}

TEST(Geometry, BuilderTwins) {
  std::ostringstream err;
  auto b = create_empty_bmodel(err);
  ASSERT_TRUE(b) << err.str();
  const double pts[4][3] = {{0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 0, 1}};
  // Only coordinates and n_atoms are filled in, the same points as in the viewer model below; the
  // measurements need nothing else.
  for (int i = 0; i < 4; ++i)
    for (int c = 0; c < 3; ++c) b->atom_coords[i][c] = pts[i][c];
  b->n_atoms = 4;
  auto m = make_model({{6, 0, 1, 0}, {6, 0, 0, 0}, {6, 1, 0, 0}, {6, 1, 0, 1}});
  EXPECT_DOUBLE_EQ(bdistance(*b, 0, 3), distance(*m, 0, 3));
  EXPECT_DOUBLE_EQ(b_xal_style_bend(*b, 0, 1, 2), xal_style_bend(*m, 0, 1, 2));
  EXPECT_DOUBLE_EQ(bbend(*b, 0, 1, 2), bend(*m, 0, 1, 2));
  EXPECT_DOUBLE_EQ(b_xal_style_torsion(*b, 0, 1, 2, 3), xal_style_torsion(*m, 0, 1, 2, 3));
  EXPECT_DOUBLE_EQ(btorsion(*b, 0, 1, 2, 3), torsion(*m, 0, 1, 2, 3));
  EXPECT_DOUBLE_EQ(boutp(*b, 0, 1, 2, 3), outp(*m, 0, 1, 2, 3));
  // Index 4 equals n_atoms, so the builder's version must also answer 0.
  EXPECT_EQ(b_xal_style_torsion(*b, 0, 1, 2, 4), 0.0);
}

}  // namespace
}  // namespace orvane
