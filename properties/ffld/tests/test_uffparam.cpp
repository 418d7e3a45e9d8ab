// UFF pair parameters and term lists.
// - UffParam.WorkedValues: one table of pair, bend, torsion and inversion
//   values on small molecules against the worked numbers to their printed
//   digits (C_3-C_3, C_R-C_R, C_3-H with its electronegativity term, a
//   non-bonded C_3 pair, H-C_3-H, the C_2=C_2 and ethane torsions, C_2 with
//   an O_2 neighbour, three- and four-connected N_3).
// - UffParam.BondOrders: equal hybridization orders give the order (1.41
//   for an amide bond), unequal ones 1; closed forms of the length.
// - UffParam.SpecialGeometries: a three-membered ring (bonded end atoms
//   give r_AC, no van der Waals pair), a linear general apex taking the
//   linear form, group-15 inversion coefficients, one and two atoms.
// - UffParam.OpenBabel: types, bond lengths and constants, per-bond
//   stretch and per-pair van der Waals energies and inversion constants
//   against obenergy -ff UFF -v (committed fixture).
// - UffParam.Capacities: a list filled exactly is accepted, one entry more
//   stops with fatal 2, 3 or 4.
// - UffParam.PrintGolden: the parameter arrays at print level 4 (values
//   from the closed forms).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "properties/ffld/ffld.h"
#include "properties/ffld/tests/ffcase.h"
#include "properties/ffld/tests/ffmols.h"
#include "properties/ffld/tests/ffjob.h"
#include "tests/support/xaltest.h"

namespace {

using fftest::Molecule;
using fftest::UffSetup;

constexpr double kKcalPerKJ = 1.0 / 4.1868;

class UffParam : public fftest::FFJob {
 protected:
  UffSetup setup(const char* geometry) {
    const Molecule m = fftest::molecule(geometry);
    UffSetup s(m.n());
    s.type(m);
    EXPECT_EQ(s.ierr, 0);
    s.param();
    return s;
  }
};



TEST_F(UffParam, WorkedValues) {
  UffSetup ethane = setup(fftest::kEthane);
  UffSetup benzene = setup(fftest::kBenzene);
  UffSetup butane = setup(fftest::kButane);
  UffSetup methane = setup(fftest::kMethane);
  struct Pair {
    const char* what;
    UffSetup* s;
    int i, j;
    double r, k, tol_r, tol_k;
  };
  const Pair pairs[] = {
      {"C_3-C_3", &ethane, 2, 1, 1.514, 699.5918, 5e-7, 5e-5},
      {"C_R-C_R", &benzene, 2, 1, 1.379256, 925.3101, 5e-7, 5e-5},
      {"C_3-H", &ethane, 3, 1, 1.109401, 662.1388, 5e-7, 5e-5},
      {"non-bonded C_3 pair sharing no neighbour", &butane, 4, 1, 3.851, 0.105, 1e-12, 1e-12},
      {"C_3 pair sharing a neighbour", &butane, 3, 1, 3.851, 0.0, 1e-12, 0.0},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.what);
    EXPECT_NEAR(p.s->r(p.i, p.j), p.r, p.tol_r);
    EXPECT_NEAR(p.s->k(p.i, p.j), p.k, p.tol_k);
    EXPECT_EQ(p.s->r(p.i, p.j), p.s->r(p.j, p.i));
    EXPECT_EQ(p.s->k(p.i, p.j), p.s->k(p.j, p.i));
  }
  // C_3-H: r_EN = 0.0015992 is what the radius sum loses.
  EXPECT_NEAR(0.757 + 0.354 - ethane.r(3, 1), 0.0015992, 5e-8);

