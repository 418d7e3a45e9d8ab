// Near-linear bends, cluster inverse distances and surface links.
//   LinBends   propyne and 2-butyne get linear-bend pairs (directly or one
//              bond out) and the bridging torsions once; CO2 warns and drops
//              its bend; a surface molecule drops them silently; a full list
//   Cluster    two waters, a cutoff that grows, one that runs out
//   Surface    a cutoff that grows, no adsorbate in reach, the links of a
//              tilted diatomic on three surface atoms
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "optimizer/intcoords/optimizer.h"
#include "optimizer/intcoords/tests/intctest.h"
#include "tests/support/xaltest.h"

namespace {

using intctest::Prim;
using std::numbers::pi;

constexpr double kAng = 1.8897259886;  // bohr per angstrom of the fixtures
const double kLin = 165 * pi / 180;

// Methyl hydrogens on carbon c (bohr, on the z axis), pointing along dir.
void methyl(std::vector<double>& x, double zc, double dir) {
  const double r = 1.09 * kAng, t = (180 - 110.5) * pi / 180;
  for (int k = 0; k < 3; ++k) {
    const double f = 2 * pi * k / 3;
    x.insert(x.end(), {r * std::sin(t) * std::cos(f), r * std::sin(t) * std::sin(f), zc + dir * r * std::cos(t)});
  }
}

struct LinRun {
  xal::primint p;
  int ierr = 99, nfull = -1;
};

// PrimTOPO, then LinBENDS, on the geometry x with the bonds ic.
LinRun linbends(const std::vector<double>& x, const std::vector<int>& ic, std::vector<int> imol,
             int ctype = 0, int cap = 60, int iprnt = 3) {
  const int n = int(x.size() / 3);
  LinRun r{xal::primint(cap)};
  int nf = 0;
  xal::PrimTOPO(n, int(imol.size()) - 1, imol, 0, "c1  ", n, ic, 0, r.p, nf);
  std::vector<int> colin(4 * std::size_t(cap)), addtor(colin.size());
  xal::LinBENDS(n, int(imol.size()) - 1, imol, x.data(), kLin, ctype, ic, iprnt, colin, addtor, r.p,
                r.ierr, r.nfull);
  return r;
}

std::vector<Prim> tail(const xal::primint& p, int n) {
  const auto e = intctest::entries(p);
  return std::vector<Prim>(e.end() - n, e.end());
}

int count(const xal::primint& p, int type) {
  int c = 0;
  for (int i = 1; i <= p.np; ++i) c += p.type(i) == type;
  return c;
}

class LinBends : public xaltest::FreshJob {};

TEST_F(LinBends, Propyne) {
  // H1-C2#C3-C4 on z, H5-H7 on C4.
  std::vector<double> x = {0, 0, -1.06 * kAng, 0, 0, 0, 0, 0, 1.21 * kAng, 0, 0, 2.67 * kAng};
  methyl(x, 2.67 * kAng, 1.0);
  const auto ic = intctest::bonds(7, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {4, 6}, {4, 7}});
  const LinRun r = linbends(x, ic, {0, 7});
  EXPECT_EQ(r.ierr, 0);
  EXPECT_EQ(r.nfull, 0);
  // H-C-C: one bond out, apex C3, ends H1 and C4; C-C-C: the methyl H directly.
  const std::vector<Prim> want = {{5, {1, 4, 3, 5}}, {6, {1, 4, 3, 5}}, {5, {1, 4, 3, 6}},
                                  {6, {1, 4, 3, 6}}, {5, {1, 4, 3, 7}}, {6, {1, 4, 3, 7}},
                                  {5, {2, 4, 3, 5}}, {6, {2, 4, 3, 5}}, {5, {2, 4, 3, 6}},
                                  {6, {2, 4, 3, 6}}, {5, {2, 4, 3, 7}}, {6, {2, 4, 3, 7}}};
  EXPECT_TRUE(tail(r.p, 12) == want);
  EXPECT_EQ(count(r.p, 1), 6);
  EXPECT_EQ(count(r.p, 2), 6);  // the bends at C4 only
  EXPECT_EQ(count(r.p, 4), 0);  // every torsion ran through a linear angle
  for (int i = 1; i <= r.p.np; ++i) {
    if (r.p.type(i) == 2) {
      EXPECT_EQ(r.p.atom(i, 3), 4);
    }
  }
  const std::string out = output();
  for (const char* line : {" Eliminating near-linear Angle     3    2    1\n",
                           " Adding colinear bends     1    3    4    5\n",
                           " Eliminating near-linear Angle     4    3    2\n",
                           " Adding colinear bends     2    3    4    7\n",
                           " Eliminating torsion     4    3    2    1\n",
                           " There are now     24 Primitive Internals\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << out;
  EXPECT_EQ(out.find("WARNING"), std::string::npos);
}

TEST_F(LinBends, ButyneBridgesTheChainOnce) {
  // C1-C2#C3-C4 on z, H5-H7 on C1, H8-H10 on C4.
  std::vector<double> x = {0, 0, 0, 0, 0, 1.46 * kAng, 0, 0, 2.67 * kAng, 0, 0, 4.13 * kAng};
  methyl(x, 0.0, -1.0);
  methyl(x, 4.13 * kAng, 1.0);
  const auto ic = intctest::bonds(
      10, {{1, 2}, {2, 3}, {3, 4}, {1, 5}, {1, 6}, {1, 7}, {4, 8}, {4, 9}, {4, 10}});
  const LinRun r = linbends(x, ic, {0, 10}, 0, 60, 5);
  std::vector<Prim> want;
  for (int h : {5, 6, 7})
    for (int g : {8, 9, 10}) want.push_back({4, {h, 1, 4, g}});
  for (int h : {5, 6, 7}) want.insert(want.end(), {{5, {3, 1, 2, h}}, {6, {3, 1, 2, h}}});
  for (int g : {8, 9, 10}) want.insert(want.end(), {{5, {2, 4, 3, g}}, {6, {2, 4, 3, g}}});
  EXPECT_TRUE(tail(r.p, 21) == want);
  EXPECT_EQ(count(r.p, 4), 9);
  EXPECT_NE(output().find(" Adding torsion     5    1    4    8\n"), std::string::npos);
}

TEST_F(LinBends, DroppedWithAWarningOrSilently) {
  // CO2: both ends terminal.
  const std::vector<double> co2 = {0, 0, -2.2, 0, 0, 0, 0, 0, 2.2};
  LinRun r = linbends(co2, intctest::bonds(3, {{1, 2}, {2, 3}}), {0, 3}, 0, 10, 0);
  EXPECT_TRUE(intctest::entries(r.p) == (std::vector<Prim>{{1, {2, 1}}, {1, {3, 2}}}));
  EXPECT_EQ(output(), "**WARNING** Angle     3    2    1   is near-linear\n"
                      "  No atom available to define colinear bend - Eliminated\n");

  // A surface job: the surface (first molecule) drops its linear bends
  // without a word; the adsorbate keeps its own.
  intctest::fresh_output();
  std::vector<double> x = {0, 0, -1.06 * kAng, 0, 0, 0, 0, 0, 1.21 * kAng, 0, 0, 2.67 * kAng};
  methyl(x, 2.67 * kAng, 1.0);
  x.insert(x.end(), {10, 0, -2.2, 10, 0, 0, 10, 0, 2.2});
  auto ic = intctest::bonds(10, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {4, 6}, {4, 7}, {8, 9}, {9, 10}});
  r = linbends(x, ic, {0, 7, 10}, 1, 60, 0);
  EXPECT_EQ(count(r.p, 5) + count(r.p, 6), 0);
  EXPECT_EQ(count(r.p, 2), 6);
  EXPECT_EQ(output(), "**WARNING** Angle    10    9    8   is near-linear\n"
                      "  No atom available to define colinear bend - Eliminated\n");

  // Propyne in a list with room for 20: the rebuild needs 24.
  std::vector<double> y(x.begin(), x.begin() + 21);
  r = linbends(y, intctest::bonds(7, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {4, 6}, {4, 7}}), {0, 7}, 0, 20, 0);
  EXPECT_EQ(r.nfull, 24);
}

