// Dense linear algebra timings: eigql against eigsym (LAPACK DSYEV) at
// orders 100, 300 and 1000; mxmspc against BLAS DGEMM at orders 100, 300
// and 1000 on one OpenBLAS thread (set inside each benchmark through
// openblas_set_num_threads(1)): mxmspc on unit-stride operands (one DGEMM)
// and on operands with every spacing doubled (the 60 x 60 buffers), and
// DGEMM also with the library's default threads.
#include <benchmark/benchmark.h>
#include <cblas.h>

#include <random>
#include <vector>

#include "framework/linalg.h"
#include "framework/mxm.h"

// OpenBLAS's thread controls, bound weakly: with another BLAS (one thread
// anyway) they are absent and the benchmarks leave the threads alone.
extern "C" {
void openblas_set_num_threads(int) __attribute__((weak));
int openblas_get_num_threads() __attribute__((weak));
}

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

// Sets the OpenBLAS threads for one benchmark (0 keeps the default).
class BlasThreads {
 public:
  explicit BlasThreads(int n) {
    if (openblas_get_num_threads == nullptr || openblas_set_num_threads == nullptr) return;
    saved_ = openblas_get_num_threads();
    if (n > 0) openblas_set_num_threads(n);
  }
  ~BlasThreads() {
    if (saved_ > 0) openblas_set_num_threads(saved_);
  }
  BlasThreads(const BlasThreads&) = delete;
  BlasThreads& operator=(const BlasThreads&) = delete;

 private:
  int saved_ = 0;
};

void flop_rate(benchmark::State& st, int n) {
  st.counters["GFLOPS"] = benchmark::Counter(2.0 * n * n * n, benchmark::Counter::kIsIterationInvariantRate,
                                             benchmark::Counter::kIs1000);
}

// Second argument: spacing gap (1 unit stride, 2 every spacing doubled).
void BM_mxmspc(benchmark::State& st) {
  const int n = int(st.range(0)), g = int(st.range(1));
  Operands m(n * g);  // room for the spread operands
  const BlasThreads one(1);
  for (auto _ : st) {
    xal::mxmspc(m.a.data(), g, n * g, m.b.data(), g, n * g, m.c.data(), g, n * g, n, n, n);
    benchmark::DoNotOptimize(m.c.data());
  }
  flop_rate(st, n);
}

// Second argument: OpenBLAS threads (0: the library's default).
void BM_dgemm(benchmark::State& st) {
  Operands m(int(st.range(0)));
  const int n = m.n;
  const BlasThreads threads(int(st.range(1)));
  for (auto _ : st) {
    cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, n, n, n, 1.0, m.a.data(), n,
                m.b.data(), n, 0.0, m.c.data(), n);
    benchmark::DoNotOptimize(m.c.data());
  }
  flop_rate(st, n);
}

}  // namespace

BENCHMARK(BM_eigql)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_eigsym)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_mxmspc)
    ->ArgsProduct({{100, 300, 1000}, {1, 2}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_dgemm)->ArgsProduct({{100, 300, 1000}, {1, 0}})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
