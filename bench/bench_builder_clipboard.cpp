// The builder's clipboard copy of 5,000 selected atoms of a 15,000-atom
// water lattice (target 50 ms): a block of whole molecules (two cut
// bonds), and 5,000 oxygens alone (10,000 cut bonds, each a free valence
// added, copied and removed again).
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>

#include "bench/water_lattice.h"
#include "builder/core/clipboard.h"

namespace {

using namespace orvane;

void copy(benchmark::State& state, bool oxygens) {
  const int atoms = 15000, selected = 5000;
  std::ostringstream err;
  auto m = create_empty_bmodel(err);
  grow_bmodel_to(*m, atoms, 2 * atoms / 3 + 2, err);
  fill_water_lattice(*m, atoms);
  for (int i = 0, n = 0; i < m->n_atoms && n < selected; ++i)
    if (!oxygens || m->atom_types[std::size_t(i)] == 7) {
      m->build->sel_full[std::size_t(i)] = 1;
      ++n;
    }
  BuildState s;
  std::unique_ptr<Clipboard> clip;
  std::ostringstream out;
  for (auto _ : state) {
    if (!copy_selection(*m, s, clip, out, err)) state.SkipWithError("copy failed");
    benchmark::DoNotOptimize(clip->n_atoms);
    out.str("");
  }
  state.counters["clipboard_atoms"] = double(clip ? clip->n_atoms : 0);
}

void BM_CopyBlock(benchmark::State& state) { copy(state, false); }
void BM_CopyOxygens(benchmark::State& state) { copy(state, true); }

BENCHMARK(BM_CopyBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyOxygens)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
