// "geom / basis / scf / hess / freq" with no other card: the frequency
// module reads the .hess ($hessqual 1, no warning) and .deriv that the
// analytic Hessian wrote, against psi4 1.3.2's analytic Hessian and its
// harmonic analysis (data/freq_psi4.txt): the Hessian within 2e-5
// Eh/bohr^2 (the card's default CPHF threshold 1e-5 leaves ammonia 9.4e-6
// off; "thre=8" 1.4e-6), frequencies within 0.1 cm-1, IR intensities within 1e-3
// relative above 1 km/mol, ZPE and H within 2e-3 kcal/mol and S within
// 2e-3 cal/(mol K) (the printed 3 decimals add 5e-4). OH (UHF): the same
// deck against "numh fdst 0.001" on the program's own gradients: the
// Hessian within 5e-6, frequencies within 0.1 cm-1, IR within 1e-3
// relative above 1 km/mol, ZPE and H within 1e-3 kcal/mol, S within 1e-3
// cal/(mol K) (one less printed decimal: 2e-3).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "jobfiles/derivfiles.h"
#include "tests/support/driver_run.h"
#include "vibrations/tests/vibfix.h"

namespace {

using vibfix::Ref;

double value_after(const std::string& text, const std::string& label) {
  const auto p = text.rfind(label);
  if (p == std::string::npos) return NAN;
  return std::stod(text.substr(p + label.size(), 40));
}

class HessFreq : public drvtest::DriverRun {
 protected:
  vibfix::OneBlasThread one_thread;
};

TEST_F(HessFreq, AgainstPsi4Analytic) {
  static const std::vector<Ref> refs = vibfix::load("vibrations/tests/data/freq_psi4.txt");
  for (const char* mol : {"water", "ammonia"}) {
    SCOPED_TRACE(mol);
    const Ref& r = vibfix::find(refs, mol, "6-31g*");
    vibfix::fresh_job(dir);
    ::testing::internal::CaptureStderr();
    const auto t = run(vibfix::deck(r.atoms, "scf thre=10\nhess\nfreq temp=298.15\n", "geom=xal bohr", "6-31g*"));
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(t.status, 0) << out();
    const int n = int(3 * r.atoms.size());
    std::vector<double> H(std::size_t(n) * n);
    int istat = -1;
    xal::RdHESS("job.hess", 8, n, 0, H.data(), istat);
    ASSERT_EQ(istat, 0);
    double worst = 0.0;
    for (std::size_t k = 0; k < H.size(); ++k) worst = std::max(worst, std::abs(H[k] - r.hessian[k]));
    EXPECT_LE(worst, 2e-5);
    const std::string o = out();
    EXPECT_EQ(o.find("WARNING ***"), std::string::npos);  // $hessqual 1
    const std::vector<double> nu = vibfix::numbers_after(o, " Frequency:");
    ASSERT_EQ(nu.size(), r.freq.size());
    for (std::size_t k = 0; k < nu.size(); ++k) EXPECT_NEAR(nu[k], r.freq[k], 0.1) << "mode " << k + 1;
    vibfix::ir_by_sets(vibfix::numbers_after(o, " IR Intens:"), r, [](std::size_t k, double a, double b) {
      if (b > 1.0) { EXPECT_NEAR(a, b, 1e-3 * b) << "mode " << k + 1; }
    });
    ASSERT_EQ(r.thermo.size(), 6u);
    EXPECT_NEAR(value_after(o, "Zero point vibrational energy:"), r.thermo[0], 2e-3);
    EXPECT_NEAR(value_after(o, "Total Enthalpy:"), r.thermo[1], 2e-3);
    EXPECT_NEAR(value_after(o, "Total Entropy:"), r.thermo[2], 2e-3);
  }
}

struct FreqRun {
  std::vector<double> hess, nu, ir;
  double zpe = NAN, h = NAN, s = NAN;
};

// "numh" of a linear molecule moves the atoms along the axis only (the
// bending rows stay placeholders): the axial block is compared.
TEST_F(HessFreq, OpenShellAgainstNumh) {
  const std::vector<vibfix::Atom> oh = {{"O", 0.0, 0.0, 0.0}, {"H", 0.0, 0.0, 1.8324}};
  const auto job = [&](const std::string& body) {
    FreqRun f;
    vibfix::fresh_job(dir);
    ::testing::internal::CaptureStderr();
    const auto t = run(vibfix::deck(oh, body, "geom=xal bohr mult=2", "6-31g*"));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(t.status, 0) << out();
    f.hess.resize(36);
    int istat = -1;
    xal::RdHESS("job.hess", 8, 6, 0, f.hess.data(), istat);
    EXPECT_EQ(istat, 0);
    const std::string o = out();
    EXPECT_EQ(o.find("WARNING ***"), std::string::npos);
    f.nu = vibfix::numbers_after(o, " Frequency:");
    f.ir = vibfix::numbers_after(o, " IR Intens:");
    f.zpe = value_after(o, "Zero point vibrational energy:");
    f.h = value_after(o, "Total Enthalpy:");
    f.s = value_after(o, "Total Entropy:");
    return f;
  };
  const FreqRun an = job("scf thre=10\nhess\nfreq temp=298.15\n");
  const FreqRun fd =
      job("scf thre=10\nforc\nnumh fdst=0.001\nscf thre=10 iter=100\nforc\njump\nfreq temp=298.15\n");
  for (std::size_t i : {2, 5})
    for (std::size_t j : {2, 5}) EXPECT_NEAR(an.hess[6 * i + j], fd.hess[6 * i + j], 5e-6) << i << " " << j;
  ASSERT_EQ(an.nu.size(), fd.nu.size());
  ASSERT_FALSE(an.nu.empty());
  for (std::size_t k = 0; k < an.nu.size(); ++k) EXPECT_NEAR(an.nu[k], fd.nu[k], 0.1) << "mode " << k + 1;
  ASSERT_EQ(an.ir.size(), fd.ir.size());
  for (std::size_t k = 0; k < an.ir.size(); ++k)
    if (fd.ir[k] > 1.0) { EXPECT_NEAR(an.ir[k], fd.ir[k], 1e-3 * fd.ir[k]) << "mode " << k + 1; }
  EXPECT_NEAR(an.zpe, fd.zpe, 1e-3);
  EXPECT_NEAR(an.h, fd.h, 1e-3);
  EXPECT_NEAR(an.s, fd.s, 2e-3);
}

}  // namespace
