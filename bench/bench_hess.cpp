// The Hessian's terms at fixed density for benzene in 6-31G* (sp shells
// split, Cartesian d, 102 functions, C1, one thread): the two-electron
// term Tr{D0 G(D0,g2)} (hess2e2 at threg2 1e-10) and the one-electron
// terms (HesOvlKin, VneHess, HesNucRep). The density is a model one
// (elements decaying with the distance of their functions' atoms); the
// screening sees magnitudes like an SCF density's. Prints the best time
// of each term; compare with psi4 1.3.2's "Hess: JK" and "Hess: V/T/S"
// timers of hessian('scf') (scf_type direct) and NWChem 7.0.2's term lines
// (bench/hess_benzene.nw) in the closing notes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/caffeine.h"
#include "derivatives/hessian/hes2e.h"
#include "driver/driver.h"
#include "framework/slv.h"
#include "derivatives/hessian/hesnuc.h"
#include "derivatives/hessian/hesovlkin.h"
#include "derivatives/hessian/vnehess.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "integrals/setup/settings.h"
#include "integrals/setup/twotask.h"

namespace {

constexpr double kThr = 1e-10;
constexpr int kLcore = 30000000;

// Benzene, bohr.
constexpr double kA = 1.8897261246;
constexpr benchlib::Atom kBenzene[] = {
    {"c", 6, 0.0, 1.396792 * kA, 0.0},          {"c", 6, 1.209657 * kA, 0.698396 * kA, 0.0},
    {"c", 6, 1.209657 * kA, -0.698396 * kA, 0.0}, {"c", 6, 0.0, -1.396792 * kA, 0.0},
    {"c", 6, -1.209657 * kA, -0.698396 * kA, 0.0}, {"c", 6, -1.209657 * kA, 0.698396 * kA, 0.0},
    {"h", 1, 0.0, 2.484212 * kA, 0.0},          {"h", 1, 2.151390 * kA, 1.242106 * kA, 0.0},
    {"h", 1, 2.151390 * kA, -1.242106 * kA, 0.0}, {"h", 1, 0.0, -2.484212 * kA, 0.0},
    {"h", 1, -2.151390 * kA, -1.242106 * kA, 0.0}, {"h", 1, -2.151390 * kA, 1.242106 * kA, 0.0}};

struct Job {
  benchlib::Caffeine m;
  int ictr = 0, ih = 0, id = 0;
  std::vector<double> D, W;
};

Job& job() {
  static Job j = [] {
    Job j;
    benchlib::program_start(kThr, kLcore);
    xal::slv_install(xal::slv_default_targets());
    j.m = benchlib::molecule_631gs(kBenzene, int(std::size(kBenzene)), kLcore, true, "benzene");
    j.ictr = xal::getivalf(xal::key::ictr);
    xal::twoinits(kLcore, 0, 1, 1, 0, 0, 0, kThr, 91, 1, 0);
    const int ncf = j.m.ncf, n = 3 * j.m.na;
    std::vector<int> atom(static_cast<std::size_t>(ncf));
    for (int s = 0, f = 0; s < j.m.ncs; ++s)
      for (int k = 0; k < (j.m.inx[12 * s + 3] + 1) * j.m.inx[12 * s + 2]; ++k) atom[std::size_t(f++)] = j.m.inx[12 * s + 1];
    for (int a = 0; a < ncf; ++a)
      for (int b = 0; b <= a; ++b) {
        const double* ra = j.m.nuc + 5 * (atom[std::size_t(a)] - 1);
        const double* rb = j.m.nuc + 5 * (atom[std::size_t(b)] - 1);
        double r2 = 0.0;
        for (int d = 1; d <= 3; ++d) r2 += (ra[d] - rb[d]) * (ra[d] - rb[d]);
        const double v = 0.3 * std::exp(-r2 / 8.0) * (a == b ? 2.0 : std::cos(0.7 * (a + 2 * b)));
        j.D.push_back(v);
        j.W.push_back(-0.5 * v);
      }
    xal::getmem(xal::PoolWord(n) * n, j.ih);
    xal::getmem(xal::PoolWord(j.D.size()), j.id);
    std::copy(j.D.begin(), j.D.end(), xal::bl(j.id));
    for (auto [k, v] : {std::pair<std::string_view, int>{xal::key::lhess, j.ih}, {xal::key::ldensi, j.id},
                        {xal::key::ndum, 0}, {xal::key::ndum1, 0}, {xal::key::incore, 0},
                        {xal::key::printh, 0}})
      xal::setival(k, v);
    xal::setrval(xal::key::threg2, kThr);
    return j;
  }();
  return j;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double g_two = 1e30, g_one = 1e30;

void BM_hess2e2(benchmark::State& st) {
  Job& j = job();
  for (auto _ : st) {
    const auto t0 = std::chrono::steady_clock::now();
    xal::PoolMark mark;
    xal::hess2e2(0, 0.0, true, j.ictr);
    g_two = std::min(g_two, seconds_since(t0));
    benchmark::DoNotOptimize(xal::bl(j.ih)[0]);
  }
}

void BM_one_electron(benchmark::State& st) {
  Job& j = job();
  const int n = 3 * j.m.na;
  std::vector<double> H(std::size_t(n * n));
  const double none[9] = {};
  for (auto _ : st) {
    const auto t0 = std::chrono::steady_clock::now();
    xal::HesNucRep(j.m.na, j.m.nuc, H.data());
    xal::HesOvlKin(j.m.na, j.m.inx, 0, 0, none, j.m.bas, j.m.ncs, j.D.data(), j.W.data(), H.data());
    xal::VneHess(j.m.na, j.m.inx, j.m.bas, j.m.nuc, j.m.ncs, j.D.data(), H.data());
    g_one = std::min(g_one, seconds_since(t0));
    benchmark::DoNotOptimize(H[0]);
  }
}

BENCHMARK(BM_hess2e2)->Iterations(2)->Unit(benchmark::kSecond);
BENCHMARK(BM_one_electron)->Iterations(2)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::printf("benzene 6-31G* (%d functions): Tr{D0 G(D0,g2)} %.2f s, one-electron terms %.2f s\n",
              job().m.ncf, g_two, g_one);
  return 0;
}
