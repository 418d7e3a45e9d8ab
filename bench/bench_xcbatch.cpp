// Batch kernels of the exchange-correlation build on one batch of 50
// points with 60 significant functions out of 200 at every point.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "dft/rhofock.h"
#include "dft/xcfock.h"

namespace {

// Sparse batch in row form: the entries of point k (0-based) lie at ipt[k] up to ipt[k+1] in idx
// and val, and at three times those offsets in grd. With 60 functions per point ipt runs 0, 60,
// 120 up to 3000. The offsets are 0-based, but the function numbers in idx and the point numbers
// in keep start at 1.
struct BatchData {
  int npts = 50, ncf = 200, per = 60;
  std::vector<int> ipt{0}, idx, keep;
  std::vector<double> val, grd, vmax, d, dmax, rho, drho, w, v, vg, f;
  BatchData() {
    // The fixed seed gives every benchmark the same batch, so timings of separate runs stay
    // comparable.
    std::mt19937 gen(1);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<int> fns(ncf);
    for (int i = 0; i < ncf; ++i) fns[i] = i + 1;
    for (int k = 0; k < npts; ++k) {
      std::shuffle(fns.begin(), fns.end(), gen);
      std::vector<int> pick(fns.begin(), fns.begin() + per);
      // The shuffle picks distinct functions in random order; sorting makes the indices ascend
      // within each point.
      std::sort(pick.begin(), pick.end());
      double vm = 0;
      for (int m : pick) {
        idx.push_back(m);
        val.push_back(u(gen));
        vm = std::max(vm, std::abs(val.back()));
        for (int c = 0; c < 3; ++c) grd.push_back(u(gen));
      }
      ipt.push_back(int(idx.size()));
      vmax.push_back(vm);
      keep.push_back(k + 1);
    }
    // One triangle of a symmetric matrix, diagonal included: 200 * 201 / 2 = 20100 elements. f has
    // the same size.
    d.resize(std::size_t(ncf) * (ncf + 1) / 2);
    for (double& x : d) x = 0.1 * u(gen);
    // Since u lies in [-1, 1), no density element exceeds 0.1 in magnitude, so 0.1 is a valid
    // bound for every function.
    dmax.assign(ncf, 0.1);
    rho.resize(npts);
    drho.resize(3 * npts);
    w.assign(npts, 0.01);
    v.assign(npts, -0.5);
    vg.assign(3 * npts, 0.05);
    f.assign(d.size(), 0.0);
  }
};

void BM_RhoFockC(benchmark::State& st) {
  BatchData b;
  for (auto _ : st) {
    xal::RhoFockC(b.npts, b.ncf, 1e-10, b.ipt.data(), b.d.data(), b.dmax.data(), b.val.data(),
                  b.idx.data(), b.vmax.data(), b.rho.data());
    benchmark::DoNotOptimize(b.rho.data());
  }
}
BENCHMARK(BM_RhoFockC);

void BM_DRhoFockC(benchmark::State& st) {
  BatchData b;
  // The constructor leaves rho at zero. The gradient kernel is given a density of 1.0 at every
  // point instead, far above the 1e-10 passed with it.
  std::fill(b.rho.begin(), b.rho.end(), 1.0);
  for (auto _ : st) {
    xal::DRhoFockC(b.npts, b.ncf, 1e-10, b.ipt.data(), b.d.data(), b.dmax.data(), b.val.data(),
                   b.grd.data(), b.idx.data(), b.vmax.data(), b.rho.data(), b.drho.data());
    benchmark::DoNotOptimize(b.drho.data());
  }
}
BENCHMARK(BM_DRhoFockC);

void BM_XCFockC(benchmark::State& st) {
  BatchData b;
  // The functional number comes from the Arg values at registration, so 1 and 5 are timed as
  // separate benchmarks.
  const int ifun = int(st.range(0));
  for (auto _ : st) {
    xal::XCFockC(ifun, b.npts, b.ncf, b.ipt.data(), 1e-10, b.w.data(), b.v.data(), b.vg.data(),
                 b.val.data(), b.grd.data(), b.idx.data(), b.keep.data(), b.f.data());
    benchmark::DoNotOptimize(b.f.data());
  }
}
BENCHMARK(BM_XCFockC)->Arg(1)->Arg(5);

}  // namespace

BENCHMARK_MAIN();
