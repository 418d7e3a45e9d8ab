// Energies and analytic gradients of both force fields.
// - Gradients.AgainstFiniteDifferences: eguff and egsyb against central
//   differences (h = 1e-5 A) of euff and esyb within 1e-6 of the largest
//   component, on distorted molecules (ethane, butane, benzene, formamide,
//   PH3, acetylene, formaldehyde, cyclopropane) and on the linear
//   acetylene; the gradient sums to zero over the atoms; the energy-only
//   routines give the same energy.
// - SybEnergy.ClosedForms: the stretched C.3-C.3 bond, two C.3 atoms at
//   the sum of their radii, the cut-off, torsions at their zeros, a linear
//   angle, the out-of-plane term on either side of the plane.
// - UffEnergy.ClosedForms: a stretch beyond the cut-off, general and linear
//   bends at 180 degrees, torsions through a straight angle, planar C_2 and
//   P_3+3 centres (the group-15 energy in both routines), damaged lists.
// - EnergyPrint.Golden: the breakdown lines of both force fields, one atom
//   included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "properties/ffld/ffld.h"
#include "properties/ffld/tests/ffcase.h"
#include "properties/ffld/tests/ffmols.h"
#include "properties/ffld/tests/ffjob.h"
#include "tests/support/xaltest.h"

namespace {

using fftest::Molecule;
using fftest::SybSetup;
using fftest::UffSetup;
using FFJob = fftest::FFJob;

std::vector<double> distorted(const Molecule& m, unsigned seed, double amp) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-amp, amp);
  std::vector<double> x = m.xyz;
  for (double& v : x) v += u(rng);
  return x;
}

// Checks the analytic gradient of `s` at x against central differences.
template <class Setup>
void check_gradient(Setup& s, std::vector<double> x) {
  std::vector<double> g;
  const double e = s.energy(x, &g);
  EXPECT_EQ(s.energy(x), e);  // the energy-only routine agrees bit for bit
  double gmax = 0.0;
  for (double v : g) gmax = std::max(gmax, std::abs(v));
  ASSERT_GT(gmax, 0.0);
  const double h = 1e-5;
  for (std::size_t k = 0; k < x.size(); ++k) {
    const double x0 = x[k];
    x[k] = x0 + h;
    const double ep = s.energy(x);
    x[k] = x0 - h;
    const double em = s.energy(x);
    x[k] = x0;
    EXPECT_NEAR(g[k], (ep - em) / (2.0 * h), 1e-6 * gmax)
        << "atom " << k / 3 + 1 << " component " << k % 3;
  }
  for (int c = 0; c < 3; ++c) {
    double sum = 0.0;
    for (std::size_t a = 0; a < x.size() / 3; ++a) sum += g[3 * a + std::size_t(c)];
    EXPECT_NEAR(sum, 0.0, 1e-10 * std::max(1.0, gmax)) << "component " << c;
  }
}

TEST_F(FFJob, GradientsAgainstFiniteDifferences) {
  struct Case {
    const char* name;
    const char* geometry;
    double amp;  // distortion, angstrom
  };
  const Case cases[] = {
      {"ethane", fftest::kEthane, 0.08},
      {"butane", fftest::kButane, 0.1},
      {"benzene", fftest::kBenzene, 0.08},
      {"formamide", fftest::kFormamide, 0.08},
      {"PH3 (group-15 inversion)", fftest::kPhosphine, 0.1},
      {"acetylene (linear bends)", fftest::kAcetylene, 0.08},
      {"acetylene, linear", fftest::kAcetylene, 0.0},
      {"formaldehyde", fftest::kFormaldehyde, 0.08},
      {"cyclopropane", fftest::kCyclopropane, 0.08},
  };
  unsigned seed = 11;
  for (const Case& c : cases) {
    const Molecule m = fftest::molecule(c.geometry);
    const std::vector<double> x = distorted(m, seed++, c.amp);
    {
      SCOPED_TRACE(std::string("UFF ") + c.name);
      UffSetup u(m.n());
      u.type(m);
      ASSERT_EQ(u.ierr, 0);
      u.param();
      check_gradient(u, x);
    }
    {
      SCOPED_TRACE(std::string("Sybyl ") + c.name);
      SybSetup y(m.n());
      y.type(m);
      ASSERT_EQ(y.ierr, 0);
      y.param(m);
      check_gradient(y, x);
    }
  }
}

