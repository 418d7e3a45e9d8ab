// One full-direct closed-shell Fock build of caffeine (24 atoms, bohr) in
// 6-31G* (Cartesian d, 230 functions) at the SCF's final threshold 1e-10:
// fockbld over every super-block (symmetry off), and the same J(P) - K(P)/2
// from libint2 (Debian libint2-dev 2.7.2) by the plain loop over unique
// shell quartets with density-weighted Schwarz screening at the same
// threshold, one thread. The density is P = 2 C_occ C_occ^T of the core
// Hamiltonian's orbitals. After the
// timings: the best elapsed and CPU time of each, the ratios XAL / libint2, the largest
// difference of the two matrices, and the split of XAL's time between
// calcint2 and the rest of the build (kernels, maps, bookkeeping).
// Then one B3LYP exchange-correlation build of the same density over every
// grid atom (DFTFockC through the task layer, the SCF's default grid: grid
// factor 1.25, radial and angular points by element, batches of 50,
// threshold 1e-12, grids read back from their files as in later SCF
// iterations): its best time and the point count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <libint2.hpp>
#include <string>
#include <vector>

#include "basis/basis.h"
#include "basis/bastexts.h"
#include "bench/caffeine.h"
#include "bench/libint_shells.h"
#include "dft/becke.h"
#include "dft/dftfock.h"
#include "dft/dftmem.h"
#include "dft/gridfile.h"
#include "dft/lebedev.h"
#include "dft/xcfunset.h"
#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/shelltypes.h"
#include "framework/slv.h"
#include "framework/slv_targets.h"
#include "framework/units.h"
#include "integrals/fock/intfock.h"
#include "integrals/onel/inton.h"
#include "integrals/setup/settings.h"
#include "integrals/setup/twelopts.h"

