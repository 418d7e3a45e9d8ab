// The core Hamiltonian.
//   SemHmat.SingleAtom        the one-centre energies alone
//   SemHmat.HydrogenMolecule  H2 under PM3 against closed forms
//   SemHmat.MindoZeroBeta     a MINDO/3 pair without parameters
//   SemHmat.PrintedList       the print-level-5 block (golden text)
//   SemHmat.BadInput          coincident atoms and short arrays stop
//   SemHmat.AgainstMopac      whole matrices against MOPAC (fixture)
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "properties/semi/semhmat.h"
#include "properties/semi/semparm.h"
#include "tests/support/fixture_cases.h"
#include "tests/support/xaltest.h"

namespace {

using xal::SemParSet;

class SemHmat : public xaltest::FreshJob {};

// semparm and semhmat on one molecule.
struct Core {
  // run_core fills this set through semparm first; semnw and semhmat then read it, so the calls
  // cannot be reordered.
  SemParSet par;
  // One entry per atom, holding 1-based orbital numbers: for two hydrogens each of the three is
  // {1, 2}.
  std::vector<int> f, m, l;
  // u and diag have one value per orbital, h is the packed lower triangle of n(n+1)/2 values, and
  // w is the list of two-centre integrals.
  std::vector<double> u, diag, h, w;
  double heat = 0, ecc = 0;
  int n = 0;
};

Core run_core(const std::vector<int>& iz, const std::vector<double>& xyz, const char* method, int iprint = 0) {
  Core c;
  const std::size_t na = iz.size();
  // Hydrogen and helium bring one s orbital, heavier atoms one s and three p, so O, H, H gives n =
  // 6.
  for (int z : iz) c.n += z <= 2 ? 1 : 4;
  c.f.resize(na), c.m.resize(na), c.l.resize(na), c.u.resize(std::size_t(c.n)), c.diag.resize(std::size_t(c.n));
  xal::semparm(int(na), c.n, iz.data(), xyz.data(), 0, method, c.par, c.f, c.m, c.l, c.u, c.diag, c.heat);
  // Filled with -1 so that an element semhmat leaves unwritten shows up where a test expects
  // exactly 0.
  c.h.assign(std::size_t(c.n * (c.n + 1) / 2), -1.0);
  c.w.assign(std::size_t(xal::semnw(c.par, int(na), iz.data(), method)), 0.0);
  xal::semhmat(c.par, int(na), iz.data(), xyz.data(), method, iprint, c.f, c.m, c.l, c.u, c.h, c.w, c.ecc);
  return c;
}

// 1-based element of the packed triangle, valid only for i >= j: (2,1) is h[1] and (9,5) is h[40].
double hp(const Core& c, int i, int j) { return c.h[std::size_t(i * (i - 1) / 2 + j - 1)]; }

TEST_F(SemHmat, SingleAtom) {
  const Core c = run_core({8}, {0.1, 0.2, 0.3}, "pm3");
  EXPECT_TRUE(c.w.empty());
  EXPECT_EQ(c.ecc, 0.0);
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= i; ++j) EXPECT_EQ(hp(c, i, j), i == j ? c.u[std::size_t(i - 1)] : 0.0) << i << "," << j;
  // A literal value, because the loop above compares h only with the u that semparm itself
  // delivered.
  EXPECT_EQ(hp(c, 1, 1), -86.993002);
}

