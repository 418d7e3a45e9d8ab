// Dense linear algebra timings: eigql against eigsym (LAPACK DSYEV) at
// orders 100, 300 and 1000, and mxmspc against BLAS DGEMM at order 500
// (DGEMM with the library's default threads and with one thread).
#include <benchmark/benchmark.h>
#include <cblas.h>

#include <random>
#include <vector>

#include "framework/linalg.h"
#include "framework/mxm.h"

namespace {

std::vector<double> random_symmetric(int n) {
  std::mt19937 gen(n);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> a(std::size_t(n) * n);
  for (int j = 0; j < n; ++j)
    for (int i = j; i < n; ++i) a[i + std::size_t(j) * n] = a[j + std::size_t(i) * n] = u(gen);
  return a;
}

void BM_eigql(benchmark::State& st) {
  const int n = int(st.range(0));
  const auto a = random_symmetric(n);
  std::vector<double> e(n), v(std::size_t(n) * n);
  for (auto _ : st) {
    xal::eigql(n, n, a.data(), e.data(), v.data());
    benchmark::DoNotOptimize(v.data());
  }
}

void BM_eigsym(benchmark::State& st) {
  const int n = int(st.range(0));
  const auto a0 = random_symmetric(n);
  std::vector<double> a(a0.size()), w(std::size_t(n) * n), e(n);
  int info = 0;
  for (auto _ : st) {
    st.PauseTiming();
    a = a0;
    st.ResumeTiming();
    xal::eigsym(a.data(), n, w.data(), nullptr, e.data(), info);
    benchmark::DoNotOptimize(a.data());
  }
}

struct Operands {
  int n;
  std::vector<double> a, b, c;
  explicit Operands(int order) : n(order), a(std::size_t(n) * n), b(a.size()), c(a.size()) {
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (auto& x : a) x = u(gen);
    for (auto& x : b) x = u(gen);
  }
};

void BM_mxmspc(benchmark::State& st) {
  Operands m(int(st.range(0)));
  const int n = m.n;
  for (auto _ : st) {
    xal::mxmspc(m.a.data(), 1, n, m.b.data(), 1, n, m.c.data(), 1, n, n, n, n);
    benchmark::DoNotOptimize(m.c.data());
  }
  st.counters["GFLOPS"] = benchmark::Counter(2.0 * n * n * n, benchmark::Counter::kIsIterationInvariantRate,
                                             benchmark::Counter::kIs1000);
}

void BM_dgemm(benchmark::State& st) {
  Operands m(int(st.range(0)));
  const int n = m.n;
  const int threads = int(st.range(1));
  const int saved = openblas_get_num_threads();
  if (threads > 0) openblas_set_num_threads(threads);
  for (auto _ : st) {
    cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, n, n, n, 1.0, m.a.data(), n,
                m.b.data(), n, 0.0, m.c.data(), n);
    benchmark::DoNotOptimize(m.c.data());
  }
  openblas_set_num_threads(saved);
  st.counters["GFLOPS"] = benchmark::Counter(2.0 * n * n * n, benchmark::Counter::kIsIterationInvariantRate,
                                             benchmark::Counter::kIs1000);
}

}  // namespace

BENCHMARK(BM_eigql)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_eigsym)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_mxmspc)->Arg(500)->Unit(benchmark::kMillisecond);
// Second argument: OpenBLAS threads (0: the library's default).
BENCHMARK(BM_dgemm)->Args({500, 0})->Args({500, 1})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