// ---------------------------------------------------------------------------

class Cluster : public xaltest::FreshJob {};

TEST_F(Cluster, InverseDistancesBetweenMolecules) {
  // Two waters with their oxygens 3 angstrom apart.
  const double a = 0.757 * kAng, b = 0.586 * kAng, o = 3.0 * kAng;
  const std::vector<double> x = {0, 0, 0, a, b, 0, -a, b, 0, 0, 0, o, a, b, o, -a, b, o};
  auto ic = intctest::bonds(6, {{1, 2}, {1, 3}, {4, 5}, {4, 6}});
  xal::primint p(40);
  int nf = 0;
  const std::vector<int> imol = {0, 3, 6};
  xal::PrimTOPO(6, 2, imol, 0, "c1  ", 6, ic, 0, p, nf);
  double cut = 5.0;
  xal::dtopology(6, 2, imol, x.data(), 12, cut, 3, ic, p, nf);
  EXPECT_EQ(nf, 0);
  EXPECT_EQ(cut, 5.0);
  std::vector<Prim> want;
  for (int i : {4, 5, 6})
    for (int j : {1, 2, 3}) want.push_back({7, {i, j}});
  EXPECT_TRUE(tail(p, 9) == want);
  EXPECT_EQ(p.np, 15);
  EXPECT_EQ(output(), " Generating Primitive Inverse-Stretch Coordinates\n"
                      " Cutoff for bonding is   5.000000 Angstroms\n"
                      " There are      9 Inverse Stretches\n");
  // The matrix holds the contacts only.
  EXPECT_EQ(ic[1], 0);
  EXPECT_EQ(ic[3], 1);
}

