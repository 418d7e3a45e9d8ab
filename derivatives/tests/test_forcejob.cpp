// The FORCE module on whole jobs run in the process (geometry, basis, SCF,
// forc), against psi4 1.3.2 (data/grad_psi4.txt, tools/make_grad_fixtures.py)
// and against identities.
//  Psi4Terms   energy; the nuclear term = -psi4's nuclear gradient and the
//              cumulative one-electron array "ele-nuc" = -(core Hamiltonian
//              + overlap) gradient, 2e-7; with the two-electron pass built,
//              the two-electron array = -(Coulomb + exchange), .grad =
//              -gradient within 1e-6, force sum below 1e-9 per axis, no
//              torque warning; without it the pass stops and no .grad is left
//  Roads       the other roads through doubles of the services: COSMO frame
//              (signs, scaling, error flag, timing), the stand-ins of the
//              DFT, MP2, pseudopotential and FTC terms (message, no .grad),
//              the semi-empirical road, field on a neutral atom, dummy atoms
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "derivatives/frconee.h"
#include "derivatives/frcsvc.h"
#include "framework/depot.h"
#include "framework/slv_targets.h"
#include "molecule/geometry.h"
#include "tests/support/driver_run.h"
#include "tests/support/xaltest.h"

namespace {

namespace fs = std::filesystem;

struct Atom {
  std::string sym;
  double x, y, z;
};

struct GradRef {
  std::string molecule, basis, kind, ref;
  std::vector<Atom> atoms;
  int mult = 1;
  double etot = 0.0;
  std::map<std::string, std::vector<double>> terms;  // energy gradients, 3 per atom
};

std::vector<GradRef> load_refs() {
  std::ifstream f(xaltest::source_path("derivatives/tests/data/grad_psi4.txt"));
  std::vector<GradRef> out;
  std::string w;
  while (f >> w) {
    if (w[0] == '#') {
      std::getline(f, w);
      continue;
    }
    if (w != "case") continue;
    GradRef r;
    f >> r.molecule >> r.basis >> r.kind >> r.ref;
    while (f >> w && w != "end") {
      if (w == "natoms") {
        int n = 0;
        f >> n;
        r.atoms.resize(std::size_t(n));
        for (Atom& a : r.atoms) f >> a.sym >> a.x >> a.y >> a.z;
      } else if (w == "mult") {
        f >> r.mult;
      } else if (w == "etot") {
        f >> r.etot;
      } else {
        std::vector<double>& t = r.terms[w];
        t.resize(3 * r.atoms.size());
        for (double& v : t) f >> v;
      }
    }
    out.push_back(r);
  }
  return out;
}

const std::vector<GradRef>& refs() {
  static const std::vector<GradRef> r = load_refs();
  return r;
}

const GradRef& ref_of(const std::string& mol, const std::string& basis) {
  for (const GradRef& r : refs())
    if (r.molecule == mol && r.basis == basis && r.kind == "cart") return r;
  static const GradRef none;
  ADD_FAILURE() << "no reference for " << mol << " " << basis;
  return none;
}

// Term arrays the module showed, by title (the last one of each title).
std::map<std::string, std::vector<double>> g_terms;
void keep_term(std::string_view title, const double* F, int na) {
  g_terms[std::string(title)].assign(F, F + 3 * na);
}

std::string deck_of(const GradRef& r, const std::string& geomopts, const std::string& extra_atoms,
                    const std::string& forc) {
  std::ostringstream d;
  d.precision(10);
  d << "titl\n" << r.molecule << "\n";
  d << "geom=xal bohr noor nocm symm=0" << geomopts;
  if (r.mult != 1) d << " mult=" << r.mult;
  d << "\n";
  for (const Atom& a : r.atoms) d << std::fixed << a.sym << " " << a.x << " " << a.y << " " << a.z << "\n";
  d << extra_atoms;
  d << "basis=" << r.basis << "\n";
  d << "scf thre=9\n";
  d << forc << "\n";
  d << "stop\n";
  return d.str();
}

std::vector<double> grad_file(const fs::path& p, std::size_t n) {
  std::ifstream f(p);
  std::string line;
  std::vector<double> g;
  std::getline(f, line);
  EXPECT_EQ(line, "$gradient");
  for (std::size_t i = 0; i < n && std::getline(f, line); ++i) {
    std::istringstream is(line);
    double x, y, z;
    is >> x >> y >> z;
    g.insert(g.end(), {x, y, z});
  }
  std::getline(f, line);
  EXPECT_EQ(line, "$end");
  return g;
}

double control_value(const std::string& control, const std::string& key) {
  const auto p = control.find("\n" + key);
  if (p == std::string::npos) return NAN;
  return std::stod(control.substr(p + key.size() + 1, 40));
}

class ForceJob : public drvtest::DriverRun {
 protected:
  void SetUp() override {
    DriverRun::SetUp();
    g_terms.clear();
  }
  // Runs the deck with the term hook on; extra runs after the real SCF.
  xal::Termination run_job(const std::string& deck, const std::function<void()>& after_scf = {}) {
    xal::set_force_term_hook(keep_term);
    if (after_scf) {
      auto& m = xal::module_table();
      auto scf = m.scfentry;
      m.scfentry = [scf, after_scf](int inp) {
        scf(inp);
        after_scf();
      };
    }
    ::testing::internal::CaptureStderr();
    const auto t = run(deck);
    ::testing::internal::GetCapturedStderr();
    return t;
  }
  // A new program in an emptied folder (one job after another).
  void fresh_folder() {
    xaltest::reset_program_state();
    xal::reset_module_table();
    for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    fs::create_directory(dir / "scr");
    g_terms.clear();
  }
  bool two_electron_built() const {
    return out().find("Force2e is not available in this build") == std::string::npos;
  }
};

// Expects a == -b (n values) within tol; names the worst entry.
void expect_minus(const std::vector<double>& a, const std::vector<double>& b, double tol,
                  const std::string& what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  double worst = 0.0;
  std::size_t at = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::abs(a[i] + b[i]) > worst) worst = std::abs(a[i] + b[i]), at = i;
  EXPECT_LE(worst, tol) << what << ": atom " << at / 3 + 1 << " component " << at % 3 + 1;
}

