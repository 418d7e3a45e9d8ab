// First-derivative two-electron integrals of caffeine (24 atoms, bohr) in
// 6-31G* with its sp shells split (Cartesian d, 230 functions), threshold
// 1e-10, one thread: every super-block through calcint2 with the word
// "forc" (unit density maxima, so the screening is the Schwarz test with
// the factor 36 of "forc"), and libint2's first-derivative integrals
// (Debian libint2-dev 2.7.2) over the unique shell quartets that are not
// on one atom and pass 6 Q(ij) Q(kl) >= thr, primitive screening at the
// same threshold. Both sum their values so that nothing is optimised
// away. After the timings: the best time of each and the ratio XAL /
// libint2, with the quartet counts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <libint2.hpp>
#include <vector>

#include "bench/caffeine.h"
#include "bench/libint_shells.h"
#include "framework/pool.h"
#include "integrals/engine/blkstate.h"
#include "integrals/engine/sbwalk.h"
#include "integrals/setup/settings.h"
#include "integrals/setup/twelopts.h"

namespace {

constexpr double kThr = 1e-10;

struct Job {
  benchlib::Caffeine c;
  int nblocks = 0, maxlabels = 0;
};

const Job& job() {
  static Job j = [] {
    Job j;
    const int lcore = 20000000;
    benchlib::program_start(kThr, lcore);
    j.c = benchlib::caffeine_631gs(lcore, true);
    xal::TwelOpts o;
    o.thresh = kThr;
    o.task = 3;
    xal::twelopts(o);
    j.nblocks = o.nblocks;
    j.maxlabels = o.maxlabels;
    return j;
  }();
  return j;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double g_best_xal = 1e30, g_best_libint = 1e30, g_nq_xal = 0, g_nq_libint = 0;

void BM_forc_xal(benchmark::State& st) {
  const Job& j = job();
  const int ncs = j.c.ncs;
  std::vector<double> dens(std::size_t(ncs) * ncs, 1.0);
  std::vector<int> labels(std::size_t(std::max(j.maxlabels, 1)));
  for (auto _ : st) {
    const auto t0 = std::chrono::steady_clock::now();
    xal::PassStats stats;
    xal::BlockState bs(xal::twelcom, stats);
    bs.scrwd = "forc";
    bs.denmax = 1.0;
    double sum = 0.0, nq_all = 0.0;
    const xal::BatchWalk w("forc", kThr, j.c.inx, dens.data(), labels.data(), 1, j.nblocks);
    xal::for_each_batch(bs, w, [&](const xal::BatchView& v) {
      const std::size_t n = std::size_t(9) * v.b.nquart * v.b.qsize * v.b.ncomb;
      for (std::size_t k = 0; k < n; ++k) sum += v.values[k];
      nq_all += v.b.nquart;
    });
    g_best_xal = std::min(g_best_xal, seconds_since(t0));
    g_nq_xal = nq_all;
    benchmark::DoNotOptimize(sum);
  }
  st.counters["quartets"] = g_nq_xal;
}

void BM_forc_libint(benchmark::State& st) {
  const Job& j = job();
  libint2::initialize();
  const benchlib::LibintBasis lb = benchlib::libint_basis(j.c.ncs, j.c.inx, j.c.bas, true);
  const std::vector<libint2::Shell>& sh = lb.shells;
  const std::size_t ns = sh.size();
  std::size_t maxp = 1;
  int maxl = 0;
  benchlib::shell_limits(sh, maxp, maxl);
  const std::vector<double> Q = benchlib::schwarz_factors(sh);
  auto same = [&](std::size_t a, std::size_t b) { return sh[a].O == sh[b].O; };
  libint2::Engine e(libint2::Operator::coulomb, int(maxp), maxl, 1);
  e.set_precision(kThr);
  for (auto _ : st) {
    const auto t0 = std::chrono::steady_clock::now();
    double sum = 0.0, nq = 0.0;
    for (std::size_t s1 = 0; s1 < ns; ++s1)
      for (std::size_t s2 = 0; s2 <= s1; ++s2)
        for (std::size_t s3 = 0; s3 <= s1; ++s3)
          for (std::size_t s4 = 0; s4 <= (s1 == s3 ? s2 : s3); ++s4) {
            if (same(s1, s2) && same(s1, s3) && same(s1, s4)) continue;
            if (6.0 * Q[s1 * ns + s2] * Q[s3 * ns + s4] < kThr) continue;
            e.compute(sh[s1], sh[s2], sh[s3], sh[s4]);
            const std::size_t n = sh[s1].size() * sh[s2].size() * sh[s3].size() * sh[s4].size();
            nq += 1.0;
            for (int t = 0; t < 9; ++t) {
              const double* r = e.results()[std::size_t(t)];
              if (r == nullptr) continue;
              for (std::size_t k = 0; k < n; ++k) sum += r[k];
            }
          }
    g_best_libint = std::min(g_best_libint, seconds_since(t0));
    g_nq_libint = nq;
    benchmark::DoNotOptimize(sum);
  }
  st.counters["quartets"] = g_nq_libint;
}

BENCHMARK(BM_forc_xal)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_forc_libint)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (g_nq_xal > 0 && g_nq_libint > 0)
    std::printf("best forc pass: XAL %.3f s (%.0f quartets), libint2 %.3f s (%.0f quartets), "
                "ratio XAL/libint2 %.2f\n",
                g_best_xal, g_nq_xal, g_best_libint, g_nq_libint, g_best_xal / g_best_libint);
  benchmark::Shutdown();
  return 0;
}
