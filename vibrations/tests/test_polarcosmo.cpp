// The "pola" card after a COSMO SCF (water 6-31G*): the field CPHF takes
// the solvent's response to the first-order densities.
//   PolarCosmo.AgainstFiniteFields  the analytic tensor against that of
//       the "nump" loop (finite fields of 0.001 au, each SCF with the
//       solvent), with symmetry and without, within 1e-4 (measured 5.2e-5
//       on yy); the solvent's part is far above the tolerance (the
//       gas-phase tensor differs by 0.49 on yy). With symmetry the loop
//       runs every field: the cavity is not quite symmetric, and a field's
//       negative taken from its image was 5e-3 off on xx
//   PolarCosmo.LoopDerivativesWithSymmetry  "nump dipd pold": the dipole
//       and polarizability derivatives with symmetry against those
//       without within 5e-3 (the cavity's asymmetry gives 2.6e-3); the
//       zero-field forces taken from the symmetric SCF before the loop
//       put 0.09 on a polarizability derivative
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

  // The 3 nat rows of ncols numbers after the line holding header.
  static std::vector<double> table(const std::string& o, const std::string& header, int nat, int ncols) {
    std::vector<double> v;
    auto p = o.find(header);
    if (p == std::string::npos) return v;
    p = o.find('\n', o.find('\n', o.find('\n', p) + 1) + 1);  // past the header, blank and column lines
    std::istringstream is(o.substr(p + 1));
    std::string line;
    for (int r = 0; r < 3 * nat && std::getline(is, line); ++r) {
      std::istringstream ls(line);
      std::vector<std::string> w;
      for (std::string t; ls >> t;) w.push_back(t);
      for (std::size_t k = w.size() - std::size_t(ncols); k < w.size(); ++k) v.push_back(std::stod(w[k]));
    }
    return v;
  }
};

TEST_F(PolarCosmo, AgainstFiniteFields) {
  vibfix::OneBlasThread one_thread;
  const std::string cosm = "cosm ampr=0\n";
  const std::string pola = "scf thre=10\npola thre=8 thr2=(12,10)\n";
  const std::vector<double> gas = tensor(vibfix::deck(kWater, pola, "geom=xal bohr", "6-31g*"));
  for (const bool sym : {true, false}) {
    SCOPED_TRACE(sym ? "symmetry" : "no symmetry");
    const char* geom = sym ? "geom=xal bohr" : "geom=xal bohr symm=0";
    const std::vector<double> fields =
        tensor(vibfix::deck(kWater, cosm + "scf thre=10\nnump fiel=0.001\nscf thre=10\njump\n", geom, "6-31g*"));
    const std::vector<double> a = tensor(vibfix::deck(kWater, cosm + pola, geom, "6-31g*"));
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

TEST_F(PolarCosmo, LoopDerivativesWithSymmetry) {
  vibfix::OneBlasThread one_thread;
  const std::string cards = "cosm ampr=0\nscf thre=10\nforc\nnump dipd pold\nscf thre=10\nforc\njump\n";
  std::vector<double> dip[2], pol[2];
  for (const int sym : {0, 1}) {
    xaltest::reset_program_state();
    xal::reset_module_table();
    ::testing::internal::CaptureStderr();
    const auto t = run(vibfix::deck(kWater, cards, sym ? "geom=xal bohr" : "geom=xal bohr symm=0", "6-31g*"));
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(t.status, 0) << out();
    dip[sym] = table(out(), "<== DIPOLE MOMENT DERIVATIVES", 3, 3);
    pol[sym] = table(out(), "<== POLARIZABILITY DERIVATIVES", 3, 6);
    ASSERT_EQ(dip[sym].size(), 27u) << out();
    ASSERT_EQ(pol[sym].size(), 54u) << out();
  }
  for (std::size_t k = 0; k < 27; ++k) EXPECT_NEAR(dip[1][k], dip[0][k], 5e-3) << "dipole derivative " << k;
  for (std::size_t k = 0; k < 54; ++k) EXPECT_NEAR(pol[1][k], pol[0][k], 5e-3) << "polarizability derivative " << k;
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
