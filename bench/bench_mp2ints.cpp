// All X matrices of the MP2 integral routes for caffeine (24 atoms, bohr)
// in 6-31G* (Cartesian d, 230 functions) at the MP2 threshold 1e-10, one
// thread: for every shell pair (ics >= kcs, descending as the MP2 module
// walks them) the small-memory route mp2intsml over whole shells and the
// large-memory route int_lmp2b, with screening maxima of one (the Schwarz
// test alone). Against them libint2 (Debian libint2-dev 2.7.2) computing the
// same shell quartets by the same loops: (ics j | kcs l) for every j, l whose
// Schwarz product (the task's Schwarz matrix) reaches thr^2, each unordered
// pair of pairs once when ics = kcs, the sp shells as libint2's s and p
// shells. Also the generic driver (calcint2 "fock", unit density maxima)
// over the task's unique quartets, whose time the routes' times are set
// against. After the timings: the best times, the ratios, and a checksum of
// each side (the sum of every integral the loops take, with its
// multiplicity) as a check that the three compute the same numbers. The
// routes' times are those of their calls alone (the checksum's sums left
// out). BENCH_ROUTE=1 or 2 forces the integral route (default: automatic,
// route 1 for caffeine at this threshold, as the run prints).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <libint2.hpp>
#include <vector>

#include "bench/caffeine.h"
#include "bench/libint_shells.h"
#include "framework/depot.h"
#include "framework/pool.h"
#include "integrals/engine/blkstate.h"
#include "integrals/engine/sbwalk.h"
#include "integrals/setup/settings.h"
#include "integrals/setup/twotask.h"
#include "mp2/canonical/intlmp2b.h"
#include "mp2/canonical/mp2intsml.h"

