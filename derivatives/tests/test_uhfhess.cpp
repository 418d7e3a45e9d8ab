// The open-shell analytic Hessian of whole "hess" jobs against NWChem 7.0.2
// (fixture derivatives/tests/data/uhf_hess_nwchem.txt from
// tools/make_uhf_hess_fixtures.py: UHF/6-31G*, Cartesian d, thresh 1e-10,
// cphf:thresh 1e-9, at non-stationary bohr geometries). The zeroth-order
// screening record of .screen, whose step is not built yet, is stood in by
// a table that screens nothing.
//  UhfHessJob.AgainstNWChem  OH doublet and triplet CH2: .hess within 1e-6
//      Eh/bohr^2, $hessqual 1.
// Disabled for now: a whole "hess" job (closed shells too) stops in the
// CPHF stage's first first-order Fock build after hess2e1 and HesOneE
// (closed shell: a negative pool request in the quartet set-up; open shell:
// "sp primitive with p coefficient 0" in the block set-up), while the stage
// alone runs (CphfNucURoad, CphfHessRoad). Enable once the job runs.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "derivatives/hessian/hessmain.h"
#include "derivatives/tests/forcejob.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/slv_targets.h"
#include "tests/support/xaltest.h"

namespace {

using frcjob::Atom;

struct Case {
  std::string name;
  int mult = 0;
  std::vector<Atom> atoms;
  double energy = 0.0;
  std::vector<std::vector<double>> hess;
};

std::vector<Case> read_cases() {
  std::ifstream f(xaltest::source_path("derivatives/tests/data/uhf_hess_nwchem.txt"));
  std::vector<Case> cases;
  std::string line, word;
  while (std::getline(f, line)) {
    std::istringstream is(line);
    is >> word;
    if (word == "case") {
      cases.emplace_back();
      is >> cases.back().name >> cases.back().mult;
    } else if (word == "natoms") {
      int n = 0;
      is >> n;
      for (int a = 0; a < n; ++a) {
        std::getline(f, line);
        std::istringstream as(line);
        Atom at;
        as >> at.sym >> at.x >> at.y >> at.z;
        cases.back().atoms.push_back(at);
      }
    } else if (word == "energy") {
      is >> cases.back().energy;
    } else if (word == "hessian") {
      const std::size_t n = 3 * cases.back().atoms.size();
      for (std::size_t r = 0; r < n; ++r) {
        std::getline(f, line);
        std::istringstream rs(line);
        std::vector<double> row(n);
        for (double& x : row) rs >> x;
        cases.back().hess.push_back(row);
      }
    }
  }
  return cases;
}

class UhfHessJob : public frcjob::ForceJob {
 protected:
  // The lower triangle of .hess, row by row.
  std::vector<double> hessian() {
    std::istringstream f(file("job.hess"));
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
      if (line.starts_with("$hessian")) in = true;
    }
    return v;
  }
};

TEST_F(UhfHessJob, DISABLED_AgainstNWChem) {
  const std::vector<Case> cases = read_cases();
  ASSERT_EQ(cases.size(), 2u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_folder();
    xal::hess_steps().WrScrDen0 = [](bool, int, int, int ncs) {
      const std::vector<double> all(std::size_t(ncs) * ncs, 100.0);
      xal::slv_targets().wrdirec(69, 1, ncs * ncs, all.data());
    };
    const std::string geom = " noor nocm symm=0 mult=" + std::to_string(c.mult);
    const auto t = run_job(frcjob::deck_for(c.atoms, geom, "6-31g*", "", "scf thre=10", "hess thre=9"));
    ASSERT_EQ(t.status, 0) << out();
    const std::vector<double> H = hessian();
    const std::size_t n = 3 * c.atoms.size();
    ASSERT_EQ(H.size(), n * (n + 1) / 2) << file("job.hess");
    double worst = 0.0;
    for (std::size_t i = 0, k = 0; i < n; ++i)
      for (std::size_t j = 0; j <= i; ++j, ++k) worst = std::max(worst, std::abs(H[k] - c.hess[i][j]));
    EXPECT_LE(worst, 1e-6) << file("job.hess");
    EXPECT_EQ(frcjob::control_value(file("job.control"), "$hessqual"), 1.0);
  }
}

}  // namespace