TEST_F(Cluster, CutoffGrowsAndRunsOut) {
  // Four single atoms on a tetrahedron of edge 6.5 angstrom: no contact at
  // 5 or 6, all six at 7.
  const double e = 6.5 * kAng / std::sqrt(8.0);
  const std::vector<double> x = {e, e, e, -e, -e, e, -e, e, -e, e, -e, -e};
  const std::vector<int> imol = {0, 1, 2, 3, 4};
  std::vector<int> ic(16, 0);
  xal::primint p(10);
  double cut = 5.0;
  int nf = 0;
  xal::dtopology(4, 4, imol, x.data(), 6, cut, 2, ic, p, nf);
  EXPECT_EQ(p.np, 6);
  EXPECT_EQ(cut, 5.0);
  std::string want;
  for (const char* c : {"  5.000000", "  6.000000", "  7.000000"})
    want += std::string(" Generating Primitive Inverse-Stretch Coordinates\n Cutoff for bonding is ") +
            c + " Angstroms\n";
  const std::string warn = "**WARNING**  Insufficient Primitives - Increasing Cutoff\n";
  const std::size_t l = want.size() / 3;
  EXPECT_EQ(output(), want.substr(0, l) + warn + want.substr(l, l) + warn + want.substr(2 * l));

  // One molecule never gains a primitive: the cutoff passes 40 angstrom.
  std::vector<int> one = {0, 4};
  xal::primint q(10);
  cut = 5.0;
  intctest::expect_fatal([&] { xal::dtopology(4, 1, one, x.data(), 6, cut, 0, ic, q, nf); }, 1,
                         "dtopology", "cutoff is too large");
}

// ---------------------------------------------------------------------------

class Surface : public xaltest::FreshJob {};

