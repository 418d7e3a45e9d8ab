// The COSMO cavity at the default card (closed cavity, nspa 92, nppa 1082
// with the fixed direction set, solvent radius 1.3 angstrom, COSMO radii):
// cosmo_radii and cosmo_surf of caffeine (24 atoms, bench/caffeine.h) and
// of the all-trans alkane C33H68 (101 atoms), against one closed-shell
// Fock build of caffeine in 6-31G* at 1e-10 (fockbld, full direct, as
// bench_fock), one thread. After the timings: the best time of each, the
// segment counts and the ratio of the caffeine cavity to the Fock build.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/caffeine.h"
#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv.h"
#include "framework/slv_targets.h"
#include "framework/units.h"
#include "integrals/fock/intfock.h"
#include "properties/cosmo/cosmo.h"

// Declared by hand in place of an OpenBLAS header; main calls it before the benchmarks run.
extern "C" void openblas_set_num_threads(int);

namespace {

using Vec = std::vector<double>;
constexpr double kThr = 1e-10;

// What the Fock benchmark needs, prepared once by fock_job(). P is owned here; inx and inuc only
// refer to data kept elsewhere.
struct FockJob {
  int ncf = 0, nblocks = 0, maxlabels = 0, nocc = 0, na = 0;
  const int* inx = nullptr;
  int inuc = 0;  // the caffeine nuclear-data block
  Vec P;
};

// The all-trans chain C33H68 (bohr): C-C 1.54, C-H 1.09 angstrom,
// tetrahedral angles, every hydrogen pair across the chain's plane.
std::vector<benchlib::Atom> alkane(int nc) {
  constexpr double A = 1.889725991249198;
  // Half the tetrahedral angle splits the C-C bond into 1.257 angstrom along the chain and 0.889
  // across it.
  const double half = 0.5 * 109.47 * M_PI / 180.0;
  const double dx = 1.54 * std::sin(half) * A, dy = 1.54 * std::cos(half) * A;
  const double ch = 1.09 * A;
  std::vector<benchlib::Atom> at;
  std::vector<benchlib::Atom> h;
  for (int i = 0; i < nc; ++i) {
    const double s = i % 2 == 0 ? 1.0 : -1.0;
    // Carbons alternate between +dy/2 and -dy/2, so neighbours are a full dy apart.
    const double x = i * dx, y = 0.5 * s * dy;
    at.push_back({"c", 6, x, y, 0.0});
    // Two hydrogens away from the chain, above and below its plane.
    for (double z : {1.0, -1.0})
      h.push_back({"h", 1, x, y + s * ch * std::cos(half), z * ch * std::sin(half)});
    // Each end carbon gets a third hydrogen in the direction where the next carbon would be, but
    // at the C-H distance. For 33 carbons that makes 66 + 2 hydrogens, 101 atoms in all.
    if (i == 0 || i == nc - 1) {
      const double ex = i == 0 ? -1.0 : 1.0;
      h.push_back({"h", 1, x + ex * ch * std::sin(half), y - s * ch * std::cos(half), 0.0});
    }
  }
  // Carbons come first, then the hydrogens.
  at.insert(at.end(), h.begin(), h.end());
  return at;
}

// The default card's settings, as cosmo_init leaves them.
void default_card() {
  xal::setrval(xal::key::c_rsolv, 1.3 * xal::getrvalf(xal::key::angs));
  xal::setrval(xal::key::c_disex, 10.0);
  xal::setrval(xal::key::c_routf, 0.85);
  xal::setrval(xal::key::c_phsran, 0.0);
  xal::setrval(xal::key::c_ampran, 0.00001);
  xal::setival(xal::key::c_lcavit, 1);
  // The counts 92, 32 and 1082 are repeated as literals in build(), in its array sizes and in the
  // cosmo_surf call. Change them together, or the arrays no longer fit the settings.
  xal::setival(xal::key::c_nspa, 92);
  xal::setival(xal::key::c_nsph, 32);
  xal::setival(xal::key::c_nppa, 1082);
  xal::setchval(xal::key::c_cradt, "cosmo");
  // The file name points into the system's temporary directory, away from the working directory;
  // creating a directory that already exists is no error.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "bench_cosmo";
  std::filesystem::create_directories(dir);
  xal::setchval(xal::key::c_sude, (dir / "job.cosmo_sude").string());
}

// Starts the program, loads caffeine and sets the default card on the first call; later calls
// return the same job. Every benchmark here calls it first, so each can also run alone under a
// filter.
const FockJob& fock_job() {
  static FockJob j = [] {
    FockJob j;
    const int lcore = 20000000;
    benchlib::program_start(kThr, lcore);
    // Static, so the table outlives the lambda that installs it.
    static xal::SlvTargets targets{};
    targets.int_fock = xal::int_fock;
    xal::slv_install(targets);
    const benchlib::Caffeine c = benchlib::caffeine_631gs(lcore, false);
    j.ncf = c.ncf;
    j.nocc = c.nocc;
    j.na = c.na;
    j.inx = c.inx;
    // Remembered because build() changes this key; the benchmarks use the copy to switch back to
    // caffeine.
    j.inuc = xal::getivalf(xal::key::inuc);
    const xal::TwelOpts o = benchlib::fock_task(kThr);
    j.nblocks = o.nblocks;
    j.maxlabels = o.maxlabels;
    // The density comes from core orbitals, so no SCF has to converge before the Fock build can be
    // timed.
    j.P = benchlib::closed_density(j.ncf, j.nocc, benchlib::core_orbitals(c));
    default_card();
    return j;
  }();
  return j;
}

// A molecule's nuclear-data block in the pool (taken once, kept).
int nuclear_block(const std::vector<benchlib::Atom>& atoms) {
  int inuc = 0;
  xal::getmem(5 * int(atoms.size()), inuc);
  for (std::size_t k = 0; k < atoms.size(); ++k) {
    // Five words per atom, charge and coordinates first. Atom k starts at inuc + 5k, so the 101
    // atoms of the alkane take 505 words.
    double* r = xal::bl(inuc + 5 * int(k));
    r[0] = atoms[k].q;
    r[1] = atoms[k].x;
    r[2] = atoms[k].y;
    r[3] = atoms[k].z;
    xal::set_atom_label(r, atoms[k].sym);
  }
  return inuc;
}

struct Cavity {
  int natoms = 0, nps = 0, npspher = 0;
  double area = 0.0, volume = 0.0;
};

// cosmo_radii and cosmo_surf of the molecule of the block at inuc.
Cavity build(int inuc, int natoms) {
  // The molecule is chosen through this key, which keeps pointing to the block after the return. A
  // caller that used another block must set it back.
  xal::setival(xal::key::inuc, inuc);
  const std::size_t n = std::size_t(natoms);
  Vec crad(n), coord(3 * n);
  std::vector<int> iz(n);
  int maxnps = 0, nratom = 0;
  // Must come before the allocations below: it supplies maxnps, which sizes the segment arrays,
  // and nratom, which cosmo_surf takes.
  xal::cosmo_radii(natoms, crad.data(), coord.data(), iz.data(), maxnps, nratom);
  const std::size_t m = 2 * std::size_t(maxnps);
  // The work arrays are allocated inside the timed call, so their cost is part of the cavity time.
  Vec cosurf(3 * m), ar(m), dirsm(3 * 92), dirsmh(3 * 32), dirvec(3 * 1082), dirtm(3 * 1082),
      xyzcav(3 * n), srad(n), tm(9 * n);
  std::vector<int> iatsp(m), nar(m), nsetf(m), nset(n * 1082);
  xal::cosmo_surf(nratom, maxnps, 92, 32, 1082, coord.data(), iz.data(), crad.data(), cosurf.data(),
                  ar.data(), iatsp.data(), dirsm.data(), dirsmh.data(), dirvec.data(), dirtm.data(),
                  xyzcav.data(), srad.data(), tm.data(), nar.data(), nsetf.data(), nset.data());
  // Counts, area and volume are read back from the key table, where the next cavity would replace
  // them.
  return {natoms, xal::getivalf(xal::key::c_nps), xal::getivalf(xal::key::c_npsphe),
          xal::getrvalf(xal::key::c_area), xal::getrvalf(xal::key::c_volume)};
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Best times in seconds, kept across repeated calls of a benchmark function. 1e30 means that the
// benchmark did not run, which main tests before printing.
double g_fock = 1e30, g_caf = 1e30, g_alk = 1e30;
Cavity g_caf_cav, g_alk_cav;

void BM_fock_caffeine(benchmark::State& st) {
  const FockJob& j = fock_job();
  xal::setival(xal::key::inuc, j.inuc);
  for (auto _ : st) {
    const auto t0 = std::chrono::steady_clock::now();
    const Vec F = benchlib::scf_fock(j.nblocks, j.maxlabels, j.ncf, j.inx, kThr, j.P);
    g_fock = std::min(g_fock, seconds_since(t0));
    benchmark::DoNotOptimize(F.data());
  }
}

void BM_cavity_caffeine(benchmark::State& st) {
  const FockJob& j = fock_job();
  for (auto _ : st) {
    const auto t0 = std::chrono::steady_clock::now();
    g_caf_cav = build(j.inuc, j.na);
    g_caf = std::min(g_caf, seconds_since(t0));
  }
  xal::setival(xal::key::inuc, j.inuc);
  st.counters["nps"] = g_caf_cav.nps;
}

void BM_cavity_c33h68(benchmark::State& st) {
  const FockJob& j = fock_job();
  // Both are static because the library may call this function several times while it settles the
  // iteration count; the pool block is then taken only once.
  static const std::vector<benchlib::Atom> chain = alkane(33);
  static const int inuc = nuclear_block(chain);
  for (auto _ : st) {
    const auto t0 = std::chrono::steady_clock::now();
    g_alk_cav = build(inuc, int(chain.size()));
    g_alk = std::min(g_alk, seconds_since(t0));
  }
  // Back to caffeine, since build() left the key on the alkane's block.
  xal::setival(xal::key::inuc, j.inuc);
  st.counters["nps"] = g_alk_cav.nps;
}

// The Fock build runs exactly three times; the cavities repeat until at least one second has been
// measured.
BENCHMARK(BM_fock_caffeine)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_cavity_caffeine)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_cavity_c33h68)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  openblas_set_num_threads(1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // A filter on the command line can leave benchmarks out, so each line is printed only if its
  // time exists, and the ratio only if both do.
  if (g_caf < 1e30) {
    std::printf("caffeine cavity: %.2f ms, %d segments (%d on the spheres), area %.4f, volume %.4f au\n",
                1e3 * g_caf, g_caf_cav.nps, g_caf_cav.npspher, g_caf_cav.area, g_caf_cav.volume);
  }
  if (g_alk < 1e30) {
    std::printf("C33H68 cavity: %.2f ms, %d segments (%d on the spheres), area %.4f, volume %.4f au\n",
                1e3 * g_alk, g_alk_cav.nps, g_alk_cav.npspher, g_alk_cav.area, g_alk_cav.volume);
  }
  if (g_fock < 1e30) std::printf("caffeine 6-31G* Fock build: %.3f s\n", g_fock);
  if (g_fock < 1e30 && g_caf < 1e30)
    std::printf("caffeine cavity / Fock build: %.2f %%\n", 100.0 * g_caf / g_fock);
  return 0;
}