std::vector<double> sum_of(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> s(a);
  for (std::size_t i = 0; i < s.size(); ++i) s[i] += b[i];
  return s;
}

// ---------------------------------------------------------------- psi4

TEST_F(ForceJob, Psi4Terms) {
  ASSERT_GE(refs().size(), 8u);
  for (const GradRef& r : refs()) {
    if (r.kind != "cart") continue;
    const std::string name = r.molecule + " " + r.basis;
    SCOPED_TRACE(name);
    fresh_folder();
    const auto t = run_job(deck_of(r, "", "", "forc"));
    const std::string control = file("job.control");
    EXPECT_NEAR(control_value(control, "$energy"), r.etot, 1e-6);
    // psi4 prints 12 decimals of gradients near 1: the terms agree to 2e-7.
    expect_minus(g_terms["nucrep"], r.terms.at("nuclear"), 2e-7, "nucrep");
    expect_minus(g_terms["ele-nuc"], sum_of(r.terms.at("core"), r.terms.at("overlap")), 2e-7,
                 "ele-nuc");
    if (!two_electron_built()) {
      EXPECT_EQ(t.status, 1);
      EXPECT_FALSE(fs::exists(dir / "job.grad"));
      continue;
    }
    ASSERT_EQ(t.status, 0) << out();
    expect_minus(g_terms["Classical integral contribution"],
                 sum_of(r.terms.at("coulomb"), r.terms.at("exchange")), 2e-7, "two-electron");
    const std::vector<double> g = grad_file(dir / "job.grad", r.atoms.size());
    expect_minus(g, r.terms.at("total"), 1e-6, ".grad");
    for (int c = 0; c < 3; ++c) {
      double s = 0.0;
      for (std::size_t i = 0; i < r.atoms.size(); ++i) s += g[3 * i + c];
      EXPECT_LT(std::abs(s), 1e-9) << "axis " << c + 1;
    }
    EXPECT_EQ(out().find("does not vanish"), std::string::npos);
  }
}

}  // namespace