TEST_F(SemHmat, HydrogenMolecule) {
  const double r = 0.74;
  // The direction (0.2, 0.6, sqrt(0.6)) has unit length (0.04 + 0.36 + 0.6), so the atoms are r
  // apart on a bond that lies along no axis.
  const Core c = run_core({1, 1}, {0, 0, 0, 0.2 * r, 0.6 * r, std::sqrt(0.6) * r}, "pm3");
  const double b = xal::physconst[1];
  const double zr = 0.967807 * r * b;
  const double s = std::exp(-zr) * (1 + zr + zr * zr / 3);  // 1s-1s overlap
  const double rho = 27.21 / 14.794208;                     // 1 / a0
  // At zero distance this becomes 27.21 / rho = 14.794208, the one-centre G_ss of hydrogen.
  const double j1 = 27.21 / std::sqrt(r * b * r * b + rho * rho);
  // Overlap times the mean of the two atoms' resonance parameters, which for like atoms is the
  // parameter itself.
  EXPECT_NEAR(hp(c, 2, 1), s * -5.626512, 1e-12);
  // The other nucleus has core charge 1, so its attraction is exactly minus the one integral.
  EXPECT_NEAR(hp(c, 1, 1), -13.073321 - j1, 1e-12);
  EXPECT_NEAR(hp(c, 2, 2), -13.073321 - j1, 1e-12);
  ASSERT_EQ(c.w.size(), 1u);
  EXPECT_NEAR(c.w[0], j1, 1e-12);
  // Both atoms carry the same two Gaussian terms, hence the factor 2; the product of the core
  // charges is 1.
  double gauss = 0;
  for (const auto& g : {std::array<double, 3>{1.128750, 5.096282, 1.537465},
                        std::array<double, 3>{-1.060329, 6.003788, 1.570189}})
    gauss += 2 * g[0] / r * std::exp(-g[1] * (r - g[2]) * (r - g[2]));
  EXPECT_NEAR(c.ecc, j1 * (1 + 2 * std::exp(-3.356386 * r)) + gauss, 1e-12);
}

TEST_F(SemHmat, MindoZeroBeta) {
  // Si-N has no MINDO/3 pair parameters: zero block; Si-H and N-H have them.
  const Core c = run_core({7, 14, 1}, {0, 0, 0, 1.72, 0.1, -0.05, -0.6, 0.75, 0.2}, "mindo");
  // Orbitals 1-4 belong to nitrogen, 5-8 to silicon and 9 to hydrogen, so this is the whole Si-N
  // block.
  for (int i = 5; i <= 8; ++i)
    for (int j = 1; j <= 4; ++j) EXPECT_EQ(hp(c, i, j), 0.0) << i << "," << j;
  EXPECT_NE(hp(c, 9, 1), 0.0);
  EXPECT_NE(hp(c, 9, 5), 0.0);
  // The NDDO methods would need 100 + 10 + 10 values for the same three atoms.
  EXPECT_EQ(c.w.size(), 3u);  // one value per pair
  // The attraction terms are on the diagonal all the same.
  EXPECT_LT(hp(c, 5, 5), c.u[4]);
}

TEST_F(SemHmat, PrintedList) {
  // Five hydrogens on a line: ten values J(1) = 27.21 / sqrt(R^2 + (27.21 /
  // G_ss)^2), R in bohr, eight to a line.
  std::vector<double> xyz;
  // The pairs run (2,1), (3,1), (3,2), (4,1) and so on: the third value, 10.8620, belongs to the
  // 0.9 Angstrom between atoms 2 and 3.
  for (double x : {0.0, 0.8, 1.7, 2.9, 4.4}) xyz.insert(xyz.end(), {x, 0.0, 0.0});
  const std::vector<int> iz(5, 1);
  // Level 4 must stay silent, which fixes 5 as the lowest level that prints the block.
  run_core(iz, xyz, "pm3", 4);
  EXPECT_EQ(output(), "");
  run_core(iz, xyz, "pm3", 5);
  EXPECT_EQ(output(),
            "\n\n          WHOLE OF TWO-ELECTRON MATRIX IN HCORE\n\n"
            "  11.4289   7.3505  10.8620   4.7071   6.2210   9.3192   3.1952   3.8611\n"
            "   5.0169   8.0527\n");
}

