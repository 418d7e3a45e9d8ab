// Thermochemistry of the frequency module, called directly.
//   Sigma*     rotational symmetry numbers against psi4's
//              Molecule.rotational_symmetry_number() for point sets of each
//              group (data/sigma_psi4.txt): ci 1 and s_2n n, the orders of
//              the rotational subgroups
//   Rotor*     spherical, symmetric, asymmetric and linear tops
//   Tables*    the temperature and pressure grid (steps of 100 and 150, a
//              zero step with an end above the start), the closed forms of
//              the translational and rotational terms, imaginary modes left
//              out, T = 0, one atom, a linear molecule whose group name is
//              not linear
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/units.h"
#include "tests/support/xaltest.h"
#include "vibrations/tests/vibfix.h"
#include "vibrations/thermo.h"

namespace {

class Thermo : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xal::setival("icon", 6);  // the log lines go to the output too
  }
};

// psi4's qcdb.vib.thermo on its own frequencies (data/freq_psi4.txt), the
// same masses, a centre-of-mass geometry for the rotational constants.
TEST_F(Thermo, Psi4OnTheSameFrequencies) {
  const std::vector<vibfix::Ref> refs = vibfix::load("vibrations/tests/data/freq_psi4.txt");
  ASSERT_EQ(refs.size(), 10u);
  const struct {
    const char* molecule;
    const char* group;
  } groups[] = {{"water", "c2v "}, {"ammonia", "c3v "}, {"formaldehyde", "c2v "},
                {"co2", "d*h "}, {"ethylene", "d2h "}};
  const std::map<std::string, double> mass = {
      {"H", 1.00794}, {"C", 12.01115}, {"N", 14.00674}, {"O", 15.9994}};
  double worst[3] = {0, 0, 0};
  for (const vibfix::Ref& r : refs) {
    std::string group;
    for (const auto& g : groups)
      if (r.molecule == g.molecule) group = g.group;
    std::vector<double> xyz, m;
    for (const auto& a : r.atoms) {
      xyz.insert(xyz.end(), {a.x, a.y, a.z});
      m.push_back(mass.at(a.sym));
    }
    const xal::ThermoValues v = xal::ThermoTerms(int(m.size()), group, xyz.data(), m.data(), 298.15,
                                                 1.0, 0, int(r.freq.size()), r.freq.data());
    const double got[6] = {v.zpe, v.htot, v.stot, v.strans, v.srot, v.svib};
    for (int k = 0; k < 6; ++k) {
      EXPECT_NEAR(got[k], r.thermo[std::size_t(k)], 1e-3) << r.molecule << " " << r.basis << " " << k;
      const int w = k == 0 ? 0 : k == 1 ? 1 : 2;
      worst[w] = std::max(worst[w], std::abs(got[k] - r.thermo[std::size_t(k)]));
    }
    EXPECT_EQ(v.sigma, r.sigma);
  }
  RecordProperty("worst_zpe_h_s", std::to_string(worst[0]) + " " + std::to_string(worst[1]) + " " +
                                      std::to_string(worst[2]));
}

TEST_F(Thermo, SigmaAgainstPsi4) {
  std::ifstream f(xaltest::source_path("vibrations/tests/data/sigma_psi4.txt"));
  int cases = 0;
  for (std::string l; std::getline(f, l);) {
    if (l.rfind("sigma ", 0) != 0) continue;
    std::istringstream is(l.substr(6));
    std::string group;
    int sigma = 0;
    is >> group >> sigma;
    group.resize(4, ' ');
    EXPECT_EQ(xal::RotSigma(group), sigma) << group;
    ++cases;
  }
  EXPECT_EQ(cases, 18);
  // Groups outside the file: s8, c6, d4d; a name the rule gives 0 for.
  EXPECT_EQ(xal::RotSigma("s8  "), 4);
  EXPECT_EQ(xal::RotSigma("c6  "), 6);
  EXPECT_EQ(xal::RotSigma("d4d "), 8);
  EXPECT_EQ(xal::RotSigma("ih  "), 60);
  EXPECT_EQ(xal::RotSigma("cx  "), 1);
  EXPECT_EQ(xal::RotSigma("d10h"), 20);
}

struct RotorCase {
  const char* name;
  std::vector<double> xyz, masses;
  int rtype;
};

