// Constraints, fixed atoms and dummy atoms around the optimisation.
//   Reports    the fixed-atom table and the constraint report (every type,
//              a composite mixing angstrom and degrees) against golden text
//   Symmetry   SymFIXAT and SymCONS on water (C2v) and NH3 (C3v) with the
//              operations of the .sym the geometry set-up writes: targets
//              taken from the geometry, given, differing in the last bit or
//              in a written digit; dummy atoms
//   Dummies    centroid, normal with the flip for a 90-degree dihedral,
//              bisector and its refusals, cycle 1 only
//   Scan       the scanned coordinate as a constraint: types, the z-matrix
//              variable by its first four characters, a diatomic, refusals
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/units.h"
#include "molecule/zmatconv.h"
#include "optimizer/intcoords/consrep.h"
#include "optimizer/intcoords/tests/dlctest.h"
#include "optimizer/intcoords/tests/intctest.h"
#include "tests/support/refgeom.h"
#include "tests/support/xaltest.h"

namespace {

using dlctest::kAng;

class Reports : public xaltest::FreshJob {};

TEST_F(Reports, FixedAtomsAndConstraints) {
  const std::vector<int> ifix = {1, 1, 1, 0, 0, 0, 1, 0, 1, 0, 1, 0};
  xal::PrFIXAT(6, 4, ifix);
  EXPECT_EQ(output(),
            "            Atoms with \"Fixed\" Coordinates\n"
            "                Atom    Coordinates\n"
            "                  1        X  Y  Z\n"
            "                  3        X     Z\n"
            "                  4           Y   \n");

  // Five atoms (angstrom): 1-2 along x, 3 on y, 4 above, 5 beyond 2.
  std::vector<double> x = {0, 0, 0, 1.2, 0, 0, 0, 1.0, 0, 0.3, 0.2, 0.9, 2.4, 0.15, 0.1};
  for (double& v : x) v *= kAng;
  const double d = dlctest::kPi / 180;
  xal::conrec con;
  con.add(1, 1, 2, 0, 0, 1.25 * kAng);
  con.add(2, 2, 1, 3, 0, 95 * d);
  con.add(3, 4, 2, 3, 1, -60 * d);
  con.add(4, 2, 1, 3, 4, 120 * d);
  con.add(5, 1, 2, 5, 3, 3 * d);
  con.add(6, 1, 2, 5, 3, -2 * d);
  con.add(7, 3, 5, 0, 0, 0.25);
  con.add(9, 0, 0, 0, 0, 0.0);
  con.ncomp = {2};
  con.icomp = {1, 1, 3, 0, 0, 2, 3, 1, 4, 0};
  con.wcomp = {0.5, 2.0};
  intctest::fresh_output();
  xal::PrCONS(6, 5, x.data(), con);
  EXPECT_EQ(output(),
            "              Constraints and their Current Values\n"
            "                                        Value     Constraint\n"
            "   Distance:        1   2             1.200000     1.250000\n"
            "   Angle:           2   1   3           90.000       95.000\n"
            "   Out-of-Plane:    4   2   3   1       68.168      -60.000\n"
            "   Dihedral:        2   1   3   4      -71.565      120.000\n"
            "   Linear Plane:    1   2   5   3        7.307        3.000\n"
            "   Linear Perp.:    1   2   5   3        4.428       -2.000\n"
            "   Inverse Dist:    3   5             0.207680     0.250000\n"
            "  Composite Constraint                               weight\n"
            "   Distance:        1   3             1.000000     0.500000\n"
            "   Angle:           3   1   4           78.095        2.000\n"
            "   Total Constraint Value:          156.690624\n"
            "  End of Composite Constraint\n");
}

class Symmetry : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(200000);
    xal::setchval("jobname", "job");
  }
};

TEST_F(Symmetry, FixedAtoms) {
  dlctest::Molecule w = dlctest::water();
  const dlctest::SymData s = dlctest::set_up_symmetry(w);
  ASSERT_EQ(s.ntrans, 4);
  ASSERT_EQ(s.group.substr(0, 3), "c2v");
  std::vector<int> ifix(9, 0);
  ifix[0] = ifix[1] = ifix[2] = 1;  // the oxygen
  ifix[3] = ifix[6] = 1;            // X of both hydrogens
  intctest::fresh_output();
  xal::SymFIXAT(3, ifix, s.ntrans, s.neq);
  EXPECT_EQ(output(), "");
  ifix[6] = 0;
  xal::SymFIXAT(3, ifix, 1, std::vector<int>{1, 2, 3});
  intctest::expect_stop9([&] { xal::SymFIXAT(3, ifix, s.ntrans, s.neq); });
  EXPECT_EQ(output(), " To Preserve Symmetry  Atom   3  X Coordinate Should be Fixed\n"
                      " To Preserve Symmetry  Atom   3  X Coordinate Should be Fixed\n"
                      "\n  ***ERROR*** Fixing Only the Requested Atomic Coordinates will Break Symmetry\n");
}