namespace {

using Vec = std::vector<double>;
// One cutoff shared by the program start, the XAL Fock task, the libint2 engine precision and the
// quartet screening below, so both builds discard integrals at the same level.
constexpr double kThr = 1e-10;

// The three pointers are copied from the Caffeine description and nothing here frees them; the
// arrays behind them must stay in place for the whole run. Only P is owned by the job.
struct Job {
  int na = 0, ncs = 0, ncf = 0, nocc = 0, nblocks = 0, maxlabels = 0;
  const int* inx = nullptr;
  const double* bas = nullptr;
  const double* nuc = nullptr;
  Vec P;  // packed total density
};

using benchlib::tri;

Vec fock_xal(const Job& j, const Vec& P) {
  return benchlib::scf_fock(j.nblocks, j.maxlabels, j.ncf, j.inx, kThr, P);
}

// Builds the shared problem once, on the first call from whichever benchmark runs first; later
// calls return the same object. That keeps set-up out of the timings as long as callers fetch the
// job before their timed loop.
const Job& job() {
  static Job j = [] {
    Job j;
    const int lcore = 20000000;
    benchlib::program_start(kThr, lcore);
    static xal::SlvTargets targets{};  // the task layer's Fock target only
    targets.int_fock = xal::int_fock;
    // The exchange-correlation benchmark goes through slvdftfk, so this entry has to be in the
    // table alongside the Fock one before the table is installed.
    targets.DFTFockC = xal::DFTFockC;
    xal::slv_install(targets);
    const benchlib::Caffeine c = benchlib::caffeine_631gs(lcore, false);
    j.na = c.na;
    j.ncs = c.ncs;
    j.ncf = c.ncf;
    j.nocc = c.nocc;
    j.inx = c.inx;
    j.bas = c.bas;
    j.nuc = c.nuc;
    const xal::TwelOpts o = benchlib::fock_task(kThr);
    j.nblocks = o.nblocks;
    j.maxlabels = o.maxlabels;
    // Density: the lowest nocc orbitals of the core Hamiltonian.
    j.P = benchlib::closed_density(j.ncf, j.nocc, benchlib::core_orbitals(c));
    return j;
  }();
  return j;
}

// ---------------------------------------------------------------- libint2

struct LibintFock {
  std::vector<libint2::Shell> shells;
  std::vector<int> first;  // first function (0-based) of each shell
  // Full ns x ns table stored by rows: pair (s1, s2) is at s1 * ns + s2, the same layout as the
  // density maxima in fock_libint.
  Vec Q;                   // Schwarz factors sqrt max |(ab|ab)| per shell pair
  int n = 0;
};

// Fetches the job first because the shells are converted from its basis tables, and initialises
// libint2 before any engine is made. The Schwarz factors are computed here once, so they are not
// part of the timed build.
const LibintFock& libint_setup() {
  static LibintFock b = [] {
    const Job& j = job();
    libint2::initialize();
    LibintFock b;
    b.n = j.ncf;
    const benchlib::LibintBasis lb = benchlib::libint_basis(j.ncs, j.inx, j.bas, true);
    b.shells = lb.shells;
    b.first = lb.first;
    b.Q = benchlib::schwarz_factors(b.shells);
    return b;
  }();
  return b;
}

// Program Cartesian component k of a shell of l -> libint2's.
int lib_index(int l, int k) {
  // The program orders d components xx, yy, zz, xy, xz, yz, while libint2 has xx, xy, xz, yy, yz,
  // zz. For example k = 1 (yy) maps to 3. The s and p orders agree, so other shells pass through
  // unchanged.
  static constexpr int kD[6] = {0, 3, 5, 1, 2, 4};
  return l == 2 ? kD[k] : k;
}

// G = J(P) - K(P)/2, square (row-major), the loop of libint2's Hartree-Fock
// example: unique quartets, degeneracy factors, symmetrised at the end.
Vec fock_libint(const LibintFock& b, const Vec& Psq) {
  const std::size_t ns = b.shells.size(), n = std::size_t(b.n);
  std::size_t maxp = 1;
  int maxl = 0;
  // The engine allocates its scratch for the longest contraction and highest angular momentum
  // given at construction, so both maxima must cover every shell.
  for (const auto& s : b.shells) maxp = std::max(maxp, s.nprim()), maxl = std::max(maxl, s.contr[0].l);
  libint2::Engine e(libint2::Operator::coulomb, int(maxp), maxl, 0);
  e.set_precision(kThr);
  // Shell-pair density maxima.
  Vec Dm(ns * ns, 0.0);
  // Largest |P| in each shell block. One number per block lets a whole quartet be screened before
  // any of its integrals is computed.
  for (std::size_t s1 = 0; s1 < ns; ++s1)
    for (std::size_t s2 = 0; s2 < ns; ++s2) {
      double m = 0.0;
      for (std::size_t f1 = 0; f1 < b.shells[s1].size(); ++f1)
        for (std::size_t f2 = 0; f2 < b.shells[s2].size(); ++f2)
          m = std::max(m, std::abs(Psq[(std::size_t(b.first[s1]) + f1) * n + std::size_t(b.first[s2]) + f2]));
      Dm[s1 * ns + s2] = m;
    }
  Vec G(n * n, 0.0);
  for (std::size_t s1 = 0; s1 < ns; ++s1) {
    const std::size_t o1 = std::size_t(b.first[s1]), n1 = b.shells[s1].size();
    const int l1 = b.shells[s1].contr[0].l;
    for (std::size_t s2 = 0; s2 <= s1; ++s2) {
      const std::size_t o2 = std::size_t(b.first[s2]), n2 = b.shells[s2].size();
      const int l2 = b.shells[s2].contr[0].l;
      const double q12 = b.Q[s1 * ns + s2];
      for (std::size_t s3 = 0; s3 <= s1; ++s3) {
        const std::size_t o3 = std::size_t(b.first[s3]), n3 = b.shells[s3].size();
        const int l3 = b.shells[s3].contr[0].l;
        // Keeps pair (s3, s4) from running past pair (s1, s2), so each unique quartet is visited
        // once. With s1 = s3 = 3 and s2 = 1, s4 stops at 1: (31|32) is left out because it is met
        // as (32|31).
        const std::size_t s4max = s1 == s3 ? s2 : s3;
        for (std::size_t s4 = 0; s4 <= s4max; ++s4) {
          // The first two blocks feed the Coulomb updates, the other four the exchange updates.
          // The factor 4 is the ratio of their prefactors below, 0.5 / 0.125.
          const double dmax = std::max(
              {4 * Dm[s1 * ns + s2], 4 * Dm[s3 * ns + s4], Dm[s1 * ns + s3], Dm[s1 * ns + s4],
               Dm[s2 * ns + s3], Dm[s2 * ns + s4]});
          // By the Schwarz inequality the product of the two factors bounds every integral of the
          // quartet. With a product of 1e-9 and dmax 0.05 the estimate is 5e-11, below 1e-10, and
          // the quartet is skipped.
          if (q12 * b.Q[s3 * ns + s4] * dmax < kThr) continue;
          const std::size_t o4 = std::size_t(b.first[s4]), n4 = b.shells[s4].size();
          const int l4 = b.shells[s4].contr[0].l;
          // Number of distinct index permutations the unique quartet stands for: 8 when all shells
          // differ, 4 for (21|21), 1 for (11|11).
          const double deg = (s1 == s2 ? 1.0 : 2.0) * (s3 == s4 ? 1.0 : 2.0) *
                             (s1 == s3 ? (s2 == s4 ? 1.0 : 2.0) : 2.0);
          e.compute(b.shells[s1], b.shells[s2], b.shells[s3], b.shells[s4]);
          const double* r = e.results()[0];
          // libint2 returns a null pointer when it has screened out the whole shell set itself.
          // Otherwise r points into the engine's own buffer, which the next compute overwrites, so
          // it is used up within this pass.
          if (r == nullptr) continue;
          for (std::size_t a = 0; a < n1; ++a)
            for (std::size_t bb = 0; bb < n2; ++bb)
              for (std::size_t c = 0; c < n3; ++c)
                for (std::size_t d = 0; d < n4; ++d) {
                  // The integrals are stored with d fastest. For four p shells, a = 1, b = 0, c =
                  // 2, d = 1 is element ((1 * 3 + 0) * 3 + 2) * 3 + 1 = 34. Only the read position
                  // is reordered; G and Psq stay in the program's function order.
                  const double v =
                      deg * r[((std::size_t(lib_index(l1, int(a))) * n2 + std::size_t(lib_index(l2, int(bb)))) * n3 +
                               std::size_t(lib_index(l3, int(c)))) * n4 + std::size_t(lib_index(l4, int(d)))];
                  const std::size_t i = o1 + a, j = o2 + bb, k = o3 + c, l = o4 + d;
                  // The prefactors count on the averaging at the end. For eight distinct
                  // permutations G(ij) receives 0.5 * 8 = 4 times P(kl) v, and halving leaves 2,
                  // the kl and lk terms of J. An exchange element receives 0.125 * 8 = 1, halved
                  // to the 1/2 of K/2.
                  G[i * n + j] += 0.5 * Psq[k * n + l] * v;
                  G[k * n + l] += 0.5 * Psq[i * n + j] * v;
                  G[i * n + k] -= 0.125 * Psq[j * n + l] * v;
                  G[j * n + l] -= 0.125 * Psq[i * n + k] * v;
                  G[i * n + l] -= 0.125 * Psq[j * n + k] * v;
                  G[j * n + k] -= 0.125 * Psq[i * n + l] * v;
                }
        }
      }
    }
  }
  // The updates reach only one of (i, j) and (j, i) for most quartets, so the two are averaged
  // into both places. Diagonal elements need no change.
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < i; ++j) G[i * n + j] = G[j * n + i] = 0.5 * (G[i * n + j] + G[j * n + i]);
  return G;
}

