// Translational invariance of whole Kohn-Sham "hess" jobs with the
// derivatives of the grid weights (the default): every row of .hess sums
// to zero over the atoms, component by component.
//  DftHessRows.SumToZero  SVWN water (SCF thre 9), symmetry on (C2v) and
//      off. At the card's defaults (6-31G*) within 1e-6; with the CPHF
//      converged tighter ("thre=8") within 1e-8, which shows the response's
//      exchange-correlation part alone: screened looser than the SCF's Vxc
//      (STO-3G, 4e-7), or integrated on the grids of the symmetry-unique
//      atoms only (6-311G, C2v: 1.6e-5), its rows do not sum to zero.
//      Open shell: the water cation (doublet) the same way, within 1e-7
//      (before: 1.2e-6 screening, 2.1e-5 grid atoms).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "derivatives/tests/forcejob.h"
#include "tests/support/jobdeck.h"

namespace {

using frcjob::Atom;

struct RowCase {
  const char* what;
  const char* mol;    // "water" or "cation" (water+, doublet)
  const char* basis;
  const char* geom;   // geometry options
  const char* hess;   // the hess card
  double tol;
};
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.what; }

const std::vector<Atom>& water() {
  static const std::vector<Atom> w{{"O", 0.0, 0.0, -0.2214257965},
                                       {"H", 0.0, 1.4303925532, 0.8857031859},
                                       {"H", 0.0, -1.4303925532, 0.8857031859}};
  return w;
}

class DftHessRows : public frcjob::ForceJob, public ::testing::WithParamInterface<RowCase> {
 protected:
  xaltest::OneBlasThread one_thread;
};

TEST_P(DftHessRows, SumToZero) {
  const RowCase& c = GetParam();
  const std::vector<Atom>& atoms = water();
  const int na = int(atoms.size()), n = 3 * na;
  const std::string mult = std::string(c.mol) == "cation" ? " char=1 mult=2" : "";
  const auto t = run_job(frcjob::deck_for(atoms, std::string(" noor") + c.geom + mult, c.basis, "",
                                          "scf dft=svwn thre=9", c.hess));
  ASSERT_EQ(t.status, 0) << out();
  std::vector<double> H(std::size_t(n) * n);
  int istat = -1;
  xal::RdHESS("job.hess", 8, n, 0, H.data(), istat);
  ASSERT_EQ(istat, 0);
  double worst = 0.0;
  int at = 0;
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k) {
      double s = 0.0;
      for (int b = 0; b < na; ++b) s += H[std::size_t(i) * n + std::size_t(3 * b + k)];
      if (std::abs(s) > worst) worst = std::abs(s), at = 3 * i + k;
    }
  EXPECT_LE(worst, c.tol) << c.what << ": row " << at / 3 + 1 << " component " << at % 3 + 1;
  EXPECT_EQ(frcjob::control_value(file("job.control"), "$hessqual"), 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DftHessRows,
    ::testing::Values(RowCase{"defaults, C2v", "water", "6-31g*", "", "hess", 1e-6},
                      RowCase{"defaults, no symmetry", "water", "6-31g*", " symm=0", "hess", 1e-6},
                      RowCase{"screening, no symmetry", "water", "sto-3g", " symm=0", "hess thre=8", 1e-8},
                      RowCase{"grid atoms, C2v", "water", "6-311g", "", "hess thre=8", 1e-8},
                      RowCase{"open shell, C2v", "cation", "6-311g", "", "hess thre=8", 1e-7},
                      RowCase{"open shell, no symmetry", "cation", "sto-3g", " symm=0", "hess thre=8", 1e-7}),
    [](const auto& info) {
      std::string s = info.param.what;
      std::replace_if(s.begin(), s.end(), [](char ch) { return !std::isalnum(ch); }, '_');
      return s;
    });

}  // namespace
