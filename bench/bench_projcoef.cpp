// Projection of guess orbitals onto another basis (projcoef): N job
// functions, K = N/2 guess functions, m = K/2 orbitals, at N = 200, 600
// and 1200. The overlaps are a well-conditioned random metric and a
// random coupling; the orbitals K-orthonormal columns of a unit matrix.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "scf/scfguess.h"

namespace {

void BM_projcoef(benchmark::State& st) {
  const int N = int(st.range(0)), K = N / 2, m = K / 2;
  std::mt19937 gen(N);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> S22(std::size_t(N) * N), S21(std::size_t(N) * K + 5), C1(std::size_t(K) * m);
  for (int j = 0; j < N; ++j)
    for (int i = 0; i <= j; ++i)
      S22[i + std::size_t(j) * N] = S22[j + std::size_t(i) * N] = i == j ? 1.0 : 0.2 * u(gen) / N;
  for (auto& v : S21) v = u(gen);
  for (int j = 0; j < m; ++j) C1[j + std::size_t(j) * K] = 1.0;
  std::vector<double> S(S22.size()), X(std::size_t(N) * m), M(std::size_t(m) * m),
      W(std::size_t(m) * m), R(std::size_t(m) * m), e(m), C2(std::size_t(N) * m);
  for (auto _ : st) {
    S = S22;
    xal::projcoef(m, N, K, S.data(), S21.data(), C1.data(), X.data(), M.data(), W.data(),
                  R.data(), e.data(), C2.data());
    benchmark::DoNotOptimize(C2.data());
  }
}
BENCHMARK(BM_projcoef)->Arg(200)->Arg(600)->Arg(1200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