namespace {

using Vec = std::vector<double>;
constexpr double kThr = 1e-10;

struct Job {
  int ncs = 0, ncf = 0, nblocks = 0, maxlabels = 0;
  const int* inx = nullptr;
  const double* bas = nullptr;
  std::vector<int> fnsh;  // the shell of each function
  Vec D;                  // screening maxima, all 1
  Vec S;                  // the task's Schwarz matrix
  int first(int s) const { return inx[12 * (s - 1) + 10] + 1; }
  int last(int s) const { return inx[12 * (s - 1) + 9]; }
  int nf(int s) const { return last(s) - first(s) + 1; }
  double schwarz(int a, int b) const {
    return S[std::size_t(std::max(a, b) - 1) + std::size_t(ncs) * std::size_t(std::min(a, b) - 1)];
  }
};

const Job& job() {
  static Job j = [] {
    Job j;
    const int lcore = 40000000;
    benchlib::program_start(kThr, lcore);
    const benchlib::Caffeine c = benchlib::caffeine_631gs(lcore, false);
    j.ncs = c.ncs;
    j.ncf = c.ncf;
    j.inx = c.inx;
    j.bas = c.bas;
    // The route: automatic (caffeine: route 1), or forced by BENCH_ROUTE.
    if (const char* e = std::getenv("BENCH_ROUTE")) xal::setival("iroute", std::atoi(e));
    const xal::TaskResult r = xal::twoinitm(kThr, 5);
    std::printf("route %d\n", xal::twelcom.iroute);
    j.nblocks = r.nblocks;
    j.maxlabels = r.maxlabels;
    j.fnsh.resize(std::size_t(j.ncf));
    for (int s = 1; s <= j.ncs; ++s)
      for (int f = j.first(s); f <= j.last(s); ++f) j.fnsh[std::size_t(f - 1)] = s;
    j.D.assign(std::size_t(j.ncs) * j.ncs, 1.0);
    const double* S = xal::pool_doubles(xal::twelcom.schwarz, std::int64_t(j.ncs) * j.ncs).data();
    j.S.assign(S, S + std::size_t(j.ncs) * j.ncs);
    return j;
  }();
  return j;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double g_small = 1e30, g_large = 1e30, g_libint = 1e30, g_generic = 1e30;
double g_sum_small = 0.0, g_sum_large = 0.0, g_sum_libint = 0.0;
double g_blk_small = 0.0, g_blk_large = 0.0;  // blocking seconds of the best run
std::int64_t g_ints = 0, g_quartets = 0;

// The small route over every shell pair: the sum of X thr; the seconds of
// the route's calls alone into seconds.
double small_route(xal::Mp2Routes& r, double& seconds) {
  const Job& j = job();
  xal::PassStats stats;
  xal::BlockState st(xal::twelcom, stats);
  const std::size_t n = std::size_t(j.ncf);
  Vec X(n * n * 36);
  std::vector<int> jl(n), ll(n), cols(n);
  double sum = 0.0;
  std::int64_t ints = 0;
  for (int ics = j.ncs; ics >= 1; --ics)
    for (int kcs = ics; kcs >= 1; --kcs) {
      const auto t0 = std::chrono::steady_clock::now();
      const xal::Mp2Ints out = xal::mp2intsml(st, r, j.inx, kThr, ics, j.first(ics), j.last(ics), kcs,
                                              j.first(kcs), j.last(kcs), j.fnsh.data(), j.D.data(), 0,
                                              X.data(), jl.data(), ll.data(), cols.data());
      seconds += seconds_since(t0);
      ints += out.nint;
      if (out.nint == 0) continue;
      const std::size_t slab = n * n * std::size_t(j.nf(ics) * j.nf(kcs));
      for (int c = 0; c < out.nj; ++c)
        for (std::size_t e = 0; e < std::size_t(j.nf(ics) * j.nf(kcs)); ++e) {
          const double* col = X.data() + n * (std::size_t(jl[std::size_t(c)] - 1) + n * e);
          for (int p = 0; p < out.nl; ++p) sum += col[ll[std::size_t(p)] - 1];
        }
      (void)slab;
    }
  g_ints = ints;
  std::printf("small route: %lld block quartets, %lld selected, %lld offered to the primitive "
              "screening, %lld kept\n",
              (long long)stats.nqall, (long long)stats.nqsel, (long long)stats.nqtot,
              (long long)stats.nqcomp);
  return sum * kThr;
}

// The large route over every shell pair: the sum of its compact X thr, the
// route's seconds into seconds.
double large_route(xal::Mp2Routes& r, double& seconds) {
  const Job& j = job();
  xal::PassStats stats;
  xal::BlockState st(xal::twelcom, stats);
  const std::size_t n = std::size_t(j.ncf);
  const std::int64_t reccap = 8 * std::int64_t(n * n), valcap = reccap * 36;
  static std::vector<std::int16_t> records(std::size_t(6 * reccap));
  static Vec values(static_cast<std::size_t>(valcap)), X(static_cast<std::size_t>(valcap));
  std::vector<int> jl(n), ll(n), jm(n), lm(n);
  double sum = 0.0;
  for (int ics = j.ncs; ics >= 1; --ics)
    for (int kcs = ics; kcs >= 1; --kcs) {
      xal::Lmp2Buffers b;
      b.records = records.data();
      b.values = values.data();
      b.X = X.data();
      b.reccap = reccap;
      b.valcap = valcap;
      b.xcap = valcap;
      const auto t0 = std::chrono::steady_clock::now();
      const xal::Lmp2Ints out = xal::int_lmp2b(st, r, j.inx, kThr, ics, kcs, j.fnsh.data(),
                                               j.D.data(), 0, ll.data(), jl.data(), lm.data(),
                                               jm.data(), b);
      seconds += seconds_since(t0);
      if (out.nint == 0) continue;
      const std::int64_t nx = std::int64_t(out.nl) * out.nj * j.nf(ics) * j.nf(kcs);
      for (std::int64_t e = 0; e < nx; ++e) sum += X[std::size_t(e)];
    }
  return sum * kThr;
}

// libint2 over the same shell quartets; the sum of their integrals with the
// multiplicity they have in X (2 for an unordered pair of two different
// pairs when ics = kcs).
struct Lib {
  std::vector<libint2::Shell> shells;
  std::vector<std::vector<int>> parts;  // the libint2 shells of each shell
};
const Lib& lib() {
  static Lib b = [] {
    const Job& j = job();
    libint2::initialize();
    Lib b;
    const benchlib::LibintBasis lb = benchlib::libint_basis(j.ncs, j.inx, j.bas, true);
    b.shells = lb.shells;
    b.parts.resize(std::size_t(j.ncs));
    std::size_t k = 0;
    for (int s = 1; s <= j.ncs; ++s) {
      const int type = j.inx[12 * (s - 1) + 11];
      b.parts[std::size_t(s - 1)].push_back(int(k++));
      if (type == 3) b.parts[std::size_t(s - 1)].push_back(int(k++));
    }
    return b;
  }();
  return b;
}

double libint_loops() {
  const Job& j = job();
  const Lib& b = lib();
  std::size_t maxp = 1;
  int maxl = 0;
  benchlib::shell_limits(b.shells, maxp, maxl);
  libint2::Engine e(libint2::Operator::coulomb, int(maxp), maxl, 0);
  e.set_precision(kThr);
  const double T = kThr * kThr;
  double sum = 0.0;
  std::int64_t quartets = 0;
  auto pk = [](int a, int c) { return a >= c ? a * (a - 1) / 2 + c : c * (c - 1) / 2 + a; };
  for (int ics = j.ncs; ics >= 1; --ics)
    for (int kcs = ics; kcs >= 1; --kcs)
      for (int js = 1; js <= j.ncs; ++js) {
        const double xij = j.schwarz(ics, js);
        for (int ls = 1; ls <= j.ncs; ++ls) {
          if (xij * j.schwarz(kcs, ls) < T) continue;
          double w = 1.0;
          if (ics == kcs) {
            const int p1 = pk(ics, js), p2 = pk(kcs, ls);
            if (p1 < p2) continue;
            w = p1 == p2 ? 1.0 : 2.0;
          }
          ++quartets;
          for (int a : b.parts[std::size_t(ics - 1)])
            for (int c : b.parts[std::size_t(js - 1)])
              for (int d : b.parts[std::size_t(kcs - 1)])
                for (int f : b.parts[std::size_t(ls - 1)]) {
                  e.compute(b.shells[std::size_t(a)], b.shells[std::size_t(c)],
                            b.shells[std::size_t(d)], b.shells[std::size_t(f)]);
                  const double* r = e.results()[0];
                  if (r == nullptr) continue;
                  const std::size_t n = b.shells[std::size_t(a)].size() * b.shells[std::size_t(c)].size() *
                                        b.shells[std::size_t(d)].size() * b.shells[std::size_t(f)].size();
                  double s = 0.0;
                  for (std::size_t k = 0; k < n; ++k) s += r[k];
                  sum += w * s;
                }
        }
      }
  g_quartets = quartets;
  return sum;
}

// The generic driver over every super-block of the task ("fock", unit
// density maxima): its batches' values are folded into a sum.
double generic_pass() {
  const Job& j = job();
  xal::PassStats stats;
  xal::BlockState st(xal::twelcom, stats);
  st.scrwd = "fock";
  st.denmax = 1.0;
  std::vector<int> labels(std::size_t(std::max(j.maxlabels, 1)) * 4);
  const xal::BatchWalk w("fock", kThr, j.inx, j.D.data(), labels.data(), 1, j.nblocks);
  double sum = 0.0;
  xal::for_each_batch(st, w, [&](const xal::BatchView& v) {
    const std::size_t n = std::size_t(v.b.nquart) * std::size_t(v.b.qsize) * std::size_t(v.b.ncomb);
    for (std::size_t k = 0; k < n; ++k) sum += v.values[k];
  });
  std::printf("generic: %lld block quartets, %lld selected, %lld offered to the primitive "
              "screening, %lld kept\n",
              (long long)stats.nqall, (long long)stats.nqsel, (long long)stats.nqtot,
              (long long)stats.nqcomp);
  return sum;
}

// One of the two routes: its best time, blocking seconds and checksum.
template <double (*Route)(xal::Mp2Routes&, double&)>
void BM_mp2_route(benchmark::State& st, double& best, double& blocking, double& sum) {
  job();
  for (auto _ : st) {
    xal::Mp2Routes r;
    double t = 0.0;
    sum = Route(r, t);
    st.SetIterationTime(t);
    if (t < best) best = t, blocking = r.timeblks;
    benchmark::DoNotOptimize(sum);
  }
}
void BM_mp2_small(benchmark::State& st) {
  BM_mp2_route<small_route>(st, g_small, g_blk_small, g_sum_small);
  st.counters["integrals"] = double(g_ints);
}
void BM_mp2_large(benchmark::State& st) {
  BM_mp2_route<large_route>(st, g_large, g_blk_large, g_sum_large);
}

void BM_mp2_libint(benchmark::State& st) {
  lib();
  for (auto _ : st) {
    const auto t0 = std::chrono::steady_clock::now();
    g_sum_libint = libint_loops();
    g_libint = std::min(g_libint, seconds_since(t0));
  }
  st.counters["quartets"] = double(g_quartets);
}

void BM_generic_fock(benchmark::State& st) {
  job();
  for (auto _ : st) {
    const auto t0 = std::chrono::steady_clock::now();
    const double s = generic_pass();
    g_generic = std::min(g_generic, seconds_since(t0));
    benchmark::DoNotOptimize(s);
  }
}

BENCHMARK(BM_mp2_small)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();
BENCHMARK(BM_mp2_large)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();
BENCHMARK(BM_mp2_libint)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_generic_fock)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::printf("best: small route %.3f s (blocking %.3f s), large route %.3f s (blocking %.3f s), "
              "libint2 %.3f s, generic driver %.3f s\n",
              g_small, g_blk_small, g_large, g_blk_large, g_libint, g_generic);
  if (g_libint < 1e30) {
    std::printf("ratio to libint2: small %.2f, large %.2f\n", g_small / g_libint, g_large / g_libint);
    std::printf("ratio to the generic driver's unique quartets: small %.2f, large %.2f\n",
                g_small / g_generic, g_large / g_generic);
    std::printf("checksums: small %.12e, large %.12e, libint2 %.12e (relative %.1e, %.1e)\n",
                g_sum_small, g_sum_large, g_sum_libint,
                std::abs(g_sum_small - g_sum_libint) / std::abs(g_sum_libint),
                std::abs(g_sum_large - g_sum_libint) / std::abs(g_sum_libint));
  }
  benchmark::Shutdown();
  return 0;
}
