// The prop card after a Hartree-Fock SCF against NWChem 7.0.2
// (data/prop_nwchem.txt, tools/make_prop_fixtures.py), and the module's
// symmetry handling, all through whole program runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "framework/slv_targets.h"
#include "properties/population/propmod.h"
#include "tests/support/jobdeck.h"

namespace {

// What one PROPMAIN call left in its arrays (the tensors with the tripled
// off-diagonals of the printout).
struct PropResult {
  int natoms = 0;
  bool open = false;
  std::vector<double> charge, spin, efg;
};
std::vector<PropResult> g_results;

void capture_propmain(xal::PropmainArgs& a) {
  xal::PROPMAIN(a);
  PropResult r;
  r.natoms = a.natoms;
  r.open = !a.closed;
  r.charge.assign(a.charge, a.charge + 2 * a.natoms);
  if (a.spin) r.spin.assign(a.spin, a.spin + 2 * a.natoms);
  r.efg.assign(a.efg, a.efg + 9 * a.natoms);
  g_results.push_back(r);
}

struct NwCase {
  std::string name, basis;
  int charge = 0, mult = 1;
  double energy = 0;
  std::vector<jobdeck::Atom> atoms;
  std::map<int, double> rho, spin;
  std::map<int, std::vector<double>> efg, eig;
};

const std::vector<NwCase>& nw_cases() {
  static const std::vector<NwCase> cases = [] {
    std::vector<NwCase> v;
    xaltest::for_each_case(
        "properties/population/tests/data/prop_nwchem.txt",
        [&](std::istream& f) -> std::vector<jobdeck::Atom>& {
          v.emplace_back();
          f >> v.back().name >> v.back().basis >> v.back().charge >> v.back().mult;
          return v.back().atoms;
        },
        [&](std::istream& f, const std::string& w) {
          NwCase& c = v.back();
          int a = 0;
          if (w == "energy") {
            f >> c.energy;
          } else if (w == "rho" || w == "spin") {
            f >> a;
            f >> (w == "rho" ? c.rho : c.spin)[a];
          } else if (w == "efg" || w == "eig") {
            f >> a;
            auto& t = (w == "efg" ? c.efg : c.eig)[a];
            t.resize(w == "efg" ? 6 : 3);
            for (double& x : t) f >> x;
          }
        });
    return v;
  }();
  return cases;
}

const NwCase& nw_case(const std::string& name) {
  for (const NwCase& c : nw_cases())
    if (c.name == name) return c;
  ADD_FAILURE() << "no fixture case " << name;
  return nw_cases().front();
}

// Eigenvalues of a symmetric 3x3 matrix (Jacobi), ascending.
std::vector<double> eig3(double a[3][3]) {
  for (int sweep = 0; sweep < 50; ++sweep)
    for (int p = 0; p < 2; ++p)
      for (int q = p + 1; q < 3; ++q) {
        if (std::abs(a[p][q]) < 1e-300) continue;
        const double th = 0.5 * std::atan2(2 * a[p][q], a[q][q] - a[p][p]);
        const double c = std::cos(th), s = std::sin(th);
        for (int k = 0; k < 3; ++k) {
          const double akp = a[k][p], akq = a[k][q];
          a[k][p] = c * akp - s * akq;
          a[k][q] = s * akp + c * akq;
        }
        for (int k = 0; k < 3; ++k) {
          const double apk = a[p][k], aqk = a[q][k];
          a[p][k] = c * apk - s * aqk;
          a[q][k] = s * apk + c * aqk;
        }
      }
  std::vector<double> e = {a[0][0], a[1][1], a[2][2]};
  std::sort(e.begin(), e.end());
  return e;
}

class PropJobs : public drvtest::DriverRun {
 protected:
  // Runs the deck with every PROPMAIN call captured.
  void run_prop(const std::string& deck, int status = 0) {
    xaltest::reset_program_state();
    xal::reset_module_table();
    g_results.clear();
    auto& m = xal::module_table();
    auto inner = m.rdprop;
    m.rdprop = [inner](int inp) {
      xal::slv_targets().PROPMAIN = capture_propmain;
      inner(inp);
    };
    const auto t = run(deck);
    ASSERT_EQ(t.status, status) << out();
  }
  static std::string geom(const NwCase& c, const std::string& extra = "") {
    std::string g = "geom=xal bohr noor" + extra;
    if (c.charge != 0) g += " char=" + std::to_string(c.charge);
    if (c.mult != 1) g += " mult=" + std::to_string(c.mult);
    return g;
  }
  double control_energy() const {
    const auto v = jobdeck::numbers_after(file("job.control"), "$energy");
    return v.empty() ? std::nan("") : v[0];
  }
};

TEST_F(PropJobs, AgainstNwchem) {
  jobdeck::OneBlasThread one;
  for (const NwCase& c : nw_cases()) {
    SCOPED_TRACE(c.name);
    run_prop(jobdeck::deck(c.atoms, "scf thre=9\nprop spin efg nang=7 nrad=400\nprop efg\n", geom(c),
                           c.basis));
    // The same molecule, basis and wave function first.
    ASSERT_NEAR(control_energy(), c.energy, 1e-7);
    ASSERT_EQ(g_results.size(), 2u);
    const PropResult& fine = g_results[0];
    const PropResult& dflt = g_results[1];
    const int N = int(c.atoms.size());
    ASSERT_EQ(fine.natoms, N);
    EXPECT_EQ(fine.open, c.mult != 1);
    for (int a = 1; a <= N; ++a) {
      const double rho = c.rho.at(a);
      EXPECT_NEAR(fine.charge[a - 1], rho, 2e-6 + 1e-7 * rho) << "atom " << a;
      if (c.mult != 1) {
        EXPECT_NEAR(fine.spin[a - 1], c.spin.at(a), 2e-6 + 1e-7 * std::abs(c.spin.at(a)))
            << "atom " << a;
      }
      const double* T = fine.efg.data() + 9 * (a - 1);
      const double* D = dflt.efg.data() + 9 * (a - 1);
      const int order[6] = {0, 2, 5, 1, 3, 4};  // xx yy zz xy xz yz of the record
      double tmax = 0;
      for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(T[order[k]], c.efg.at(a)[k], 1e-3) << "atom " << a << " component " << k;
        EXPECT_NEAR(D[order[k]], c.efg.at(a)[k], 1e-2) << "atom " << a << " component " << k;
        tmax = std::max(tmax, std::abs(T[k]));
      }
      EXPECT_LE(std::abs(T[0] + T[2] + T[5]), 1e-10 * tmax) << "atom " << a;
      double M[3][3] = {{T[0], T[1], T[3]}, {T[1], T[2], T[4]}, {T[3], T[4], T[5]}};
      const auto e = eig3(M);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(e[k], c.eig.at(a)[k], 1e-3) << "atom " << a;
    }
  }
}

}  // namespace
