// Generation of the internal coordinates in one call.
//   Linear      CO2 as a molecule and as a cluster, also with its list kept;
//               a chain that is not one
//   Molecule    HOOH: the z-matrix correspondence, kept list with new U and
//               references, several symmetry operations, fixed atoms
//   Stops       an unsupported mode, no connectivity, a full list (fatal, or
//               the count for a cluster regeneration), too little memory
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "optimizer/intcoords/optimizer.h"
#include "optimizer/intcoords/tests/intctest.h"
#include "tests/support/xaltest.h"

namespace {

const double kA = 1.8897259886;
// H-O-O-H with a dihedral of 115 degrees.
std::vector<double> hooh(double dihedral = 2.007) {
  const double r = 0.95 * kA, o = 0.7 * kA, t = 1.75;
  return {r * std::sin(t), 0, o - r * std::cos(t), 0, 0, o, 0, 0, -o,
          r * std::sin(t) * std::cos(dihedral), r * std::sin(t) * std::sin(dihedral), -o + r * std::cos(t)};
}

// Everything MakeINTC works on, with room for cap primitives.
struct Intc {
  int n;
  std::vector<std::string> sym;
  std::vector<double> x;
  std::vector<int> imol, ic, ifix;
  xal::conrec con;
  xal::primint prim;
  std::vector<double> bd, U, pval, work;
  std::vector<int> bi;
  xal::zmatmap zm;
  int nlin = -1, ierr = 99, nfull = -1, nfix = 0;
  double cutoff = 5.0;

  Intc(std::vector<std::string> s, std::vector<double> xyz, int cap = 40)
      : n(int(s.size())), sym(std::move(s)), x(std::move(xyz)), imol{0, n},
        ic(std::size_t(n * n), 0), ifix(3 * std::size_t(n), 0), prim(cap),
        bd(12 * std::size_t(cap)), U(std::size_t(cap * cap)), pval(std::size_t(cap)),
        work(2000), bi(12 * std::size_t(cap)) {}

