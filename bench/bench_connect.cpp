// Bonds from coordinates: the Sybyl path (mode 0, with its typing), the UFF
// path (1), the radius ratios (-1) and the distance test (2), and the UFF
// typing from the bonds, for 1,000 and 10,000 atoms (rounded up to whole
// waters on a 3 angstrom lattice; a lone oxygen would stop the Sybyl path)
// (targets: 20 ms and 1 s).
#include <benchmark/benchmark.h>

#include <cmath>
#include <sstream>

#include "viewer/core/bonds.h"
#include "viewer/core/model.h"

namespace {

std::unique_ptr<orvane::Model> lattice(int atoms) {
  atoms = 3 * ((atoms + 2) / 3);
  std::ostringstream err;
  auto m = orvane::create_model(err);
  const int side = 1 + int(std::cbrt(double(atoms) / 3.0));
  const double bohr = 1 / 0.52917706;
  const double d[3][3] = {{0, 0, 0}, {0.96, 0, 0}, {-0.24, 0.93, 0}};
  for (int i = 0; i < side && m->n_atoms < atoms; ++i)
    for (int j = 0; j < side && m->n_atoms < atoms; ++j)
      for (int k = 0; k < side && m->n_atoms < atoms; ++k)
        for (int a = 0; a < 3 && m->n_atoms < atoms; ++a) {
          while (m->n_atoms >= m->atom_capacity) orvane::resize_model(m.get(), err);
          const int n = m->n_atoms++;
          m->atom_types[std::size_t(n)] = a == 0 ? 7 : 0;
          m->atom_coords[n][0] = (3.0 * i + d[a][0]) * bohr;
          m->atom_coords[n][1] = (3.0 * j + d[a][1]) * bohr;
          m->atom_coords[n][2] = (3.0 * k + d[a][2]) * bohr;
        }
  return m;
}

void BM_Bonds(benchmark::State& state) {
  auto m = lattice(int(state.range(0)));
  const int mode = int(state.range(1));
  std::ostringstream err;
  for (auto _ : state) {
    if (orvane::autodetect_bonds(*m, mode, err) <= 0) state.SkipWithError("no bonds");
  }
}
BENCHMARK(BM_Bonds)
    ->ArgsProduct({{1000, 10000}, {0, 1, -1, 2}})
    ->Unit(benchmark::kMillisecond);

void BM_UffTypes(benchmark::State& state) {
  auto m = lattice(int(state.range(0)));
  std::ostringstream err;
  orvane::autodetect_bonds(*m, 1, err);
  for (auto _ : state) benchmark::DoNotOptimize(orvane::autodetect_ff_symbols(*m, 1, err));
}
BENCHMARK(BM_UffTypes)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
