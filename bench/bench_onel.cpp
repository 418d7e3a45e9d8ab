// One-electron matrices of a 100-atom molecule in 6-31G* (25 formaldehyde
// molecules on a grid, 850 functions): the overlap and the core Hamiltonian
// (kinetic energy plus the attraction of all 100 nuclei) through inton,
// and the same three operators through libint2 (Debian libint2-dev, its
// default screening, one thread) over the same shells, each stored as a
// packed triangle.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include <libint2.hpp>

#include "basis/basis.h"
#include "bench/libint_shells.h"
#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "integrals/onel/inton.h"

namespace {

struct Molecule {
  std::vector<double> nuc;  // 5 reals a centre
  std::vector<int> inx;
  std::vector<double> bas;
  int na = 0, ncs = 0, ncf = 0;
};

// The molecule and its basis, read by the basis reader from the test file.
const Molecule& molecule() {
  static Molecule m = [] {
    Molecule m;
    xal::setival(xal::key::accu, 15);
    xal::depotini();
    xal::physcon();
    xal::io::OpenSpec null;
    xal::io::open(6, "/dev/null", null);
    xal::setival(xal::key::iout, 6);
    xal::setrval(xal::key::ithr, 1e-10);
    xal::setival(xal::key::iprn, 0);
    int st = 0;
    xal::allocwork(4000000, st);
    xal::meminit(0);
    int first = 0;
    xal::getmem(0, first);
    const struct {
      const char* sym;
      double q, x, y, z;
    } unit[4] = {{"c", 6, 0.0, 0.0, -1.14},
                 {"o", 8, 0.0, 0.0, 1.13},
                 {"h", 1, 0.0, 1.77, -2.24},
                 {"h", 1, 0.0, -1.77, -2.24}};
    for (int k = 0; k < 25; ++k) {
      const double off[3] = {6.5 * (k % 3), 6.5 * ((k / 3) % 3), 7.5 * (k / 9)};
      for (const auto& a : unit) {
        double r[5] = {a.q, a.x + off[0], a.y + off[1], a.z + off[2], 0.0};
        xal::set_atom_label(r, a.sym);
        m.nuc.insert(m.nuc.end(), r, r + 5);
      }
    }
    m.na = 100;
    xal::setival(xal::key::na, m.na);
    xal::io::OpenSpec old;
    old.status = xal::io::Status::Old;
    xal::io::open(45, std::string(XAL_SOURCE_DIR) + "/integrals/tests/data/6-31gs.bas", old);
    int nbf = 0, nsh = 0, npsp = 0, nradp = 0, nelpsp = 0;
    xal::basin(45, "", 0, m.nuc.data(), nbf, nsh, m.ncf, m.ncs, m.bas, m.inx, npsp, nradp, nelpsp,
               6, 55, 56);
    xal::io::close(45);
    xal::basnorm(m.ncs, m.inx.data(), m.bas.data());
    return m;
  }();
  return m;
}

void BM_inton_S_H(benchmark::State& st) {
  const Molecule& m = molecule();
  std::vector<double> s(std::size_t(m.ncf) * (m.ncf + 1) / 2), h(s.size());
  for (auto _ : st) {
    xal::inton(0, 0, s.data(), m.inx.data(), 0, 0, m.bas.data(), m.nuc.data(), m.ncs);
    xal::inton(1, m.na, h.data(), m.inx.data(), 0, 0, m.bas.data(), m.nuc.data(), m.ncs);
    benchmark::DoNotOptimize(h.data());
  }
  st.counters["ncf"] = m.ncf;
}

// The shells of the tables for libint2: sp shells split, Cartesian d.
using benchlib::LibintBasis;
LibintBasis libint_basis(const Molecule& m) {
  return benchlib::libint_basis(m.ncs, m.inx.data(), m.bas.data(), false);
}

void BM_libint_S_T_V(benchmark::State& st) {
  const Molecule& m = molecule();
  libint2::initialize();
  const LibintBasis b = libint_basis(m);
  std::size_t maxnprim = 1;
  int maxl = 0;
  for (const auto& s : b.shells) {
    maxnprim = std::max(maxnprim, s.nprim());
    maxl = std::max(maxl, s.contr[0].l);
  }
  libint2::Engine es(libint2::Operator::overlap, int(maxnprim), maxl);
  libint2::Engine et(libint2::Operator::kinetic, int(maxnprim), maxl);
  libint2::Engine ev(libint2::Operator::nuclear, int(maxnprim), maxl);
  std::vector<std::pair<double, std::array<double, 3>>> q;
  for (int c = 0; c < m.na; ++c)
    q.push_back({m.nuc[std::size_t(5 * c)],
                 {m.nuc[std::size_t(5 * c + 1)], m.nuc[std::size_t(5 * c + 2)],
                  m.nuc[std::size_t(5 * c + 3)]}});
  ev.set_params(q);
  std::vector<double> s(std::size_t(m.ncf) * (m.ncf + 1) / 2), h(s.size());
  const std::size_t ns = b.shells.size();
  // Scatter of a block into the triangle (rows of shell i, columns of j).
  auto put = [&](const double* r, std::size_t i, std::size_t j, std::vector<double>& out,
                 bool add) {
    const int ni = int(b.shells[i].size()), nj = int(b.shells[j].size());
    for (int a = 0; a < ni; ++a) {
      const int mu = b.first[i] + a + 1;
      double* row = out.data() + std::size_t(mu) * (mu - 1) / 2 - 1;
      for (int c = 0; c < nj; ++c) {
        const int nu = b.first[j] + c + 1;
        if (nu > mu) continue;
        if (add)
          row[nu] += r[a * nj + c];
        else
          row[nu] = r[a * nj + c];
      }
    }
  };
  for (auto _ : st) {
    for (std::size_t i = 0; i < ns; ++i)
      for (std::size_t j = 0; j <= i; ++j) {
        es.compute(b.shells[i], b.shells[j]);
        if (es.results()[0]) put(es.results()[0], i, j, s, false);
        et.compute(b.shells[i], b.shells[j]);
        if (et.results()[0]) put(et.results()[0], i, j, h, false);
        ev.compute(b.shells[i], b.shells[j]);
        if (ev.results()[0]) put(ev.results()[0], i, j, h, true);
      }
    benchmark::DoNotOptimize(h.data());
  }
  st.counters["ncf"] = m.ncf;
}

BENCHMARK(BM_inton_S_H)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_libint_S_T_V)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
