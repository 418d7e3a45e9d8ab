// Drawing the builder's molecule offscreen (878 x 500, Mesa llvmpipe) in
// Ball&StickII at the fitted eye distance: a full frame, a dragging frame
// (spheres at the rotation quality) and the GL_SELECT pick, for 1,000 and
// 10,000 atoms of a water lattice with its bonds (targets 100/50 ms and
// 250/200/200 ms). Run under an X server for the bitmap font.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>

#include "bench/water_lattice.h"
#include "builder/core/moves.h"
#include "builder/core/structure.h"
#include "builder/gui/bdraw.h"
#include "viewer/gui/draw.h"
#include "viewer/gui/gl.h"
#include "viewer/gui/offscreen.h"

namespace {

using namespace orvane;

void frame(benchmark::State& state, int mode) {
  OffscreenGL gl(878, 500);
  if (!gl.ok()) {
    state.SkipWithError(gl.error().c_str());
    return;
  }
  init_fonts();
  const float bg[3] = {0, 0, 0};
  initgl(0.01f, bg);
  const int atoms = int(state.range(0));
  std::ostringstream err;
  auto m = create_empty_bmodel(err);
  grow_bmodel_to(*m, atoms, 2 * atoms / 3 + 2, err);
  fill_water_lattice(*m, atoms);
  get_bounding_box(*m);
  BuildDisp& d = *m->build->bdisp;
  d.mol_mode = 5;
  if (mode == 1) d.sphere_quality = d.rotation_quality;
  BuildState s;
  BuilderView v;
  zoom_out(v, *m);
  for (auto _ : state) {
    if (mode == 2) {
      benchmark::DoNotOptimize(builder_pick(*m, s, v, 878, 500, 439, 250));
    } else {
      draw_builder_frame(*m, s, v, 878, 500);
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
