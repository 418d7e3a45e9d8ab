// Atomic grid construction: radial shells, pruned Lebedev levels and the
// Becke partition weight of every point.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "dft/atgrid.h"
#include "dft/becke.h"
#include "dft/lebedev.h"

namespace {

struct Mol {
  std::vector<double> xc;
  std::vector<int> ian;
};

// Benzene (bohr): six C on a ring of 2.64, six H on a ring of 4.69.
Mol benzene() {
  Mol m;
  for (int k = 0; k < 12; ++k) {
    const double r = k < 6 ? 2.6381 : 4.6915, t = (k % 6) * std::numbers::pi / 3.0;
    m.xc.insert(m.xc.end(), {r * std::cos(t), r * std::sin(t), 0.0});
    m.ian.push_back(k < 6 ? 6 : 1);
  }
  return m;
}

void BM_MkAtGrid(benchmark::State& state) {
  const Mol m = benzene();
  const int n = static_cast<int>(m.ian.size());
  std::vector<double> rmin(n), rdist(n * n), aij(n * n), xleb(3 * xal::kLebTotal),
      wleb(xal::kLebTotal), dist(n), prod(n);
  std::vector<int> list(n);
  xal::GridSetup(n, m.xc.data(), m.ian.data(), rmin.data(), rdist.data(), aij.data(), xleb.data(),
                 wleb.data());
  std::vector<double> xg(3 * 400 * 434), wg(400 * 434);
  const double f = static_cast<double>(state.range(0)) / 100.0;
  int npts = 0;
  for (auto _ : state) {
    int lang = 0;
    xal::MkAtGrid(n, m.xc.data(), m.ian.data(), 1, 0, lang, f, 0, rdist.data(), aij.data(),
                  xleb.data(), wleb.data(), dist.data(), prod.data(), list.data(), npts, xg.data(),
                  wg.data());
    benchmark::DoNotOptimize(wg.data());
  }
  state.counters["points"] = npts;
  state.SetItemsProcessed(state.iterations() * npts);
}
BENCHMARK(BM_MkAtGrid)->Arg(100)->Arg(200);

}  // namespace

BENCHMARK_MAIN();
