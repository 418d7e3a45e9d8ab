// The drawing plane's square and snaps, the view matrices and the pointer
// ray, against closed forms.
#include <gtest/gtest.h>

#include <cmath>

#include "bmodel_fix.h"
#include "builder/core/plane.h"
#include "viewer/core/vectors.h"

namespace orvane {
namespace {

using testfix::make_bmodel;

void set_plane(BuildDisp& d, std::initializer_list<std::array<double, 3>> pts) {
  int i = 0;
  for (const auto& p : pts) std::copy_n(p.data(), 3, d.plane_points[i++]);
}

void select_all_atoms(BModel& m) {
  for (int i = 0; i < m.n_atoms; ++i) m.build->sel_full[std::size_t(i)] = 1;
}

TEST(BuilderPlane, CornersAndOffset) {
  BuildDisp d;
  EXPECT_FALSE(plane_points_set(d));
  set_plane(d, {{1, 2, 3}, {4, 2, 3}, {1, 6, 3}});
  ASSERT_TRUE(plane_points_set(d));
  for (double offset : {0.0, 1.88972666351}) {
    set_user_plane_points(d, offset);
    double n[3];
    plane_normal(d, n);
    EXPECT_NEAR(std::fabs(n[2]), 1.0, 1e-15);
    const double q0[3] = {1 + offset * n[0], 2 + offset * n[1], 3 + offset * n[2]};
    for (const auto& c : d.plane_corners) {
      EXPECT_NEAR(get_distance(c, q0), 8.0, 1e-12) << offset;
      // Every corner lies `offset` from the plane of the three points.
      EXPECT_NEAR(plane_point_distance(n, c, d.plane_points[0]), offset, 1e-12) << offset;
    }
    // Two perpendicular half-axes.
    double a[3], b[3];
    get_vector(q0, d.plane_corners[0], a);
    get_vector(q0, d.plane_corners[1], b);
    EXPECT_NEAR(dot(a, b), 0.0, 1e-12);
  }
}

TEST(BuilderPlane, SnapsBringTheSegmentIntoThePlane) {
  // The plane z = 0 shifted by 1 angstrom.
  const double offset = 1.88972666351;
  struct Case {
    const char* what;
    double a0[3];
  } seconds[] = {{"above", {1, 0, 3}}, {"below", {1, 0, -1}}, {"slanted", {0.3, 0.8, 4}}};
  for (const Case& c : seconds) {
    auto m = make_bmodel({{"C", 5, 5, 7}, {"C", 0, 0, 0}},
                         {{0, 1, 0}});
    BuildDisp& d = *m->build->bdisp;
    set_plane(d, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    BuildState s;
    s.plane_offset = offset;
    set_user_plane_points(d, offset);
    double n[3];
    plane_normal(d, n);
    select_all_atoms(*m);
    // First point: atom 1 to the plane.
    d.snap_atoms[0] = 1;
    snap_to_plane_first_point(*m, s, n);
    // The normal of the points taken with the middle one as vertex is -z.
    ASSERT_EQ(n[2], -1.0);
    const double plane_z = -offset;
    EXPECT_NEAR(m->atom_coords[1][2], plane_z, 1e-12) << c.what;
    // Second point: atom 0 turns about atom 1 into the plane.
    std::copy_n(c.a0, 3, m->atom_coords[0]);
    m->atom_coords[0][2] += plane_z;
    const double len = get_distance(m->atom_coords[0], m->atom_coords[1]);
    d.snap_atoms[1] = 1;
    d.snap_atoms[0] = 0;
    snap_to_plane_second_point(*m, s, n);
    EXPECT_NEAR(m->atom_coords[0][2], plane_z, 1e-4) << c.what;
    EXPECT_NEAR(get_distance(m->atom_coords[0], m->atom_coords[1]), len, 1e-12) << c.what;
  }
}

TEST(BuilderPlane, ThirdSnapFoldsTheAngleBetweenTheNormals) {
  // Atoms 1 and 2 on the x axis in the plane z = 0; atom 0 at 170 degrees
  // about that axis: the segment turns by 10 degrees, not 170.
  const double phi = 170.0 * M_PI / 180.0;
  auto m = make_bmodel({{"C", 0.5, std::cos(phi), std::sin(phi)}, {"C", 0, 0, 0}, {"C", 1, 0, 0}},
                       {{0, 1, 0}, {1, 2, 0}});
  BuildDisp& d = *m->build->bdisp;
  set_plane(d, {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}});  // normal +z: 170 degrees to the segment's
  BuildState s;
  set_user_plane_points(d, 0.0);
  double n[3];
  plane_normal(d, n);
  ASSERT_EQ(n[2], 1.0);
  select_all_atoms(*m);
  d.snap_atoms[0] = 0;
  d.snap_atoms[1] = 1;
  d.snap_atoms[2] = 2;
  snap_to_plane_third_point(*m, s, n);
  EXPECT_NEAR(m->atom_coords[0][0], 0.5, 1e-12);
  EXPECT_NEAR(m->atom_coords[0][1], -1.0, 1e-9);
  EXPECT_NEAR(m->atom_coords[0][2], 0.0, 1e-9);
  EXPECT_NEAR(m->atom_coords[2][0], 1.0, 1e-15);  // on the axis: stays
}

TEST(BuilderPlane, ViewMatricesAndUnproject) {
  BuilderView v;
  v.zoom = 30.0f;
  v.center[0] = 1.0f;
  v.quat[0] = 0.0f;
  v.quat[1] = float(std::sin(M_PI / 4));  // 90 degrees about y
  v.quat[3] = float(std::cos(M_PI / 4));
  double mv[16], proj[16];
  builder_modelview(v, mv);
  builder_projection(v, 2.0, proj);
  // gluPerspective: f = cot(fov / 2), (f / aspect, f, (n + f) / (n - f), 2 n f / (n - f)).
  const double f = 1.0 / std::tan(22.5 * M_PI / 180.0);
  EXPECT_NEAR(proj[0], f / 2.0, 1e-12);
  EXPECT_NEAR(proj[5], f, 1e-12);
  EXPECT_NEAR(proj[10], 501.0 / -499.0, 1e-12);
  EXPECT_NEAR(proj[14], 1000.0 / -499.0, 1e-12);
  EXPECT_EQ(proj[11], -1.0);
  const int vp[4] = {0, 0, 800, 400};
  // The centre of the window at the depth of the centre point: the point
  // `center` itself, for any turn of the view.
  double c[4] = {0, 0, 0, 1}, e[4];
  const double world[4] = {1.0, 0.0, 0.0, 1.0};
  for (int r = 0; r < 4; ++r)
    c[r] = mv[r] * world[0] + mv[4 + r] * world[1] + mv[8 + r] * world[2] + mv[12 + r] * world[3];
  EXPECT_NEAR(c[2], -30.0, 1e-5);
  for (int r = 0; r < 4; ++r)
    e[r] = proj[r] * c[0] + proj[4 + r] * c[1] + proj[8 + r] * c[2] + proj[12 + r] * c[3];
  double out[3];
  ASSERT_TRUE(unproject(400, 200, (e[2] / e[3] + 1) * 0.5, mv, proj, vp, out));
  EXPECT_NEAR(out[0], 1.0, 1e-4);
  EXPECT_NEAR(out[1], 0.0, 1e-4);
  EXPECT_NEAR(out[2], 0.0, 1e-4);
  // The pick matrix maps its region onto the whole view: the region's
  // centre goes to the middle, its edges to -1 and 1.
  double pick[16];
  builder_pick_projection(v, 2.0, 600, 100, 4, 4, vp, pick);
  double id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  double at[3];
  ASSERT_TRUE(unproject(400, 200, 0.5, id, pick, vp, at));
  const double ndc_x = 600.0 / 800.0 * 2 - 1, ndc_y = 100.0 / 400.0 * 2 - 1;
  double back[3];
  ASSERT_TRUE(unproject(600, 100, 0.5, id, proj, vp, back));
  EXPECT_NEAR(at[0], back[0], 1e-9);
  EXPECT_NEAR(at[1], back[1], 1e-9);
  (void)ndc_x;
  (void)ndc_y;
}

TEST(BuilderPlane, PointerRayWithThe80BohrRule) {
  const double near_p[3] = {0, 0, 10}, far_p[3] = {0, 0, -490};
  struct Case {
    const char* what;
    double point[3], n[3];
    double want_z;
  } cases[] = {
      {"plane ahead", {0, 0, -5}, {0, 0, 1}, -5.0},
      {"plane ahead, normal flipped", {3, 4, -5}, {0, 0, -1}, -5.0},
      {"plane behind the eye", {0, 0, 20}, {0, 0, 1}, 10.0 - 80.0},
      {"plane past 80 bohr", {0, 0, -75}, {0, 0, 1}, 10.0 - 80.0},
      {"exactly 80 bohr", {0, 0, -70}, {0, 0, 1}, -70.0},
      {"ray parallel to the plane", {0, 5, 0}, {0, 1, 0}, 10.0 - 80.0},
  };
  for (const Case& c : cases) {
    double out[3];
    ray_plane_point(near_p, far_p, c.point, c.n, out);
    EXPECT_NEAR(out[2], c.want_z, 1e-12) << c.what;
    EXPECT_EQ(out[0], 0.0) << c.what;
  }
}

TEST(BuilderPlane, WorldPointForBuilding) {
  BuilderView v;
  v.zoom = 40.0f;
  v.quat[0] = float(std::sin(0.3));
  v.quat[3] = float(std::cos(0.3));
  double mv[16], proj[16];
  builder_modelview(v, mv);
  builder_projection(v, 1.5, proj);
  const int vp[4] = {0, 0, 600, 400};
  auto m = make_bmodel({{"C", 2, 3, 4}}, {});
  BuildState s;
  auto eye_z = [&](const double* p) { return mv[2] * p[0] + mv[6] * p[1] + mv[10] * p[2] + mv[14]; };
  double out[3];
  // Plane off, nothing dragged: the screen-parallel plane through the origin.
  for (double x : {10.0, 300.0, 590.0}) {
    get_mouse_world_coords(*m, s, mv, proj, vp, x, 77.0, out);
    EXPECT_NEAR(eye_z(out), -40.0, 1e-3) << x;
  }
  // Dragging atom 0: the screen-parallel plane through it.
  s.moving = 0;
  get_mouse_world_coords(*m, s, mv, proj, vp, 123.0, 321.0, out);
  EXPECT_NEAR(eye_z(out), eye_z(m->atom_coords[0]), 1e-9);
  // The drawing plane on: a point of that plane.
  BuildDisp& d = *m->build->bdisp;
  set_plane(d, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1.5}});
  set_user_plane_points(d, 0.0);
  s.draw_plane = 1;
  get_mouse_world_coords(*m, s, mv, proj, vp, 300.0, 200.0, out);
  double n[3];
  plane_normal(d, n);
  EXPECT_NEAR(plane_point_distance(n, out, d.plane_points[0]), 0.0, 1e-9);
}

}  // namespace
}  // namespace orvane
