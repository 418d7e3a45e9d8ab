// The builder's drawing offscreen (EGL, under an X server for the bitmap
// font): picks by GL_SELECT and the rubber-band selection.
#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <sstream>

#include "builder/core/plane.h"
#include "builder/gui/bdraw.h"
#include "viewer/calc/scene.h"
#include "viewer/core/config.h"
#include "viewer/core/elements.h"
#include "viewer/gui/draw.h"
#include "viewer/gui/gl.h"
#include "viewer/gui/offscreen.h"

namespace orvane {
namespace {

constexpr int kW = 300, kH = 200;

std::unique_ptr<BModel> model(std::initializer_list<std::array<double, 4>> atoms,
                              std::initializer_list<std::array<int, 3>> bonds) {
  std::ostringstream err;
  auto m = create_empty_bmodel(err);
  int i = 0;
  for (const auto& a : atoms) {
    m->atom_types[std::size_t(i)] = int(a[0]);
    for (int k = 0; k < 3; ++k) m->atom_coords[i][k] = a[k + 1];
    ++i;
  }
  m->n_atoms = i;
  int k = 0;
  for (const auto& b : bonds) {
    for (int c = 0; c < 3; ++c) m->bonds[k][c] = b[c];
    ++k;
  }
  m->n_bonds = k;
  m->build->bdisp->mol_mode = 5;
  return m;
}

// Window pixel (y from the top) of a model point in the builder's view.
void window_of(const BuilderView& v, const double* p, double& x, double& y) {
  double mv[16], pr[16];
  builder_modelview(v, mv);
  builder_projection(v, double(kW) / kH, pr);
  double e[4], c[4];
  for (int r = 0; r < 4; ++r) e[r] = mv[r] * p[0] + mv[4 + r] * p[1] + mv[8 + r] * p[2] + mv[12 + r];
  for (int r = 0; r < 4; ++r) c[r] = pr[r] * e[0] + pr[4 + r] * e[1] + pr[8 + r] * e[2] + pr[12 + r] * e[3];
  x = (c[0] / c[3] + 1.0) * 0.5 * kW;
  y = kH - (c[1] / c[3] + 1.0) * 0.5 * kH;
}

class BuilderDraw : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { init_fonts(); }
  void SetUp() override {
    gl_ = std::make_unique<OffscreenGL>(kW, kH);
    ASSERT_TRUE(gl_->ok()) << gl_->error();
    initgl(0.0f, conf().builder_RGB.data());
  }
  std::unique_ptr<OffscreenGL> gl_;
};

TEST_F(BuilderDraw, PickNames) {
  // Two carbons 8 bohr apart: the middle of the bond is no atom.
  auto m = model({{5, -4, 0, 0}, {5, 4, 0, 0}}, {{0, 1, 0}});
  m->build->sel_full[0] = 1;  // a selection shell around atom 0
  BuildState s;
  BuilderView v;
  v.zoom = 12.0f;  // 0.05 bohr a pixel: the 4 x 4 region stays off the atom
  struct Case {
    const char* what;
    double p[3];
    int want;
  } cases[] = {
      {"atom centre", {-4, 0, 0}, 0},
      {"the other atom", {4, 0, 0}, 1},
      {"bond middle", {0, 0, 0}, 2 + 0},
      {"the selection shell beyond the atom", {-4, 0.0, 0}, 0},
      {"empty space", {0, 6, 0}, -1},
  };
  // A point on the shell but outside the sphere: atom radius plus a little.
  const std::span<const std::int32_t> el(m->atom_types.data(), 2);
  const double r = get_atom_radius(5, el, 0, 2);
  cases[3].p[1] = r + 0.2;  // the shell reaches r + 0.3
  cases[3].want = -1;
  for (const Case& c : cases) {
    double x, y;
    window_of(v, c.p, x, y);
    EXPECT_EQ(builder_pick(*m, s, v, kW, kH, int(std::lround(x)), int(std::lround(y))), c.want)
        << c.what;
  }
  // The shell is drawn where that pick found no atom.
  double x, y;
  window_of(v, cases[3].p, x, y);
  auto brightness = [&] {
    draw_builder_frame(*m, s, v, kW, kH);
    glFinish();
    const std::vector<std::uint8_t> px = gl_->read_rgb();
    const std::size_t at = (std::size_t(std::lround(y)) * kW + std::size_t(std::lround(x))) * 3;
    return int(px[at]) + px[at + 1] + px[at + 2];
  };
  const int with_shell = brightness();
  m->build->sel_full[0] = 0;
  EXPECT_GT(with_shell, brightness() + 30);
}

TEST_F(BuilderDraw, TheNearerOfTwoAtomsAndTheBoxTakesHiddenOnes) {
  // Atom 1 straight behind atom 0 as seen along -z.
  auto m = model({{7, 0, 0, 2}, {5, 0, 0, -2}, {0, 6, 0, 0}}, {});
  BuildState s;
  BuilderView v;
  v.zoom = 30.0f;
  const double p[3] = {0, 0, 2};
  double x, y;
  window_of(v, p, x, y);
  EXPECT_EQ(builder_pick(*m, s, v, kW, kH, int(std::lround(x)), int(std::lround(y))), 0);
  // From behind (a half turn about y) atom 1 is the nearer.
  BuilderView back = v;
  back.quat[1] = 1.0f;
  back.quat[3] = 0.0f;
  window_of(back, p, x, y);
  EXPECT_EQ(builder_pick(*m, s, back, kW, kH, int(std::lround(x)), int(std::lround(y))), 1);
  // A box around the pair selects both, the hidden one too, and not atom 2.
  const int xi = int(std::lround(x)), yi = int(std::lround(y));
  window_of(v, p, x, y);
  builder_box_select(*m, s, v, kW, kH, int(x) - 5, int(y) - 5, int(x) + 5, int(y) + 5);
  EXPECT_EQ(m->build->sel_full[0], 1);
  EXPECT_EQ(m->build->sel_full[1], 1);
  EXPECT_EQ(m->build->sel_full[2], 0);
  (void)xi;
  (void)yi;
}

TEST_F(BuilderDraw, DrawsInEveryModeWithLabelsAxesAndPlane) {
  auto m = model({{7, 0, 0.4, 0}, {0, 1.4, -0.9, 0}, {0, -1.4, -0.9, 0}},
                 {{0, 1, 1}, {0, 2, 2}});
  BuildState s;
  BuildDisp& d = *m->build->bdisp;
  d.labels = d.coordinates = 1;
  d.plane_points[0][0] = 0; d.plane_points[1][0] = 1; d.plane_points[2][0] = 0;
  d.plane_points[2][1] = 1;
  set_user_plane_points(d, 0.0);
  s.draw_plane = 1;
  s.rotation_bond = 0;
  BuilderView v;
  v.zoom = 12.0f;
  for (int mode = 0; mode < 9; ++mode) {
    d.mol_mode = mode;
    draw_builder_frame(*m, s, v, kW, kH);
    glFinish();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << mode;
    const std::vector<std::uint8_t> px = gl_->read_rgb();
    // Something besides the background is drawn at the centre.
    const std::size_t c = (std::size_t(kH / 2) * kW + kW / 2) * 3;
    EXPECT_GT(int(px[c]) + px[c + 1] + px[c + 2], 30) << mode;
  }
}

}  // namespace
}  // namespace orvane
