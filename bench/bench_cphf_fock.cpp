// The first-order Fock matrices of a CPHF pass against one SCF Fock build:
// caffeine (24 atoms, bohr) in 6-31G* (Cartesian d, 230 functions),
// full-direct at 1e-10, symmetry off, one thread. The first-order
// densities of a pass of natb atoms are D1 = C_occ U^T + U C_occ^T with
// random U (3 natb of them), C_occ the lowest orbitals of the core
// Hamiltonian; the SCF build (fockbld) takes P = 2 C_occ C_occ^T of the
// same orbitals on the same integral task. Times one CphfFockC build for
// natb 1, 4 and 8 and one fockbld; prints the best time of each, the
// ratios to the SCF build and the share of calcint2 in the SCF build.
//
// psi4 1.3.2's DirectJK with the same 3 natb left/right pairs:
// bench/cphf_fock_psi4.py (PYTHONPATH=/usr/lib/x86_64-linux-gnu).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/caffeine.h"
#include "integrals/fock/cphffock.h"
#include "framework/depot.h"
#include "framework/pool.h"
#include "framework/slv.h"
#include "framework/slv_targets.h"
#include "integrals/engine/blkstate.h"
#include "integrals/setup/intbook.h"
#include "integrals/setup/settings.h"
#include "integrals/setup/twelopts.h"

namespace {

using Vec = std::vector<double>;
constexpr double kThr = 1e-10;

using benchlib::tri;

struct Job {
  int ncs = 0, ncf = 0, nocc = 0, ntri = 0, nblocks = 0, maxlabels = 0;
  const int* inx = nullptr;
  Vec C;  // occupied orbitals, ncf x nocc by columns
  Vec P;  // 2 C C^T, packed
};

const Job& job() {
  static Job j = [] {
    Job j;
    const int lcore = 20000000;
    benchlib::program_start(kThr, lcore);
    static xal::SlvTargets targets{};
    targets.int_fock = xal::int_fock;
    xal::slv_install(targets);
    const benchlib::Caffeine c = benchlib::caffeine_631gs(lcore, false);
    j.ncs = c.ncs;
    j.ncf = c.ncf;
    j.nocc = c.nocc;
    j.ntri = c.ncf * (c.ncf + 1) / 2;
    j.inx = c.inx;
    const xal::TwelOpts o = benchlib::fock_task(kThr);
    j.nblocks = o.nblocks;
    j.maxlabels = o.maxlabels;
    // Orbitals of the core Hamiltonian.
    j.C = benchlib::core_orbitals(c);
    j.P = benchlib::closed_density(j.ncf, j.nocc, j.C);
    return j;
  }();
  return j;
}

// 3 natb first-order densities C U^T + U C^T (U random in [-0.5, 0.5]),
// perturbation index fastest.
Vec first_order(const Job& j, int natb) {
  const int n3 = 3 * natb, n = j.ncf;
  std::mt19937 g(7);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  Vec D(std::size_t(j.ntri) * n3);
  Vec U(std::size_t(n) * j.nocc);
  for (int m = 0; m < n3; ++m) {
    for (double& x : U) x = u(g);
    for (int r = 1; r <= n; ++r)
      for (int s = 1; s <= r; ++s) {
        double v = 0.0;
        for (int k = 0; k < j.nocc; ++k) {
          const std::size_t a = std::size_t(k * n);
          v += j.C[a + r - 1] * U[a + s - 1] + U[a + r - 1] * j.C[a + s - 1];
        }
        D[std::size_t(m) + std::size_t(n3) * std::size_t(tri(r, s))] = v;
      }
  }
  return D;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double g_best_scf = 1e30;
double g_best_cphf[9] = {1e30, 1e30, 1e30, 1e30, 1e30, 1e30, 1e30, 1e30, 1e30};
double g_calc_scf = 0.0;

void BM_scf_fockbld(benchmark::State& st) {
  const Job& j = job();
  for (auto _ : st) {
    const double calc0 = xal::twelcom.tcalc[1];
    const auto t0 = std::chrono::steady_clock::now();
    const Vec F = benchlib::scf_fock(j.nblocks, j.maxlabels, j.ncf, j.inx, kThr, j.P);
    const double t = seconds_since(t0);
    if (t < g_best_scf) g_best_scf = t, g_calc_scf = (xal::twelcom.tcalc[1] - calc0) / t;
    benchmark::DoNotOptimize(F.data());
  }
}

void BM_cphf_fock(benchmark::State& st) {
  const Job& j = job();
  const int natb = int(st.range(0)), n3 = 3 * natb;
  const Vec D = first_order(j, natb);
  std::vector<int> atflag(std::size_t(natb), 0), labels(std::size_t(std::max(j.maxlabels, 1))),
      fnsh(std::size_t(j.ncf));
  Vec dmax(std::size_t(j.ntri)), DM(std::size_t(j.ncs) * j.ncs);
  xal::dens1max(atflag.data(), natb, D.data(), j.ntri, dmax.data());
  xal::shdenmax(j.inx, j.ncf, j.ncs, dmax.data(), DM.data(), fnsh.data());
  for (auto _ : st) {
    Vec F(D.size(), 0.0);
    xal::CphfFockArgs a;
    a.atflag = atflag.data();
    a.natb = natb;
    a.nsblk = j.nblocks;
    a.inx = j.inx;
    a.ntri = j.ntri;
    a.thrC = kThr;
    a.fnsh = fnsh.data();
    a.DM = DM.data();
    a.D = D.data();
    a.F = F.data();
    a.labels = labels.data();
    const auto t0 = std::chrono::steady_clock::now();
    xal::CphfFockC(a);
    const double t = seconds_since(t0);
    g_best_cphf[natb] = std::min(g_best_cphf[natb], t);
    benchmark::DoNotOptimize(F.data());
  }
  st.counters["densities"] = n3;
}

}  // namespace

BENCHMARK(BM_scf_fockbld)->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK(BM_cphf_fock)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kSecond)->Iterations(2);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\nbest times (one thread): SCF fockbld %.2f s (calcint2 %.0f %%)\n", g_best_scf,
              100.0 * g_calc_scf);
  for (int natb : {1, 4, 8})
    if (g_best_cphf[natb] < 1e29)
      std::printf("CphfFockC natb %d (%2d densities): %.2f s, ratio to the SCF build %.2f\n", natb,
                  3 * natb, g_best_cphf[natb], g_best_cphf[natb] / g_best_scf);
  return 0;
}