TEST_F(Symmetry, ConstraintTargets) {
  dlctest::Molecule m = dlctest::ammonia();
  const dlctest::SymData s = dlctest::set_up_symmetry(m);
  ASSERT_EQ(s.ntrans, 6);
  ASSERT_EQ(s.group.substr(0, 3), "c3v");
  const double* x = m.x.data();
  const double r = intctest::dist(x, 1, 2);
  auto stretches = [&](double r2, double r3, double r4) {
    xal::conrec c;
    c.add(1, 1, 2, 0, 0, r2);
    c.add(1, 3, 1, 0, 0, r3);
    c.add(1, 1, 4, 0, 0, r4);
    return c;
  };
  // Targets from the geometry, and ones a last bit apart, pass.
  intctest::fresh_output();
  xal::SymCONS(4, stretches(intctest::dist(x, 1, 2), intctest::dist(x, 1, 3), intctest::dist(x, 1, 4)), s.ntrans, s.neq);
  xal::SymCONS(4, stretches(r, std::nextafter(r, 2 * r), std::nextafter(r, 0.0)), s.ntrans, s.neq);
  EXPECT_EQ(output(), "");
  // A digit apart they do not.
  intctest::expect_stop9([&] { xal::SymCONS(4, stretches(r, r, r * (1 + 1e-6)), s.ntrans, s.neq); });
  EXPECT_NE(output().find(" Distances    1   4         and    1   2         Should be Identical\n"), std::string::npos)
      << output();
  EXPECT_NE(output().find("\n  ***ERROR*** Imposed Constraints Insufficient to Preserve Symmetry\n"), std::string::npos);

  // An angle without its images; out-of-plane bends whose targets differ
  // in sign only pass.
  xal::conrec a;
  a.add(2, 2, 1, 3, 0, 1.8);
  intctest::fresh_output();
  intctest::expect_stop9([&] { xal::SymCONS(4, a, s.ntrans, s.neq); });
  EXPECT_NE(output().find(" Angles       3   1   4     and    2   1   3     Should be Identical\n"), std::string::npos)
      << output();
  xal::conrec o;
  o.add(3, 2, 3, 4, 1, 0.4);
  o.add(3, 3, 4, 2, 1, -0.4);
  o.add(3, 4, 2, 3, 1, 0.4);
  intctest::fresh_output();
  xal::SymCONS(4, o, s.ntrans, s.neq);
  EXPECT_EQ(output(), "");

  // A dihedral on a dummy atom is not examined; one without its images is.
  xal::conrec t;
  t.add(4, 2, 1, 3, 5, 1.0);
  xal::SymCONS(4, t, s.ntrans, s.neq);
  EXPECT_EQ(output(), "**WARNING** Dihedral Constraint    2   1   3   5 Involves Dummy Atoms\n"
                      "  Check Carefully for Symmetry-Related Constraints\n");
  t.ic[3] = 4;
  intctest::fresh_output();
  intctest::expect_stop9([&] { xal::SymCONS(4, t, s.ntrans, s.neq); });
  EXPECT_NE(output().find(" Dihedrals    3   1   4   2 and    2   1   3   4 Should be Identical\n"), std::string::npos)
      << output();
  EXPECT_EQ(xal::getivalf("iout"), 6);
}

class Dummies : public xaltest::FreshJob {};

