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
// cal/(mol K) (one less printed decimal: 2e-3). EarlierHessianFollowsTheFrame:
// a second job's geometry card turns the first job's .hess only from the
// axes it is in (frequencies within 0.05 cm-1 of the first job's and of
// psi4's, the file byte for byte when nothing turns).
// OtherMoleculesHessianPassedOver: a .hess of another molecule does not
// stop an SCF; "freq" refuses it.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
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

// ---------------------------------------------------------------------
// An earlier job's .hess under a later geometry card.

// The atoms turned by R (by columns).
std::vector<vibfix::Atom> turned(const std::vector<vibfix::Atom>& atoms, const double* R) {
  std::vector<vibfix::Atom> out = atoms;
  for (vibfix::Atom& a : out) {
    const double x[3] = {a.x, a.y, a.z};
    double y[3];
    for (int i = 0; i < 3; ++i) y[i] = R[i] * x[0] + R[3 + i] * x[1] + R[6 + i] * x[2];
    a.x = y[0], a.y = y[1], a.z = y[2];
  }
  return out;
}

// Orientations of water: as psi4 had it (the yz plane, the final axes of
// the geometry set-up), in the xy plane, and turned by 40 degrees about
// (1, 2, 3) from the xy plane.
enum Turn { kPsi4Axes, kXyPlane, kGeneral };
std::vector<vibfix::Atom> oriented(const std::vector<vibfix::Atom>& atoms, Turn t) {
  static const double kToXy[9] = {0, 0, 1, 1, 0, 0, 0, 1, 0};  // (x, y, z) -> (y, z, x)
  if (t == kPsi4Axes) return atoms;
  std::vector<vibfix::Atom> xy = turned(atoms, kToXy);
  if (t == kXyPlane) return xy;
  const double u[3] = {1 / std::sqrt(14.0), 2 / std::sqrt(14.0), 3 / std::sqrt(14.0)};
  const double c = std::cos(40.0 * M_PI / 180.0), s = std::sin(40.0 * M_PI / 180.0);
  double R[9];  // Rodrigues, by columns
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      const double cross = (i == j) ? 0.0 : ((j - i + 3) % 3 == 1 ? -1.0 : 1.0) * u[3 - i - j];
      R[3 * j + i] = c * (i == j) + (1 - c) * u[i] * u[j] + s * cross;
    }
  return turned(xy, R);
}

struct FrameCase {
  const char* what;
  const char* geom1;
  Turn turn1;
  const char* geom2;
  Turn turn2;
  bool old_file;  // the .hess as written without its frame
  bool rotated;   // job 2 turns the Hessian (and says so)
};

// Job 1 "scf / hess / freq", job 2 a geometry card and "freq" on the .hess
// job 1 left: the frequencies of job 1 (and psi4's), and a Hessian in the
// axes of job 1's final frame left byte for byte.
TEST_F(HessFreq, EarlierHessianFollowsTheFrame) {
  static const std::vector<Ref> refs = vibfix::load("vibrations/tests/data/freq_psi4.txt");
  const Ref& r = vibfix::find(refs, "water", "sto-3g");
  const FrameCase cases[] = {
      {"the same card again: the Hessian is in the final axes already", "geom=xal bohr", kXyPlane,
       "geom=xal bohr", kXyPlane, false, false},
      {"the molecule given turned another way: the same final axes", "geom=xal bohr", kXyPlane,
       "geom=xal bohr", kGeneral, false, false},
      {"a Hessian in the input axes (noor) carried into the final axes", "geom=xal bohr noor",
       kXyPlane, "geom=xal bohr", kXyPlane, false, true},
      {"job 2 keeps its input axes (noor): the Hessian turned into them", "geom=xal bohr", kXyPlane,
       "geom=xal bohr noor", kGeneral, false, true},
      {"a file without its frame is taken in the input axes, as before", "geom=xal bohr noor",
       kXyPlane, "geom=xal bohr", kXyPlane, true, true},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.what);
    vibfix::fresh_job(dir);
    ::testing::internal::CaptureStderr();
    auto t = run(vibfix::deck(oriented(r.atoms, c.turn1), "scf thre=10\nhess\nfreq temp=298.15\n",
                              c.geom1, "sto-3g"));
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(t.status, 0) << out();
    const std::vector<double> nu1 = vibfix::numbers_after(out(), " Frequency:");
    std::string hess = file("job.hess");
    if (c.old_file) {
      const auto at = hess.find("$frame\n");
      ASSERT_NE(at, std::string::npos) << hess;
      hess.resize(at);
      std::ofstream(dir / "job.hess", std::ios::binary) << hess;
    }

    xaltest::reset_program_state();
    xal::reset_module_table();
    ::testing::internal::CaptureStderr();
    t = run(vibfix::deck(oriented(r.atoms, c.turn2), "freq temp=298.15\n", c.geom2, "sto-3g"));
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(t.status, 0) << out();
    const std::string o = out();
    EXPECT_EQ(o.find("Existing Hessian rotated to new orientation") != std::string::npos, c.rotated) << o;
    if (!c.rotated) {
      EXPECT_EQ(file("job.hess"), hess);
    }
    const std::vector<double> nu2 = vibfix::numbers_after(o, " Frequency:");
    ASSERT_EQ(nu1.size(), r.freq.size());
    ASSERT_EQ(nu2.size(), r.freq.size());
    for (std::size_t k = 0; k < nu2.size(); ++k) {
      EXPECT_NEAR(nu2[k], nu1[k], 0.05) << "mode " << k + 1;
      EXPECT_NEAR(nu2[k], r.freq[k], 0.05) << "mode " << k + 1;
    }
  }
}

// A .hess of another molecule beside the job: the geometry set-up passes
// it over with a warning and leaves it whole; the frequency step, which
// needs it, refuses it naming the file.
TEST_F(HessFreq, OtherMoleculesHessianPassedOver) {
  static const std::vector<Ref> refs = vibfix::load("vibrations/tests/data/freq_psi4.txt");
  const Ref& r = vibfix::find(refs, "water", "sto-3g");
  const std::string other = "$hessian\nDimension     12\n" + [] {
    std::string rows;
    for (int i = 1; i <= 12; ++i) {
      for (int j = 1; j <= i; ++j) rows += i == j ? " 1.0" : " 0.0";
      rows += "\n";
    }
    return rows;
  }() + "$end\n";
  const struct {
    const char* body;
    int status;
    const char* says;
  } cases[] = {
      {"scf\n", 0, " WARNING - Hessian file job.hess (dimension 12) is not of this molecule (dimension 9): left as it is"},
      {"freq\n", 1, "Hessian dimension on file <job.hess> incompatible with current system"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    vibfix::fresh_job(dir);
    std::ofstream(dir / "job.hess", std::ios::binary) << other;
    ::testing::internal::CaptureStderr();
    const auto t = run(vibfix::deck(oriented(r.atoms, kXyPlane), c.body, "geom=xal bohr", "sto-3g"));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(t.status, c.status) << out();
    EXPECT_NE(out().find(c.says), std::string::npos) << out();
    EXPECT_EQ(file("job.hess"), other);
  }
}

}  // namespace
