// Whole jobs of the FORCE module run in the process: decks of atoms, the
// term arrays the module shows, .grad and .coord read back, and the
// comparisons of force arrays.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "derivatives/force/frconee.h"
#include "framework/units.h"
#include "jobfiles/control.h"
#include "tests/support/driver_run.h"
#include "tests/support/fixture_cases.h"
#include "tests/support/xaltest.h"

namespace frcjob {

namespace fs = std::filesystem;

using Atom = xaltest::FixtureAtom;

// Term arrays the module showed, by title (the last one of each title).
inline std::map<std::string, std::vector<double>> g_terms;
inline void keep_term(std::string_view title, const double* F, int na) {
  g_terms[std::string(title)].assign(F, F + 3 * na);
}

inline std::vector<double> grad_file(const fs::path& p, std::size_t n) {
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

inline double control_value(const std::string& control, const std::string& key) {
  const auto p = control.find("\n" + key);
  if (p == std::string::npos) return NAN;
  return std::stod(control.substr(p + key.size() + 1, 40));
}

// Rewrites a key of the job's .control (integer or text).
inline void set_control(const std::string& key, int type, int ival, const std::string& text = "") {
  const std::string path = std::string("job.control");
  ASSERT_EQ(xal::io::open(1, path), 0);
  xal::wrcntrl(1, int(key.size()), key, type, ival, 0.0, text);
  xal::io::close(1);
}

// Puts `line` in place of the .control line that starts with key (before
// "$end" when there is none).
inline void set_control_line(const std::string& key, const std::string& line) {
  std::ifstream in("job.control");
  std::string l, text;
  bool done = false;
  while (std::getline(in, l)) {
    if (!done && (l.starts_with(key) || l.starts_with("$end"))) {
      text += line + "\n";
      done = true;
      if (l.starts_with(key)) continue;
    }
    text += l + "\n";
  }
  in.close();
  std::ofstream("job.control") << text;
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
  // The numbers of a section of a job file after its `head` line, up to
  // "$end" ("Dimension" lines skipped): .hess the lower triangle row by
  // row, .deriv 3 values a coordinate, .aat the tensors.
  std::vector<double> section(const std::string& name, const std::string& head) {
    std::istringstream f(file(name));
    std::string line;
    std::vector<double> v;
    bool in = false;
    while (std::getline(f, line)) {
      if (line.starts_with("$end")) break;
      if (line.starts_with("Dimension")) continue;
      if (in) {
        std::istringstream is(line);
        double x;
        while (is >> x) v.push_back(x);
      }
      if (line.starts_with(head)) in = true;
    }
    return v;
  }
  // A new program in an emptied folder (one job after another).
  void fresh_folder() {
    xaltest::reset_program_state();
    xal::reset_module_table();
    for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    fs::create_directory(dir / "scr");
    g_terms.clear();
  }
};

// Expects a == -b (n values) within tol; names the worst entry.
inline void expect_minus(const std::vector<double>& a, const std::vector<double>& b, double tol,
                  const std::string& what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  double worst = 0.0;
  std::size_t at = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::abs(a[i] + b[i]) > worst) worst = std::abs(a[i] + b[i]), at = i;
  EXPECT_LE(worst, tol) << what << ": atom " << at / 3 + 1 << " component " << at % 3 + 1;
}

// A deck of atoms (bohr) with geometry options, basis and cards after the SCF.
inline std::string deck_for(const std::vector<Atom>& atoms, const std::string& geomopts,
                     const std::string& basis, const std::string& middle, const std::string& scf,
                     const std::string& forc) {
  std::ostringstream d;
  d << "titl gradient\ngeom=xal bohr" << geomopts << "\n" << xaltest::atom_lines(atoms);
  d << "basis=" << basis << "\n" << middle << scf << "\n" << forc << "\nstop\n";
  return d.str();
}

// The atoms of the job's .coord (bohr, the frame the job ended in).
inline std::vector<Atom> coord_atoms(const fs::path& p) {
  std::ifstream f(p);
  std::string line;
  std::getline(f, line);
  std::vector<Atom> v;
  while (std::getline(f, line) && line[0] != '$') {
    std::istringstream is(line);
    Atom a;
    is >> a.sym >> a.x >> a.y >> a.z;
    v.push_back(a);
  }
  return v;
}

struct JobResult {
  double energy = NAN;
  std::vector<double> grad;
  std::vector<Atom> coord;
};

class ForceInvariants : public ForceJob {
 protected:
  JobResult job(const std::string& deck, bool with_forces = true) {
    fresh_folder();
    const auto t = run_job(deck);
    EXPECT_EQ(t.status, 0) << out();
    JobResult r;
    r.energy = control_value(file("job.control"), "$energy");
    r.coord = coord_atoms(dir / "job.coord");
    if (with_forces) r.grad = grad_file(dir / "job.grad", r.coord.size());
    return r;
  }
};

inline void expect_equal(const std::vector<double>& a, const std::vector<double>& b, double tol,
                  const std::string& what) {
  std::vector<double> mb(b);
  for (double& x : mb) x = -x;
  expect_minus(a, mb, tol, what);
}

}  // namespace frcjob