TEST_F(SemHmat, BadInput) {
  const struct {
    const char* why;
    std::vector<int> iz;
    std::vector<double> xyz;
    std::size_t short_h;  // elements fewer in h
    const char* message;
  } cases[] = {
      {"atoms 1 and 3 coincide", {8, 1, 1}, {0.5, 0, 0, 0, 0.9, 0, 0.5, 0, 0}, 0,
       "atoms 1 and 3 are at the same position"},
      {"a core Hamiltonian array too short", {8, 1}, {0, 0, 0, 0, 0, 1}, 1, "an array is too short for the molecule"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    SemParSet par;
    const int na = int(c.iz.size());
    int n = 0;
    for (int z : c.iz) n += z <= 2 ? 1 : 4;
    std::vector<int> f(c.iz.size()), m(c.iz.size()), l(c.iz.size());
    const std::size_t nn = std::size_t(n);
    std::vector<double> u(nn), diag(nn);
    // For O-H n is 5, so the full triangle has 15 elements and the short case passes 14. The value
    // 7 marks elements not yet written.
    std::vector<double> h(nn * (nn + 1) / 2 - c.short_h, 7.0);
    // The 100 extra values alone cover the 10 + 10 + 1 integrals of O, H, H, so w is never the
    // array found too short.
    std::vector<double> w(std::size_t(xal::semnw(par, na, c.iz.data(), "pm3")) + 100, 7.0);
    double heat = 0, ecc = 0;
    xal::semparm(na, n, c.iz.data(), c.xyz.data(), 0, "pm3", par, f, m, l, u, diag, heat);
    const std::string out = stop_output(
        [&] { xal::semhmat(par, na, c.iz.data(), c.xyz.data(), "pm3", 5, f, m, l, u, h, w, ecc); });
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    // It stopped before any integral: nothing written.
    for (double v : h) EXPECT_EQ(v, 7.0);
    for (double v : w) EXPECT_EQ(v, 7.0);
  }
  // Two coincident hydrogens with arrays of exactly the right size: only the position can cause
  // this stop, whose text must also name the module.
  const std::string out = stop_output([&] {
    SemParSet par;
    xal::semload("pm3", par);
    const int iz[2] = {1, 1};
    const double xyz[6] = {1, 2, 3, 1, 2, 3};
    std::vector<int> f{1, 2}, m{1, 2}, l{1, 2};
    std::vector<double> u{0, 0}, h(3), w(1);
    double ecc = 0;
    xal::semhmat(par, 2, iz, xyz, "pm3", 0, f, m, l, u, h, w, ecc);
  });
  EXPECT_NE(out.find("SEMIEMPIRICAL module"), std::string::npos) << out;
}

TEST_F(SemHmat, AgainstMopac) {
  // MOPAC's constants differ slightly from ours (bohr radius, eV per
  // hartree): 5e-5 relative; 1e-5 eV for the printed 6 decimals.
  struct Case {
    std::string name, method;
    std::vector<xaltest::FixtureAtom> atoms;
    std::vector<double> hcore;
  };
  std::vector<Case> cases;
  xaltest::for_each_case(
      "properties/semi/tests/data/mopac_hcore.txt",
      [&](std::istream& in) -> std::vector<xaltest::FixtureAtom>& {
        // The returned reference points into the newest case, so it holds only until the next
        // emplace_back may move the cases.
        cases.emplace_back();
        in >> cases.back().name >> cases.back().method;
        return cases.back().atoms;
      },
      [&](std::istream& in, const std::string& word) {
        // A failed ASSERT inside a lambda leaves only the lambda, not the test.
        ASSERT_EQ(word, "hcore");
        std::size_t k = 0;
        in >> k;
        cases.back().hcore.resize(k);
        for (double& v : cases.back().hcore) in >> v;
      });
  // Without this an empty fixture would pass, since the loop below would check nothing.
  ASSERT_FALSE(cases.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + c.method);
    std::vector<int> iz;
    std::vector<double> xyz;
    for (const auto& a : c.atoms) {
      std::string s = a.sym;
      int z = 0;
      xal::symtoz(s, z);
      iz.push_back(z);
      xyz.insert(xyz.end(), {a.x, a.y, a.z});
    }
    const Core core = run_core(iz, xyz, c.method.c_str());
    // Must stop the test on a mismatch, because the loop below indexes both arrays by the
    // fixture's size.
    ASSERT_EQ(core.h.size(), c.hcore.size());
    int bad = 0;
    // Ends a case after ten mismatches, so that one wrong matrix does not flood the log.
    for (std::size_t k = 0; k < c.hcore.size() && bad < 10; ++k) {
      // An element of -87 eV may differ by about 0.0044 eV, while one near zero is held to 1e-5
      // eV.
      const double tol = 5e-5 * std::abs(c.hcore[k]) + 1e-5;
      if (std::abs(core.h[k] - c.hcore[k]) > tol) ++bad;
      EXPECT_NEAR(core.h[k], c.hcore[k], tol) << "packed element " << k + 1;
    }
  }
}

}  // namespace
