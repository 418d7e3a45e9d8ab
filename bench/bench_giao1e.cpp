// The GIAO one-electron work of caffeine (24 atoms, bohr) in 6-31G*
// (Cartesian d, 230 functions), one thread, primitive threshold 1e-10:
// giao1e (the first-order overlap and one-electron Hamiltonian, the
// potential part over the 24 nuclei, records 1 of units 61 and 62) and
// nmrorbcon for all 24 atoms (diamagnetic tensor, moment matrices h01,
// paramagnetic tensor from a random antisymmetric first-order density),
// against one closed-shell SCF Fock build (fockbld, threshold 1e-10, the
// density of the core Hamiltonian's orbitals) and against libint2 (Debian
// libint2-dev 2.7.2) computing, for the same shell pairs and every nucleus,
// the point-charge attraction integrals over the raised and lowered shells
// from which the tests assemble the same tensors: bra l-1..l+2 with ket
// l-2..l+2 as the assembly of nmr/tests/nmrref.cpp takes them
// (fifteen shell pairs of shifted l a pair and nucleus; the (l+1, l) and
// (l, l) pairs also give the potential part of giao1e). After the timings:
// the best times and the ratios (GIAO steps / Fock build, GIAO steps /
// libint2).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <libint2.hpp>
#include <random>
#include <string>
#include <vector>

#include "bench/caffeine.h"
#include "bench/libint_shells.h"
#include "derivatives/cphf/nmrfiles.h"
#include "derivatives/force/ldcommon.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv.h"
#include "framework/slv_targets.h"
#include "integrals/deriv/forcopt.h"
#include "integrals/fock/intfock.h"
#include "integrals/setup/settings.h"
#include "nmr/giao1e.h"
#include "nmr/nmrorbcon.h"
#include "nmr/nmrrec.h"