  void run(int mode, const char* pg = "c1  ", int ctype = 0, int ntrans = 1, int iprnt = 0,
           bool regen = false, std::int64_t free = 2000) {
    xal::MakeINTC(n, sym, x.data(), int(imol.size()) - 1, imol, pg, con, nfix, ifix, n, ntrans,
                  iprnt, prim, nlin, ic, mode, ctype, 0, cutoff, 1.0, 165 * std::numbers::pi / 180, bd, bi, U,
                  pval, zm, free, work, ierr, regen, nfull);
  }
  double utu(int k, int l) const {
    double s = 0.0;
    for (int p = 0; p < prim.np; ++p) s += U[std::size_t(p + prim.np * k)] * U[std::size_t(p + prim.np * l)];
    return s;
  }
};

void expect_orthonormal(const Intc& c, int nd) {
  for (int k = 0; k < nd; ++k)
    for (int l = 0; l < nd; ++l) EXPECT_NEAR(c.utu(k, l), k == l ? 1.0 : 0.0, 1e-12);
}

const std::vector<double> kCO2 = {0, 0, -2.2, 0, 0, 0, 0, 0, 2.2};

class MakeIntc : public xaltest::FreshJob {};

TEST_F(MakeIntc, LinearMolecules) {
  Intc c({"O", "C", "O"}, kCO2);
  c.zm.flag = 0;
  c.run(2, "d*h ", 0, 8);
  EXPECT_EQ(c.ierr, 0);
  EXPECT_TRUE(intctest::entries(c.prim) ==
              (std::vector<intctest::Prim>{{1, {2, 1}}, {1, {3, 2}}}));
  EXPECT_EQ(c.nlin, 2);
  expect_orthonormal(c, 2);
  EXPECT_EQ(c.zm.flag, -1);
  EXPECT_TRUE(c.zm.iz.empty());
  // The kept list still gives N - 1 coordinates.
  c.x[8] = 2.3;
  c.run(1, "d*h ", 0, 8);
  EXPECT_EQ(c.ierr, 0);
  expect_orthonormal(c, 2);
  EXPECT_NEAR(c.pval[1], 2.3, 1e-15);

  Intc k({"O", "C", "O"}, kCO2);
  k.run(2, "d*h ", 2, 8);
  EXPECT_EQ(k.ierr, 0);
  EXPECT_TRUE(intctest::entries(k.prim) ==
              (std::vector<intctest::Prim>{{7, {2, 1}}, {7, {3, 2}}}));

  // A "linear" list that is not one chain.
  xal::primint p(5);
  int ierr = 0, nf = 0;
  xal::LinTOPO(3, intctest::bonds(3, {{1, 2}, {2, 3}, {1, 3}}), 0, p, ierr, nf);
  EXPECT_EQ(ierr, -1);
  EXPECT_EQ(output(), "\n  ***ERROR*** Something Wrong with Atom Connectivity in <LinTOPO>\n");
}

TEST_F(MakeIntc, MoleculeWithItsZmatrix) {
  Intc c({"H", "O", "O", "H"}, hooh());
  c.run(2, "c1  ", 0, 1, 3);
  EXPECT_EQ(c.ierr, 0);
  EXPECT_EQ(c.prim.np, 6);
  EXPECT_EQ(c.nlin, 6);
  expect_orthonormal(c, 6);
  for (int p = 0; p < 6; ++p) EXPECT_EQ(c.prim.wt[std::size_t(p)], 1.0);
  EXPECT_EQ(c.prim.ref[5], c.pval[5]);  // the torsion's reference
  EXPECT_EQ(c.zm.flag, 0);
  // Bonds to lines 1, 2, 3; angles to 1, 2; the dihedral to 1; kinds 0.
  EXPECT_EQ(c.zm.iz, (std::vector<int>{0, 1, 2, 3, 0, 0, 1, 2, 0, 0, 0, 1, 0, 0, 0, 0}));
  EXPECT_EQ(c.zm.iprim, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(c.zm.iord, (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4}));
  EXPECT_NE(output().find(" There are      0 Redundant primitive internals\n"), std::string::npos);
  const int bonds = std::count(c.ic.begin(), c.ic.end(), 1);
  EXPECT_EQ(bonds, 6);

  // Kept list at a new geometry: no bond search, new values, U and references.
  const auto U0 = c.U;
  const auto list0 = intctest::entries(c.prim);
  c.x = hooh(2.4);
  std::fill(c.ic.begin(), c.ic.end(), 0);
  c.prim.wt[2] = 0.0;
  c.run(1);
  EXPECT_EQ(c.ierr, 0);
  EXPECT_TRUE(intctest::entries(c.prim) == list0);
  EXPECT_EQ(std::count(c.ic.begin(), c.ic.end(), 1), 0);
  EXPECT_EQ(c.prim.wt[2], 1.0);
  EXPECT_NEAR(std::abs(c.prim.ref[5]), 2.4, 1e-12);
  EXPECT_NE(c.U, U0);
  expect_orthonormal(c, 6);

  // Several symmetry operations: no z-matrix.
  Intc s({"H", "O", "O", "H"}, hooh());
  s.run(2, "c2  ", 0, 2);
  EXPECT_EQ(s.ierr, 0);
  EXPECT_EQ(s.zm.flag, -1);
  EXPECT_TRUE(s.zm.iz.empty());
}

TEST_F(MakeIntc, FixedAtomsBecomeConstraints) {
  Intc c({"H", "O", "O", "H"}, hooh());
  c.con.add(1, 1, 4, 0, 0, 5.0);  // a distance not in the list
  for (int k = 0; k < 6; ++k) c.ifix[std::size_t(k)] = 1;  // atoms 1 and 2
  c.nfix = 6;
  c.run(2, "c1  ", 0, 1, 3);
  EXPECT_EQ(c.ierr, 0);
  EXPECT_EQ(c.nfix, 6);
  ASSERT_EQ(c.con.ncon(), 2);
  EXPECT_EQ(c.con.type(2), 1);
  EXPECT_NEAR(c.con.rcon[1], 0.95 * kA, 1e-12);
  EXPECT_EQ(c.con.iprim, (std::vector<int>{7, 1}));
  EXPECT_EQ(c.prim.np, 7);
  expect_orthonormal(c, 6);
  const std::string out = output();
  EXPECT_NE(out.find(" There are    2 Fixed Atoms\n Added    1 Fixed Atom Constraints\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find(" There are      1 Redundant primitive internals\n"), std::string::npos) << out;
}

TEST_F(MakeIntc, ClusterOfTwoWaters) {
  const double a = 0.757 * kA, b = 0.586 * kA, o = 3.0 * kA;
  Intc c({"O", "H", "H", "O", "H", "H"}, {0, 0, 0, a, b, 0, -a, b, 0, 0, 0, o, a, b, o, -a, b, o});
  c.imol = {0, 3, 6};
  c.zm.flag = 0;
  c.run(2, "c1  ", 2, 1, 2);
  EXPECT_EQ(c.ierr, 0);
  EXPECT_EQ(c.prim.np, 15);
  EXPECT_EQ(c.nlin, 6);
  EXPECT_EQ(c.cutoff, 5.0);
  expect_orthonormal(c, 12);
  EXPECT_TRUE(c.zm.iz.empty());  // no z-matrix for a cluster
  EXPECT_EQ(output().find(" Inverse Distance Scaling Factor is   1.000000\n"), 0u) << output();
}

TEST_F(MakeIntc, Stops) {
  // An unsupported mode.
  Intc c({"H", "O", "O", "H"}, hooh());
  c.run(0);
  EXPECT_EQ(c.ierr, -1);
  EXPECT_EQ(c.prim.np, 0);
  EXPECT_EQ(output(), "\n  ***ERROR*** Redundant Internal Coordinate  Optimization Not Yet Implemented\n");

  // Three noble-gas atoms far apart have no bond to start from.
  intctest::fresh_output();
  Intc he({"He", "He", "He"}, {0, 0, 0, 20, 0, 0, 0, 20, 0});
  he.run(2, "c1  ", 0, 1, 3);
  EXPECT_EQ(he.ierr, -1);
  EXPECT_EQ(output(), "\n  ***ERROR*** Unable to Fully Determine Atomic Connectivity\n"
                      "     Missing Homonuclear Bond Distance in Bond Length Table\n");

  // A list with room for 4 of the 6 primitives.
  Intc small({"H", "O", "O", "H"}, hooh(), 4);
  intctest::expect_fatal([&] { small.run(2); }, 1, "MakeINTC",
                         "Too Many Primitives in <PrimTOPO>: capacity and count needed parameters:4 6");
  // A cluster regeneration hands the count back instead.
  const double a = 0.757 * kA, b = 0.586 * kA, o = 3.0 * kA;
  Intc w({"O", "H", "H", "O", "H", "H"}, {0, 0, 0, a, b, 0, -a, b, 0, 0, 0, o, a, b, o, -a, b, o}, 10);
  w.imol = {0, 3, 6};
  w.run(2, "c1  ", 2, 1, 0, true);
  EXPECT_EQ(w.ierr, -1);
  EXPECT_EQ(w.nfull, 15);

  // Not enough free words for G and the eigenvalues (np(np+1)/2 + 2np = 33).
  intctest::fresh_output();
  Intc m({"H", "O", "O", "H"}, hooh());
  intctest::expect_stop9([&] { m.run(2, "c1  ", 0, 1, 0, false, 32); });
  EXPECT_NE(output().find("***ERROR*** Unable to allocate          264 bytes  in Subroutine MakeINTC"),
            std::string::npos)
      << output();
}

}  // namespace
