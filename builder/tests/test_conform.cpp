// The van der Waals energy of the torsion search, against closed forms with
// the Sybyl radii and well depths (C.3 1.7 A / 0.107, N.3 1.55 / 0.095, O.3
// 1.52 / 0.116, H 1.5 / 0.042 kcal/mol; OO radius 0, well depth 1).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "builder/core/conform.h"
#include "builder/tests/bmodel_fix.h"
#include "viewer/core/vectors.h"

namespace orvane {
namespace {

constexpr double kBohr = 1 / 0.52917706;  // bohr per Angstrom

double lj(double eps, double rstar, double d) {
  const double a6 = std::pow(rstar / d, 6);
  return eps * (a6 * a6 - 2 * a6);
}

// The radii are single-precision table values: 12th powers of them agree
// to a few parts in 1e6.
double tol(double e) { return 2e-6 * std::fabs(e) + 1e-12; }

struct Pair {
  int i, j;
};

struct Conf {
  std::unique_ptr<BModel> m;
  std::vector<int> adj;
  std::vector<double> wells;
  Conf(std::initializer_list<testfix::AtomSpec> atoms, std::initializer_list<int> types,
       std::initializer_list<Pair> bonds)
      : m(testfix::make_bmodel(atoms, {})) {
    const int n = m->n_atoms;
    int k = 0;
    for (int t : types) m->atom_sybyl_types[std::size_t(k++)] = t;
    adj.assign(std::size_t(n * n), 0);
    wells.assign(std::size_t(n * n), -7.0);
    for (const Pair& b : bonds) adj[std::size_t(b.i + b.j * n)] = adj[std::size_t(b.j + b.i * n)] = 1;
  }
  double energy(double cutoff, int setup) { return econform(*m, cutoff, setup, adj, wells); }
  double well(int i, int j) const { return wells[std::size_t(i + j * m->n_atoms)]; }
};

TEST(Econform, PairEnergies) {
  const double eps_on = std::sqrt(0.116 * 0.095);
  const struct Case {
    const char* name;
    Conf conf;
    double cutoff, energy;
  } cases[] = {
      {"two C.3 at 3.4 A", Conf({{"C", 0, 0, 0}, {"C", 3.4 * kBohr, 0, 0}}, {1, 1}, {}), 8.0,
       -0.107},
      {"untyped atom as OO", Conf({{"C", 0, 0, 0}, {"C", 3.0 * kBohr, 0, 0}}, {1, -1}, {}), 8.0,
       lj(std::sqrt(0.107), 1.7, 3.0)},
      {"bonded and 1-3 pairs excluded",
       Conf({{"C", 0, 0, 0}, {"C", 1.5 * kBohr, 0, 0}, {"C", 1.5 * kBohr, 1.5 * kBohr, 0}},
            {1, 1, 1}, {{0, 1}, {1, 2}}),
       8.0, 0.0},
      {"beyond the cutoff", Conf({{"C", 0, 0, 0}, {"C", 3.4 * kBohr, 0, 0}}, {1, 1}, {}), 3.0,
       0.0},
      // O.3-H donor and an N.3 acceptor 2.0 A from the hydrogen: only the
      // O...N pair counts.
      {"hydrogen-bond pair excluded",
       Conf({{"O", 0, 0, 0}, {"H", 0.96 * kBohr, 0, 0}, {"N", 2.96 * kBohr, 0, 0}}, {8, 13, 5},
            {{0, 1}}),
       8.0, lj(eps_on, 1.52 + 1.55, 2.96)},
      {"hydrogen next to a carbon is no donor",
       Conf({{"C", 0, 0, 0}, {"H", 1.09 * kBohr, 0, 0}, {"N", 3.09 * kBohr, 0, 0}}, {1, 13, 5},
            {{0, 1}}),
       8.0, lj(std::sqrt(0.042 * 0.095), 1.5 + 1.55, 2.0) + lj(std::sqrt(0.107 * 0.095),
                                                                 1.7 + 1.55, 3.09)},
  };
  for (const Case& c0 : cases) {
    Case& c = const_cast<Case&>(c0);
    EXPECT_NEAR(c.conf.energy(c.cutoff, 0), c.energy, tol(c.energy)) << c.name;
    EXPECT_NEAR(c.conf.energy(c.cutoff, 1), c.energy, tol(c.energy)) << c.name;
  }
}

TEST(Econform, CutoffAndFrozenWells) {
  Conf c({{"C", 0, 0, 0}, {"C", 4.0 * kBohr, 0, 0}, {"O", 0, 9.0 * kBohr, 0}}, {1, 1, -1}, {});
  const double d = get_distance(c.m->atom_coords[0], c.m->atom_coords[1]) * 0.52917706;
  // A pair exactly at the cutoff gets its well but adds nothing.
  EXPECT_EQ(c.energy(d, 0), 0.0);
  EXPECT_NEAR(c.well(1, 0), 0.107, 1e-12);
  EXPECT_EQ(c.well(2, 0), 0.0);
  EXPECT_EQ(c.m->atom_sybyl_types[2], 32);
  // Brought within the cutoff later, the far pair keeps no well.
  c.m->atom_coords[2][1] = 3.0 * kBohr;
  EXPECT_NEAR(c.energy(8.0, 1), lj(0.107, 3.4, 4.0), tol(0.07));
  EXPECT_NEAR(c.energy(8.0, 0), lj(0.107, 3.4, 4.0) + lj(std::sqrt(0.107), 1.7, 3.0) +
                                    lj(std::sqrt(0.107), 1.7, 5.0),
              tol(8.0));
  Conf one({{"C", 0, 0, 0}}, {1}, {});
  EXPECT_EQ(one.energy(8.0, 0), 0.0);
}

}  // namespace
}  // namespace orvane
