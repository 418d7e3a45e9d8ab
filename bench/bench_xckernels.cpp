// Exchange-correlation point kernels: one call per grid point, at a moving
// open-shell point (ra 0.05 .. 0.55, rb 0.2, saa 0.05, sbb 0.02, sab 0.01).
#include <benchmark/benchmark.h>

#include "dft/xckernels.h"

namespace {

// Calls kernel(ra, o) once per iteration; o holds the outputs.
template <class K>
void run(benchmark::State& st, K kernel) {
  // The array must hold the outputs of the largest kernel: xc2PBEc uses o[0] to o[20]. A kernel
  // with more outputs needs a larger array.
  double r = 0.05, o[21];
  for (auto _ : st) {
    // Changing the input on each pass keeps the call from being treated as a constant. From 0.05
    // to 0.55 takes about 500,000 steps before r wraps.
    r += 1e-6;
    if (r > 0.55) r = 0.05;
    kernel(r, o);
    benchmark::DoNotOptimize(o[1]);
  }
}

void BM_xcPW92U(benchmark::State& st) {
  run(st, [](double r, double* o) { xal::xcPW92U(r, 0.2, o[0], o[1], o[2]); });
}
void BM_xc2PW92(benchmark::State& st) {
  run(st, [](double r, double* o) { xal::xc2PW92(r, 0.2, o[0], o[1], o[2], o[3], o[4], o[5]); });
}
// Exchange couples only electrons of like spin, so saa and sbb are passed but no sab; the LYP and
// PBE correlation kernels take all three.
void BM_xc2PBEx(benchmark::State& st) {
  run(st, [](double r, double* o) {
    xal::xc2PBEx(r, 0.2, 0.05, 0.02, o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7], o[8], o[9],
                 o[10]);
  });
}
void BM_xc2LYPU(benchmark::State& st) {
  run(st, [](double r, double* o) {
    xal::xc2LYPU(r, 0.2, 0.05, 0.02, 0.01, o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7], o[8],
                 o[9], o[10], o[11], o[12], o[13], o[14]);
  });
}
// Five inputs and 21 outputs, which is the count of one value, five first derivatives and 15
// distinct second derivatives.
void BM_xc2PBEc(benchmark::State& st) {
  run(st, [](double r, double* o) {
    xal::xc2PBEc(r, 0.2, 0.05, 0.02, 0.01, o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7], o[8],
                 o[9], o[10], o[11], o[12], o[13], o[14], o[15], o[16], o[17], o[18], o[19], o[20]);
  });
}
void BM_xcB97U(benchmark::State& st) {
  run(st,
      [](double r, double* o) { xal::xcB97U(r, 0.2, 0.05, 0.02, o[0], o[1], o[2], o[3], o[4]); });
}
// With four inputs the same count gives 1 + 4 + 10 = 15 outputs, against the 1 + 4 = 5 of xcB97U.
void BM_xc2B97U(benchmark::State& st) {
  run(st, [](double r, double* o) {
    xal::xc2B97U(r, 0.2, 0.05, 0.02, o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7], o[8], o[9],
                 o[10], o[11], o[12], o[13], o[14]);
  });
}
BENCHMARK(BM_xcPW92U);
BENCHMARK(BM_xc2PW92);
BENCHMARK(BM_xc2PBEx);
BENCHMARK(BM_xc2LYPU);
BENCHMARK(BM_xc2PBEc);
BENCHMARK(BM_xcB97U);
BENCHMARK(BM_xc2B97U);

}  // namespace

BENCHMARK_MAIN();
