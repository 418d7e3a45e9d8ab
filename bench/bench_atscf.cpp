// Atomic SCF of the atomic-density guess: one krypton atom in even-tempered
// uncontracted bases of growing size (s, p and d primitives).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "scf/atscf.h"

namespace {

void BM_AtomKr(benchmark::State& state) {
  const int ns = int(state.range(0)), np = ns * 3 / 4, nd = ns / 2;
  const int cnt[3] = {ns, np, nd};
  std::vector<int> nprsh(6 * ns, 0);
  int nprl[6] = {}, nshl[6] = {};
  std::vector<double> ex, co;
  for (int g = 0; g < 3; ++g) {
    for (int k = 0; k < cnt[g]; ++k) {
      ex.push_back(0.05 * std::pow(2.6, k));
      co.push_back(1.0);
      nprsh[g + 6 * k] = 1;
    }
    nprl[g] = nshl[g] = cnt[g];
  }
  std::vector<double> result(3 * ns * ns, 0.0);
  xal::AtomRecord r;
  xal::AtomWork w;
  for (auto _ : state) {
    int status = 0;
    xal::atsetd(r, w, status, 0, 36, 36, 3, nprsh.data(), nprl, nshl, ex.data(), co.data(),
                result.data());
    benchmark::DoNotOptimize(result.data());
  }
  state.counters["iterations"] = r.iter;
}
BENCHMARK(BM_AtomKr)->Arg(12)->Arg(20)->Arg(28)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
