// The caffeine 6-31G HOMO (80-point grid, bench/data/caffeine_631g.xlr)
// drawn offscreen at 878 x 500 in the solid style: a frame that walks the
// grid and records the surface (target 200 ms) and a frame that replays it
// (100 ms). Run under an X server for the bitmap font.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "viewer/calc/scene.h"
#include "viewer/core/readers.h"
#include "viewer/gui/draw.h"
#include "viewer/gui/gl.h"
#include "viewer/gui/offscreen.h"
#include "viewer/gui/surface.h"
#include "viewer/surf/gridvalues.h"

#ifndef ORVANE_BENCH_DATA
#define ORVANE_BENCH_DATA "bench/data"
#endif

namespace {

using namespace orvane;

struct QuietProgress : GridProgress {
  int update(const char*) override { return 0; }
};

void surface_frame(benchmark::State& state, bool record) {
  OffscreenGL gl(878, 500);
  if (!gl.ok()) return state.SkipWithError(gl.error().c_str());
  init_fonts();
  const float bg[3] = {0, 0, 0};
  initgl(0.01f, bg);
  std::ifstream in(std::string(ORVANE_BENCH_DATA) + "/caffeine_631g.xlr");
  ReadFlags flags;
  std::ostringstream out, err;
  auto m = read_input_file(in, "/nonexistent/caffeine.xlr", flags, out, err);
  if (!m || !m->props->disp->mo_grid) return state.SkipWithError("no caffeine fixture");
  DispBlock& d = *m->props->disp;
  d.mo_grid_points = 80;
  set_grid_geometry(*m);
  d.orb_grid_sel = m->props->homo_alpha;
  d.iso_level = 0.040547;
  d.surface_style = 3;
  QuietProgress p;
  p.total = 160;
  if (calcmos(*m, p, out, err) <= 0) return state.SkipWithError("no grid values");
  ViewState v;
  v.dist = float(zoom_out_distance(m->box_min, m->box_max, 45));
  release_surface_list();
  for (auto _ : state) {
    if (record) d.surface_dirty = 1;
    draw_frame(*m, v, 878, 500, false);
    glFinish();
  }
  release_surface_list();
}

void BM_SurfaceRecorded(benchmark::State& s) { surface_frame(s, true); }
void BM_SurfaceReplayed(benchmark::State& s) { surface_frame(s, false); }

BENCHMARK(BM_SurfaceRecorded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SurfaceReplayed)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