namespace {

using Vec = std::vector<double>;
constexpr double kThr = 1e-10;

struct Job {
  benchlib::Caffeine c;
  int ictr = 0, nblocks = 0, maxlabels = 0, ntri = 0;
  Vec P, D1;
};

const Job& job() {
  static Job j = [] {
    Job j;
    const int lcore = 40000000;
    benchlib::program_start(kThr, lcore);
    static xal::SlvTargets targets{};  // the Fock build and the record writes
    targets.int_fock = xal::int_fock;
    targets.wrdirec = xal::wrdirec;
    targets.rddirec = xal::rddirec;
    xal::slv_install(targets);
    j.c = benchlib::caffeine_631gs(lcore, false);
    const xal::TwelOpts o = benchlib::fock_task(kThr);
    j.nblocks = o.nblocks;
    j.maxlabels = o.maxlabels;
    j.P = benchlib::closed_density(j.c.ncf, j.c.nocc, benchlib::core_orbitals(j.c));
    j.ntri = j.c.ncf * (j.c.ncf + 1) / 2;
    std::mt19937 g(3);
    std::uniform_real_distribution<double> u(-0.1, 0.1);
    j.D1.assign(3 * std::size_t(j.ntri), 0.0);
    for (int k = 0; k < 3; ++k)
      for (int mu = 1; mu <= j.c.ncf; ++mu)
        for (int nu = 1; nu < mu; ++nu)
          j.D1[std::size_t(k * j.ntri + mu * (mu - 1) / 2 + nu - 1)] = u(g);
    xal::setival(xal::key::npsp, 0);
    xal::setival(xal::key::iarc, 9);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "bench_giao1e";
    std::filesystem::create_directories(dir);
    xal::setchval(xal::key::scrf, (dir / "caf").string());
    xal::ldcommon(1, j.ictr);
    xal::nmropen(0);
    xal::FORCOPT.thr1 = kThr;
    return j;
  }();
  return j;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double g_fock = 1e30, g_giao1e = 1e30, g_orbcon = 1e30, g_libint = 1e30;
double g_libint_calls = 0.0;

void BM_fock(benchmark::State& st) {
  const Job& j = job();
  for (auto _ : st) {
    const auto t0 = std::chrono::steady_clock::now();
    const Vec F = benchlib::scf_fock(j.nblocks, j.maxlabels, j.c.ncf, j.c.inx, kThr, j.P);
    g_fock = std::min(g_fock, seconds_since(t0));
    benchmark::DoNotOptimize(F.data());
  }
}

void BM_giao1e(benchmark::State& st) {
  const Job& j = job();
  for (auto _ : st) {
    const auto t0 = std::chrono::steady_clock::now();
    xal::giao1e(j.c.inx);
    g_giao1e = std::min(g_giao1e, seconds_since(t0));
  }
}

void BM_nmrorbcon(benchmark::State& st) {
  const Job& j = job();
  const int na = j.c.na;
  Vec S(18 * std::size_t(na)), h01(3 * std::size_t(j.ntri));
  for (auto _ : st) {
    std::fill(S.begin(), S.end(), 0.0);
    const auto t0 = std::chrono::steady_clock::now();
    for (int a = 1; a <= na; ++a) {
      xal::NmrOrbconArgs args;
      args.na = na;
      args.inx = j.c.inx;
      args.basdat = j.c.bas;
      args.xnuc = j.c.nuc;
      args.ncs = j.c.ncs;
      args.ncf = j.c.ncf;
      args.ntri = j.ntri;
      args.natoms = na;
      args.D0 = j.P.data();
      args.D1 = j.D1.data();
      args.S = S.data();
      args.h01 = h01.data();
      args.u = a;
      args.a = a;
      xal::nmrorbcon(args);
    }
    g_orbcon = std::min(g_orbcon, seconds_since(t0));
    benchmark::DoNotOptimize(S.data());
  }
  st.counters["O xx (ppm)"] = S[0];
}

// libint2: every pair of shells (sp split), every nucleus, the shells of l
// shifted by the fifteen (bra, ket) steps.
constexpr int kSteps[15][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -2}, {0, -1},
                               {0, 0},   {0, 1},  {0, 2},  {1, -2}, {1, -1},
                               {1, 0},   {1, 1},  {1, 2},  {2, -1}, {2, 1}};

void BM_libint(benchmark::State& st) {
  const Job& j = job();
  libint2::initialize();
  const benchlib::LibintBasis lb = benchlib::libint_basis(j.c.ncs, j.c.inx, j.c.bas, true);
  // The shells of every l from l-2 to l+2 (none below 0), same primitives.
  std::vector<std::vector<libint2::Shell>> shifted(lb.shells.size());
  std::size_t maxp = 1;
  int maxl = 0;
  for (std::size_t s = 0; s < lb.shells.size(); ++s) {
    const libint2::Shell& sh = lb.shells[s];
    maxp = std::max(maxp, sh.nprim());
    for (int d = -2; d <= 2; ++d) {
      const int l = sh.contr[0].l + d;
      if (l < 0) {
        shifted[s].push_back(libint2::Shell{});
        continue;
      }
      shifted[s].push_back(libint2::Shell(sh.alpha, {{l, false, sh.contr[0].coeff}}, sh.O, false));
      maxl = std::max(maxl, l);
    }
  }
  libint2::Engine e(libint2::Operator::nuclear, int(maxp), maxl, 0);
  e.set_precision(0.0);
  double calls = 0.0;
  for (auto _ : st) {
    calls = 0.0;
    const auto t0 = std::chrono::steady_clock::now();
    double sum = 0.0;
    for (int a = 0; a < j.c.na; ++a) {
      const double* r = j.c.nuc + 5 * a;
      e.set_params(
          std::vector<std::pair<double, std::array<double, 3>>>{{-1.0, {r[1], r[2], r[3]}}});
      for (std::size_t s1 = 0; s1 < lb.shells.size(); ++s1)
        for (std::size_t s2 = 0; s2 <= s1; ++s2)
          for (const auto& step : kSteps) {
            const libint2::Shell& A = shifted[s1][std::size_t(step[0] + 2)];
            const libint2::Shell& B = shifted[s2][std::size_t(step[1] + 2)];
            if (A.alpha.empty() || B.alpha.empty()) continue;
            e.compute(A, B);
            if (e.results()[0]) sum += e.results()[0][0];
            calls += 1.0;
          }
    }
    g_libint = std::min(g_libint, seconds_since(t0));
    benchmark::DoNotOptimize(sum);
  }
  g_libint_calls = calls;
  st.counters["shell pairs"] = calls;
}

BENCHMARK(BM_fock)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_giao1e)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_nmrorbcon)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_libint)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (g_fock < 1e30 && g_giao1e < 1e30 && g_orbcon < 1e30) {
    const double both = g_giao1e + g_orbcon;
    std::printf("best times: Fock build %.3f s, giao1e %.3f s, nmrorbcon (24 atoms) %.3f s\n",
                g_fock, g_giao1e, g_orbcon);
    std::printf("GIAO steps / Fock build: %.2f (target at most 0.5)\n", both / g_fock);
    if (g_libint < 1e30)
      std::printf(
          "libint2 %.3f s (%.0f shell pairs); GIAO steps / libint2: %.2f (target at most 1)\n",
          g_libint, g_libint_calls, both / g_libint);
  }
  xal::nmrclose();
  std::filesystem::remove_all(std::filesystem::temp_directory_path() / "bench_giao1e");
  benchmark::Shutdown();
  return 0;
}
