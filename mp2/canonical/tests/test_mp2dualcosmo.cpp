// The dual-basis MP2 after a COSMO SCF (water, 6-31G* SCF, C2v): the Fock
// matrix of the small-basis density holds the solvent's operator.
//  Mp2DualCosmo.GasPhaseAndEqualBasis  epsi 1 (no screening) gives the
//      gas-phase dual-basis run (6-31G** virtuals, 1e-9); a small basis
//      equal to the extended one gives the plain COSMO MP2 (1e-9) with a
//      single-excitation term of zero, which it is not without the
//      solvent's operator
//  Mp2DualCosmo.CosmoAfterTheScf  a cosm card between the SCF and the
//      dual-basis step is refused
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>

#include "tests/support/driver_run.h"

namespace {

class Mp2DualCosmo : public drvtest::DriverRun {
 protected:
  static std::string deck(const std::string& before_scf, const std::string& cards) {
    return "titl water\ngeom=xal bohr noor\nO 0.0 0.0 -0.2214257965\nH 0.0 1.4303925532 0.8857031859\n"
           "H 0.0 -1.4303925532 0.8857031859\nbasis=6-31g*\n" +
           before_scf + "scf thre=10 loca=boys\n" + cards + "\nstop\n";
  }
  void go(const std::string& d, int want_status = 0) {
    xaltest::reset_program_state();
    xal::reset_module_table();
    const xal::Termination t = run(d);
    EXPECT_EQ(t.status, want_status) << out();
  }
  // The first number after a regular expression's group in the output or
  // the control file.
  double value(const std::string& text, const std::string& re) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(re))) {
      ADD_FAILURE() << re;
      return 0.0;
    }
    return std::stod(m[1]);
  }
  double energy() { return value(file("job.control"), R"(\$energy\s+(\S+))"); }
  double esing() { return value(out(), R"(Single excit\. contrib\.   =\s*(\S+))"); }
};

TEST_F(Mp2DualCosmo, GasPhaseAndEqualBasis) {
  go(deck("", "basis=6-31g**\nmp2 dual"));
  const double gas = energy(), gas_sing = esing();
  go(deck("cosm epsi=1 ampr=0\n", "basis=6-31g**\nmp2 dual"));
  EXPECT_NEAR(energy(), gas, 1e-9);
  EXPECT_NEAR(esing(), gas_sing, 1e-9);
  EXPECT_NEAR(value(file("job.control"), R"(\$edual\s+(\S+))"),
              value(out(), R"(Corrected SCF energy     =\s*(\S+))"), 1e-9);

  go(deck("cosm ampr=0\n", "mp2"));
  const double plain = energy();
  go(deck("cosm ampr=0\n", "basis=6-31g*\nmp2 dual"));
  EXPECT_NEAR(energy(), plain, 1e-9);
  EXPECT_LE(std::fabs(esing()), 1e-9);
  // The solvent changes the energy far beyond these tolerances.
  go(deck("", "mp2"));
  EXPECT_GT(std::fabs(energy() - plain), 1e-3);
}

TEST_F(Mp2DualCosmo, CosmoAfterTheScf) {
  go("titl water\ngeom=xal bohr noor\nO 0.0 0.0 -0.2214257965\nH 0.0 1.4303925532 0.8857031859\n"
     "H 0.0 -1.4303925532 0.8857031859\nbasis=6-31g*\nscf thre=10 loca=boys\ncosm\nbasis=6-31g**\nmp2 dual\nstop\n",
     1);
  EXPECT_NE(out().find("The dual-basis MP2 with COSMO needs a COSMO SCF at this geometry: the last SCF ran without COSMO"),
            std::string::npos)
      << out();
}

}  // namespace
