// The closed-shell one-matrix Fock kernels alone, on synthetic batches of
// caffeine 6-31G*'s most frequent classes (shells of 1, 4 and 6 functions,
// 230 functions) and of pair-sum classes of spherical p and d shells: 30
// quartets of four disjoint shells each, one part, half of the values (in
// threshold units) at or below 0.5. Time per call
// and per value; fock_s1 takes the classes with one function in shell 4;
// coul_n1 (Coulomb only) some of the same classes.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "integrals/fock/fockkern.h"
#include "integrals/setup/intbook.h"

namespace {

constexpr int kNcf = 230, kRows = 30;

struct Batch {
  std::array<int, 4> sizes{};
  std::vector<int> labels, counts, map;
  std::vector<double> X, D, F;
  int slot = 0;
};

Batch make_batch(std::array<int, 4> s) {
  Batch b;
  b.sizes = s;
  b.slot = s[0] * s[1] * s[2] * s[3];
  b.labels.resize(std::size_t(4 * kRows));
  b.counts.assign(kRows, 1);
  b.map.resize(std::size_t(kNcf * kNcf));
  xal::trimap(kNcf, b.map.data());
  unsigned v = 12345u;
  auto next = [&] {
    v = v * 1103515245u + 12345u;
    return (v >> 8) & 0xffffu;
  };
  // Four disjoint shells per quartet: slots of 6 functions, each shell in
  // its own slot.
  for (int i = 0; i < kRows; ++i) {
    int slots[4];
    for (int q = 0; q < 4; ++q) {
      bool fresh;
      do {
        slots[q] = int(next() % (kNcf / 6));
        fresh = true;
        for (int p = 0; p < q; ++p) fresh = fresh && slots[p] != slots[q];
      } while (!fresh);
      b.labels[std::size_t(4 * i + q)] = 6 * slots[q];
    }
  }
  b.X.resize(std::size_t(kRows * b.slot));
  for (double& x : b.X) {
    const double u = double(next()) / 65536.0;
    x = (u < 0.5 ? 1.0 : 30.0) * (next() & 1 ? u : -u);
  }
  b.D.resize(std::size_t(kNcf * (kNcf + 1) / 2));
  for (std::size_t p = 0; p < b.D.size(); ++p) b.D[p] = 0.01 * double(p % 17) - 0.07;
  b.F.assign(b.D.size(), 0.0);
  return b;
}

using Kernel = void (*)(int, const double*, double*, const double*, const int*, int, int, int,
                        const int*, const int*, const int*);

// Time per call of kern (or, when s4 is 1, of one_s4) on the batch of the
// benchmark's class.
void run_kernel(benchmark::State& st, Kernel kern, Kernel one_s4) {
  const std::array<int, 4> s{int(st.range(0)), int(st.range(1)), int(st.range(2)),
                             int(st.range(3))};
  Batch b = make_batch(s);
  const Kernel k = s[3] == 1 ? one_s4 : kern;
  for (auto _ : st) {
    k(kNcf, b.X.data(), b.F.data(), b.D.data(), b.map.data(), kRows, 1, b.slot, b.labels.data(),
      b.sizes.data(), b.counts.data());
    benchmark::ClobberMemory();
  }
  st.counters["ns/value"] = benchmark::Counter(
      double(st.iterations()) * kRows * b.slot,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_fockkern(benchmark::State& st) { run_kernel(st, xal::fock_n1, xal::fock_s1); }
// The Coulomb-only kernel (pure functionals) on the same batches.
void BM_coulkern(benchmark::State& st) { run_kernel(st, xal::coul_n1, xal::coul_n1); }

BENCHMARK(BM_coulkern)
    ->Args({4, 1, 4, 1})
    ->Args({4, 4, 4, 4})
    ->Args({6, 4, 4, 4})
    ->Args({6, 4, 6, 4})
    ->Args({6, 6, 6, 4});

BENCHMARK(BM_fockkern)
    ->Args({4, 1, 4, 1})
    ->Args({4, 4, 4, 1})
    ->Args({6, 4, 4, 1})
    ->Args({6, 4, 6, 1})
    ->Args({4, 4, 4, 4})
    ->Args({6, 1, 4, 4})
    ->Args({6, 4, 4, 4})
    ->Args({6, 4, 6, 4})
    ->Args({6, 6, 6, 4})
    ->Args({5, 5, 5, 5})
    ->Args({5, 5, 5, 3})
    ->Args({5, 5, 3, 5})
    ->Args({5, 3, 5, 5});

}  // namespace

BENCHMARK_MAIN();