  // H-C_3-H in methane: the six bends alike.
  ASSERT_EQ(methane.cnt.nbend, 6);
  for (int e = 0; e < 6; ++e) {
    EXPECT_NEAR(methane.B3[std::size_t(e)], 10.18764, 5e-6);
    EXPECT_NEAR(methane.C0[std::size_t(e)], 0.343737, 5e-7);
    EXPECT_NEAR(methane.C1[std::size_t(e)], 0.374972, 5e-7);
    EXPECT_NEAR(methane.C2[std::size_t(e)], 0.281246, 5e-7);
    EXPECT_EQ(methane.NB[std::size_t(e)], 0);
  }
  // Ethane: nine H-C-C-H torsions sharing the bond.
  ASSERT_EQ(ethane.cnt.ntors, 9);
  for (int e = 0; e < 9; ++e) {
    EXPECT_NEAR(ethane.B4[std::size_t(e)], 0.5 * 2.119 / 9.0, 1e-15);
    EXPECT_EQ(ethane.CosD[std::size_t(e)], -1.0);
    EXPECT_EQ(ethane.NT[std::size_t(e)], 3);
  }
  EXPECT_EQ(ethane.cnt.noop, 0);
  // Ethylene: four torsions about C_2=C_2 of 19.48678 before the division.
  UffSetup ethylene = setup(fftest::kEthylene);
  ASSERT_EQ(ethylene.cnt.ntors, 4);
  for (int e = 0; e < 4; ++e) {
    EXPECT_NEAR(4.0 * ethylene.B4[std::size_t(e)], 19.48678, 5e-6);
    EXPECT_EQ(ethylene.CosD[std::size_t(e)], 1.0);
    EXPECT_EQ(ethylene.NT[std::size_t(e)], 2);
  }
  // Inversions: C_2 next to O_2; C_2 without; N_3 with three and four
  // neighbours.
  struct Inv {
    const char* what;
    const char* geometry;
    int count;
    double b5;
  };
  const Inv invs[] = {
      {"formaldehyde C_2", fftest::kFormaldehyde, 3, 50.0 / 3.0},
      {"ethylene C_2", fftest::kEthylene, 6, 2.0},
      {"ammonia N_3", fftest::kAmmonia, 3, 2.0},
      {"ammonium N_3, four neighbours", fftest::kAmmonium, 0, 0.0},
  };
  for (const Inv& v : invs) {
    SCOPED_TRACE(v.what);
    UffSetup s = setup(v.geometry);
    ASSERT_EQ(s.cnt.noop, v.count);
    for (int e = 0; e < v.count; ++e) {
      EXPECT_NEAR(s.B5[std::size_t(e)], v.b5, 1e-14);
      EXPECT_EQ(s.S0[std::size_t(e)], 1.0);
      EXPECT_EQ(s.S1[std::size_t(e)], -1.0);
      EXPECT_EQ(s.S2[std::size_t(e)], 0.0);
    }
  }
  UffSetup form = setup(fftest::kFormaldehyde);
  const std::vector<std::array<int, 4>> rows{{1, 2, 3, 4}, {1, 3, 4, 2}, {1, 4, 2, 3}};
  for (int e = 0; e < 3; ++e)
    EXPECT_EQ((std::array<int, 4>{form.II[std::size_t(e)], form.JI[std::size_t(e)],
                                  form.KI[std::size_t(e)], form.LI[std::size_t(e)]}),
              rows[std::size_t(e)]);
}

TEST_F(UffParam, BondOrders) {
  // Pairs of types with a bond code between two atoms, lengths against the
  // closed form r_i + r_j - r_EN - 0.1332 (r_i + r_j) ln(order).
  struct Case {
    int ta, tb, code;
    double order;
  };
  const Case cases[] = {
      {10, 10, 2, 2.0},   // C_2=C_2
      {9, 9, 5, 1.5},     // C_R-C_R
      {10, 9, 2, 1.0},    // C_2-C_R: orders differ
      {9, 13, 4, 1.41},   // C_R-N_R amide
      {9, 13, 1, 1.5},    // the same pair, not amide
      {10, 13, 4, 1.0},   // amide code but unequal orders
      {11, 15, 3, 3.0},   // C_1-N_1
      {8, 1, 1, 1.0},     // C_3-H
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.ta) + "-" + std::to_string(c.tb) + " code " +
                 std::to_string(c.code));
    UffSetup s(2);
    s.itype = {c.ta, c.tb};
    s.set_code(1, 2, c.code);
    xal::uffstrpar(2, s.itype, s.iconn, s.rpar, s.kpar);
    const xal::UffRow &a = xal::uff_row(c.ta), &b = xal::uff_row(c.tb);
    const long double ren = (long double)a.r * b.r * std::pow(std::sqrt((long double)a.chi) - std::sqrt((long double)b.chi), 2) /
                            ((long double)a.chi * a.r + (long double)b.chi * b.r);
    const long double r = (long double)a.r + b.r - ren - 0.1332L * ((long double)a.r + b.r) * std::log((long double)c.order);
    EXPECT_NEAR(s.r(2, 1), double(r), 1e-14);
    EXPECT_NEAR(s.k(2, 1), double(664.12L * a.Z * b.Z / (r * r * r)), 1e-11);
  }
  // The sp2-sp2 torsion barrier takes the same order: C_R-N_R amide.
  UffSetup s(4);
  s.itype = {8, 9, 13, 8};
  s.set_code(1, 2, 1);
  s.set_code(2, 3, 4);
  s.set_code(3, 4, 1);
  s.param();
  ASSERT_EQ(s.cnt.ntors, 1);
  EXPECT_NEAR(s.B4[0], 2.5 * 2.0 * (1.0 + 4.18 * std::log(1.41)), 1e-13);
  EXPECT_EQ(s.NT[0], 2);
  // sp3-sp2 (C_3-C_R): 0.5, cos(6 phi) with +1.
  s.itype = {8, 8, 9, 8};
  s.param();
  ASSERT_EQ(s.cnt.ntors, 1);
  EXPECT_EQ(s.B4[0], 0.5);
  EXPECT_EQ(s.CosD[0], 1.0);
  EXPECT_EQ(s.NT[0], 6);
  // A central type with V 0 (C_1) forms no torsion.
  s.itype = {8, 11, 8, 8};
  s.param();
  EXPECT_EQ(s.cnt.ntors, 0);
}

