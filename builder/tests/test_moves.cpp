// Moving, rotating and centring the selection, and the view fits, against
// closed forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>

#include "bmodel_fix.h"
#include "builder/core/moves.h"
#include "builder/core/plane.h"
#include "builder/core/structure.h"

namespace orvane {
namespace {

using testfix::make_bmodel;

void select(BModel& m, std::initializer_list<int> atoms) {
  for (int a : atoms) m.build->sel_full[std::size_t(a)] = 1;
}

TEST(BuilderMoves, RotationAboutAnAxisThroughAPoint) {
  auto m = make_bmodel({{"C", 1, 0, 0}, {"C", 3, 1, 0}, {"C", 5, 5, 5}}, {});
  select(*m, {0, 1});
  BuildState s;
  double axis[3] = {0, 0, 2};
  const double origin[3] = {0, 0, 0};
  rotate_selection(*m, s, axis, origin, M_PI / 2.0);
  EXPECT_NEAR(m->atom_coords[0][0], 0.0, 1e-15);
  EXPECT_NEAR(m->atom_coords[0][1], 1.0, 1e-15);
  EXPECT_NEAR(m->atom_coords[1][0], -1.0, 1e-15);
  EXPECT_NEAR(m->atom_coords[1][1], 3.0, 1e-15);
  EXPECT_EQ(axis[2], 1.0);                // left normalised
  EXPECT_EQ(m->atom_coords[2][0], 5.0);   // not selected
  EXPECT_EQ(s.modified, 1);
  // About a tilted axis through a point: Rodrigues' formula by hand.
  double tilt[3] = {1, 1, 0};
  const double p0[3] = {1, 0, 0};
  // A half turn about unit u: q -> 2 (u . q) u - q; q = (-1, 1, 0) is
  // perpendicular to u, so it flips to (1, -1, 0) about p0.
  rotate_selection(*m, s, tilt, p0, M_PI);
  EXPECT_NEAR(m->atom_coords[0][0], 2.0, 1e-12);
  EXPECT_NEAR(m->atom_coords[0][1], -1.0, 1e-12);
}

TEST(BuilderMoves, RotateAboutTheRotationBond) {
  auto m = make_bmodel({{"C", 0, 0, 0}, {"C", 0, 0, 3}, {"H", 2, 0, 3}}, {{0, 1, 0}, {1, 2, 0}});
  select(*m, {2});
  BuildState s;
  rotate_about_bond(*m, s, M_PI / 2.0);  // no rotation bond: nothing
  EXPECT_EQ(m->atom_coords[2][0], 2.0);
  s.rotation_bond = 0;
  rotate_about_bond(*m, s, M_PI / 2.0);
  EXPECT_NEAR(m->atom_coords[2][0], 0.0, 1e-15);
  EXPECT_NEAR(m->atom_coords[2][1], 2.0, 1e-15);
  EXPECT_NEAR(m->atom_coords[2][2], 3.0, 1e-15);
}

TEST(BuilderMoves, MovingTheSelection) {
  auto m = make_bmodel({{"C", 1, 2, 3}, {"C", 4, 4, 4}, {"C", 20, 0, 0}}, {});
  select(*m, {1, 2});
  BuildState s;
  const double delta[3] = {1, 1, 1};
  move_selection(*m, s, delta);
  EXPECT_EQ(m->atom_coords[0][0], 1.0);
  EXPECT_EQ(m->atom_coords[1][0], 3.0);
  EXPECT_EQ(m->box_max[0], 19.0);  // the box follows
  // Atom 0 is not selected: the selection moves by its offset from the point.
  const double point[3] = {0, 0, 0};
  move_selection_to(*m, s, 0, point);
  EXPECT_EQ(m->atom_coords[0][0], 1.0);
  EXPECT_EQ(m->atom_coords[1][0], 2.0);
  EXPECT_EQ(m->atom_coords[1][1], 1.0);
  EXPECT_EQ(m->atom_coords[2][2], -4.0);
}

TEST(BuilderMoves, CentringByGeometryMassAndCharge) {
  // H at 0 and O at 3 bohr on x; masses 1.008 and 15.999, numbers 1 and 8.
  const double mh = double(1.008f), mo = double(15.999f);
  struct Case {
    const char* what;
    int mode, method;
    bool select_o;
    double want_h, want_o;  // x after centring
  } cases[] = {
      {"all, geometry", 0, kCenterGeometry, false, -1.5, 1.5},
      {"all, mass", 0, kCenterMass, false, -3.0 * mo / (mh + mo), 3.0 - 3.0 * mo / (mh + mo)},
      {"all, charge", 0, kCenterCharge, false, -24.0 / 9.0, 3.0 - 24.0 / 9.0},
      // The selection goes to its own centre with its own weights.
      {"selection, geometry", 1, kCenterGeometry, true, 0.0, 0.0},
      {"selection, mass", 1, kCenterMass, true, 0.0, 0.0},
      {"selection, charge", 1, kCenterCharge, true, 0.0, 0.0},
      {"selection empty", 1, kCenterMass, false, 0.0, 3.0},
      {"unknown method", 0, 7, false, 0.0, 3.0},
      {"info atom", 2, kCenterGeometry, false, -3.0, 0.0},
  };
  for (const Case& c : cases) {
    auto m = make_bmodel({{"H", 0, 0, 0}, {"O", 3, 0, 0}}, {});
    m->sel_atoms[0] = 1;
    if (c.select_o) select(*m, {1});
    double corners[4][3] = {{3, 1, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    BuildState s;
    center_model(*m, s, c.mode, c.method, corners);
    EXPECT_NEAR(m->atom_coords[0][0], c.want_h, 1e-12) << c.what;
    EXPECT_NEAR(m->atom_coords[1][0], c.want_o, 1e-12) << c.what;
    // The plane corners move with the atoms, by the same amount as O would.
    if (!c.select_o) {
      EXPECT_NEAR(corners[0][0], c.want_o, 1e-12) << c.what;
    }
  }
  // With the centroid at the origin nothing moves.
  auto m = make_bmodel({{"H", -1, 0, 0}, {"H", 1, 0, 0}}, {});
  select(*m, {0, 1});
  BuildState s;
  center_model(*m, s, 1, kCenterGeometry, nullptr);
  EXPECT_EQ(m->atom_coords[0][0], -1.0);
}

TEST(BuilderMoves, ViewFitsAndFaces) {
  BuilderView v;
  auto one = make_bmodel({{"C", 0, 0, 0}}, {});
  get_bounding_box(*one);
  v.center[0] = 4.0f;
  zoom_out(v, *one);
  EXPECT_EQ(v.zoom, 25.0f);
  EXPECT_EQ(v.fit_dist, 25.0f);
  EXPECT_EQ(v.center[0], 0.0f);
  // The viewer's fit: about the middle of the atoms' box widened by 0.6 of
  // its extent (at most 15 bohr a side); perspective 45 halves to 22 degrees.
  auto wide = make_bmodel({{"C", 20, 0, 0}, {"C", -3, 0, 0}}, {});
  get_bounding_box(*wide);
  zoom_out(v, *wide);
  const double half = 0.5 * 23.0 + 13.8;
  EXPECT_NEAR(v.center[0], 8.5, 1e-6);
  EXPECT_EQ(v.center[1], 0.0f);
  EXPECT_NEAR(v.zoom, half / std::tan(22.0 * M_PI / 180.0) + 5.0, 1e-4);
  EXPECT_EQ(v.fit_dist, v.zoom);
  // Perspective 1: the half angle is held at 0.5 degrees.
  v.fov = 1;
  zoom_out(v, *wide);
  EXPECT_NEAR(v.zoom, half / std::tan(0.5 * M_PI / 180.0) + 5.0, 1e-1);
  v.fov = 45;
  const float c1[3] = {-2, 0, 0}, c2[3] = {6, 4, 2};
  zoom_in(v, c1, c2);
  EXPECT_EQ(v.center[0], 2.0f);
  EXPECT_EQ(v.center[1], 2.0f);
  EXPECT_NEAR(v.zoom, 4.0 / std::tan(22.0 * M_PI / 180.0) + 5.0, 1e-4);

  struct Case {
    int axis;
    float want[4];
  } cases[] = {
      {0, {0, 0, 0, 1}},
      {1, {float(std::sin(M_PI / 4)), 0, 0, float(std::cos(M_PI / 4))}},
      {2, {0, float(std::sin(3 * M_PI / 4)), 0, float(std::cos(3 * M_PI / 4))}},
      {9, {0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    face_front(v, *one, c.axis);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(v.quat[k], c.want[k], 1e-7) << c.axis << " " << k;
    EXPECT_EQ(v.zoom, 25.0f);
  }
}

// A large or far molecule, fitted: every atom inside the picture and
// between the clipping planes, the view's middle as foggy as a small
// molecule's at 25 bohr and no atom fogged to the background colour.
TEST(BuilderMoves, FittedViewsHoldLargeAndDistantMolecules) {
  struct Case {
    const char* name;
    int atoms;
    double spacing, offset[3];
  };
  const Case cases[] = {
      {"water box of 1002 centres from the origin on", 1002, 5.9, {0, 0, 0}},
      {"peptide-sized cloud 34 bohr from the origin", 203, 2.6, {34, 0, 0}},
      {"small molecule far away", 3, 1.8, {-300, 200, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = make_bmodel({}, {});
    grow_bmodel_to(*m, c.atoms, 0, std::cerr);
    const int side = int(std::ceil(std::cbrt(double(c.atoms))));
    for (int i = 0; i < c.atoms; ++i) {
      const int ix = i % side, iy = i / side % side, iz = i / (side * side);
      m->atom_coords[i][0] = c.offset[0] + c.spacing * ix;
      m->atom_coords[i][1] = c.offset[1] + c.spacing * iy;
      m->atom_coords[i][2] = c.offset[2] + c.spacing * iz;
      m->atom_types[std::size_t(i)] = 7;
    }
    m->n_atoms = c.atoms;
    get_bounding_box(*m);
    BuilderView v;
    zoom_out(v, *m);
    double mv[16], proj[16];
    builder_modelview(v, mv);
    const double aspect = 713.0 / 641.0;  // the builder's drawing area
    builder_projection(v, aspect, proj, builder_far_plane(v, *m));
    double deepest = 0;
    for (int i = 0; i < c.atoms; ++i) {
      const double* p = m->atom_coords[i];
      double e[4], q[4];
      for (int r = 0; r < 4; ++r) e[r] = mv[r] * p[0] + mv[4 + r] * p[1] + mv[8 + r] * p[2] + mv[12 + r];
      for (int r = 0; r < 4; ++r) q[r] = proj[r] * e[0] + proj[4 + r] * e[1] + proj[8 + r] * e[2] + proj[12 + r] * e[3];
      ASSERT_GT(q[3], 0.0) << i;
      for (int k = 0; k < 3; ++k) EXPECT_LT(std::fabs(q[k] / q[3]), 1.0) << "atom " << i << " axis " << k;
      deepest = std::max(deepest, -e[2]);
    }
    const double d = builder_fog_density(v);
    EXPECT_NEAR(d * v.fit_dist, kBuilderFogDensity * 25.0, 1e-9);
    EXPECT_GT(std::exp(-(d * deepest) * (d * deepest)), 0.5) << deepest;
  }
}

}  // namespace
}  // namespace orvane
