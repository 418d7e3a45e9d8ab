// Special functions of the integral code: boysint at top orders 0, 4, 8,
// 16 over 0 < T < 60, and Rys roots and weights for 1..9 roots over
// 0 < X < 60 (fits up to 5 roots, the general evaluator above).
#include <benchmark/benchmark.h>

#include "integrals/engine/boys.h"
#include "integrals/engine/rys.h"

namespace {

void BM_boysint(benchmark::State& st) {
  xal::boystab();
  const int m = int(st.range(0));
  double g[27];
  double t = 0.0;
  for (auto _ : st) {
    t += 0.0137;
    if (t > 60) t -= 60;
    xal::boysint(t, m, g);
    benchmark::DoNotOptimize(g[0]);
  }
}
BENCHMARK(BM_boysint)->Arg(0)->Arg(4)->Arg(8)->Arg(16);

void BM_rysroots(benchmark::State& st) {
  xal::RysCom r;
  const int n = int(st.range(0));
  double x = 0.0;
  for (auto _ : st) {
    x += 0.0137;
    if (x > 60) x -= 60;
    xal::rysroots(r, x, n);
    benchmark::DoNotOptimize(r.W[0]);
  }
}
BENCHMARK(BM_rysroots)->DenseRange(1, 9);

}  // namespace

BENCHMARK_MAIN();