TEST_F(UffParam, SpecialGeometries) {
  // Cyclopropane: every ring pair bonded, so the C-C-C bends take the
  // bonded natural length as r_AC, and no ring pair has a van der Waals term.
  UffSetup cp = setup(fftest::kCyclopropane);
  EXPECT_EQ(cp.itype, (std::vector<int>{8, 8, 8, 1, 1, 1, 1, 1, 1}));
  const double rcc = cp.r(1, 2);
  EXPECT_NEAR(rcc, 1.514, 1e-12);
  bool found = false;
  for (int e = 0; e < cp.cnt.nbend; ++e) {
    const std::size_t k = std::size_t(e);
    if (cp.itype[std::size_t(cp.IB[k] - 1)] != 8 || cp.itype[std::size_t(cp.KB[k] - 1)] != 8)
      continue;
    found = true;
    const double c0 = std::cos(double(109.47f) * std::numbers::pi / 180.0);
    EXPECT_NEAR(cp.B3[k],
                664.12 * 1.912 * 1.912 / std::pow(rcc, 5) *
                    (3.0 * rcc * rcc * (1.0 - c0 * c0) - rcc * rcc * c0),
                1e-10);
  }
  EXPECT_TRUE(found);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j < i; ++j) EXPECT_EQ(cp.code(i, j), 1);
  // A fluorine bridging two atoms (general case, theta0 180): the linear
  // form with the same B3, 664.12 Z_A Z_C / r_AC^3.
  UffSetup fb(3);
  fb.itype = {8, 21, 8};  // C_3 F_ C_3
  fb.set_code(1, 2, 1);
  fb.set_code(2, 3, 1);
  fb.param();
  ASSERT_EQ(fb.cnt.nbend, 1);
  EXPECT_EQ(fb.NB[0], 1);
  EXPECT_EQ(fb.C2[0], 0.0);
  EXPECT_NEAR(fb.B3[0], 664.12 * 1.912 * 1.912 / std::pow(3.851, 3), 1e-12);
  // PH3: group-15 coefficients, each term 2 B5 (cos w - cos w0)^2.
  UffSetup ph = setup(fftest::kPhosphine);
  ASSERT_EQ(ph.cnt.noop, 3);
  const double c = std::cos(84.4339 * std::numbers::pi / 180.0);
  EXPECT_NEAR(ph.S1[0], -4.0 * c, 1e-15);
  EXPECT_EQ(ph.S2[0], 1.0);
  EXPECT_NEAR(ph.S0[0], 2.0 * c * c + 1.0, 1e-15);
  EXPECT_NEAR(ph.B5[0] * 2.0 * (1.0 - c) * (1.0 - c), 22.0 / 3.0, 1e-13);
  // One and two atoms: no lists.
  for (int n : {1, 2}) {
    UffSetup s(n);
    s.itype.assign(std::size_t(n), 8);
    if (n == 2) s.set_code(1, 2, 1);
    s.param();
    EXPECT_EQ(s.cnt.nbend, 0);
    EXPECT_EQ(s.cnt.ntors, 0);
    EXPECT_EQ(s.cnt.noop, 0);
  }
}

