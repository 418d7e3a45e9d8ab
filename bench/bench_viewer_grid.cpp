// The viewer's orbital grid and surface walk for caffeine in 6-31G
// (bench/data/caffeine_631g.xlr, written by tools/make_orvane_surf_fixtures.py)
// on an 80-point grid: the basis stage (target 3 s), one orbital (0.3 s),
// the total density (1.5 s) and one walk over the 79^3 cubes of the HOMO
// with recording callbacks (50 ms).
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "viewer/core/readers.h"
#include "viewer/surf/gridvalues.h"
#include "viewer/surf/surface.h"

#ifndef ORVANE_BENCH_DATA
// The fallback is a relative path, so without a build-time definition the fixture is found only
// when the working directory contains bench/data.
#define ORVANE_BENCH_DATA "bench/data"
#endif

namespace {

struct QuietProgress : orvane::GridProgress {
  int update(const char*) override { return 0; }
};

// Returns null when the fixture can't be read or the model has no orbital grid, so callers must
// test it before use. The text comes from the stream, not from the path passed beside it.
std::unique_ptr<orvane::Model> caffeine(int points) {
  std::ifstream in(std::string(ORVANE_BENCH_DATA) + "/caffeine_631g.xlr");
  std::stringstream s;
  s << in.rdbuf();
  std::istringstream text(s.str());
  std::ostringstream out, err;
  orvane::ReadFlags flags;
  auto m = orvane::read_input_file(text, "/nonexistent/caffeine.xlr", flags, out, err);
  if (!m || !m->props->disp->mo_grid) return nullptr;
  // Set ahead of set_grid_geometry, so that the geometry is worked out with the new point count.
  m->props->disp->mo_grid_points = points;
  orvane::set_grid_geometry(*m);
  return m;
}

// Runs calcmos for sel on a model whose basis stage is done (or not).
int compute(orvane::Model& m, int sel) {
  orvane::DispBlock& d = *m.props->disp;
  d.orb_grid_sel = sel;
  QuietProgress p;
  // For the 80-point grid used here this is 160.
  p.total = 2 * d.mo_grid_points;
  std::ostringstream out, err;
  return orvane::calcmos(m, p, out, err);
}

// Each iteration needs a newly loaded model, because a second compute on the same one would find
// the basis stage done. Loading is kept off the clock.
void BM_BasisStage(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto m = caffeine(80);
    if (!m) {
      state.SkipWithError("no caffeine fixture");
      return;
    }
    state.ResumeTiming();
    benchmark::DoNotOptimize(compute(*m, m->props->homo_alpha));
  }
}

void BM_Orbital(benchmark::State& state) {
  auto m = caffeine(80);
  if (!m) return state.SkipWithError("no caffeine fixture");
  // Pays for the basis stage before the clock starts, leaving only the orbital work in the loop.
  compute(*m, 0);
  int sel = 1;
  // Steps through the selections and wraps to 0: with homo_alpha 4 it would run 1, 2, 3, 0, 1.
  for (auto _ : state) benchmark::DoNotOptimize(compute(*m, sel++ % m->props->homo_alpha));
}

void BM_Density(benchmark::State& state) {
  auto m = caffeine(80);
  if (!m) return state.SkipWithError("no caffeine fixture");
  compute(*m, 0);
  int sel = 0;
  for (auto _ : state) {
    state.PauseTiming();
    compute(*m, 1 + sel++ % 3);  // leaves the density stale
    state.ResumeTiming();
    benchmark::DoNotOptimize(compute(*m, orvane::kSelDensity));
  }
}

struct Count {
  long vertices = 0, prims = 0;
};

void BM_Walk(benchmark::State& state) {
  auto m = caffeine(80);
  if (!m) return state.SkipWithError("no caffeine fixture");
  compute(*m, m->props->homo_alpha);
  Count c;
  orvane::SurfaceOut o;
  // The callbacks capture nothing and reach the counters through this pointer, so c must outlive
  // the walks.
  o.data = &c;
  o.begin = [](void* d, int) { ++static_cast<Count*>(d)->prims; };
  o.end = [](void*) {};
  o.vertex = [](void* d, double, double, double) { ++static_cast<Count*>(d)->vertices; };
  o.normal = [](void*, double, double, double) {};
  orvane::ValueGrid& g = *m->props->disp->mo_grid;
  for (auto _ : state) {
    // One iteration is two walks, for the positive and the negative lobes, and the time covers
    // both.
    orvane::marchingCube(g, 0.040547, orvane::kPrimTriangleStrip, o, orvane::kInterpLinear, 0, 1.0f);
    orvane::marchingCube(g, -0.040547, orvane::kPrimTriangleStrip, o, orvane::kInterpLinear, 0, 1.0f);
  }
  // The count builds up over the whole run, so dividing gives vertices per pair of walks.
  state.counters["vertices"] = double(c.vertices) / double(state.iterations());
}

}  // namespace

// The fixed count limits how often the fixture is reloaded, which costs real time though it isn't
// measured.
BENCHMARK(BM_BasisStage)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Orbital)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Density)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Walk)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