// Expands the packed density to a full matrix by rows. tri takes 1-based indices in either order
// here, so both triangles come from the same stored value.
Vec square(const Job& j, const Vec& P) {
  const std::size_t n = std::size_t(j.ncf);
  Vec S(n * n);
  for (int r = 1; r <= j.ncf; ++r)
    for (int c = 1; c <= j.ncf; ++c) S[std::size_t(r - 1) * n + std::size_t(c - 1)] = P[std::size_t(tri(r, c))];
  return S;
}

// The 1e30 start values lose to the first measured time, and main uses the matrices being
// non-empty, not these values, to tell whether a benchmark ran.
double g_best_xal = 1e30, g_best_libint = 1e30;
// Minimised separately from the elapsed times, so the best CPU time and the best elapsed time may
// come from different iterations.
double g_cpu_xal = 1e30, g_cpu_libint = 1e30;  // best process CPU seconds
double g_calc_share = 0.0;
Vec g_xal, g_libint;

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The process clock adds up the CPU time of all threads, so a build that used more than one would
// show CPU time above elapsed time.
double cpu_now() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

void BM_fock_xal(benchmark::State& st) {
  const Job& j = job();
  for (auto _ : st) {
    // The program's timers run on from earlier builds, so the starting values are kept and
    // subtracted to get this iteration's part.
    const double calc0 = xal::twelcom.tcalc[1], rec0 = xal::twelcom.trecalc[1];
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = cpu_now();
    g_xal = fock_xal(j, j.P);
    g_cpu_xal = std::min(g_cpu_xal, cpu_now() - c0);
    const double t = seconds_since(t0);
    // The calcint2 share is replaced only together with the best elapsed time, so the two printed
    // figures describe the same iteration. Its denominator is the program's own trecalc timer, not
    // t.
    if (t < g_best_xal) {
      g_best_xal = t;
      g_calc_share = (xal::twelcom.tcalc[1] - calc0) / (xal::twelcom.trecalc[1] - rec0);
    }
    benchmark::DoNotOptimize(g_xal.data());
  }
  st.counters["ncf"] = j.ncf;
  st.counters["super-blocks"] = j.nblocks;
}

