// The 2-D graphs drawn offscreen against committed pictures: the spectrum,
// the NMR spectrum and an optimisation history. ORVANE_WRITE_PICTURES=<folder>
// writes the pictures instead of comparing them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "viewer/calc/histgraph.h"
#include "viewer/calc/nmrgraph.h"
#include "viewer/calc/spectrum.h"
#include "viewer/calc/tests/molfix.h"
#include "viewer/core/config.h"
#include "viewer/gui/draw.h"
#include "viewer/gui/gl.h"
#include "viewer/gui/graphgl.h"
#include "viewer/gui/image.h"
#include "viewer/gui/offscreen.h"

namespace orvane {
namespace {

// Builds a synthetic water model with vibrations, shifts and an optimisation energy curve, has
// each of four lambdas turn it into a draw list, replays that list in an offscreen GL context and
// compares the pixels read back with a stored PNG. The lambdas set display options on the model
// before asking for the list, so each case gets a new model and no option carries over to the
// next. Fonts and graph set-up are made once, after the context exists, and the config is shared
// by all four.
constexpr int kW = 600, kH = 150;

std::unique_ptr<Model> water() {
  auto m = test::make_model({{7, 0, 0, 0.22}, {0, 0, 1.43, -0.89}, {0, 0, -1.43, -0.89}});
  PropBlock& p = *m->props;
  // The middle VCD value is negative, so the VCD graph is given both signs.
  const float f[3] = {1595, 3657, 3756}, ir[3] = {70, 4, 45}, vcd[3] = {1.5f, -2.0f, 3.0f};
  p.n_modes = 3;
  for (std::size_t k = 0; k < 3; ++k) {
    p.vib_modes[k].frequency = f[k];
    p.vib_modes[k].ir_intensity = ir[k];
    p.vib_modes[k].raman_intensity = 10.0f * float(k + 1);
    p.vib_modes[k].vcd_intensity = vcd[k];
  }
  p.has_raman = p.has_vcd = 1;
  p.nmr_shifts[0] = 320.0f;
  p.nmr_shifts[1] = 30.5f;
  p.nmr_shifts[2] = 31.25f;
  p.opt_steps = 12;
  // The array must have its 12 slots before the loop below writes to them.
  EXPECT_TRUE(p.opt_energy.allocate(12));
  // The energy falls from -76.0 at step 0 towards -76.02; at step 4 the drop is 0.02 * (1 -
  // e^-1.6), about 0.016.
  for (std::size_t i = 0; i < 12; ++i) p.opt_energy[i] = -76.0 - 0.02 * (1.0 - std::exp(-0.4 * double(i)));
  return m;
}

struct Graph {
  const char* name;
  std::function<DrawList(Model&, const Config&)> draw;
};

TEST(Graphs, AgainstPictures) {
  OffscreenGL gl(kW, kH);
  ASSERT_TRUE(gl.ok()) << gl.error();
  init_fonts();
  initgl_graphs();
  Config c;
  c.foreg_RGB = {1, 1, 1};
  c.disab_RGB = {0.4f, 0.4f, 0.4f};
  c.menug_RGB = {0.1f, 0.1f, 0.15f};
  c.plotc_RGB = {0.3f, 0.8f, 1.0f};
  const Graph graphs[] = {
      {"graph_ir", [](Model& m, const Config& cf) {
         m.props->disp->freq_half_width = 12.0f;
         m.props->disp->freq_sel = 1;
         return freq_expose(m, kW, kH, cf);
       }},
      {"graph_vcd", [](Model& m, const Config& cf) {
         m.props->disp->freq_half_width = 12.0f;
         m.props->disp->freq_type = 2;
         return freq_expose(m, kW, kH, cf);
       }},
      {"graph_nmr", [](Model& m, const Config& cf) {
         m.sel_atoms[0] = 1;
         m.props->disp->nmr_half_width = 0.05f;
         return nmr_expose(m, kW, kH, cf);
       }},
      {"graph_opt", [](Model& m, const Config& cf) {
         m.props->opt_cur = 4;
         return draw_history_graph(History::optimisation, history_data(*m.props, History::optimisation),
                                   rgba(cf.plotc_RGB, 1.0f), kW, kH, cf);
       }},
  };
  const char* out = std::getenv("ORVANE_WRITE_PICTURES");
  for (const Graph& g : graphs) {
    auto m = water();
    const DrawList dl = g.draw(*m, c);
    begin_graph(kW, kH, c.menug_RGB.data());
    replay_draw_list(dl);
    glFinish();
    const RgbImage img{kW, kH, gl.read_rgb()};
    const std::string file = std::string(g.name) + ".png";
    if (out) {
      ASSERT_TRUE(write_png(std::string(out) + "/" + file, img));
      continue;
    }
    RgbImage ref;
    ASSERT_TRUE(read_png(std::string(ORVANE_GUI_TEST_DATA) + "/pictures/" + file, ref)) << file;
    // A share of 0.995 leaves 0.5 % free to differ; of 600 x 150 = 90000 pixels that is 450.
    EXPECT_GE(share_within(img, ref, 8), 0.995) << file;
  }
}

}  // namespace
}  // namespace orvane
