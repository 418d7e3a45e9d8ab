// The "pola" card after a COSMO SCF (water 6-31G*): the field CPHF takes
// the solvent's response to the first-order densities.
//   PolarCosmo.AgainstFiniteFields  the analytic tensor, with symmetry
//       and without, against that of the "nump" loop without symmetry
//       (finite fields of 0.001 au, each SCF with the solvent) within 1e-4
//       (measured 5.2e-5 on yy); the solvent's part is far above the
//       tolerance (the gas-phase tensor differs by 0.49 on yy)
//   PolarCosmo.Refusals  a cosm card after the SCF, and cosm off after a
//       COSMO SCF: status 1 before the solver
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "tests/support/driver_run.h"
#include "vibrations/tests/vibfix.h"

namespace {

using vibfix::Atom;

const std::vector<Atom> kWater = {{"O", 0, 0, -0.7223908207}, {"H", 0, 1.4249785537, 0.3611954104},
                                  {"H", 0, -1.4249785537, 0.3611954104}};

class PolarCosmo : public drvtest::DriverRun {
 protected:
  // The tensor (xx xy yy xz yz zz) the run prints.
  std::vector<double> tensor(const std::string& deck) {
    xaltest::reset_program_state();
    xal::reset_module_table();
    ::testing::internal::CaptureStderr();
    const auto t = run(deck);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(t.status, 0) << out();
    const std::string o = out();
    const auto p = o.find("      XX          XY          YY          XZ          YZ          ZZ\n");
    if (p == std::string::npos) {
      ADD_FAILURE() << o;
      return std::vector<double>(6, 0.0);
    }
    std::istringstream is(o.substr(p + 71));
    std::vector<double> a(6);
    for (double& x : a) is >> x;
    return a;
  }
};

TEST_F(PolarCosmo, AgainstFiniteFields) {
  vibfix::OneBlasThread one_thread;
  const std::string cosm = "cosm ampr=0\n";
  const std::string pola = "scf thre=10\npola thre=8 thr2=(12,10)\n";
  const std::vector<double> gas = tensor(vibfix::deck(kWater, pola, "geom=xal bohr", "6-31g*"));
  // The loop without symmetry: with it, "nump" takes a field's negative
  // from its image, which the cavity (not quite symmetric) does not give.
  const std::vector<double> fields = tensor(vibfix::deck(
      kWater, cosm + "scf thre=10\nnump fiel=0.001\nscf thre=10\njump\n", "geom=xal bohr symm=0", "6-31g*"));
  for (const bool sym : {true, false}) {
    SCOPED_TRACE(sym ? "symmetry" : "no symmetry");
    const std::vector<double> a =
        tensor(vibfix::deck(kWater, cosm + pola, sym ? "geom=xal bohr" : "geom=xal bohr symm=0", "6-31g*"));
    double solvent = 0.0;
    for (int k = 0; k < 6; ++k) {
      // With C2v the tensor is averaged over the group: xy, xz and yz are
      // 0 (the cavity's asymmetry gives them 2e-4 without symmetry).
      const bool off = k == 1 || k == 3 || k == 4;
      if (sym && off)
        EXPECT_EQ(a[std::size_t(k)], 0.0) << k;
      else
        EXPECT_NEAR(a[std::size_t(k)], fields[std::size_t(k)], 1e-4) << k;
      solvent = std::max(solvent, std::abs(a[std::size_t(k)] - gas[std::size_t(k)]));
    }
    EXPECT_GT(solvent, 0.1);
  }
}

TEST_F(PolarCosmo, Refusals) {
  struct Case {
    const char* cards;
    const char* message;
  } cases[] = {
      {"scf thre=10\ncosm\npola\n",
       "The polarizability with COSMO needs a COSMO SCF at this geometry: the last SCF ran without COSMO"},
      {"cosm\nscf thre=10\ncosm off\npola\n",
       "The polarizability without COSMO needs an SCF without COSMO at this geometry: the last SCF ran with "
       "COSMO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    xaltest::reset_program_state();
    xal::reset_module_table();
    ::testing::internal::CaptureStderr();
    const auto t = run(vibfix::deck(kWater, c.cards));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(t.status, 1);
    EXPECT_NE(out().find(c.message), std::string::npos) << out();
    EXPECT_EQ(out().find("The CPHF Solver"), std::string::npos);
  }
}

}  // namespace
