// The two-electron part of the GIAO first-order Fock matrices of caffeine
// (24 atoms, bohr) in 6-31G* with its sp shells split (Cartesian d, 230
// functions), threshold 1e-10, full-direct, one thread: one giao2e
// (Hartree-Fock: "shif" integrals, screening "giao") against one SCF
// fockbld of the same density on the same basis. The density is that of
// the core Hamiltonian's occupied orbitals; the first-order screening
// table is its shell-pair maxima as well. After the timings: the best time
// of each and the ratio giao2e / fockbld. Then the NMR step's first-order
// Fock matrices as a run makes them, giao1e followed by giao2drv (records
// 1 of .fock1, .over1, the screening record the density's maxima), timed
// together, against NWChem's time for the same work of the same molecule
// (bench/giao_caffeine_nwchem.sh gives it; pass its seconds as the
// environment variable NWCHEM_GIAO_SECONDS to print the ratio).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "bench/caffeine.h"
#include "derivatives/cphf/nmrfiles.h"
#include "derivatives/force/ldcommon.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv_targets.h"
#include "integrals/deriv/forcopt.h"
#include "integrals/fock/intfock.h"
#include "integrals/setup/intbook.h"
#include "integrals/setup/settings.h"
#include "integrals/setup/twelopts.h"
#include "nmr/giao1e.h"
#include "nmr/giao2drv.h"
#include "nmr/giao2e.h"
#include "nmr/nmrrec.h"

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
    static xal::SlvTargets targets{};  // the Fock build, the GIAO pass, the records
    targets.int_fock = xal::int_fock;
    targets.giao2e = xal::giao2e;
    targets.wrdirec = xal::wrdirec;
    targets.rddirec = xal::rddirec;
    xal::slv_install(targets);
    j.c = benchlib::caffeine_631gs(lcore, true);
    j.P = benchlib::closed_density(j.c.ncf, j.c.nocc, benchlib::core_orbitals(j.c));
    // The NMR step's records and settings.
    for (auto k : {xal::key::npsp, xal::key::incore, xal::key::indisk, xal::key::nslv,
                   xal::key::malk})
      xal::setival(k, 0);
    xal::setival(xal::key::iarc, 9);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "bench_giao2e";
    std::filesystem::create_directories(dir);
    xal::setchval(xal::key::scrf, (dir / "caf").string());
    int ictr = 0;
    xal::ldcommon(1, ictr);
    xal::nmropen(0);
    xal::FORCOPT.thr1 = kThr;
    xal::FORCOPT.thr2 = kThr;
    xal::PoolWord id = 0;
    xal::getmem(xal::PoolWord(j.P.size()), id);
    std::copy(j.P.begin(), j.P.end(), xal::bl(id));
    xal::setival(xal::key::lden, int(id));
    const int ncs = j.c.ncs;
    std::vector<double> mx(std::size_t(ncs) * ncs);
    std::vector<int> fnsh(static_cast<std::size_t>(j.c.ncf));
    xal::shdenmax(j.c.inx, j.c.ncf, ncs, j.P.data(), mx.data(), fnsh.data());
    xal::wrdirec(69, 1, ncs * ncs, mx.data());
    return j;
  }();
  return j;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double g_best_giao = 1e30, g_best_fock = 1e30, g_best_step = 1e30;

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

// giao1e, then giao2drv: the first-order Fock matrices of an NMR step.
void BM_nmr_fock1(benchmark::State& st) {
  const Job& j = job();
  for (auto _ : st) {
    const auto t0 = std::chrono::steady_clock::now();
    xal::mmark();
    xal::giao1e(j.c.inx);
    xal::giao2drv(0, 0.0, j.c.inx);
    xal::relmark();
    g_best_step = std::min(g_best_step, seconds_since(t0));
  }
}

BENCHMARK(BM_giao2e)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_fockbld)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_nmr_fock1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (g_best_giao < 1e30 && g_best_fock < 1e30)
    std::printf("best giao2e %.3f s, best fockbld %.3f s, ratio giao2e/fockbld %.2f\n", g_best_giao,
                g_best_fock, g_best_giao / g_best_fock);
  if (g_best_step < 1e30) {
    std::printf("best giao1e + giao2drv %.3f s\n", g_best_step);
    if (const char* nw = std::getenv("NWCHEM_GIAO_SECONDS"))
      std::printf("ratio (giao1e + giao2drv) / NWChem %.3f\n", g_best_step / std::atof(nw));
  }
  benchmark::Shutdown();
  return 0;
}