void BM_fock_libint(benchmark::State& st) {
  const Job& j = job();
  const LibintFock& b = libint_setup();
  // Squaring the density, like the basis conversion, is done before the loop and stays out of the
  // libint2 time.
  const Vec Psq = square(j, j.P);
  for (auto _ : st) {
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = cpu_now();
    g_libint = fock_libint(b, Psq);
    g_cpu_libint = std::min(g_cpu_libint, cpu_now() - c0);
    g_best_libint = std::min(g_best_libint, seconds_since(t0));
    benchmark::DoNotOptimize(g_libint.data());
  }
  st.counters["shells"] = double(b.shells.size());
}

// ---------------------------------------------------------------- DFT

double g_best_xc = 1e30;
double g_xc_points = 0.0, g_xc_exc = 0.0, g_xc_nel = 0.0;

// Prepares the grid tables and density bounds, runs one untimed pass that writes the grid files,
// then times passes that read them back. The point count comes from those same files, so they are
// removed only at the very end.
void BM_xc_b3lyp(benchmark::State& st) {
  const Job& j = job();
  const int n = j.na;
  const std::size_t na = std::size_t(n), ncf = std::size_t(j.ncf);
  Vec xc(3 * na), rmin(na), rdist(na * na), aij(na * na), xleb(3 * xal::kLebTotal),
      wleb(xal::kLebTotal);
  std::vector<int> ian(na), atoms(na);
  xal::dft_grid_atoms(n, xc.data(), ian.data());
  // Atom numbers are 1-based; listing all of them makes each pass cover the whole molecule.
  for (int a = 0; a < n; ++a) atoms[std::size_t(a)] = a + 1;
  xal::GridSetup(n, xc.data(), ian.data(), rmin.data(), rdist.data(), aij.data(), xleb.data(),
                 wleb.data());
  int nprim = 0;
  // Each shell has 12 integers in inx, and entry 4 is the end of its primitive range. The largest
  // end is therefore the total number of primitives, the length PrimNorm needs.
  for (int s = 0; s < j.ncs; ++s) nprim = std::max(nprim, j.inx[12 * s + 4]);
  const std::size_t np = std::size_t(nprim), ncs = std::size_t(j.ncs);
  Vec prinorm(np), expmin(ncs), dmmax(ncf, 0.0);
  xal::PrimNorm(j.ncs, j.bas, j.inx, prinorm.data());
  xal::AtMinExp(0, j.ncs, j.bas, j.inx, expmin.data());
  // Largest |P| in each row, over both triangles of the symmetric density, for the screening
  // inside DFTFockC.
  for (int r = 1; r <= j.ncf; ++r)
    for (int c = 1; c <= j.ncf; ++c)
      dmmax[std::size_t(r - 1)] = std::max(dmmax[std::size_t(r - 1)], std::abs(j.P[std::size_t(tri(r, c))]));
  const std::size_t room = xal::kMaxGridPts;
  Vec xg(3 * room), wg(room), F(j.P.size());
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "bench_fock_dft";
  std::filesystem::create_directories(dir);
  // The scratch name must be set before the first pass, since the grid files are written and read
  // under it.
  xal::setchval(xal::key::scrf, (dir / "caf").string());
  double xfac = 0.0;
  // Functional number 20 appears here, in a.ifun and in dftfock_words; the three have to be
  // changed together.
  xal::XCFunSet(0, 6, 20, xfac);
  // Opens a pool mark that relmark closes after the loop, which gives back the work array taken by
  // getmem.
  xal::mmark();
  xal::DFTFockArgs a;
  a.ifun = 20;
  a.natoms = n;
  a.xnuc = xc.data();
  a.ian = ian.data();
  a.factor = 1.25;
  a.nbatch = 50;
  a.rdist = rdist.data();
  a.aij = aij.data();
  a.xleb = xleb.data();
  a.wleb = wleb.data();
  a.xgrid = xg.data();
  a.wgrid = wg.data();
  a.thrsh = 1e-12;
  a.ncf = j.ncf;
  a.ncs = j.ncs;
  a.basdat = j.bas;
  a.inx = j.inx;
  a.prinorm = prinorm.data();
  a.expmin = expmin.data();
  a.d = j.P.data();
  a.dmmax = dmmax.data();
  // Sized from the same functional, function count and batch length as the fields above; raising
  // nbatch or ncf without this call would leave the work array too short.
  a.nwork = xal::dftfock_words(20, true, j.ncf, 50);
  xal::getmem(a.nwork, a.work);
  a.f = F.data();
  a.mkgrid = -1;  // the first pass makes the grids
  xal::slvdftfk(a, n, atoms, true);
  a.mkgrid = 0;
  for (auto _ : st) {
    // Clears what the previous pass left, before the clock starts, so every timed pass begins from
    // a zero matrix.
    std::fill(F.begin(), F.end(), 0.0);
    const auto t0 = std::chrono::steady_clock::now();
    xal::slvdftfk(a, n, atoms, true);
    g_best_xc = std::min(g_best_xc, seconds_since(t0));
    benchmark::DoNotOptimize(F.data());
  }
  double points = 0.0;
  for (int atom = 1; atom <= n; ++atom) {
    int np = 0;
    // Reads each atom's grid only for its point count, reusing the xg and wg buffers that the
    // passes no longer need.
    xal::RdGRID(xal::AtomFileName("grid", atom), np, xg, wg);
    points += np;
  }
  g_xc_points = points;
  // Energy and electron count are those of the last pass. The electron count is a check on the
  // grid: it should lie close to twice the number of occupied orbitals.
  g_xc_exc = a.exc;
  g_xc_nel = a.nel;
  st.counters["points"] = points;
  xal::relmark();
  std::filesystem::remove_all(dir);
}