// The terms of the printed breakdown, by label.
std::map<std::string, double> breakdown(const std::string& text) {
  std::map<std::string, double> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() < 20) continue;
    std::string label = line.substr(1, 19);
    while (!label.empty() && label.back() == ' ') label.pop_back();
    out[label] = std::stod(line.substr(20));
  }
  return out;
}

TEST_F(FFJob, SybEnergyClosedForms) {
  // C.3-C.3 at 1.64 A: 633.6 x 0.1^2 / 2, gradient 63.36 along the bond.
  SybSetup b(2);
  b.itype = {1, 1};
  b.set_code(1, 2, 1);
  const Molecule m2 = fftest::molecule("C 0 0 0\nC 1.64 0 0");
  b.param(m2);
  std::vector<double> g;
  EXPECT_NEAR(b.energy(m2.xyz, &g), 3.168, 1e-12);
  EXPECT_NEAR(g[0], -63.36, 1e-10);  // the first atom's gradient points away from the second
  EXPECT_NEAR(g[3], 63.36, 1e-10);
  EXPECT_EQ(g[1], 0.0);
  // The same pair beyond the cut-off: nothing.
  EXPECT_EQ(b.energy(m2.xyz, &g, 1.6), 0.0);
  EXPECT_EQ(*std::max_element(g.begin(), g.end()), 0.0);
  // Two non-bonded C.3 at 3.4 A: the radii sum 2 x 1.7000000476837158.
  SybSetup v(2);
  v.itype = {1, 1};
  const Molecule m3 = fftest::molecule("C 0 0 0\nC 0 0 3.4");
  v.param(m3);
  const double e = v.energy(m3.xyz, &g);
  EXPECT_NEAR(e, -0.107, 1e-12);
  EXPECT_EQ(xal::fmt::F(e, 12, 8), " -0.10700000");
  EXPECT_LT(std::abs(g[2]), 1e-7);
  EXPECT_EQ(v.energy(m3.xyz, &g, 3.3), 0.0);

  // Torsions at their zeros on a chain a-b-c-d with the dihedral angle
  // phi: n = 3 at 60 degrees, n = -2 at 0 degrees (cis).
  struct Tors {
    int n;
    double phi;  // degrees
  };
  for (const Tors& t : {Tors{3, 60.0}, Tors{-2, 0.0}}) {
    SybSetup s(4);
    s.itype = {1, 1, 1, 1};
    s.cnt.ntors = 1;
    s.IT[0] = 1, s.JT[0] = 2, s.KT[0] = 3, s.LT[0] = 4;
    s.vtors[0] = 1.7;
    s.nper[0] = t.n;
    const double p = t.phi * std::numbers::pi / 180.0;
    const std::vector<double> x{1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.5,
                                std::cos(p), std::sin(p), 1.5};
    EXPECT_NEAR(s.energy(x), 0.0, 1e-12) << "n " << t.n;
    s.nper[0] = -t.n;  // the other sign: the barrier V
    EXPECT_NEAR(s.energy(x), 1.7, 1e-12) << "n " << -t.n;
  }
  // A linear angle: energy (0 for theta0 180), no gradient, torsions
  // through it skipped.
  SybSetup lin(4);
  lin.itype = {1, 4, 4, 1};
  lin.cnt.nbend = 1;
  lin.IB[0] = 1, lin.JB[0] = 2, lin.KB[0] = 3;
  lin.theta0[0] = 180.0, lin.kbend[0] = 0.04;
  lin.cnt.ntors = 1;
  lin.IT[0] = 1, lin.JT[0] = 2, lin.KT[0] = 3, lin.LT[0] = 4;
  lin.vtors[0] = 5.0, lin.nper[0] = 3;
  const std::vector<double> xl{0, 0, 0, 1.4, 0, 0, 2.6, 0, 0, 3.2, 1.3, 0};
  EXPECT_NEAR(lin.energy(xl, &g), 0.0, 1e-15);  // degrees from 57.29... x pi
  EXPECT_EQ(*std::max_element(g.begin(), g.end()), 0.0);
  EXPECT_EQ(*std::min_element(g.begin(), g.end()), 0.0);
  // Out-of-plane: a planar carbonyl carbon has none; lifted by the same
  // distance to either side, the same energy k d^2 / 2.
  SybSetup f(4);
  const Molecule form = fftest::molecule(fftest::kFormaldehyde);
  f.type(form);
  f.param(form);
  ASSERT_EQ(f.cnt.noop, 1);
  const double k = f.vtors[std::size_t(f.cnt.ntors)];
  auto oop = [&](double lift) {
    std::vector<double> x = form.xyz;
    x[0] += lift;  // the carbon out of the yz plane of its neighbours
    const std::string before = output();
    f.energy(x, nullptr, 10.0, 3);
    return breakdown(output().substr(before.size()))["Out-of-Plane Bend"];
  };
  EXPECT_EQ(oop(0.0), 0.0);
  EXPECT_NEAR(oop(0.05), k * 0.05 * 0.05 / 2.0, 1e-8);
  EXPECT_NEAR(oop(-0.05), oop(0.05), 1e-8);
  std::vector<double> gp;
  f.energy(form.xyz, &gp);
  f.cnt.noop = 0;
  std::vector<double> g0;
  f.energy(form.xyz, &g0);
  EXPECT_EQ(gp, g0);  // planar: the term adds no gradient
}