TEST_F(Dummies, Positions) {
  // A hexagon of six atoms (bohr), its centre as dummy atom 7.
  std::vector<double> x;
  for (int k = 0; k < 6; ++k) x.insert(x.end(), {2.6 * std::cos(k * dlctest::kPi / 3) + 1, 2.6 * std::sin(k * dlctest::kPi / 3) - 2, 0.5});
  x.insert(x.end(), {9, 9, 9});
  const std::vector<int> idum = {1, 1, 2, 3, 4, 5, 6};
  xal::conrec none;
  xal::DumPOS(1, 6, 1, x.data(), 7, idum, none);
  EXPECT_NEAR(x[18], 1.0, 1e-14);
  EXPECT_NEAR(x[19], -2.0, 1e-14);
  EXPECT_NEAR(x[20], 0.5, 1e-14);
  for (int k = 0; k < 18; k += 3) x[std::size_t(k)] += 0.25;
  xal::DumPOS(5, 6, 1, x.data(), 7, idum, none);
  EXPECT_NEAR(x[18], 1.25, 1e-14);

  // A = (1, 0, 0), C = origin, B = (0, 1, 0); dummy atoms 4 (normal) and 5
  // (bisector).
  const std::vector<double> base = {1, 0, 0, 0, 0, 0, 0, 1, 0};
  const std::vector<int> def = {2, 3, 1, 1, 2, 2, 3, 3};  // idum(2, 4)
  const struct {
    const char* what;
    double target;
    double z;  // the normal's z
  } cases[] = {{"no constraint", 0.0, -1.0}, {"+90: flipped", 90.0, 1.0}, {"-90", -90.0, -1.0}, {"60", 60.0, -1.0}};
  for (const auto& c : cases) {
    std::vector<double> y = base;
    y.insert(y.end(), {7, 7, 7, 7, 7, 7});
    xal::conrec con;
    if (c.target != 0.0) con.add(4, 4, 2, 3, 1, c.target * dlctest::kPi / 180);
    xal::DumPOS(1, 3, 2, y.data(), 4, def, con);
    EXPECT_EQ(y[9], 0.0) << c.what;
    EXPECT_EQ(y[10], 0.0) << c.what;
    EXPECT_EQ(y[11], c.z) << c.what;
    EXPECT_NEAR(y[12], std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(y[13], std::sqrt(0.5), 1e-15);
    EXPECT_EQ(y[14], 0.0);
    // Later cycles leave both where they are.
    y[11] = y[12] = 3.0;
    xal::DumPOS(2, 3, 2, y.data(), 4, def, con);
    EXPECT_EQ(y[11], 3.0);
    EXPECT_EQ(y[12], 3.0);
  }
}

TEST_F(Dummies, UndefinedBisector) {
  const std::vector<int> def = {3, 1, 2, 3};
  xal::conrec none;
  for (const auto& y0 : {std::vector<double>{1, 0, 0, 0, 0, 0, -2, 0, 0}, std::vector<double>{0, 0, 0, 0, 0, 0, 0, 1, 0}}) {
    std::vector<double> y = y0;
    y.insert(y.end(), {5, 5, 5});
    intctest::expect_fatal([&] { xal::DumPOS(1, 3, 1, y.data(), 4, def, none); }, 1, "OPTIMIZE module",
                           "Dummy Atom    4 Undefined: A or B on C, or A-C-B Straight parameters:4 0");
    EXPECT_EQ(y[9], 5.0);
  }
}

class Scan : public xaltest::FreshJob {};

TEST_F(Scan, PrimitiveScans) {
  dlctest::Molecule m = dlctest::ammonia();
  const double* x = m.x.data();
  xal::conrec con;
  con.add(1, 1, 2, 0, 0, 1.0);
  xal::ScanCONS(9999999, con, 4, x, "bend", 2, 1, 3, 0);
  xal::ScanCONS(9999999, con, 4, x, "outp", 2, 3, 4, 1);
  xal::ScanCONS(9999999, con, 4, x, "stre", 1, 4, 0, 0);
  ASSERT_EQ(con.ncon(), 4);
  EXPECT_EQ(con.ictyp, (std::vector<int>{1, 2, 3, 1}));
  EXPECT_EQ(std::vector<int>(con.ic.begin() + 4, con.ic.end()), (std::vector<int>{2, 1, 3, 0, 2, 3, 4, 1, 1, 4, 0, 0}));
  EXPECT_NEAR(con.rcon[1], dlctest::deg(106.67), 1e-12);
  EXPECT_NEAR(con.rcon[3], 1.012 * kAng, 1e-12);
  // Bond N->H2 against the plane of N, H3, H4: asin(e2 . (e3 x e4) / |e3 x e4|).
  double e[3][3], c[3];
  for (int a = 0; a < 3; ++a)
    for (int k = 0; k < 3; ++k) e[a][k] = x[3 * (a + 1) + k] / intctest::dist(x, 1, a + 2);
  c[0] = e[1][1] * e[2][2] - e[1][2] * e[2][1];
  c[1] = e[1][2] * e[2][0] - e[1][0] * e[2][2];
  c[2] = e[1][0] * e[2][1] - e[1][1] * e[2][0];
  const double cn = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
  EXPECT_NEAR(con.rcon[2], std::asin((e[0][0] * c[0] + e[0][1] * c[1] + e[0][2] * c[2]) / cn), 1e-14);

  const std::vector<double> hooh = {1.7, 0, 1.8, 0, 0, 1.3, 0, 0, -1.3, -0.5, 1.6, -1.8};
  xal::ScanCONS(10, con, 4, hooh.data(), "tors", 1, 2, 3, 4);
  EXPECT_NEAR(con.rcon[4], xaltest::torsion(&hooh[0], &hooh[3], &hooh[6], &hooh[9]), 1e-14);
  const std::vector<double> chain = {0, 0, 0, 2, 0, 0, 4, 0.3, 0.1, 1, 1.5, 0};
  xal::ScanCONS(10, con, 4, chain.data(), "linc", 1, 2, 3, 4);
  xal::ScanCONS(10, con, 4, chain.data(), "linp", 1, 2, 3, 4);
  EXPECT_EQ(con.rcon[5], xal::LinCVAL(1, 2, 3, 4, chain.data()));
  EXPECT_EQ(con.rcon[6], xal::LinPVAL(1, 2, 3, 4, chain.data()));

  intctest::expect_fatal([&] { xal::ScanCONS(10, con, 4, x, "dist", 1, 2, 0, 0); }, 44, "OPTIMIZE module",
                         "Unknown Type of Scanned Coordinate: dist");
  intctest::expect_fatal([&] { xal::ScanCONS(7, con, 4, x, "stre", 1, 2, 0, 0); }, 28, "OPTIMIZE module",
                         "Trying to Impose Too Many Constraints.  Maximum Allowed is parameters:7 0");
  EXPECT_EQ(con.ncon(), 7);
}

TEST_F(Scan, ZmatrixVariables) {
  // H-O-O-H: bonds roh1a, roo, roh1b (names sharing their first four
  // characters), angles a, a, dihedral d; line 4's third value a torsion.
  const int n = 4;
  const std::vector<std::string> names = {"roh1a", "roo", "roh1b", "a", "a", "d"};
  const std::vector<int> iz = {0, 1, 2, 3, 0, 0, 1, 2, 0, 0, 0, 1, 0, 0, 0, 0};
  std::vector<double> zval = {0, 0.95, 1.4, 0.96, 0, 0, 105, 104, 0, 0, 0, 115};
  for (int k = 0; k < n; ++k) zval[std::size_t(k)] *= kAng, zval[std::size_t(n + k)] *= dlctest::kPi / 180,
                             zval[std::size_t(2 * n + k)] *= dlctest::kPi / 180;
  std::vector<double> x(12);
  xal::zmatcart(n, zval, iz, x.data());
  const struct {
    const char* name;
    int type;
    std::vector<int> atoms;
    double value;
  } cases[] = {{"ROH1", 1, {2, 1, 0, 0}, 0.95 * kAng},
               {"roo", 1, {3, 2, 0, 0}, 1.4 * kAng},
               {"A", 2, {3, 2, 1, 0}, dlctest::deg(105)},
               {"d", 4, {4, 3, 2, 1}, dlctest::deg(115)}};
  for (const auto& c : cases) {
    xal::conrec con;
    intctest::fresh_output();
    xal::ScanZCONS(9999999, con, n, x.data(), c.name, names, iz);
    ASSERT_EQ(con.ncon(), 1) << c.name;
    EXPECT_EQ(con.ictyp[0], c.type) << c.name;
    EXPECT_EQ(con.ic, c.atoms) << c.name;
    EXPECT_NEAR(con.rcon[0], c.value, 1e-12) << c.name;
    EXPECT_EQ(output().rfind(" scanned z-matrix variable is: ", 0), 0u) << output();
    EXPECT_NE(output().find("\n value: "), std::string::npos);
  }
  // A third value that is not a dihedral gives an out-of-plane constraint.
  auto iz2 = iz;
  iz2[15] = 2;
  xal::conrec con;
  xal::ScanZCONS(10, con, n, x.data(), "d", names, iz2);
  EXPECT_EQ(con.ictyp[0], 3);
  intctest::expect_fatal([&] { xal::ScanZCONS(10, con, n, x.data(), "rcc", names, iz); }, 45, "OPTIMIZE module",
                         "Scanned Variable not Found in Z-Matrix: rcc");

  // A diatomic has no variable names: its bond.
  const std::vector<double> h2 = {0, 0, 0, 0, 0, 1.4};
  const std::vector<int> izd = {0, 1, 0, 0, 0, 0, 0, 0};
  xal::conrec cd;
  intctest::fresh_output();
  xal::ScanZCONS(10, cd, 2, h2.data(), "r", {}, izd);
  EXPECT_EQ(cd.ictyp, (std::vector<int>{1}));
  EXPECT_EQ(cd.ic, (std::vector<int>{2, 1, 0, 0}));
  EXPECT_EQ(cd.rcon[0], 1.4);
  EXPECT_EQ(output(), " scanned z-matrix variable is: 2 1 0 0\n value: 1.4\n");
}

}  // namespace
