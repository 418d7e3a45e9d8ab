// Invariances of whole Kohn-Sham "hess" jobs with the derivatives of the
// grid weights (the default), SVWN, SCF thre 9, each case with symmetry
// (C2v) and without: every row of .hess sums to zero over the atoms,
// component by component, and the two Hessians agree.
//  DftHessInvariance.RowsAndSymmetry
//      water 6-31G* at the card's defaults: rows within 1e-6, on = off
//      within 1e-6; with the CPHF converged tighter ("thre=8") the
//      response's exchange-correlation part shows alone: water STO-3G and
//      6-311G, rows within 1e-8, on = off within 1e-7 (STO-3G) and 3e-7
//      (6-311G); the water cation (doublet) STO-3G, rows and on = off
//      within 1e-7.
//      Screened looser than the SCF's Vxc, or integrated on the grids of
//      the symmetry-unique atoms only, the rows were off by 4e-7 to 2e-5
//      and on and off differed by up to 3e-5.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "derivatives/force/tests/forcejob.h"
#include "tests/support/jobdeck.h"

namespace {

using frcjob::Atom;

struct InvCase {
  const char* what;
  const char* charge;  // geometry options of the charge and multiplicity
  const char* basis;
  const char* hess;    // the hess card
  double rows, onoff;  // tolerances
};
void PrintTo(const InvCase& c, std::ostream* os) { *os << c.what; }

class DftHessInvariance : public frcjob::ForceJob, public ::testing::WithParamInterface<InvCase> {
 protected:
  xaltest::OneBlasThread one_thread;
  std::vector<double> hessian(const InvCase& c, const std::string& symmetry) {
    static const std::vector<Atom> water{{"O", 0.0, 0.0, -0.2214257965},
                                         {"H", 0.0, 1.4303925532, 0.8857031859},
                                         {"H", 0.0, -1.4303925532, 0.8857031859}};
    fresh_folder();
    const auto t = run_job(frcjob::deck_for(water, std::string(" noor") + symmetry + c.charge, c.basis, "",
                                            "scf dft=svwn thre=9", c.hess));
    EXPECT_EQ(t.status, 0) << out();
    EXPECT_EQ(frcjob::control_value(file("job.control"), "$hessqual"), 1.0);
    std::vector<double> H(81);
    int istat = -1;
    xal::RdHESS("job.hess", 8, 9, 0, H.data(), istat);
    EXPECT_EQ(istat, 0);
    return H;
  }
};

TEST_P(DftHessInvariance, RowsAndSymmetry) {
  const InvCase& c = GetParam();
  std::vector<double> H[2];
  for (int on = 0; on < 2; ++on) {
    H[on] = hessian(c, on ? "" : " symm=0");
    double worst = 0.0;
    int at = 0;
    for (int i = 0; i < 9; ++i)
      for (int k = 0; k < 3; ++k) {
        double s = 0.0;
        for (int b = 0; b < 3; ++b) s += H[on][std::size_t(9 * i + 3 * b + k)];
        if (std::abs(s) > worst) worst = std::abs(s), at = 3 * i + k;
      }
    EXPECT_LE(worst, c.rows) << c.what << (on ? ", C2v" : ", no symmetry") << ": row " << at / 3 + 1
                             << " component " << at % 3 + 1;
  }
  double diff = 0.0;
  for (std::size_t k = 0; k < 81; ++k) diff = std::max(diff, std::abs(H[1][k] - H[0][k]));
  EXPECT_LE(diff, c.onoff) << c.what << ": symmetry on against off";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DftHessInvariance,
    ::testing::Values(InvCase{"defaults", "", "6-31g*", "hess", 1e-6, 1e-6},
                      InvCase{"small basis", "", "sto-3g", "hess thre=8", 1e-8, 1e-7},
                      InvCase{"split valence", "", "6-311g", "hess thre=8", 1e-8, 3e-7},
                      InvCase{"open shell", " char=1 mult=2", "sto-3g", "hess thre=8", 1e-7, 1e-7}),
    [](const auto& info) {
      std::string s = info.param.what;
      std::replace_if(s.begin(), s.end(), [](char ch) { return !std::isalnum(ch); }, '_');
      return s;
    });

}  // namespace