TEST_F(FFJob, UffEnergyClosedForms) {
  // A C_3-C_3 bond at 1.6 A: stretch 0.5 k (R - r)^2; beyond the cut-off
  // nothing, force included.
  UffSetup b(2);
  b.itype = {8, 8};
  b.set_code(1, 2, 1);
  b.param();
  const std::vector<double> x2{0, 0, 0, 1.6, 0, 0};
  std::vector<double> g;
  const double k = b.k(2, 1), r = b.r(2, 1);
  EXPECT_NEAR(b.energy(x2, &g), 0.5 * k * (1.6 - r) * (1.6 - r), 1e-12);
  EXPECT_NEAR(g[3], k * (1.6 - r), 1e-10);
  EXPECT_EQ(b.energy(x2, &g, 1.55), 0.0);
  EXPECT_EQ(g[3], 0.0);

  // Bends at 180 degrees: the general case keeps its energy and has no
  // gradient; the linear case (C_1 apex) keeps its (zero) gradient.
  for (int apex : {8, 11}) {
    UffSetup s(3);
    s.itype = {1, apex, 1};
    s.set_code(1, 2, 1);
    s.set_code(2, 3, 1);
    s.param();
    ASSERT_EQ(s.cnt.nbend, 1);
    s.cnt.ntors = s.cnt.noop = 0;
    std::fill(s.kpar.begin(), s.kpar.end(), 0.0);  // the bend alone
    const std::vector<double> x{-1.1, 0, 0, 0, 0, 0, 1.1, 0, 0};
    const double e = s.energy(x, &g);
    const double want = apex == 8 ? s.B3[0] * (s.C0[0] - s.C1[0] + s.C2[0]) : 0.0;
    EXPECT_NEAR(e, want, 1e-12) << apex;
    for (double v : g) EXPECT_EQ(v, 0.0) << apex;
  }
  // A torsion whose bend at B is straight adds nothing.
  UffSetup t(4);
  t.itype = {8, 8, 8, 8};
  t.cnt.ntors = 1;
  t.IT[0] = 1, t.JT[0] = 2, t.KT[0] = 3, t.LT[0] = 4;
  t.B4[0] = 1.0, t.CosD[0] = -1.0, t.NT[0] = 3;
  EXPECT_EQ(t.energy({0, 0, 0, 1.5, 0, 0, 3.0, 0, 0, 3.5, 1.4, 0}, &g), 0.0);
  for (double v : g) EXPECT_EQ(v, 0.0);

  // Planar centres: C_2 adds B5 (1 - 1) = 0; P_3+3 adds 22/3 per entry in
  // both routines, without gradient.
  struct Planar {
    const char* geometry;
    double inversion;
  };
  const Planar planar[] = {
      {fftest::kFormaldehyde, 0.0},
      {"P 0 0 0\nH 1.42 0 0\nH -0.71 1.22976 0\nH -0.71 -1.22976 0", 22.0},
  };
  for (const Planar& p : planar) {
    SCOPED_TRACE(p.geometry);
    const Molecule m = fftest::molecule(p.geometry);
    UffSetup s(m.n());
    s.type(m);
    s.param();
    ASSERT_EQ(s.cnt.noop, 3);
    std::vector<double> gi, g0;
    const double ei = s.energy(m.xyz, &gi);
    EXPECT_EQ(s.energy(m.xyz), ei);
    s.cnt.noop = 0;
    const double e0 = s.energy(m.xyz, &g0);
    EXPECT_NEAR(ei - e0, p.inversion, 1e-12);
    for (std::size_t c = 0; c < gi.size(); ++c) EXPECT_NEAR(gi[c], g0[c], 1e-12);
  }
  // Lists whose case or periodicity has no derivative form: eguff stops,
  // euff computes the energy.
  UffSetup d(3);
  d.itype = {8, 8, 8};
  d.cnt.nbend = 1;
  d.IB[0] = 1, d.JB[0] = 2, d.KB[0] = 3, d.NB[0] = 2, d.B3[0] = 1.0;
  const std::vector<double> x3{1.5, 0, 0, 0, 0, 0, 0, 1.5, 0};
  EXPECT_NEAR(d.energy(x3), 1.0 / 4.0 * (1.0 - std::cos(2.0 * std::numbers::pi / 2.0)), 1e-12);
  std::string text = stop_output([&] { d.energy(x3, &g); });
  EXPECT_NE(text.find("** Error no. 1 in eguff **"), std::string::npos) << text;
  EXPECT_NE(text.find(" execution error"), std::string::npos) << text;
  UffSetup dt(4);
  dt.itype = {8, 8, 8, 8};
  dt.cnt.ntors = 1;
  dt.IT[0] = 1, dt.JT[0] = 2, dt.KT[0] = 3, dt.LT[0] = 4;
  dt.B4[0] = 1.0, dt.CosD[0] = 1.0, dt.NT[0] = 4;
  const std::vector<double> x4{1.5, 0, 0, 0, 0, 0, 0, 1.5, 0, 1.0, 1.5, 1.0};
  text = stop_output([&] { dt.energy(x4, &g); });
  EXPECT_NE(text.find("** Error no. 1 in eguff **"), std::string::npos) << text;
}

