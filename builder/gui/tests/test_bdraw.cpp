// The builder's drawing offscreen (EGL, under an X server for the bitmap
// font): picks by GL_SELECT, the rubber-band selection and its outline,
// the contact rings and the plane marks.
#include <gtest/gtest.h>

#include <algorithm>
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

// The rubber band of a box symmetric about the centre: dashed white and
// black on its outline (drawn at z = -498 from points at the far plane,
// so 500/498 of its size about the centre), the background inside and out.
TEST_F(BuilderDraw, SelectionBoxIsADashedWhiteAndBlackOutline) {
  auto m = model({}, {});
  BuildState s;
  const int box[4] = {50, 40, 250, 160};
  std::copy_n(box, 4, s.selbox);
  BuilderView v;
  const RGB saved = conf().builder_RGB;
  conf().builder_RGB = {0.5f, 0.5f, 0.5f};  // grey, so both dashes show
  const auto frame = [&] {
    draw_builder_frame(*m, s, v, kW, kH);
    glFinish();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    return gl_->read_rgb();
  };
  const std::vector<std::uint8_t> px = frame();
  const auto at = [](const std::vector<std::uint8_t>& p, int x, int y) {
    return int(p[(std::size_t(y) * kW + std::size_t(x)) * 3]);
  };
  const auto scaled = [](int p, int c) { return int(std::lround(c + (p - c) * 500.0 / 498.0)); };
  // lighter and darker than the grey along the top and bottom edges (the
  // smoothed line covers the rows either side of its centre)
  int light = 0, dark = 0;
  for (int y : {scaled(40, 100), scaled(160, 100)})
    for (int x = 60; x <= 240; ++x) {
      int v1 = 128;
      for (int dy = -1; dy <= 1; ++dy) {
        const int c = at(px, x, y + dy);
        if (std::abs(c - 128) > std::abs(v1 - 128)) v1 = c;
      }
      light += v1 > 150;
      dark += v1 < 106;
    }
  EXPECT_GT(light, 100);
  EXPECT_GT(dark, 100);
  for (int x : {scaled(50, 150), scaled(250, 150)}) {  // the side edges
    int marked = 0;
    for (int y = 50; y <= 150; ++y)
      marked += std::abs(at(px, x, y) - 128) > 20 || std::abs(at(px, x - 1, y) - 128) > 20 ||
                std::abs(at(px, x + 1, y) - 128) > 20;
    EXPECT_GT(marked, 90) << x;
  }
  for (auto [x, y] : {std::pair{150, 100}, {20, 100}, {150, 10}, {280, 190}})
    EXPECT_NEAR(at(px, x, y), 128, 2) << x << " " << y;
  // no box while a corner is unset
  s.selbox[2] = -1;
  const std::vector<std::uint8_t> none = frame();
  for (int x = 60; x <= 240; ++x) EXPECT_NEAR(at(none, x, scaled(40, 100)), 128, 2) << x;
  conf().builder_RGB = saved;
}

// Two atoms 0.2 bohr apart get the contact ring only while close_contacts
// is set; plane points and snap atoms get their spheres.
TEST_F(BuilderDraw, CloseContactRingsAndPlaneMarks) {
  auto m = model({{6, 0, 0, 0}, {6, 0.2, 0, 0}}, {});
  BuildState s;
  BuilderView v;
  v.zoom = 12.0f;
  const RGB& bg = conf().builder_RGB;
  const auto drawn = [&] {
    draw_builder_frame(*m, s, v, kW, kH);
    glFinish();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const std::vector<std::uint8_t> px = gl_->read_rgb();
    int n = 0;
    for (std::size_t i = 0; i < px.size(); i += 3)
      n += std::abs(px[i] - bg[0] * 255.0) + std::abs(px[i + 1] - bg[1] * 255.0) +
               std::abs(px[i + 2] - bg[2] * 255.0) > 6;
    return n;
  };
  const int plain = drawn();
  s.close_contacts = 1;
  const int ringed = drawn();
  EXPECT_GT(ringed, plain);
  s.close_contacts = 0;
  BuildDisp& d = *m->build->bdisp;
  const double far[3] = {4.0, 2.0, 0.0};
  std::copy_n(far, 3, d.plane_points[0]);
  s.show_plane_points = 1;
  const int marked = drawn();
  EXPECT_GT(marked, plain);
  s.show_plane_points = 0;
  EXPECT_EQ(drawn(), plain);
}

}  // namespace
}  // namespace orvane