TEST_F(Thermo, RotorTypes) {
  const double t = 1.1859351879, y = 0.885 * std::sqrt(3.0);
  const RotorCase cases[] = {
      {"tetrahedron", {0, 0, 0, t, t, t, -t, -t, t, -t, t, -t, t, -t, -t}, {12.0, 1, 1, 1, 1}, 1},
      {"pyramid", {0, 0, 0.2, 1.77, 0, -0.5, -0.885, y, -0.5, -0.885, -y, -0.5},
       {14.0, 1, 1, 1}, 2},
      {"bent", {0, 0, -0.12, 0, 1.43, 0.96, 0, -1.43, 0.96}, {16.0, 1, 1}, 3},
      {"linear", {0, 0, 0, 0, 0, 2.2, 0, 0, -2.2}, {12.0, 16.0, 16.0}, 2},
  };
  for (const RotorCase& c : cases) {
    double axes[9], I[3];
    int rtype = 0;
    double M = 0.0;
    for (double m : c.masses) M += m;
    xal::PrinInertia(int(c.masses.size()), c.xyz.data(), c.masses.data(), M, axes, I, rtype);
    EXPECT_EQ(rtype, c.rtype) << c.name;
    EXPECT_LE(I[0], I[1]);
    EXPECT_LE(I[1], I[2]);
  }
}

double value_of(const std::string& text, const std::string& label, std::size_t from = 0) {
  const auto p = text.find(label, from);
  if (p == std::string::npos) return NAN;
  return std::stod(text.substr(p + label.size(), 40));
}

std::vector<std::string> headers(const std::string& text) {
  std::vector<std::string> h;
  std::istringstream is(text);
  for (std::string l; std::getline(is, l);)
    if (l.rfind(" STANDARD THERMODYNAMIC QUANTITIES AT ", 0) == 0) h.push_back(l);
  return h;
}

TEST_F(Thermo, TablesOverTheGrid) {
  const std::vector<std::string> sym = {"o       ", "h       ", "h       "};
  const double xyz[9] = {0, 0, -0.12, 0, 1.43, 0.96, 0, -1.43, 0.96};
  const double m[3] = {15.9994, 1.00794, 1.00794};
  const double nu[3] = {1600.0, 3700.0, 3800.0};
  // icon is the output unit here, so every table appears twice.
  xal::ThermoChem(3, "c2v ", xyz, sym, m, 200.0, 400.0, 100.0, 1.0, 0.0, 0.0, 0, 3, nu);
  std::vector<std::string> h = headers(output());
  ASSERT_EQ(h.size(), 6u);
  EXPECT_EQ(h[0], " STANDARD THERMODYNAMIC QUANTITIES AT   200.00 K  AND     1.00 ATM");
  EXPECT_EQ(h[2], " STANDARD THERMODYNAMIC QUANTITIES AT   300.00 K  AND     1.00 ATM");
  EXPECT_EQ(h[4], " STANDARD THERMODYNAMIC QUANTITIES AT   400.00 K  AND     1.00 ATM");

  const struct {
    double T, Te, Ts, P, Pe, Ps;
    std::vector<std::pair<double, double>> tp;
  } grids[] = {
      {200, 400, 150, 1, 0, 0, {{200, 1}, {350, 1}, {500, 1}}},  // the last beyond the end
      {300, 400, 0, 1, 0, 0, {{300, 1}}},                        // a zero step: the start only
      {300, 0, 0, 1, 3, 1, {{300, 1}, {300, 2}, {300, 3}}},
      {300, 400, 100, 1, 2, 1, {{300, 1}, {300, 2}, {400, 1}, {400, 2}}},
      {300, 0, 0, 2, 5, 0, {{300, 2}}},
  };
  for (const auto& g : grids) {
    const std::string before = output();
    xal::ThermoChem(3, "c2v ", xyz, sym, m, g.T, g.Te, g.Ts, g.P, g.Pe, g.Ps, 0, 3, nu);
    h = headers(output().substr(before.size()));
    ASSERT_EQ(h.size(), 2 * g.tp.size()) << g.T << " " << g.Te << " " << g.Ts;
    for (std::size_t k = 0; k < g.tp.size(); ++k) {
      EXPECT_NEAR(std::stod(h[2 * k].substr(38, 8)), g.tp[k].first, 1e-9);
      EXPECT_NEAR(std::stod(h[2 * k].substr(54, 8)), g.tp[k].second, 1e-9);
    }
  }
}