TEST_F(FFJob, EnergyPrintGolden) {
  // UFF, a C_3-C_3 bond at 1.6 A.
  UffSetup u(2);
  u.itype = {8, 8};
  u.set_code(1, 2, 1);
  u.param();
  std::string before = output();
  const double eu = u.energy({0, 0, 0, 1.6, 0, 0}, nullptr, 10.0, 3);
  const std::string fu = xal::fmt::F(eu, 15, 8), zero15 = xal::fmt::F(0.0, 15, 8);
  EXPECT_EQ(output().substr(before.size()),
            "\n TOTAL ENERGY       " + fu + "\n Stretching         " + fu +
                "\n Bending            " + zero15 + "\n Out-of-Plane Bend  " + zero15 +
                "\n Torsion            " + zero15 + "\n VdW energy         " + zero15 + "\n");
  // One atom: zeros, and the lines all the same.
  UffSetup one(1);
  one.itype = {8};
  one.param();
  before = output();
  std::vector<double> g;
  EXPECT_EQ(one.energy({0.3, 0.2, 0.1}, &g, 10.0, 3), 0.0);
  EXPECT_EQ(g, std::vector<double>(3, 0.0));
  EXPECT_EQ(output().substr(before.size()),
            "\n TOTAL ENERGY            0.00000000\n Stretching              0.00000000\n"
            " Bending                 0.00000000\n Out-of-Plane Bend       0.00000000\n"
            " Torsion                 0.00000000\n VdW energy              0.00000000\n");
  // Sybyl, the C.3-C.3 bond at 1.64 A; one atom.
  SybSetup y(2);
  y.itype = {1, 1};
  y.set_code(1, 2, 1);
  const Molecule m2 = fftest::molecule("C 0 0 0\nC 1.64 0 0");
  y.param(m2);
  before = output();
  y.energy(m2.xyz, nullptr, 10.0, 3);
  EXPECT_EQ(output().substr(before.size()),
            "\n TOTAL ENERGY         3.16800000\n Stretching           3.16800000\n"
            " Bending              0.00000000\n Out-of-Plane Bend    0.00000000\n"
            " Torsion              0.00000000\n VdW energy           0.00000000\n");
  SybSetup y1(1);
  y1.itype = {1};
  const Molecule m1 = fftest::molecule("C 0 0 0");
  y1.param(m1);
  before = output();
  EXPECT_EQ(y1.energy(m1.xyz, &g, 10.0, 3), 0.0);
  EXPECT_EQ(breakdown(output().substr(before.size())).size(), 6u);
}

}  // namespace
