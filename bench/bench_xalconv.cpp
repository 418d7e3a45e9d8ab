// The converter on a finished job of 1,000 atoms with orbitals: hydrogen
// atoms on a cubic lattice of 1.5 angstrom, an s shell of three primitives
// each (1,000 functions), 520 orbitals as an SCF of 500 occupied orbitals
// writes them (target: well under a second on one thread).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "jobfiles/mosfile.h"
#include "viewer/convert/convert.h"

namespace {

// The sizes here drive each file job_files writes. 1,000 atoms fill the 10 x 10 x 10 lattice
// exactly, and the electron count given by $nalpha equals kOcc.
constexpr int kAtoms = 1000, kOcc = 500;

// Writes the control, coordinate, basis and orbital files under one base path and returns that
// path, or an empty string when WriteMOS reports an error. The process id in the directory name
// keeps concurrent runs apart.
std::string job_files() {
  const std::string dir = "/tmp/bench_xalconv_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  const std::string base = dir + "/big";
  std::ofstream(base + ".control") << "$natoms   " << kAtoms << "\n$nalpha   " << kOcc
                                   << "\n$nbeta        0\n$wavefunc  RHF\n$energy      -500.0\n$end\n";
  std::ofstream coord(base + ".coord");
  coord << "$coordinates\n";
  char line[160];
  for (int i = 0; i < kAtoms; ++i) {
    // The decimal digits of i are the lattice indices: atom 237 sits at x index 7, y index 3, z
    // index 2. The step of 2.8346 is 1.5 angstrom in bohr.
    const double x = 2.8346 * (i % 10), y = 2.8346 * ((i / 10) % 10), z = 2.8346 * (i / 100);
    std::snprintf(line, sizeof line, "%-8s  %20.14f%20.14f%20.14f%20.14f%20.14f\n", "h", x, y, z,
                  1.0, 1.00794);
    coord << line;
  }
  // Unlike the temporary streams, coord stays open until the function returns, so its last lines
  // may reach the disk only then. The converter must not run before that.
  coord << "$end\n";
  std::ofstream(base + ".basis") << "$nbasis   " << kAtoms << "\n$nshell   " << kAtoms
                                 << "\n$nprim    " << 3 * kAtoms << "\n$basis\nfor       h       \n"
                                 << "s                3.4252509   0.1543290\n"
                                    "                 0.6239137   0.5353281\n"
                                    "                 0.1688554   0.4446345\n$end\n";
  const int nmo = xal::mos_columns(kAtoms, kOcc);
  std::vector<double> C(std::size_t(kAtoms) * std::size_t(nmo)), eps(static_cast<std::size_t>(nmo));
  // The coefficients are repeatable, within 0.1 of zero and not orthonormal. The energies rise
  // steadily: with 520 columns the last is -1.0 + 0.003 * 519 = 0.557.
  for (std::size_t k = 0; k < C.size(); ++k) C[k] = std::sin(0.37 * double(k)) * 0.1;
  for (int k = 0; k < nmo; ++k) eps[std::size_t(k)] = -1.0 + 0.003 * k;
  const std::string mos = base + ".mos";
  if (xal::WriteMOS(kAtoms, nmo, C.data(), eps.data(), true, int(mos.size()), mos, 1) != 0)
    return "";
  return base;
}

void BM_ConvertJob(benchmark::State& state) {
  const std::string base = job_files();
  if (base.empty()) {
    state.SkipWithError("job files not written");
    return;
  }
  for (auto _ : state) {
    std::ostringstream out, err;
    const int rc = xalconv::convert(base + ".out", "out", out, err);
    benchmark::DoNotOptimize(out.str().size());
    // A zero return code alone is not enough: output without $scfmo would mean the orbital part,
    // the bulk of the job, was not timed.
    if (rc != 0 || out.str().find("$scfmo") == std::string::npos)
      state.SkipWithError(("no orbitals: " + err.str()).c_str());
  }
  std::filesystem::remove_all(std::filesystem::path(base).parent_path());
}
BENCHMARK(BM_ConvertJob)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
