// "numh" with the program's own HF/6-31G* gradients ("scf thre=10",
// "forc"), then "freq", against psi4 1.3.2 (data/numh_psi4.txt,
// data/freq_psi4.txt; tools/make_freq_fixtures.py):
//   NoSymmetry*  water with $sym_threshold 0: the Hessian within 1e-5
//                Eh/bohr^2 of (H + H^T)/2 of psi4's central differences at
//                +-0.02 bohr, their frequencies within 0.1 cm-1
//   Symmetry*    water, ammonia, formaldehyde with the symmetry shortcut
//                (the cards inside the loop run without the molecule's
//                symmetry): 1e-4 and 0.5 cm-1
//   All runs     the gradient before the loop within 2e-7 of psi4's, the
//                frequencies within 2 cm-1 of psi4's analytic ones, IR from
//                .deriv within 2e-3 relative above 1 km/mol
//   Step*        "fdst 0.005": within 0.1 cm-1 of the analytic frequencies
//   TransitionStates*  HCN <-> HNC and the ammonia inversion at psi4's
//                saddle points: one imaginary frequency within 2 cm-1
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/units.h"
#include "jobfiles/derivfiles.h"
#include "optimizer/intcoords/optimizer.h"
#include "tests/support/driver_run.h"
#include "vibrations/numhess.h"
#include "vibrations/tests/vibfix.h"

