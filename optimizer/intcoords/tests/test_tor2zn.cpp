// Z-matrix from the primitive set.
//   Chains     HOOH and propane: zmatcart of the z-matrix gives back the
//              geometry up to a rigid motion; the values are the primitives'
//   ModeBends  with bends allowed: the bend start, an atom placed by an
//              out-of-plane bend, by two bends at one apex, and in-plane
//              atoms that need torsions
//   Failures   no torsion or bend for the start, two molecules, a stretch
//              missing from the list
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "molecule/zmatconv.h"
#include "optimizer/intcoords/optimizer.h"
#include "optimizer/intcoords/tests/intctest.h"
#include "tests/support/fixture_cases.h"
#include "tests/support/xaltest.h"

namespace {

struct Zmat {
  std::vector<int> iz, iord, iprim;
  std::vector<double> zval, pval;
  int iflag = 99;
  int line_atom(int k) const { return iord[std::size_t(k - 1)]; }
  int kind(int k) const { return iz[std::size_t(k - 1 + 4 * (iord.size() / 2))]; }
};

// Tor2ZN on the list PrimTOPO makes from the bonds ic at x.
Zmat tor2zn(const std::vector<double>& x, const std::vector<int>& ic, int mode,
            std::vector<int> imol = {}, const char* pg = "c1  ", int iprnt = 0) {
  const int n = int(x.size() / 3);
  if (imol.empty()) imol = {0, n};
  xal::primint p(100);
  int nf = 0;
  xal::PrimTOPO(n, int(imol.size()) - 1, imol, 0, pg, n, ic, 0, p, nf);
  Zmat z;
  z.pval.assign(std::size_t(p.np), 0.0);
  std::vector<double> B(std::size_t(3 * n * p.np));
  int ierr = 0;
  xal::PrimBMAT(n, x.data(), p, 1, 1, 0, 1.0, 0, B.data(), z.pval.data(), ierr);
  std::vector<int> placed(static_cast<std::size_t>(n));
  z.iz.assign(5 * std::size_t(n), -9);
  z.zval.assign(3 * std::size_t(n), 0.0);
  z.iord.assign(2 * std::size_t(n), 0);
  z.iprim.assign(std::size_t(std::max(3 * n - 6, 0)), 0);
  xal::Tor2ZN(n, mode, p, z.pval.data(), x.data(), iprnt, placed, z.iz, z.zval, z.iord, z.iprim,
              z.iflag);
  return z;
}

// zmatcart of the z-matrix against the input in line order.
double rebuilt_rmsd(const Zmat& z, const std::vector<double>& x) {
  const int n = int(x.size() / 3);
  std::vector<double> y(x.size()), ref(x.size());
  xal::zmatcart(n, z.zval, std::span<const int>(z.iz).first(4 * std::size_t(n)), y.data());
  for (int k = 1; k <= n; ++k)
    for (int c = 0; c < 3; ++c) ref[std::size_t(3 * (k - 1) + c)] = x[std::size_t(3 * (z.line_atom(k) - 1) + c)];
  return intctest::kabsch_rmsd(n, y.data(), ref.data());
}

// The z-matrix values in IPRIM order: bonds of lines 2..N, angles 3..N, third 4..N.
void expect_values_are_the_primitives(const Zmat& z, int n) {
  std::vector<double> zv;
  for (int k = 2; k <= n; ++k) zv.push_back(z.zval[std::size_t(k - 1)]);
  for (int k = 3; k <= n; ++k) zv.push_back(z.zval[std::size_t(n + k - 1)]);
  for (int k = 4; k <= n; ++k) zv.push_back(z.zval[std::size_t(2 * n + k - 1)]);
  ASSERT_EQ(zv.size(), z.iprim.size());
  for (std::size_t j = 0; j < zv.size(); ++j) EXPECT_EQ(z.pval[std::size_t(z.iprim[j] - 1)], zv[j]) << j;
}

const double kA = 1.8897259886;
// H-O-O-H with a dihedral of 115 degrees.
const std::vector<double> kHOOH = {
    0.95 * kA * std::sin(1.75), 0, 0.7 * kA - 0.95 * kA * std::cos(1.75), 0, 0, 0.7 * kA,
    0, 0, -0.7 * kA, 0.95 * kA * std::sin(1.75) * std::cos(2.007), 0.95 * kA * std::sin(1.75) * std::sin(2.007),
    -0.7 * kA + 0.95 * kA * std::cos(1.75)};
const std::vector<int> kHOOHBonds = intctest::bonds(4, {{1, 2}, {2, 3}, {3, 4}});

class Tor2Zn : public xaltest::FreshJob {};

TEST_F(Tor2Zn, ChainsRebuildTheGeometry) {
  Zmat z = tor2zn(kHOOH, kHOOHBonds, 2);
  EXPECT_EQ(z.iflag, 0);  // the first torsion (4, 3, 2, 1) keeps the order
  EXPECT_EQ(z.iprim, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_LT(rebuilt_rmsd(z, kHOOH), 1e-10);
  expect_values_are_the_primitives(z, 4);
  Zmat off = z;  // the measure sees a wrong dihedral
  off.zval[11] += 0.1;
  EXPECT_GT(rebuilt_rmsd(off, kHOOH), 1e-2);

  // Propane from the psi4 fixture: reordered lines.
  std::vector<xaltest::FixtureAtom> atoms, others;
  xaltest::for_each_case(
      "optimizer/intcoords/tests/data/intco_psi4.txt",
      [&](std::istream& f) -> std::vector<xaltest::FixtureAtom>& {
        std::string name;
        f >> name;
        return name == "propane" ? atoms : others;
      },
      [](std::istream&, const std::string&) {});
  std::vector<double> x;
  ASSERT_EQ(atoms.size(), 11u);
  for (const auto& a : atoms) x.insert(x.end(), {a.x, a.y, a.z});
  const auto ic = intctest::bonds(
      11, {{1, 2}, {2, 3}, {1, 4}, {1, 5}, {1, 6}, {3, 7}, {3, 8}, {3, 9}, {2, 10}, {2, 11}});
  z = tor2zn(x, ic, 1);
  EXPECT_EQ(z.iflag, 1);
  EXPECT_LT(rebuilt_rmsd(z, x), 1e-10);
  expect_values_are_the_primitives(z, 11);
  for (int k = 4; k <= 11; ++k) EXPECT_EQ(z.kind(k), 0) << k;
}

TEST_F(Tor2Zn, BendsAndOutOfPlaneBendsPlaceAtoms) {
  // The bend start: HOOH keeps its order, the last atom by its torsion.
  Zmat z = tor2zn(kHOOH, kHOOHBonds, -1);
  EXPECT_EQ(z.iflag, 0);
  EXPECT_LT(rebuilt_rmsd(z, kHOOH), 1e-10);

  // Formaldehyde (c2v): the fourth atom by an out-of-plane bend.
  const double r = 2.08, c = std::cos(2.12), s = std::sin(2.12);
  const std::vector<double> ch2o = {0, 0, 0, 0, 0, 2.28, r * s, 0, r * c, -r * s, 0, r * c};
  const auto bonds3 = intctest::bonds(4, {{1, 2}, {1, 3}, {1, 4}});
  z = tor2zn(ch2o, bonds3, -1, {}, "c2v ");
  EXPECT_EQ(z.iflag, 1);
  EXPECT_EQ(z.iord, (std::vector<int>{3, 1, 2, 4, 1, 2, 3, 4}));
  EXPECT_EQ(z.kind(4), 2);
  // Line 4: atom 4, bond to line 2 (C), angle to line 1 (H3), third line 3 (O).
  EXPECT_EQ(z.iz[3], 2);
  EXPECT_EQ(z.iz[7], 1);
  EXPECT_EQ(z.iz[11], 3);
  expect_values_are_the_primitives(z, 4);

  // Ammonia: two bends at N place the last H, which lies well off the plane.
  const double h = 0.716, q = 1.77;
  const std::vector<double> nh3 = {0, 0, 0, q, 0, -h, -q / 2, q * std::sqrt(3) / 2, -h,
                                   -q / 2, -q * std::sqrt(3) / 2, -h};
  z = tor2zn(nh3, bonds3, -1, {}, "c3v ");
  EXPECT_NE(z.iflag, -1);
  EXPECT_EQ(z.kind(4), 1);
  EXPECT_LT(rebuilt_rmsd(z, nh3), 1e-10);
  expect_values_are_the_primitives(z, 4);

  // Ethylene is planar: its hydrogens in the plane need torsions.
  const double cc = 1.26, ch = 2.05, a = 2.11;
  const std::vector<double> c2h4 = {0, 0, -cc, 0, 0, cc,
                                    ch * std::sin(a), 0, -cc + ch * std::cos(a),
                                    -ch * std::sin(a), 0, -cc + ch * std::cos(a),
                                    ch * std::sin(a), 0, cc - ch * std::cos(a),
                                    -ch * std::sin(a), 0, cc - ch * std::cos(a)};
  z = tor2zn(c2h4, intctest::bonds(6, {{1, 2}, {1, 3}, {1, 4}, {2, 5}, {2, 6}}), -1);
  EXPECT_EQ(z.iflag, 1);
  for (int k = 4; k <= 6; ++k) EXPECT_EQ(z.kind(k), 0) << k;
  EXPECT_LT(rebuilt_rmsd(z, c2h4), 1e-10);

  // Planar formaldehyde without its out-of-plane bends has nothing for atom 4.
  z = tor2zn(ch2o, bonds3, -1);
  EXPECT_EQ(z.iflag, -1);
  EXPECT_EQ(output(), " Unable to find suitable torsion in <Tor2ZN>\n");
}

TEST_F(Tor2Zn, Failures) {
  const struct {
    const char* why;
    std::vector<double> x;
    std::vector<int> ic;
    std::vector<int> imol;
    const char* printed;
  } cases[] = {
      {"methane without symmetry: no torsion",
       {0, 0, 0, 1.2, 1.2, 1.2, -1.2, -1.2, 1.2, -1.2, 1.2, -1.2, 1.2, -1.2, -1.2},
       intctest::bonds(5, {{1, 2}, {1, 3}, {1, 4}, {1, 5}}), {},
       " Unable to find suitable torsion in <Tor2ZN>\n"},
      {"diatomic: no bend", {0, 0, 0, 0, 0, 2}, intctest::bonds(2, {{1, 2}}), {},
       " Unable to find suitable bend in <Tor2ZN>\n"},
      {"linear chain of stretches: no bend", {0, 0, 0, 0, 0, 2, 0, 0, 4},
       intctest::bonds(3, {{1, 2}, {2, 3}}), {}, nullptr},
      {"two molecules", [] {
         std::vector<double> y = kHOOH;
         for (int k = 0; k < 12; ++k) y.push_back(kHOOH[std::size_t(k)] + (k % 3 == 0 ? 8.0 : 0.0));
         return y;
       }(),
       intctest::bonds(8, {{1, 2}, {2, 3}, {3, 4}, {5, 6}, {6, 7}, {7, 8}}), {0, 4, 8},
       " Unable to find suitable torsion in <Tor2ZN>\n"},
  };
  for (const auto& c : cases) {
    Zmat z;
    if (c.printed) {
      z = tor2zn(c.x, c.ic, 2, c.imol);
    } else {  // the stretches of a chain, as the linear branch lists them
      auto p = intctest::make_list({{1, {2, 1}}, {1, {3, 2}}});
      std::vector<double> pv(2, 2.0), zv(9);
      std::vector<int> placed(3), iz(15), iord(6), iprim(3);
      xal::Tor2ZN(3, 2, p, pv.data(), c.x.data(), 0, placed, iz, zv, iord, iprim, z.iflag);
    }
    EXPECT_EQ(z.iflag, -1) << c.why;
    EXPECT_EQ(output(), c.printed ? c.printed : " Unable to find suitable bend in <Tor2ZN>\n") << c.why;
    intctest::fresh_output();
  }

  // A stretch missing from the list ends with its message at print level 2.
  auto p = intctest::make_list({{1, {2, 1}}, {1, {3, 2}}, {2, {3, 1, 2}}, {2, {4, 2, 3}}, {4, {4, 3, 2, 1}}});
  std::vector<double> pv(5, 1.0), zv(12);
  std::vector<int> placed(4), iz(20), iord(8), iprim(6);
  int iflag = 0;
  xal::Tor2ZN(4, 2, p, pv.data(), kHOOH.data(), 2, placed, iz, zv, iord, iprim, iflag);
  EXPECT_EQ(iflag, -1);
  EXPECT_EQ(output(), " Stretch    4   3 not found in primitive list\n");
}

}  // namespace
