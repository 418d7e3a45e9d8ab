// One-electron derivative integrals of one contracted shell pair (three
// primitives a shell, on two centres): Int1Pair overlap and kinetic
// derivatives and VnePair attraction derivatives for a charge off both
// centres, for d-d (Cartesian), f-f (spherical) and h-h (spherical) pairs.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "integrals/deriv/forcopt.h"
#include "derivatives/force/int1pair.h"
#include "derivatives/force/vnepair.h"
#include "framework/shelltypes.h"

namespace {

// Two shells of `type`, three primitives each, coefficients as given (the
// timing does not depend on normalisation).
struct Pair {
  std::vector<int> inx;
  std::vector<double> bas;
  explicit Pair(int type) {
    const double R[2][3] = {{0.1, -0.2, 0.3}, {1.0, 0.4, -0.8}};
    const double exps[3] = {4.1, 1.2, 0.35};
    for (int s = 0; s < 2; ++s) {
      for (double e : exps) {
        std::vector<double> row(13, 0.0);
        row[0] = e;
        row[1] = 0.5;
        for (int d = 0; d < 3; ++d) row[std::size_t(10 + d)] = R[s][d];
        bas.insert(bas.end(), row.begin(), row.end());
      }
      const int n = xal::shell_functions(type);
      const int w[12] = {3 * s, s + 1, n, 0, 3 * s + 3, 0, 0, 0, 0, n * (s + 1), n * s, type};
      inx.insert(inx.end(), w, w + 12);
    }
  }
};

void BM_Int1Pair(benchmark::State& st) {
  const Pair p(int(st.range(0)));
  std::vector<double> res(xal::kInt1PairMax);
  const auto iw = std::make_unique<xal::Int1PairWork>();
  const int kind = int(st.range(1));
  for (auto _ : st) {
    xal::Int1Pair(*iw, 1, 2, 0, 0, p.bas.data(), res.data(), p.inx.data(), kind, 0, 0);
    benchmark::DoNotOptimize(res.data());
  }
}
BENCHMARK(BM_Int1Pair)->ArgsProduct({{5, 6, 12}, {1, 2}});

void BM_VnePair(benchmark::State& st) {
  const Pair p(int(st.range(0)));
  std::vector<double> dA(xal::kVnePairMax), dB(xal::kVnePairMax);
  const auto vw = std::make_unique<xal::VnePairWork>();
  const double C[3] = {0.4, 0.7, -0.3};
  xal::FORCOPT.thr1 = 1e-11;
  for (auto _ : st) {
    xal::VnePair(*vw, 1, 2, 0, 0, p.bas.data(), dA.data(), dB.data(), p.inx.data(), C, 1.0);
    benchmark::DoNotOptimize(dA.data());
  }
}
BENCHMARK(BM_VnePair)->Arg(5)->Arg(6)->Arg(12);

}  // namespace

BENCHMARK_MAIN();