TEST_F(Thermo, ClosedFormsAndEdges) {
  const double R = 8.3144126, kcal = 4184.0;
  const std::vector<std::string> sym = {"o       ", "h       ", "h       "};
  const double xyz[9] = {0, 0, -0.12, 0, 1.43, 0.96, 0, -1.43, 0.96};
  const double m[3] = {15.9994, 1.00794, 1.00794};
  // Two imaginary modes: left out of every sum; the ZPE is that of the third.
  const double nu[3] = {-300.0, -100.0, 2000.0};
  xal::ThermoChem(3, "c2v ", xyz, sym, m, 298.15, 0, 0, 1, 0, 0, 2, 3, nu);
  std::string o = output();
  EXPECT_NE(o.find("  This Molecule has  2 Imaginary Frequencies"), std::string::npos);
  const double h = 2.0 * M_PI * 1.05457266e-34, c = 2.99792458e10, NA = 6.0221367e23;
  EXPECT_NEAR(value_of(o, "Zero point vibrational energy:"), 0.5 * h * c * NA * 2000.0 / kcal, 6e-4);
  EXPECT_NEAR(value_of(o, "Translational Enthalpy:"), 1.5 * R * 298.15 / kcal, 6e-4);
  EXPECT_NEAR(value_of(o, "Rotational Enthalpy:"), 1.5 * R * 298.15 / kcal, 6e-4);
  EXPECT_NEAR(value_of(o, "gas constant (RT):"), R * 298.15 / kcal, 6e-4);
  EXPECT_NE(o.find("  Rotational Symmetry Number is   2\n  The Molecule is an Asymmetric Top"),
            std::string::npos);

  // A linear molecule under a non-linear group name: the linear formulas
  // (H_rot = RT), as for the linear group names.
  const std::vector<std::string> sym3 = {"c       ", "o       ", "o       "};
  const double lin[9] = {0, 0, 0, 0, 0, 2.2, 0, 0, -2.2};
  const double mc[3] = {12.01115, 15.9994, 15.9994};
  const double nu4[4] = {600, 600, 1400, 2500};
  for (const char* g : {"d*h ", "c2v "}) {
    const std::string before = output();
    xal::ThermoChem(3, g, lin, sym3, mc, 298.15, 0, 0, 1, 0, 0, 0, 4, nu4);
    o = output().substr(before.size());
    EXPECT_NEAR(value_of(o, "Rotational Enthalpy:"), R * 298.15 / kcal, 6e-4) << g;
    EXPECT_NE(o.find("  The Molecule is a Symmetric Top"), std::string::npos) << g;
    EXPECT_TRUE(std::isfinite(value_of(o, "Rotational Entropy:"))) << g;
  }
  {
    // S_rot(d*h) - S_rot(c2v as linear, sigma 2 both) = 0: same formulas.
    const std::string before = output();
    xal::ThermoChem(3, "d*h ", lin, sym3, mc, 298.15, 0, 0, 1, 0, 0, 0, 4, nu4);
    const double s1 = value_of(output().substr(before.size()), "Rotational Entropy:");
    const std::string b2 = output();
    xal::ThermoChem(3, "c2v ", lin, sym3, mc, 298.15, 0, 0, 1, 0, 0, 0, 4, nu4);
    EXPECT_EQ(value_of(output().substr(b2.size()), "Rotational Entropy:"), s1);
  }

  // One atom: no rotational terms, no vibrations.
  {
    const std::vector<std::string> he = {"he      "};
    const double x0[3] = {0.3, 0.1, -0.2};
    const double mh[1] = {4.0026};
    const std::string before = output();
    xal::ThermoChem(1, "ih  ", x0, he, mh, 298.15, 0, 0, 1, 0, 0, 0, 0, nullptr);
    o = output().substr(before.size());
    EXPECT_EQ(value_of(o, "Rotational Enthalpy:"), 0.0);
    EXPECT_EQ(value_of(o, "Rotational Entropy:"), 0.0);
    EXPECT_EQ(value_of(o, "Zero point vibrational energy:"), 0.0);
    // Sackur-Tetrode for helium at 298.15 K and 1 atm: 30.12 cal/(mol K).
    EXPECT_NEAR(value_of(o, "Translational Entropy:"), 30.12, 0.01);
  }

  // T = 0: no thermal terms; the entropies that have no finite value print
  // as asterisks, the vibrational one is 0, H_vib is the ZPE.
  {
    const double nu3[3] = {1600.0, 3700.0, 3800.0};
    const std::string before = output();
    xal::ThermoChem(3, "c2v ", xyz, sym, m, 0.0, 0, 0, 1, 0, 0, 0, 3, nu3);
    o = output().substr(before.size());
    EXPECT_NE(o.find("   Translational Entropy:  ************  cal/mol.K"), std::string::npos) << o;
    EXPECT_NE(o.find("   Rotational Entropy:     ************  cal/mol.K"), std::string::npos);
    EXPECT_NE(o.find("   Total Entropy:          ************  cal/mol.K"), std::string::npos);
    EXPECT_EQ(value_of(o, "Vibrational Entropy:"), 0.0);
    EXPECT_EQ(value_of(o, "Translational Enthalpy:"), 0.0);
    EXPECT_EQ(value_of(o, "Vibrational Enthalpy:"), value_of(o, "Zero point vibrational energy:"));
    EXPECT_EQ(o.find("nan"), std::string::npos);
    EXPECT_EQ(o.find("Infinity"), std::string::npos);
  }
}

}  // namespace
