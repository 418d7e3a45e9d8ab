// Offscreen drawing: projection matrices read back, picking by GL_SELECT,
// the nine styles against committed pictures and antialiasing. Run under an
// X server for the bitmap font. ORVANE_WRITE_PICTURES=<folder> writes the
// pictures instead of comparing them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "viewer/calc/projection.h"
#include "viewer/calc/scene.h"
#include "viewer/calc/trackball.h"
#include "viewer/calc/tests/molfix.h"
#include "viewer/core/elements.h"
#include "viewer/core/model.h"
#include "viewer/gui/draw.h"
#include "viewer/gui/gl.h"
#include "viewer/gui/image.h"
#include "viewer/gui/offscreen.h"
#include "viewer/gui/tests/offscreen_case.h"

namespace orvane {
namespace {

using test::make_model;

constexpr int kW = test::OffscreenCase::kWidth, kH = test::OffscreenCase::kHeight;
const double A = kBohrPerAngstrom;  // positions given in angstrom

// Coordinates are in bohr, and an atom's first number is its type, the atomic number less one (7
// for O, 0 for H). The hydrogens mirror each other in x, which the stereo test relies on.
std::unique_ptr<Model> water() {
  auto m = make_model({{7, 0, 0, 0}, {0, 1.431, -1.107, 0}, {0, -1.431, -1.107, 0}},
                      {{0, 1, 0}, {0, 2, 0}});
  m->props->dipole[1] = 2.1;
  m->props->dipole[3] = 2.1;
  return m;
}

// Atoms 0 to 5 are the carbon ring and 6 to 11 the hydrogens, each on the ray of its own carbon,
// so bond 6 + k can simply join k and 6 + k.
std::unique_ptr<Model> benzene() {
  auto m = make_model({});
  for (int k = 0; k < 12; ++k) {
    // Atom 7, for example, has k % 6 = 1: it lies 2.47 angstrom out at 60 degrees, beyond carbon 1
    // at 1.39.
    const double r = (k < 6 ? 1.39 : 2.47) * A, t = M_PI / 3 * (k % 6);
    m->atom_types[std::size_t(k)] = k < 6 ? 5 : 0;
    m->atom_coords[k][0] = r * std::cos(t);
    m->atom_coords[k][1] = r * std::sin(t);
    m->atom_coords[k][2] = 0.0;
  }
  // make_model was given no atoms or bonds, so both counts must be set by hand to match the
  // arrays.
  m->n_atoms = 12;
  for (int k = 0; k < 6; ++k) {
    m->bonds[k][0] = k;
    // The modulo closes the ring: the last bond joins atom 5 to atom 0.
    m->bonds[k][1] = (k + 1) % 6;
    m->bonds[k][2] = 4;
    m->bonds[6 + k][0] = k;
    m->bonds[6 + k][1] = 6 + k;
    m->bonds[6 + k][2] = 0;
  }
  m->n_bonds = 12;
  return m;
}

std::unique_ptr<Model> acetylene() {
  return make_model({{0, -1.66 * A, 0, 0}, {5, -0.60 * A, 0, 0}, {5, 0.60 * A, 0, 0},
                     {0, 1.66 * A, 0, 0}},
                    {{0, 1, 0}, {1, 2, 2}, {2, 3, 0}});
}

// The lone pairs are entries of type 110 bonded to the oxygen just like the hydrogens, so they
// count among the atoms and bonds.
std::unique_ptr<Model> lone_pairs() {  // water with two lone pairs on O
  auto m = make_model({{7, 0, 0, 0}, {0, 0, 1.43, 1.1}, {0, 0, -1.43, 1.1}, {110, 0.9, 0, -0.6},
                       {110, -0.9, 0, -0.6}},
                      {{0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {0, 4, 0}});
  return m;
}

// Box and camera as the window sets them, seen slightly from above.
ViewState fitted(Model& m) {
  // Has to come first: the distance below is computed from the box this leaves in the model.
  viewer_box(m);
  ViewState v;
  v.dist = float(zoom_out_distance(m.box_min, m.box_max, 45)) * 0.5f;
  // A quaternion holds half the angle, so 0.2 here turns the model by 0.4 rad, about 23 degrees,
  // about the x axis.
  const float s = std::sin(0.2f), c = std::cos(0.2f);
  v.quat[0] = s;
  v.quat[3] = c;
  return v;
}

class Offscreen : public test::OffscreenCase {};

TEST_F(Offscreen, MatricesReadBack) {
  struct Case {
    double fovy, aspect;
  };
  for (const Case c : {Case{45, 1.756}, Case{10, 0.5}, Case{90, 1.0}}) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(c.fovy, c.aspect, 1.0, 500.0);
    double glu[16], ours[16];
    glGetDoublev(GL_PROJECTION_MATRIX, glu);
    // With zero jitter the result has to be the plain perspective, entry for entry.
    jittered_perspective(c.fovy, c.aspect, 1.0, 500.0, 0.0, 0.0, kW, kH, ours);
    // The tolerance grows with the entry, since GL may keep its matrices in single precision: an
    // entry of 1 may be off by 2e-5.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(ours[i], glu[i], 1e-5 * (1 + std::fabs(glu[i])));
    // and the stereo eye 0 against the same perspective, loaded through GL
    double st[16], back[16];
    stereo_persp(float(c.fovy), float(c.aspect), 1.0f, 500.0f, 30.0f, 0.0f, st);
    glLoadMatrixd(st);
    glGetDoublev(GL_PROJECTION_MATRIX, back);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(back[i], glu[i], 1e-5 * (1 + std::fabs(glu[i])));
  }
  glMatrixMode(GL_MODELVIEW);
}

// Window position (from the top) of a world point in the frame's camera.
void project(const ViewState& v, const double* p, int& x, int& y) {
  // Rebuilds the camera by hand: 45 degrees, near 1, far 500, then back by dist and turned by the
  // quaternion. It must match the camera pick_at uses, or the tested positions miss their targets.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45.0, double(kW) / kH, 1.0, 500.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(0, 0, -v.dist);
  float r[16];
  build_rotmatrix(r, v.quat);
  glMultMatrixf(r);
  double mv[16], pr[16], wx, wy, wz;
  GLint vp[4] = {0, 0, kW, kH};
  glGetDoublev(GL_MODELVIEW_MATRIX, mv);
  glGetDoublev(GL_PROJECTION_MATRIX, pr);
  gluProject(p[0], p[1], p[2], mv, pr, vp, &wx, &wy, &wz);
  x = int(wx);
  // gluProject counts y from the bottom while pick_at counts from the top: with kH = 150, a wy of
  // 100.4 becomes 50.
  y = kH - int(wy);
}

// Atoms, bonds and NICS points share one run of pick names, in that order. For water, with 3 atoms
// and 2 bonds, the atoms are 0 to 2, the bonds 3 and 4, and the first point is 5.
TEST_F(Offscreen, PickNames) {
  auto m = water();
  PropBlock& p = *m->props;
  ASSERT_TRUE(p.nics_points.alloc(1, 4));
  p.nics_points[0][0] = 0.0;
  p.nics_points[0][1] = 2.0;
  p.nics_points[0][2] = 0.0;
  p.n_nics = 1;
  p.disp->show_nics = 1;
  p.disp->mol_mode = 5;
  const ViewState v = fitted(*m);
  int x, y;
  project(v, m->atom_coords[1], x, y);
  EXPECT_EQ(pick_at(*m, v, kW, kH, x, y), 1) << "atom H2";
  double mid[3];
  // Bond 1 joins atoms 0 and 2, so its midpoint is taken between those two.
  for (int c = 0; c < 3; ++c) mid[c] = 0.5 * (m->atom_coords[0][c] + m->atom_coords[2][c]);
  project(v, mid, x, y);
  EXPECT_EQ(pick_at(*m, v, kW, kH, x, y), m->n_atoms + 1) << "bond O-H3";
  project(v, p.nics_points[0], x, y);
  EXPECT_EQ(pick_at(*m, v, kW, kH, x, y), m->n_atoms + m->n_bonds) << "NICS point";
  // A background pixel gives -1, since 0 is already the name of the first atom.
  EXPECT_EQ(pick_at(*m, v, kW, kH, 2, 2), -1) << "corner";
}

// A named builder, called anew for each style so that no display flag carries over from one
// picture to the next.
struct Scene {
  const char* name;
  std::function<std::unique_ptr<Model>()> make;
};

// Four molecules in nine styles make 36 pictures, named like benzene_3.png. A molecule or style
// added here needs its committed picture too.
TEST_F(Offscreen, StylesAgainstPictures) {
  const Scene scenes[] = {{"water", water}, {"benzene", benzene}, {"acetylene", acetylene},
                          {"lonepair", lone_pairs}};
  for (const Scene& s : scenes) {
    for (int style = 0; style <= 8; ++style) {
      auto m = s.make();
      DispBlock& d = *m->props->disp;
      d.mol_mode = style;
      d.labels = 1;
      d.coordinates = 1;
      // Water is the one scene here whose builder sets a dipole.
      d.show_dipole = std::string(s.name) == "water";
      if (std::string(s.name) == "benzene") {
        m->props->long_axis[0] = 1.0;
        d.show_long_axis = 1;
      }
      const ViewState v = fitted(*m);
      const RgbImage img = picture(*m, v);
      test::against_picture(img, std::string(s.name) + "_" + std::to_string(style) + ".png");
    }
  }
}

TEST_F(Offscreen, AntialiasTouchesEdgesOnly) {
  auto m = water();
  m->props->disp->mol_mode = 0;
  const ViewState v = fitted(*m);
  const RgbImage plain = picture(*m, v), smooth = picture(*m, v, true);
  // most pixels (background and sphere interiors) stay; some edges change
  const double same = share_within(plain, smooth, 8);
  EXPECT_GT(same, 0.9);
  // Without this bound the test would also pass if the antialiasing flag were ignored.
  EXPECT_LT(same, 1.0);
  // Pixel 0 is a corner of plain background, where there is no edge to smooth, so it must match
  // exactly; the centre gets a margin of 8.
  for (int c = 0; c < 3; ++c) EXPECT_EQ(smooth.rgb[std::size_t(c)], plain.rgb[std::size_t(c)]);
  // The index of the first channel of pixel (100, 75): (75 * 200 + 100) * 3 = 45300.
  const std::size_t centre = (std::size_t(kH / 2) * kW + kW / 2) * 3;
  for (std::size_t c = 0; c < 3; ++c)
    EXPECT_NEAR(smooth.rgb[centre + c], plain.rgb[centre + c], 8);
}

// Pixel (x, y) from the top of an image, as a colour sum.
int brightness(const RgbImage& img, int x, int y) {
  // Rows are packed without padding, three bytes a pixel. The sum is 0 only for pure black, which
  // the torus test uses to tell lit from unlit.
  const std::size_t at = (std::size_t(y) * std::size_t(img.width) + std::size_t(x)) * 3;
  return img.rgb[at] + img.rgb[at + 1] + img.rgb[at + 2];
}

// Swaps left and right: column 0 takes column 199. The index uses kW, so the image must be kW
// pixels wide.
RgbImage mirrored(const RgbImage& img) {
  RgbImage out = img;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      for (int c = 0; c < 3; ++c)
        out.rgb[(std::size_t(y) * kW + std::size_t(x)) * 3 + std::size_t(c)] =
            img.rgb[(std::size_t(y) * kW + std::size_t(kW - 1 - x)) * 3 + std::size_t(c)];
  return out;
}

TEST_F(Offscreen, StereoEyesMirrorEachOther) {
  // water in the x-y plane tipped about x: symmetric in x, with depth
  auto m = water();
  m->props->dipole[3] = 10000.0;
  viewer_box(*m);
  ViewState v;
  v.dist = float(zoom_out_distance(m->box_min, m->box_max, 45)) * 0.4f;
  // Half the angle again: the molecule is tipped by 1.2 rad, about 69 degrees, which gives its
  // atoms different depths.
  v.quat[0] = std::sin(0.6f);
  v.quat[3] = std::cos(0.6f);
  const RgbImage centre = picture(*m, v);
  RgbImage eyes[2];
  const auto draw = [&](float sep) {
    draw_stereo_frame(*m, v, kW, kH, sep, [&](int eye) {
      // At this call the buffer holds the first eye's picture, which must be copied before the
      // second is drawn over it. The second is read once draw_stereo_frame has returned.
      if (eye == 1) eyes[0] = RgbImage{kW, kH, gl_->read_rgb()};
    });
    eyes[1] = RgbImage{kW, kH, gl_->read_rgb()};
  };
  draw(0.0f);  // no separation: both eyes see the plain frame
  EXPECT_GT(share_within(eyes[0], centre, 2), 0.999);
  EXPECT_GT(share_within(eyes[1], centre, 2), 0.999);
  draw(0.5f);
  // The scene itself is symmetric in x, so the mirror check below would pass even if the
  // separation had no effect; this check rules that out.
  EXPECT_LT(share_within(eyes[0], eyes[1], 8), 0.99);  // the eyes differ
  // Eyes set off equally to the left and right of a symmetric scene see mirror images. The
  // remaining 0.5 % leaves room for differences in how edges are rasterized.
  EXPECT_GT(share_within(mirrored(eyes[0]), eyes[1], 8), 0.995);
}

TEST_F(Offscreen, WorldPointUnderThePointer) {
  glViewport(0, 0, kW, kH);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45.0, double(kW) / kH, 1.0, 500.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslated(0.0, 0.0, -20.0);
  glRotated(30.0, 0.0, 1.0, 0.0);
  // a point of the plane through the origin parallel to the screen
  double mv[16], pm[16];
  GLint vp[4];
  glGetDoublev(GL_MODELVIEW_MATRIX, mv);
  glGetDoublev(GL_PROJECTION_MATRIX, pm);
  glGetIntegerv(GL_VIEWPORT, vp);
  const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
  // The 30 degree turn takes this point to (1.5, 2, 0): x = 1.5 (cos² + sin²) and z = 1.5 (sin cos
  // - cos sin). After the shift it therefore lies exactly 20 in front of the eye, like the origin.
  const double p[3] = {1.5 * c, 2.0, 1.5 * s};  // world x axis turned back by the rotation
  double wx, wy, wz;
  gluProject(p[0], p[1], p[2], mv, pm, vp, &wx, &wy, &wz);
  double q[3];
  // The depth wz is not passed on. The point can be recovered only because it lies in the plane
  // through the origin parallel to the screen.
  get_world_coords_auto(wx, wy, 0.0, &q[0], &q[1], &q[2]);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(q[k], p[k], 1e-6);
  // The middle of the window looks along the view axis, which passes through the origin.
  get_world_coords_auto(kW / 2.0, kH / 2.0, 0.0, &q[0], &q[1], &q[2]);
  for (double x : q) EXPECT_NEAR(x, 0.0, 1e-9);
}

TEST_F(Offscreen, ToriInTheirPlanes) {
  // When around is set, the torus takes both directions; otherwise only up is used and right stays
  // zero. The three flags say which probes must be lit: the centre, 2 units to the right and 2
  // units above.
  struct Case {
    bool around;
    double up[3], right[3];
    bool centre_lit, ring_lit, above_lit;
  };
  const Case cases[] = {
      {true, {0, 1, 0}, {1, 0, 0}, false, true, true},   // in the screen plane
      {false, {0, 0, 1}, {0, 0, 0}, false, true, true},  // across the view axis
      {false, {0, 1, 0}, {0, 0, 0}, true, true, false},  // edge on: a band
  };
  for (const Case& c : cases) {
    glViewport(0, 0, kW, kH);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-4.0 * kW / kH, 4.0 * kW / kH, -4, 4, -10, 10);  // 4 units over kH / 2 pixels
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Without lighting and fog, a pixel the torus covers is plain white, whichever way its normals
    // face.
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glColor3f(1, 1, 1);
    const double o[3] = {0, 0, 0};
    if (c.around) draw_torus_around(o, 0.3, 2.0, 12, 24, c.up, c.right);
    else draw_torus_horizontal(o, 0.3, 2.0, 12, 24, c.up);
    glEnable(GL_LIGHTING);
    glEnable(GL_FOG);
    const RgbImage img{kW, kH, gl_->read_rgb()};
    // 150 / 8 * 2 = 37.5 is cut to 37 pixels, about 1.97 units, well inside the tube, which spans
    // 1.7 to 2.3.
    const int px = int(kH / 8.0 * 2.0);  // pixels of 2 units
    // Seen flat, the torus leaves its hole dark at the centre. Edge on it covers y from -0.3 to
    // 0.3, so the centre is lit and the probe above is dark.
    EXPECT_EQ(brightness(img, kW / 2, kH / 2) > 0, c.centre_lit);
    EXPECT_EQ(brightness(img, kW / 2 + px, kH / 2) > 0, c.ring_lit);
    EXPECT_EQ(brightness(img, kW / 2, kH / 2 - px) > 0, c.above_lit);
  }
}

TEST_F(Offscreen, PickRayUnderTheClick) {
  auto m = water();
  viewer_box(*m);
  ViewState v;  // no rotation: the eye looks down -z from (0, 0, dist)
  v.dist = 30.0f;
  draw_frame(*m, v, kW, kH, false);
  const double t = std::tan(22.5 * M_PI / 180.0), aspect = double(kW) / kH;
  // One click in the exact centre, whose ray is (0, 0, -1), and one off both axes, so that a wrong
  // sign in x or y shows.
  for (const int px : {kW / 2, 30}) {
    const int py = px == 30 ? 110 : kH / 2;
    set_pick_ray(px, py, kH, v.dist, v.centre);
    const PickRay& r = last_pick_ray();
    // the pixel centre's direction in the frustum
    const double nx = (px + 0.0) / kW * 2.0 - 1.0, ny = 1.0 - (py + 0.0) / kH * 2.0;
    // At distance 1 the frustum is t high and t * aspect wide on each side of the axis. The click
    // at (30, 110) has nx = -0.7 and ny = -0.47, left of and below the centre.
    double d[3] = {nx * t * aspect, ny * t, -1.0};
    const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + 1.0);
    for (double& c : d) c /= l;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(r.ray[k], d[k], 1e-6) << px;
    // under the pointer at z = 0, then dist back along the ray
    const double at0[3] = {-30.0 * d[0] / d[2], -30.0 * d[1] / d[2], 0.0};
    // For the central click the expected point is (0, 0, 30), the eye itself. Off the axis it is
    // 30 back along the slanted ray, which is no longer the eye.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(r.point[k], at0[k] - 30.0 * d[k], 1e-4) << px;
  }
}

}  // namespace
}  // namespace orvane
