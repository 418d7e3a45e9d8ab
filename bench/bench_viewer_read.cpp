// Opening a viewer file without connectivity: reading, the box, the force-
// field types and the bonds by the distance test, for 1,000 and 10,000
// atoms (targets: 50 ms and 1 s on one thread).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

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

}  // namespace

BENCHMARK_MAIN();