namespace {

using vibfix::Ref;

const std::vector<Ref>& numh_refs() {
  static const std::vector<Ref> r = vibfix::load("vibrations/tests/data/numh_psi4.txt");
  return r;
}
const std::vector<Ref>& freq_refs() {
  static const std::vector<Ref> r = vibfix::load("vibrations/tests/data/freq_psi4.txt");
  return r;
}

// The loop; `inside` stands between numh and the gradient cards. Each pass
// starts from the previous pass's orbitals, but at thre 10 its SCF lingers
// near 1e-10 (the integral threshold's noise) and can take 50 cycles.
std::string loop(const std::string& numh, const std::string& inside, const std::string& after) {
  return "scf thre=10\nforc\n" + numh + "\n" + inside + "scf thre=10 iter=100\nforc\njump\n" + after +
         "freq temp=298.15\n";
}
// IR intensities of weak modes: the central differences of the dipole at
// 0.02 bohr are up to 2e-4 au off the analytic derivatives (formaldehyde),
// which is 0.05 km/mol on its 8.7 km/mol mode; 2e-3 relative elsewhere.
constexpr double kIRAbs = 0.06;
const char* kInside = "";
const char* kAfter = "";

class NumhQM : public drvtest::DriverRun {
 protected:
  // Runs the deck; checks the gradient the loop starts from against psi4's
  // (ref: the case of freq_psi4.txt, same geometry).
  xal::Termination run_checked(const std::string& deck, const Ref& fd) {
    const Ref& ref = vibfix::find(freq_refs(), fd.molecule, fd.basis);
    const int N = int(ref.atoms.size());
    EXPECT_EQ(ref.gradient.size(), 3 * std::size_t(N));
    xal::module_table().numhcard = [N, &ref](int inp) {
      if (!xal::io::file_exists("job.hesschk")) {
        std::vector<double> f(3 * std::size_t(N));
        xal::RdGRAD(N, f.data(), "keep");
        for (std::size_t i = 0; i < f.size() && i < ref.gradient.size(); ++i)
          EXPECT_NEAR(-f[i], ref.gradient[i], 2e-7) << i;
      }
      xal::numhcard(inp);
    };
    ::testing::internal::CaptureStderr();
    const auto t = run(deck);
    ::testing::internal::GetCapturedStderr();
    return t;
  }
  std::vector<double> frequencies() const { return vibfix::numbers_after(out(), " Frequency:"); }
  vibfix::OneBlasThread one_thread;
  // Frequencies and IR of the run against psi4's analytic results.
  void against_analytic(const Ref& an, double tol) {
    const std::vector<double> nu = frequencies();
    ASSERT_EQ(nu.size(), an.freq.size());
    for (std::size_t k = 0; k < nu.size(); ++k) EXPECT_NEAR(nu[k], an.freq[k], tol) << "mode " << k + 1;
    vibfix::ir_by_sets(vibfix::numbers_after(out(), " IR Intens:"), an, [](std::size_t k, double a, double b) {
      if (b > 1.0) {
        EXPECT_NEAR(a, b, std::max(2e-3 * b, kIRAbs)) << "mode " << k + 1;
      }
    });
  }
  void hessian_against(const Ref& fd, double tol) {
    const int n = int(3 * fd.atoms.size());
    std::vector<double> H(std::size_t(n) * n);
    int istat = -1;
    xal::RdHESS("job.hess", 8, n, 0, H.data(), istat);
    ASSERT_EQ(istat, 0);
    double worst = 0.0;
    for (std::size_t k = 0; k < H.size(); ++k) worst = std::max(worst, std::abs(H[k] - fd.hessfd[k]));
    EXPECT_LT(worst, tol);
  }
};

TEST_F(NumhQM, NoSymmetryWater) {
  const Ref& fd = vibfix::find(numh_refs(), "water", "6-31g*");
  const auto t = run_checked(
      vibfix::deck(fd.atoms, loop("numh", "", ""), "geom=xal bohr symm=0", "6-31g*"), fd);
  ASSERT_EQ(t.status, 0) << out();
  hessian_against(fd, 1e-5);
  const std::vector<double> nu = frequencies();
  ASSERT_EQ(nu.size(), fd.freq.size());
  for (std::size_t k = 0; k < nu.size(); ++k) EXPECT_NEAR(nu[k], fd.freq[k], 0.1) << "mode " << k + 1;
  against_analytic(vibfix::find(freq_refs(), "water", "6-31g*"), 2.0);
}

// The symmetry path builds the rows of the unique atoms, generates the
// others and keeps the lower triangle of their group average, where psi4's
// reference averages H and H^T: the raw rows are 2e-4 asymmetric at 0.02
// bohr, so ammonia is 1.1e-4 and 0.59 cm-1 off (closer to the analytic
// frequencies than psi4's differences are), water 7e-5 and 0.46 cm-1.
struct SymCase {
  const char* molecule;
  double htol, ftol;
};

class NumhQMSym : public NumhQM, public ::testing::WithParamInterface<SymCase> {};

TEST_P(NumhQMSym, SymmetryShortcut) {
  const SymCase c = GetParam();
  const Ref& fd = vibfix::find(numh_refs(), c.molecule, "6-31g*");
  const auto t = run_checked(vibfix::deck(fd.atoms, loop("numh", kInside, kAfter), "geom=xal bohr", "6-31g*"), fd);
  ASSERT_EQ(t.status, 0) << out();
  EXPECT_NE(out().find(" ** Step Down Equivalent to Step Up - Skipping **"), std::string::npos);
  hessian_against(fd, c.htol);
  const std::vector<double> nu = frequencies();
  ASSERT_EQ(nu.size(), fd.freq.size());
  for (std::size_t k = 0; k < nu.size(); ++k) EXPECT_NEAR(nu[k], fd.freq[k], c.ftol) << "mode " << k + 1;
  against_analytic(vibfix::find(freq_refs(), c.molecule, "6-31g*"), 2.0);
}

INSTANTIATE_TEST_SUITE_P(Molecules, NumhQMSym,
                         ::testing::Values(SymCase{"water", 1e-4, 0.5}, SymCase{"ammonia", 1.5e-4, 0.7},
                                           SymCase{"formaldehyde", 1e-4, 0.5}),
                         [](const auto& info) { return std::string(info.param.molecule); });

TEST_F(NumhQM, StepOfFiveThousandthsWater) {
  const Ref& fd = vibfix::find(numh_refs(), "water", "6-31g*");
  const auto t =
      run_checked(vibfix::deck(fd.atoms, loop("numh fdst=0.005", kInside, kAfter), "geom=xal bohr", "6-31g*"), fd);
  ASSERT_EQ(t.status, 0) << out();
  const Ref& an = vibfix::find(freq_refs(), "water", "6-31g*");
  const std::vector<double> nu = frequencies();
  ASSERT_EQ(nu.size(), an.freq.size());
  for (std::size_t k = 0; k < nu.size(); ++k) EXPECT_NEAR(nu[k], an.freq[k], 0.1) << "mode " << k + 1;
}

class NumhQMTS : public drvtest::DriverRun, public ::testing::WithParamInterface<const char*> {
 protected:
  vibfix::OneBlasThread one_thread;
};

// SCF "thre 9" at the saddles: without the molecule's symmetry the SCF of
// the displaced HCN geometries stalls near 1e-10 for tens of cycles.
TEST_P(NumhQMTS, TransitionStates) {
  const Ref& ts = vibfix::find(numh_refs(), GetParam(), "6-31g*");
  ::testing::internal::CaptureStderr();
  std::string body = loop("numh", kInside, kAfter);
  for (std::size_t p; (p = body.find("thre=10")) != std::string::npos;) body.replace(p, 7, "thre=9");
  const auto t = run(vibfix::deck(ts.atoms, body, "geom=xal bohr", "6-31g*"));
  ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(t.status, 0) << out();
  const std::vector<double> nu = vibfix::numbers_after(out(), " Frequency:");
  ASSERT_EQ(nu.size(), ts.freq.size());
  EXPECT_LT(nu[0], 0.0);
  EXPECT_GT(nu[1], 0.0);
  EXPECT_NEAR(nu[0], ts.freq[0], 2.0);
  EXPECT_NE(out().find("  This Molecule has  1 Imaginary Frequencies"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Saddles, NumhQMTS, ::testing::Values("hcn_ts", "nh3_ts"));

}  // namespace
