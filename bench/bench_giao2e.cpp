// The two-electron part of the GIAO first-order Fock matrices of caffeine
// (24 atoms, bohr) in 6-31G* with its sp shells split (Cartesian d, 230
// functions), threshold 1e-10, full-direct, one thread: one giao2e
// (Hartree-Fock: "shif" integrals, screening "giao") against one SCF
// fockbld of the same density on the same basis. The density is that of
// the core Hamiltonian's occupied orbitals; the first-order screening
// table is its shell-pair maxima as well. After the timings: the best time
// of each and the ratio giao2e / fockbld.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/caffeine.h"
#include "framework/pool.h"
#include "framework/slv_targets.h"
#include "integrals/fock/intfock.h"
#include "integrals/setup/intbook.h"
#include "integrals/setup/settings.h"
#include "integrals/setup/twelopts.h"
#include "properties/nmr/giao2e.h"

namespace {

constexpr double kThr = 1e-10;

struct Job {
  benchlib::Caffeine c;
  std::vector<double> P;
};

const Job& job() {
  static Job j = [] {
    Job j;
    const int lcore = 20000000;
    benchlib::program_start(kThr, lcore);
    static xal::SlvTargets targets{};  // the task layer's Fock target only
    targets.int_fock = xal::int_fock;
    xal::slv_install(targets);
    j.c = benchlib::caffeine_631gs(lcore, true);
    j.P = benchlib::closed_density(j.c.ncf, j.c.nocc, benchlib::core_orbitals(j.c));
    return j;
  }();
  return j;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double g_best_giao = 1e30, g_best_fock = 1e30;

void BM_giao2e(benchmark::State& st) {
  const Job& j = job();
  xal::TwelOpts o;
  o.thresh = kThr;
  o.task = 2;
  xal::twelopts(o);
  const int ncs = j.c.ncs, ncf = j.c.ncf, ntri = ncf * (ncf + 1) / 2;
  std::vector<double> dsmax(2 * std::size_t(ncs) * ncs), F(3 * std::size_t(ntri));
  std::vector<int> fnsh(static_cast<std::size_t>(ncf)), labels(std::size_t(std::max(o.maxlabels, 1)));
  xal::shdenmax(j.c.inx, ncf, ncs, j.P.data(), dsmax.data(), fnsh.data());
  std::copy_n(dsmax.begin(), std::size_t(ncs) * ncs, dsmax.begin() + std::ptrdiff_t(ncs) * ncs);
  for (auto _ : st) {
    std::fill(F.begin(), F.end(), 0.0);
    const auto t0 = std::chrono::steady_clock::now();
    xal::Giao2eArgs a;
    a.nsuper = o.nblocks;
    a.inx = j.c.inx;
    a.ntri = ntri;
    a.thr = kThr;
    a.dsmax = dsmax.data();
    a.den = j.P.data();
    a.fock1 = F.data();
    a.labels = labels.data();
    xal::giao2e(a, 0, 0);
    g_best_giao = std::min(g_best_giao, seconds_since(t0));
    benchmark::DoNotOptimize(F.data());
  }
  st.counters["ncf"] = ncf;
  st.counters["super-blocks"] = o.nblocks;
}

void BM_fockbld(benchmark::State& st) {
  const Job& j = job();
  const xal::TwelOpts o = benchlib::fock_task(kThr);
  for (auto _ : st) {
    const auto t0 = std::chrono::steady_clock::now();
    const std::vector<double> G = benchlib::scf_fock(o.nblocks, o.maxlabels, j.c.ncf, j.c.inx, kThr, j.P);
    g_best_fock = std::min(g_best_fock, seconds_since(t0));
    benchmark::DoNotOptimize(G.data());
  }
}

BENCHMARK(BM_giao2e)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_fockbld)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (g_best_giao < 1e30 && g_best_fock < 1e30)
    std::printf("best giao2e %.3f s, best fockbld %.3f s, ratio giao2e/fockbld %.2f\n", g_best_giao,
                g_best_fock, g_best_giao / g_best_fock);
  benchmark::Shutdown();
  return 0;
}
