// Opening a viewer file without connectivity: reading, the box, the force-
// field types and the bonds by the distance test, for 1,000 and 10,000
// atoms (targets: 50 ms and 1 s on one thread). Loading the last frame of a
// 1,000-atom, 1,000-frame trajectory once the frames are counted, and a
// 500-mode spectrum (targets: 5 ms each).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "viewer/calc/spectrum.h"
#include "viewer/core/readers.h"

namespace {

// Water molecules on a cubic lattice of 3 angstrom.
std::string lattice_file(int atoms) {
  const std::string name =
      "/tmp/bench_viewer_read_" + std::to_string(::getpid()) + "_" + std::to_string(atoms) + ".xlr";
  std::ofstream f(name);
  f << "$coord\n";
  const int side = 1 + int(std::cbrt(double(atoms) / 3.0));
  int n = 0;
  for (int i = 0; i < side && n < atoms; ++i)
    for (int j = 0; j < side && n < atoms; ++j)
      for (int k = 0; k < side && n < atoms; ++k) {
        const double x = 3.0 * i, y = 3.0 * j, z = 3.0 * k;
        const char* sym[3] = {"O", "H", "H"};
        const double d[3][3] = {{0, 0, 0}, {0.96, 0, 0}, {-0.24, 0.93, 0}};
        for (int a = 0; a < 3 && n < atoms; ++a, ++n)
          f << x + d[a][0] << ' ' << y + d[a][1] << ' ' << z + d[a][2] << ' ' << sym[a] << '\n';
      }
  f << "$end\n";
  return name;
}

void BM_GetInput(benchmark::State& state) {
  const std::string name = lattice_file(int(state.range(0)));
  const orvane::Config c;
  for (auto _ : state) {
    orvane::ReadFlags flags;
    std::ostringstream out, err;
    auto m = orvane::get_input(name, flags, c, out, err);
    benchmark::DoNotOptimize(m.get());
    if (!m || m->n_bonds == 0) state.SkipWithError("no molecule or no bonds");
  }
  std::remove(name.c_str());
}
BENCHMARK(BM_GetInput)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A job's trajectory of `frames` frames of `atoms` atoms beside `xlr`.
void trajectory_file(const std::string& xlr, int atoms, int frames) {
  std::string t = xlr.substr(0, xlr.rfind('.')) + ".trajec";
  std::FILE* f = std::fopen(t.c_str(), "w");
  for (int s = 1; s <= frames; ++s) {
    std::fprintf(f, "Dynamics step: %8d\n", s);
    for (int a = 0; a < atoms; ++a)
      std::fprintf(f, "%-2s%23.7f%15.7f%15.7f\n", a % 3 ? "h" : "o", 0.01 * s, 3.0 * a, -0.5);
  }
  std::fclose(f);
}

void BM_TrajectoryLastFrame(benchmark::State& state) {
  const int atoms = 1000, frames = 1000;
  const std::string name = lattice_file(atoms);
  trajectory_file(name, atoms, frames);
  std::ostringstream err;
  auto m = orvane::create_model(err);
  if (!m || !orvane::grow_model_to(*m, atoms, 0, err)) {
    state.SkipWithError("no model");
    return;
  }
  m->n_atoms = atoms;
  if (!m->props->traj_coords.alloc(atoms, 3) || orvane::read_traj_file(name, *m, -1, err) != frames) {
    state.SkipWithError("trajectory not counted");
    return;
  }
  for (auto _ : state) {
    if (orvane::read_traj_file("", *m, frames - 1, err) != frames - 1) state.SkipWithError("no frame");
    benchmark::DoNotOptimize(m->props->traj_coords[atoms - 1][0]);
  }
  std::remove(name.c_str());
  std::remove((name.substr(0, name.rfind('.')) + ".trajec").c_str());
}
BENCHMARK(BM_TrajectoryLastFrame)->Unit(benchmark::kMillisecond);

void BM_Spectrum500Modes(benchmark::State& state) {
  std::ostringstream err;
  auto m = orvane::create_model(err);
  orvane::PropBlock& p = *m->props;
  p.n_modes = 500;
  for (int k = 0; k < 500; ++k) {
    p.vib_modes[std::size_t(k)].frequency = 100.0f + 7.0f * float(k);
    p.vib_modes[std::size_t(k)].ir_intensity = float(1 + k % 37);
  }
  p.disp->freq_half_width = float(0.0025 * 7.0 * 499);
  const orvane::Config c;
  for (auto _ : state) {
    orvane::DrawList dl = orvane::freq_expose(*m, 1200, 300, c);
    benchmark::DoNotOptimize(dl.strips.data());
  }
}
BENCHMARK(BM_Spectrum500Modes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
