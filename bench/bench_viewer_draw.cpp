// Drawing the viewer's scene offscreen (878 x 500, Mesa llvmpipe) in
// Ball&StickII at the fitted camera distance: a full frame, a dragging frame
// (rotation quality) and the GL_SELECT pass, for 1,000 and 10,000 atoms of a
// water lattice with its bonds (targets 100/50 ms and 250/200/200 ms). Run
// under an X server for the bitmap font.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "bench/water_lattice.h"
#include "viewer/calc/scene.h"
#include "viewer/core/model.h"
#include "viewer/gui/draw.h"
#include "viewer/gui/gl.h"
#include "viewer/gui/offscreen.h"

namespace {

using namespace orvane;

std::unique_ptr<Model> lattice(int atoms) {
  std::ostringstream err;
  auto m = create_model(err);
  grow_model_to(*m, atoms, 2 * atoms / 3 + 2, err);
  fill_water_lattice(*m, atoms);
  viewer_box(*m);
  m->props->disp->mol_mode = 5;
  return m;
}

void frame(benchmark::State& state, int mode) {
  OffscreenGL gl(878, 500);
  if (!gl.ok()) {
    state.SkipWithError(gl.error().c_str());
    return;
  }
  init_fonts();
  const float bg[3] = {0, 0, 0};
  initgl(0.01f, bg);
  auto m = lattice(int(state.range(0)));
  DispBlock& d = *m->props->disp;
  if (mode == 1) d.sphere_quality = d.rotation_quality;
  ViewState v;
  v.dist = float(zoom_out_distance(m->box_min, m->box_max, 45));
  for (auto _ : state) {
    if (mode == 2) {
      benchmark::DoNotOptimize(pick_at(*m, v, 878, 500, 439, 250));
    } else {
      draw_frame(*m, v, 878, 500, false);
      glFinish();
    }
  }
}

void BM_FullFrame(benchmark::State& s) { frame(s, 0); }
void BM_DragFrame(benchmark::State& s) { frame(s, 1); }
void BM_SelectPass(benchmark::State& s) { frame(s, 2); }

BENCHMARK(BM_FullFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectPass)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
