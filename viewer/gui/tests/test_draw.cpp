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

std::unique_ptr<Model> water() {
  auto m = make_model({{7, 0, 0, 0}, {0, 1.431, -1.107, 0}, {0, -1.431, -1.107, 0}},
                      {{0, 1, 0}, {0, 2, 0}});
  m->props->dipole[1] = 2.1;
  m->props->dipole[3] = 2.1;
  return m;
}

std::unique_ptr<Model> benzene() {
  auto m = make_model({});
  for (int k = 0; k < 12; ++k) {
    const double r = (k < 6 ? 1.39 : 2.47) * A, t = M_PI / 3 * (k % 6);
    m->atom_types[std::size_t(k)] = k < 6 ? 5 : 0;
    m->atom_coords[k][0] = r * std::cos(t);
    m->atom_coords[k][1] = r * std::sin(t);
    m->atom_coords[k][2] = 0.0;
  }
  m->n_atoms = 12;
  for (int k = 0; k < 6; ++k) {
    m->bonds[k][0] = k;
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

std::unique_ptr<Model> lone_pairs() {  // water with two lone pairs on O
  auto m = make_model({{7, 0, 0, 0}, {0, 0, 1.43, 1.1}, {0, 0, -1.43, 1.1}, {110, 0.9, 0, -0.6},
                       {110, -0.9, 0, -0.6}},
                      {{0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {0, 4, 0}});
  return m;
}

// Box and camera as the window sets them, seen slightly from above.
ViewState fitted(Model& m) {
  viewer_box(m);
  ViewState v;
  v.dist = float(zoom_out_distance(m.box_min, m.box_max, 45)) * 0.5f;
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
    jittered_perspective(c.fovy, c.aspect, 1.0, 500.0, 0.0, 0.0, kW, kH, ours);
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
  y = kH - int(wy);
}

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
  for (int c = 0; c < 3; ++c) mid[c] = 0.5 * (m->atom_coords[0][c] + m->atom_coords[2][c]);
  project(v, mid, x, y);
  EXPECT_EQ(pick_at(*m, v, kW, kH, x, y), m->n_atoms + 1) << "bond O-H3";
  project(v, p.nics_points[0], x, y);
  EXPECT_EQ(pick_at(*m, v, kW, kH, x, y), m->n_atoms + m->n_bonds) << "NICS point";
  EXPECT_EQ(pick_at(*m, v, kW, kH, 2, 2), -1) << "corner";
}

struct Scene {
  const char* name;
  std::function<std::unique_ptr<Model>()> make;
};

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
  EXPECT_LT(same, 1.0);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(smooth.rgb[std::size_t(c)], plain.rgb[std::size_t(c)]);
  const std::size_t centre = (std::size_t(kH / 2) * kW + kW / 2) * 3;
  for (std::size_t c = 0; c < 3; ++c)
    EXPECT_NEAR(smooth.rgb[centre + c], plain.rgb[centre + c], 8);
}

}  // namespace
}  // namespace orvane