struct ObMolecule {
  std::string name;
  Molecule m;
  std::vector<std::string> types;
  struct Bond {
    int i, j;
    double r0, k, e;
  };
  std::vector<Bond> bonds;
  std::vector<std::pair<std::string, double>> oops;
  std::map<std::pair<int, int>, double> vdw;
};

std::vector<ObMolecule> read_obenergy() {
  std::vector<ObMolecule> out;
  std::istringstream in(xaltest::source_text("properties/ffld/tests/data/obenergy_uff.txt"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string w;
    f >> w;
    if (w == "molecule") {
      ObMolecule mol;
      int n = 0;
      f >> mol.name >> n;
      std::string atoms;
      for (int a = 0; a < n && std::getline(in, line); ++a) atoms += line + "\n";
      mol.m = fftest::molecule(atoms);
      out.push_back(mol);
    } else if (w == "types") {
      std::string t;
      while (f >> t) out.back().types.push_back(t);
    } else if (w == "bond") {
      ObMolecule::Bond b;
      f >> b.i >> b.j >> b.r0 >> b.k >> b.e;
      out.back().bonds.push_back(b);
    } else if (w == "oop") {
      std::string t;
      double k;
      f >> t >> k;
      out.back().oops.push_back({t, k});
    } else if (w == "vdw") {
      int i, j;
      double e;
      f >> i >> j >> e;
      out.back().vdw[{i, j}] = e;
    }
  }
  return out;
}

TEST_F(UffParam, OpenBabel) {
  const std::vector<ObMolecule> mols = read_obenergy();
  ASSERT_EQ(mols.size(), 4u);
  for (const ObMolecule& ob : mols) {
    SCOPED_TRACE(ob.name);
    const int n = ob.m.n();
    UffSetup s(n);
    s.type(ob.m);
    ASSERT_EQ(s.ierr, 0);
    s.param();
    ASSERT_EQ(ob.types.size(), std::size_t(n));
    for (int a = 0; a < n; ++a) {
      std::string ours(xal::uff_type_name(s.itype[std::size_t(a)]));
      while (!ours.empty() && ours.back() == ' ') ours.pop_back();
      EXPECT_EQ(ours, ob.types[std::size_t(a)]) << "atom " << a + 1;
    }
    int nbonds = 0;
    for (int i = 1; i <= n; ++i)
      for (int j = i + 1; j <= n; ++j) nbonds += s.code(i, j) != 0;
    EXPECT_EQ(nbonds, int(ob.bonds.size()));
    for (const ObMolecule::Bond& b : ob.bonds) {
      SCOPED_TRACE("bond " + std::to_string(b.i) + "-" + std::to_string(b.j));
      ASSERT_NE(s.code(b.i, b.j), 0);
      EXPECT_NEAR(s.r(b.i, b.j), b.r0, 1e-3 * b.r0);
      EXPECT_NEAR(s.k(b.i, b.j), 2.0 * b.k * kKcalPerKJ, 1e-3 * s.k(b.i, b.j));
      const double d = fftest::distance(ob.m, b.i, b.j) - s.r(b.i, b.j);
      EXPECT_NEAR(0.5 * s.k(b.i, b.j) * d * d, b.e * kKcalPerKJ, 2.5e-4);
    }
    // The same pairs have a van der Waals term, with the same energies.
    int npairs = 0;
    for (int i = 1; i <= n; ++i)
      for (int j = i + 1; j <= n; ++j) {
        if (s.code(i, j) != 0 || s.k(i, j) == 0.0) continue;
        ++npairs;
        const auto it = ob.vdw.find({i, j});
        ASSERT_NE(it, ob.vdw.end()) << i << "-" << j;
        const double u = s.r(i, j) / fftest::distance(ob.m, i, j);
        EXPECT_NEAR(s.k(i, j) * (std::pow(u, 12) - 2.0 * std::pow(u, 6)), it->second * kKcalPerKJ,
                    2.5e-4)
            << i << "-" << j;
      }
    EXPECT_EQ(npairs, int(ob.vdw.size()));
    // Inversion constants by centre type.
    EXPECT_EQ(s.cnt.noop, int(ob.oops.size()));
    for (int e = 0; e < s.cnt.noop; ++e) {
      std::string centre(xal::uff_type_name(s.itype[std::size_t(s.II[std::size_t(e)] - 1)]));
      while (!centre.empty() && centre.back() == ' ') centre.pop_back();
      bool seen = false;
      for (const auto& [t, k] : ob.oops)
        if (t == centre) {
          seen = true;
          EXPECT_NEAR(s.B5[std::size_t(e)], k * kKcalPerKJ, 1e-3 * s.B5[std::size_t(e)]);
        }
      EXPECT_TRUE(seen) << centre;
    }
  }
}

TEST_F(UffParam, Capacities) {
  // Benzene: 18 bends, 24 torsions, 18 inversions.
  const Molecule m = fftest::molecule(fftest::kBenzene);
  struct Case {
    int mb, mt, mo;
    int fatal;  // 0: accepted
    const char* message;
  };
  const Case cases[] = {
      {18, 24, 18, 0, ""},
      {17, 24, 18, 2, "More Bends in System than Dimensioned for"},
      {18, 23, 18, 3, "More Torsions in System than Dimensioned for"},
      {18, 24, 17, 4, "More Out-of-Plane Bends in System than Dimensioned for"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fatal);
    UffSetup s(m.n(), c.mb, c.mt, c.mo);
    s.type(m);
    if (c.fatal == 0) {
      s.param();
      EXPECT_EQ(s.cnt.nbend, 18);
      EXPECT_EQ(s.cnt.ntors, 24);
      EXPECT_EQ(s.cnt.noop, 18);
      continue;
    }
    const std::string text = stop_output([&] { s.param(); });
    EXPECT_NE(text.find("** Error no. " + std::to_string(c.fatal) + " in Force Field module **"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
  }
}

TEST_F(UffParam, PrintGolden) {
  const Molecule m = fftest::molecule(fftest::kEthylene);
  UffSetup s(m.n());
  s.type(m);
  const std::string before = output();
  s.param(4);
  EXPECT_EQ(output().substr(before.size()),
            " UFF Parameter Arrays are:\n"
            " Distance Parameters\n"
            "    2   1    1.328833 1034.692134\n"
            "    3   1    1.084416  708.967804\n"
            "    4   1    1.084416  708.967804\n"
            "    5   2    1.084416  708.967804\n"
            "    5   3    2.886000    0.044000\n"
            "    5   4    2.886000    0.044000\n"
            "    6   2    1.084416  708.967804\n"
            "    6   3    2.886000    0.044000\n"
            "    6   4    2.886000    0.044000\n"
            " Angle Parameters\n"
            "   I   J   K       C0          C1          C2          B3     NB\n"
            "    3   1   2    0.000000    0.000000    0.000000   19.319061   3\n"
            "    4   1   2    0.000000    0.000000    0.000000   19.319061   3\n"
            "    4   1   3    0.000000    0.000000    0.000000   11.452434   3\n"
            "    5   2   1    0.000000    0.000000    0.000000   19.319061   3\n"
            "    6   2   1    0.000000    0.000000    0.000000   19.319061   3\n"
            "    6   2   5    0.000000    0.000000    0.000000   11.452434   3\n"
            " Torsion Parameters\n"
            "   I   J   K   L     CosD        B4       NT\n"
            "    5   2   1   3    1.000000    4.871694   2\n"
            "    5   2   1   4    1.000000    4.871694   2\n"
            "    6   2   1   3    1.000000    4.871694   2\n"
            "    6   2   1   4    1.000000    4.871694   2\n"
            " Inversion/Out-of-Plane Bend Parameters\n"
            "   I   J   K   L      S0          S1          S2          B5\n"
            "    1   2   3   4    1.000000   -1.000000    0.000000    2.000000\n"
            "    1   3   4   2    1.000000   -1.000000    0.000000    2.000000\n"
            "    1   4   2   3    1.000000   -1.000000    0.000000    2.000000\n"
            "    2   1   5   6    1.000000   -1.000000    0.000000    2.000000\n"
            "    2   5   6   1    1.000000   -1.000000    0.000000    2.000000\n"
            "    2   6   1   5    1.000000   -1.000000    0.000000    2.000000\n");
  // One atom: the headings only.
  UffSetup one(1);
  one.itype = {8};
  const std::string b1 = output();
  one.param(4);
  EXPECT_EQ(output().substr(b1.size()), " UFF Parameter Arrays are:\n Distance Parameters\n");
}

}  // namespace