TEST_F(Surface, CutoffGrowsUntilAContact) {
  const std::vector<double> x = {0, 0, 0, 0, 0, 4.5 * kAng};
  std::vector<int> ic(4, 0);
  xal::primint p(5);
  double cut = 3.0;
  int nf = 0;
  const std::vector<int> imol = {0, 1, 2};
  xal::SurfLINK(2, 2, imol, x.data(), kLin, cut, 2, ic, p, nf);
  EXPECT_EQ(cut, 3.0);
  EXPECT_TRUE(intctest::entries(p) == (std::vector<Prim>{{1, {1, 2}}}));
  std::string want;
  for (const char* c : {"  3.000000", "  4.000000", "  5.000000"})
    want += std::string(" Generating Primitives Connecting Adsorbate and Surface\n"
                        " Cutoff for bonding is ") + c + " Angstroms\n";
  const std::string warn = "**WARNING**  No Connectivity - Increasing Cutoff\n";
  const std::size_t l = want.size() / 3;
  EXPECT_EQ(output(), want.substr(0, l) + warn + want.substr(l, l) + warn + want.substr(2 * l));

  // 10.5 angstrom away: tried up to 10, then the stop.
  intctest::fresh_output();
  const std::vector<double> far = {0, 0, 0, 0, 0, 10.5 * kAng};
  const auto t = xaltest::expect_termination(
      [&] { xal::SurfLINK(2, 2, imol, far.data(), kLin, cut, 0, ic, p, nf); });
  EXPECT_EQ(t.status, 9);
  EXPECT_EQ(output(), "\n  ***ERROR*** Adsorbate More Than  10.0000 Angstroms  From Surface - NO BONDING!\n");
  // A geometry of one molecule has no adsorbate to link.
  intctest::fresh_output();
  const std::vector<int> one = {0, 2};
  const auto t1 = xaltest::expect_termination(
      [&] { xal::SurfLINK(2, 1, one, x.data(), kLin, cut, 0, ic, p, nf); });
  EXPECT_EQ(t1.status, 9);
}

TEST_F(Surface, LinksOfATiltedDiatomic) {
  // Surface S1 (origin), S2 and S3 bonded to it; adsorbate A4 2 angstrom
  // over S1, A5 bonded to A4 and tilted.
  const std::vector<double> x = {0, 0, 0, 2.5 * kAng, 0, 0, 0, 2.5 * kAng, 0,
                                 0, 0, 2.0 * kAng, 0.8 * kAng, 0, 3.0 * kAng};
  auto ic = intctest::bonds(5, {{1, 2}, {1, 3}, {4, 5}});
  xal::primint p(20);
  double cut = 3.0;
  int nf = 0;
  xal::SurfLINK(5, 2, std::vector<int>{0, 3, 5}, x.data(), kLin, cut, 5, ic, p, nf);
  EXPECT_EQ(nf, 0);
  EXPECT_TRUE(intctest::entries(p) == (std::vector<Prim>{{1, {1, 4}},
                                                         {2, {1, 5, 4}},
                                                         {4, {2, 1, 4, 5}},
                                                         {4, {3, 1, 4, 5}},
                                                         {2, {4, 2, 1}},
                                                         {2, {4, 3, 1}}}));
  EXPECT_EQ(ic[3 + 5 * 0], 1);  // the contact S1-A4 entered
  const std::string out = output();
  for (const char* line : {" Additional Linking Primitives are:\n", "  Stretch:         1    4\n",
                           "  Bend:            1    4    5\n", "  Torsion:         2    1    4    5\n",
                           "  Bend:            4    1    2\n", " Added    6 Linking Primitives\n",
                           " There are now     6 Primitives\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << out;
  // A list too small says how long it had to be.
  xal::primint q(3);
  xal::SurfLINK(5, 2, std::vector<int>{0, 3, 5}, x.data(), kLin, cut, 0, ic, q, nf);
  EXPECT_EQ(nf, 6);
}

}  // namespace
