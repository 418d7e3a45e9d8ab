// The open-shell analytic Hessian of whole "hess" jobs against NWChem 7.0.2
// (fixture derivatives/hessian/tests/data/uhf_hess_nwchem.txt from
// tools/make_uhf_hess_fixtures.py: UHF/6-31G*, Cartesian d, thresh 1e-10,
// cphf:thresh 1e-9, at non-stationary bohr geometries; its dipole
// derivatives by finite differences). Ours: "noor nocm symm=0", SCF thre
// 10, "hess thre=9 thr2=(12,12,12)".
//  UhfHessJob.AgainstNWChem  OH doublet and triplet CH2: .hess within 1e-6
//      Eh/bohr^2 (measured 7.7e-9, 6.1e-9), .deriv within 1e-6 au
//      (1.5e-8, 1.1e-8), $hessqual 1
//  UhfHessJob.ClosedShellAsUhf  water 6-31G with $nbeta 5 (UHF with equal
//      spins, the open-shell road) = its RHF Hessian and dipole derivatives
//      (1e-8; measured 7.2e-10 and 1.2e-9)
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "derivatives/hessian/hessmain.h"
#include "derivatives/force/tests/forcejob.h"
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
  std::vector<std::vector<double>> hess, ddip;
};

std::vector<Case> read_cases() {
  std::ifstream f(xaltest::source_path("derivatives/hessian/tests/data/uhf_hess_nwchem.txt"));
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
    } else if (word == "ddipole") {
      const std::size_t n = 3 * cases.back().atoms.size();
      for (std::size_t r = 0; r < n; ++r) {
        std::getline(f, line);
        std::istringstream rs(line);
        std::vector<double> row(3);
        for (double& x : row) rs >> x;
        cases.back().ddip.push_back(row);
      }
    }
  }
  return cases;
}

class UhfHessJob : public frcjob::ForceJob {};

TEST_F(UhfHessJob, AgainstNWChem) {
  const std::vector<Case> cases = read_cases();
  ASSERT_EQ(cases.size(), 2u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_folder();
    const std::string geom = " noor nocm symm=0 mult=" + std::to_string(c.mult);
    const auto t = run_job(frcjob::deck_for(c.atoms, geom, "6-31g*", "", "scf thre=10", "hess thre=9 thr2=(12,12,12)"));
    ASSERT_EQ(t.status, 0) << out();
    const std::vector<double> H = section("job.hess", "$hessian");
    const std::size_t n = 3 * c.atoms.size();
    ASSERT_EQ(H.size(), n * (n + 1) / 2) << file("job.hess");
    double worst = 0.0;
    for (std::size_t i = 0, k = 0; i < n; ++i)
      for (std::size_t j = 0; j <= i; ++j, ++k) worst = std::max(worst, std::abs(H[k] - c.hess[i][j]));
    EXPECT_LE(worst, 1e-6) << file("job.hess");
    const std::vector<double> P = section("job.deriv", "$dipole derivatives");
    ASSERT_EQ(P.size(), 3 * n) << file("job.deriv");
    double dworst = 0.0;
    for (std::size_t i = 0; i < n; ++i)
      for (int k = 0; k < 3; ++k) dworst = std::max(dworst, std::abs(P[3 * i + k] - c.ddip[i][k]));
    EXPECT_LE(dworst, 1e-6) << file("job.deriv");
    EXPECT_EQ(frcjob::control_value(file("job.control"), "$hessqual"), 1.0);
  }
}

TEST_F(UhfHessJob, ClosedShellAsUhf) {
  const std::vector<Atom> water{{"O", 0.0, 0.0, 0.1}, {"H", 0.0, 1.5, -1.0}, {"H", 0.1, -1.4, -1.0}};
  // 6-31G: sp shells, a small job.
  std::vector<double> H[2], P[2];
  for (int open = 0; open < 2; ++open) {
    SCOPED_TRACE(open);
    fresh_folder();
    if (open) {
      // Five beta electrons: the SCF and the Hessian take the open-shell road.
      auto& m = xal::module_table();
      auto scf = m.scfentry;
      m.scfentry = [scf](int inp) {
        frcjob::set_control("$nbeta", 1, 5);
        scf(inp);
      };
    }
    const auto t = run_job(frcjob::deck_for(water, " noor nocm symm=0", "6-31g", "", "scf thre=10",
                                            "hess thre=9 thr2=(12,12,12)"));
    ASSERT_EQ(t.status, 0) << out();
    EXPECT_NE(out().find(open ? "                              UHF " : "                              RHF "),
              std::string::npos);
    // The open-shell solver's closing line only on the UHF road.
    EXPECT_EQ(out().find("Master CPU time for Dens1 and Wens1") != std::string::npos, open == 1);
    H[open] = section("job.hess", "$hessian");
    P[open] = section("job.deriv", "$dipole derivatives");
  }
  ASSERT_EQ(H[0].size(), H[1].size());
  ASSERT_EQ(P[0].size(), P[1].size());
  double dh = 0.0, dp = 0.0;
  for (std::size_t k = 0; k < H[0].size(); ++k) dh = std::max(dh, std::abs(H[0][k] - H[1][k]));
  for (std::size_t k = 0; k < P[0].size(); ++k) dp = std::max(dp, std::abs(P[0][k] - P[1][k]));
  EXPECT_LE(dh, 1e-8);
  EXPECT_LE(dp, 1e-8);
}

}  // namespace
