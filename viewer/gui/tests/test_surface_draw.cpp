// Offscreen surfaces: the water HOMO (6-31G, psi4's orbitals) in the four
// styles against committed pictures, the recorded surface replayed until the
// surface is marked dirty, and the potential legend's colour columns.
// ORVANE_WRITE_PICTURES=<folder> writes the pictures instead of comparing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "viewer/calc/scene.h"
#include "viewer/core/readers.h"
#include "viewer/gui/draw.h"
#include "viewer/gui/gl.h"
#include "viewer/gui/image.h"
#include "viewer/gui/offscreen.h"
#include "viewer/gui/orbdiagram.h"
#include "viewer/gui/surface.h"
#include "viewer/gui/tests/offscreen_case.h"
#include "viewer/surf/gridvalues.h"
#include "viewer/surf/orbwin.h"
#include "viewer/surf/surface.h"

namespace orvane {
namespace {

struct QuietProgress : GridProgress {
  int update(const char*) override { return 0; }
};

std::unique_ptr<Model> water_homo() {
  std::ifstream in(std::string(ORVANE_SURF_TEST_DATA) + "/water_631g.xlr");
  std::stringstream s;
  s << in.rdbuf();
  std::istringstream text(s.str());
  std::ostringstream out, err;
  ReadFlags flags;
  auto m = read_input_file(text, "/nonexistent/water.xlr", flags, out, err);
  EXPECT_TRUE(m) << err.str();
  DispBlock& d = *m->props->disp;
  d.orb_grid_sel = 4;
  d.iso_level = 0.040547;
  QuietProgress p;
  p.total = 60;
  EXPECT_GT(calcmos(*m, p, out, err), 0);
  d.surface_dirty = 1;
  return m;
}

ViewState side_view(Model& m) {
  ViewState v;
  v.dist = float(zoom_out_distance(m.box_min, m.box_max, 45)) * 0.6f;
  const float s = std::sin(0.5f), c = std::cos(0.5f);
  v.quat[1] = s;  // turned about y: the molecular plane (yz) at an angle
  v.quat[3] = c;
  return v;
}

class SurfaceOffscreen : public test::OffscreenCase {
 protected:
  void SetUp() override {
    OffscreenCase::SetUp();
    if (gl_->ok()) release_surface_list();
  }
  void TearDown() override {
    if (gl_ && gl_->ok()) release_surface_list();
  }
};

TEST_F(SurfaceOffscreen, HomoInTheFourStylesAgainstPictures) {
  auto m = water_homo();
  const ViewState v = side_view(*m);
  for (int style = 0; style <= 3; ++style) {
    DispBlock& d = *m->props->disp;
    d.surface_style = style;
    d.surface_dirty = 1;
    const RgbImage img = picture(*m, v);
    test::against_picture(img, "water_homo_" + std::to_string(style) + ".png");
  }
}

TEST_F(SurfaceOffscreen, RecordedSurfaceIsReplayedUntilDirty) {
  auto m = water_homo();
  const ViewState v = side_view(*m);
  DispBlock& d = *m->props->disp;
  d.surface_style = 3;
  const RgbImage first = picture(*m, v);
  EXPECT_EQ(d.surface_dirty, 0);
  // the lobes change sign: the recorded surface stays until it is marked dirty
  ValueGrid& g = *d.mo_grid;
  for (int q = 0; q < 27000; ++q) g.values[std::size_t(q)] = -g.values[std::size_t(q)];
  const RgbImage replayed = picture(*m, v);
  EXPECT_GE(share_within(first, replayed, 0), 0.9999);
  d.surface_dirty = 1;
  const RgbImage fresh = picture(*m, v);
  EXPECT_LT(share_within(first, fresh, 8), 0.99);
  // nothing shown: no surface
  d.orb_sel = -1;
  const RgbImage none = picture(*m, v);
  EXPECT_LT(share_within(first, none, 8), 0.99);
}

TEST_F(SurfaceOffscreen, LegendHasAColumnPerPixel) {
  constexpr int kLw = 300, kLh = 40;
  OffscreenGL legend(kLw, kLh);
  ASSERT_TRUE(legend.ok()) << legend.error();
  init_fonts();
  auto m = water_homo();
  DispBlock& d = *m->props->disp;
  ValueGrid& g = *d.mo_grid;
  // a potential of x: the surface's range runs over its x extent
  for (int k = 0; k < 30; ++k)
    for (int j = 0; j < 30; ++j)
      for (int i = 0; i < 30; ++i)
        g.potential[std::size_t(i + 30 * j + 900 * k)] = g.origin[0] + i * g.spacing[0];
  const float grey[3] = {0.2f, 0.2f, 0.2f};
  begin_flat_area(kLw, kLh, grey);
  draw_elepot_legend(*m, kLw, kLh);
  glFinish();
  const auto rgb = legend.read_rgb();
  double lo, hi;
  const double range = get_elepot_range(&lo, &hi, g, d.iso_level);
  ASSERT_GT(range, 0.0);
  const std::size_t row = std::size_t(kLh - 25) * kLw * 3;  // 25 pixels up
  for (int i = 0; i < kLw; ++i) {
    double want[3];
    set_color(&g, lo + double(i) / kLw * range, range, lo, hi, want);
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(rgb[row + std::size_t(3 * i + c)], 255.0 * want[c], 8.0) << "column " << i;
  }
  EXPECT_EQ(rgb[row + 2], 255);  // blue at the low end
  EXPECT_NEAR(rgb[row + std::size_t(3 * (kLw - 1))], 128, 8);  // dark red at the high end
}

TEST(LevelDiagramMouse, HeightsMapBackToEnergies) {
  auto m = water_homo();
  const PropBlock& p = *m->props;
  DiagramView v;
  v.top = 12;
  v.bot = 1;
  const int h = 500;
  for (float z : {0.0f, kFullZoom}) {
    v.zoom[0] = v.zoom[1] = z;
    const EnergyRange r = diagram_range(p, 0, 0, v.zoom, v.top, v.bot);
    const double pixel = (r.high - r.low) / (h - 80);
    for (double e : {r.low, r.high, 0.5 * (r.low + r.high)}) {
      const int y = int(h - level_height(e, r, h, false) + 0.5);
      EXPECT_NEAR(diagram_energy_at(*m, v, y, h), e, pixel) << z << " " << e;
    }
  }
}

}  // namespace
}  // namespace orvane