// Fixed iteration counts stop the library from choosing its own, and each result is the best of
// three runs.
BENCHMARK(BM_fock_xal)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_xc_b3lyp)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_fock_libint)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // A benchmark filter on the command line can leave either build out; the comparison needs both
  // matrices.
  if (!g_xal.empty() && !g_libint.empty()) {
    const Job& j = job();
    double diff = 0.0, top = 0.0;
    for (int r = 1; r <= j.ncf; ++r)
      for (int c = 1; c <= r; ++c) {
        // The XAL matrix is packed and the libint2 one is full by rows. For r = 3, c = 1 and 230
        // functions the latter is read at 2 * 230 + 0 = 460. The lower triangle suffices because
        // both are symmetric.
        const double a = g_xal[std::size_t(tri(r, c))], b = g_libint[std::size_t((r - 1) * j.ncf + c - 1)];
        diff = std::max(diff, std::abs(a - b));
        top = std::max(top, std::abs(b));
      }
    // A ratio below 1 means the XAL build was the faster one.
    std::printf("best Fock build: XAL %.3f s, libint2 %.3f s, ratio XAL/libint2 %.2f\n",
                g_best_xal, g_best_libint, g_best_xal / g_best_libint);
    std::printf("best Fock build CPU time: XAL %.3f s, libint2 %.3f s, ratio XAL/libint2 %.2f\n",
                g_cpu_xal, g_cpu_libint, g_cpu_xal / g_cpu_libint);
    std::printf("max |G_XAL - G_libint2| = %.2e (max |G| %.2f)\n", diff, top);
    std::printf("XAL: %.0f%% of the build inside calcint2\n", 100.0 * g_calc_share);
  }
  // The point count stays zero unless the exchange-correlation benchmark ran, so this line is
  // printed independently of the Fock comparison.
  if (g_xc_points > 0.0)
    std::printf("best B3LYP XC build: %.3f s over %.0f points (Exc %.6f, electrons %.6f)\n",
                g_best_xc, g_xc_points, g_xc_exc, g_xc_nel);
  benchmark::Shutdown();
  return 0;
}
