// Sybyl 5.2 pair parameters and term lists.
// - SybParam.Values: one table of stretch, angle, torsion and out-of-plane
//   parameters against the table rows and defaults they must take (named
//   rows, the any-atom hydrogen bond row, the current distance and angle as
//   defaults, the single-precision torsion default against the exact 0.2
//   of a row).
// - SybParam.VanDerWaalsExclusions: 1-3 pairs, a hydrogen on a donor
//   against acceptors, 1-4 pairs kept, types 0 and 32 without a term,
//   the type clean-up.
// - SybParam.Capacities: fatal 2, 3 and 4, the out-of-plane terms sharing
//   the torsion capacity.
// - SybParam.PrintGolden: the parameter arrays at print level 4.
#include <gtest/gtest.h>

#include <cmath>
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
using fftest::SybSetup;

// The last digits count: the O.2-centre bend is compared within 1e-12 degrees. This factor exceeds
// 180/pi (57.29577951308232) by about 1.8e-10, so exchanging the two would move that expected
// angle of about 118.6 degrees by about 4e-10 and break the comparison.
constexpr double kRadToDeg = 57.295779513264755;

// Two ways to reach param(): setup() lets the perception choose types and bond codes, while
// given() sets them directly, for fragments with open valences or types a case needs to force.
// Both return the filled SybSetup by value, so the tables below can point at locals of the test.
class SybParam : public fftest::FFJob {
 protected:
  // Typed by the perception.
  SybSetup setup(const char* geometry) {
    const Molecule m = fftest::molecule(geometry);
    SybSetup s(m.n());
    s.type(m);
    // A failed perception is recorded but does not stop the helper, so param() still runs and
    // later mismatches may only be consequences of this one.
    EXPECT_EQ(s.ierr, 0);
    s.param(m);
    return s;
  }
  // Types and bonds given: bonds "1-2:1 ...".
  SybSetup given(const char* geometry, std::vector<int> types,
                 std::vector<std::array<int, 3>> bonds) {
    const Molecule m = fftest::molecule(geometry);
    SybSetup s(m.n());
    s.itype = std::move(types);
    // Atom numbers are 1-based and the third entry is the bond code. type() is not called here, so
    // the types list must hold one entry per atom, and a bond left out of the list is simply not
    // there for param().
    for (const auto& b : bonds) s.set_code(b[0], b[1], b[2]);
    s.param(m);
    return s;
  }
};

double angle_deg(const Molecule& m, int a, int b, int c) {
  const double ab = fftest::distance(m, a, b), bc = fftest::distance(m, b, c),
               ac = fftest::distance(m, a, c);
  return std::acos((ab * ab + bc * bc - ac * ac) / (2 * ab * bc)) * kRadToDeg;
}

// Index of the bend with centre b, its ends in either order. A miss records a failure and returns
// 0, so the caller goes on to compare entry 0 and its further failures then mean nothing.
int find_bend(const SybSetup& s, int a, int b, int c) {
  for (int e = 0; e < s.cnt.nbend; ++e) {
    const std::size_t k = std::size_t(e);
    // The stored order need not be the order asked for: the ethylene printout below lists the
    // H-C-H bend as 4 1 3, and a search for 3, 1, 4 must still find it.
    if (s.JB[k] == b && ((s.IB[k] == a && s.KB[k] == c) || (s.IB[k] == c && s.KB[k] == a)))
      return e;
  }
  ADD_FAILURE() << "no bend " << a << "-" << b << "-" << c;
  return 0;
}

// Like find_bend, for a chain of four atoms. Reversal has to turn the whole chain: ethylene's
// 3-1-2-5 is stored as 5 2 1 3. The loop ends at ntors because the out-of-plane terms follow in
// the same arrays and are not chains.
int find_torsion(const SybSetup& s, int a, int b, int c, int d) {
  for (int e = 0; e < s.cnt.ntors; ++e) {
    const std::size_t k = std::size_t(e);
    const bool fwd = s.IT[k] == a && s.JT[k] == b && s.KT[k] == c && s.LT[k] == d;
    const bool rev = s.IT[k] == d && s.JT[k] == c && s.KT[k] == b && s.LT[k] == a;
    if (fwd || rev) return e;
  }
  ADD_FAILURE() << "no torsion " << a << "-" << b << "-" << c << "-" << d;
  return 0;
}

// The S-H bonds are 1.34 long, far from the 1.008 expected below, so the check can tell a table
// value from the current distance.
constexpr const char* kH2S = "S 0 0 0\nH 1.34 0 0\nH -0.0234 1.3398 0";
// The C-Cl distance is 2.84 - 1.20 = 1.64, which the missing C.1-Cl row must return unchanged.
constexpr const char* kChloroacetylene = "H -1.06 0 0\nC 0 0 0\nC 1.20 0 0\nCl 2.84 0 0";
constexpr const char* kBromoethane = R"(
C   0.0     0.0     0.0
C   1.52    0.0     0.0
Br  2.16    1.76    0.0
H  -0.37    1.03    0.0
H  -0.37   -0.51    0.89
H  -0.37   -0.51   -0.89
H   1.89   -0.51    0.89
H   1.89   -0.51   -0.89)";
constexpr const char* kVinylChloride = R"(
C   0.0     0.0    0.0
C   1.33    0.0    0.0
Cl  2.20    1.45   0.0
H   1.90   -0.92   0.0
H  -0.55    0.93   0.0
H  -0.55   -0.93   0.0)";
// Butadiene s-trans: C=C 1.34, C-C 1.47.
constexpr const char* kButadiene = R"(
C  -1.4050  -1.1605  0.0
C  -0.7350   0.0000  0.0
C   0.7350   0.0000  0.0
C   1.4050   1.1605  0.0
H  -2.4850  -1.1605  0.0
H  -0.8650  -2.0958  0.0
H  -1.2750   0.9353  0.0
H   1.2750  -0.9353  0.0
H   2.4850   1.1605  0.0
H   0.8650   2.0958  0.0)";
// H2N-CH2-CH2-OH, staggered enough for the perception.
constexpr const char* kEthanolamine = R"(
N  -1.45    0.0     0.0
C   0.0     0.0     0.0
C   0.52    1.45    0.0
O   1.95    1.45    0.0
H  -1.80   -0.95    0.0
H  -1.80    0.47    0.82
H   0.37   -0.51    0.89
H   0.37   -0.51   -0.89
H   0.15    1.96    0.89
H   0.15    1.96   -0.89
H   2.27    2.36    0.0)";
constexpr const char* kWater = "O 0 0 0\nH 0.757 0.586 0\nH -0.757 0.586 0";

TEST_F(SybParam, Values) {
  const Molecule chl = fftest::molecule(kChloroacetylene);
  SybSetup ethane = setup(fftest::kEthane), h2s = setup(kH2S), ca = setup(kChloroacetylene);
  SybSetup water = setup(kWater);
  // The types are checked first, since the rows named below are reached only if the perception
  // gives these numbers.
  EXPECT_EQ(ca.itype, (std::vector<int>{13, 4, 4, 15}));
  EXPECT_EQ(h2s.itype[0], 10);
  struct Pair {
    const char* what;
    SybSetup* s;
    int i, j;
    double r, k;
  };
  // Here i is the larger atom number, because param() fills the half below the diagonal. Equality
  // is exact, so the distance taken as default must agree with fftest::distance to the last bit.
  const Pair pairs[] = {
      {"C.3-C.3", &ethane, 2, 1, 1.54, 633.6},
      {"C.3-H", &ethane, 3, 1, 1.1, 662.4},
      {"S.3-H: the any-atom hydrogen row", &h2s, 2, 1, 1.008, 700.0},
      {"C.1-Cl: no row, the current distance", &ca, 4, 3, fftest::distance(chl, 3, 4), 600.0},
      {"C.1-C.1 triple", &ca, 3, 2, 1.204, 1400.0},
      {"H-O.3", &water, 2, 1, 0.95, 1007.5},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.what);
    EXPECT_EQ(p.s->r(p.i, p.j), p.r);
    EXPECT_EQ(p.s->k(p.i, p.j), p.k);
    EXPECT_EQ(p.s->r(p.j, p.i), 0.0);  // below the diagonal only
    EXPECT_EQ(p.s->k(p.j, p.i), 0.0);
  }

  // Bends.
  SybSetup butane = given(R"(
C 0 0 0
C 1.54 0 0
C 2.05 1.45 0
C 3.59 1.45 0)", {1, 1, 1, 1}, {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}});
  SybSetup bre = setup(kBromoethane), vc = setup(kVinylChloride);
  EXPECT_EQ(bre.itype[2], 14);
  EXPECT_EQ(vc.itype, (std::vector<int>{2, 2, 15, 13, 13, 13}));
  // The same three points as in the next line, kept as a Molecule so that the expected angle can
  // be computed; change both together.
  const Molecule ketene = fftest::molecule("C 0 0 0\nO 1.2 0 0\nC 1.8 1.1 0");
  SybSetup oc = given("C 0 0 0\nO 1.2 0 0\nC 1.8 1.1 0", {2, 9, 1}, {{1, 2, 2}, {2, 3, 1}});
  SybSetup brc2 = given("Br 0 0 0\nC 1.9 0 0\nCl 2.8 1.5 0\nC 2.6 -1.2 0", {14, 2, 15, 2},
                        {{1, 2, 1}, {2, 3, 1}, {2, 4, 2}});
  struct Bend {
    const char* what;
    SybSetup* s;
    int a, b, c;
    double theta0, k;
  };
  // The reference angle is often shared, so the force constant shows which row was taken: around
  // C.3, 0.024, 0.02 and 0.016 all go with 109.5.
  const Bend bends[] = {
      {"C.3-C.3-C.3", &butane, 1, 2, 3, 109.5, 0.024},
      {"H-C.3-H", &ethane, 3, 1, 4, 109.5, 0.024},
      {"C.3-C.3-H: the any-C.3-H row", &ethane, 2, 1, 3, 109.5, 0.016},
      {"C.3-C.3-Br: the C.3 block's first row", &bre, 1, 2, 3, 109.5, 0.02},
      {"Br-C.3-H: the any-C.3-H row", &bre, 3, 2, 7, 109.5, 0.016},
      {"H-C.2-Cl: the any-C.2-H row", &vc, 3, 2, 4, 120.0, 0.012},
      {"C.2-C.2-Cl", &vc, 1, 2, 3, 120.0, 0.036},
      {"Br-C.2-Cl: the C.2 block's first row", &brc2, 1, 2, 3, 120.0, 0.024},
      {"an O.2 centre: no block, the current angle", &oc, 1, 2, 3, angle_deg(ketene, 1, 2, 3),
       0.02},
  };
  for (const Bend& b : bends) {
    SCOPED_TRACE(b.what);
    const int e = find_bend(*b.s, b.a, b.b, b.c);
    // A tolerance is needed for the case whose angle is computed from coordinates; the force
    // constants are compared exactly.
    EXPECT_NEAR(b.s->theta0[std::size_t(e)], b.theta0, 1e-12);
    EXPECT_EQ(b.s->kbend[std::size_t(e)], b.k);
  }

  // Torsions.
  SybSetup ethylene = setup(fftest::kEthylene);
  SybSetup bd = setup(kButadiene), benz = setup(fftest::kBenzene), eta = setup(kEthanolamine);
  // The central bond must be single. Taken as double, it would select the C.2=C.2 value 12.5
  // instead of 1.424.
  EXPECT_EQ(bd.code(2, 3), 1);
  EXPECT_EQ(eta.itype[0], 5);
  EXPECT_EQ(eta.itype[3], 8);
  SybSetup ns = given("C 0 0 0\nN 1.3 0 0\nS 2.0 1.4 0\nC 3.7 1.4 0", {2, 6, 18, 2},
                      {{1, 2, 2}, {2, 3, 1}, {3, 4, 2}});
  // Only two hydrogens are given, one on each end carbon. That is enough for a carbon chain
  // torsion and for the hydrogen row met from both directions.
  SybSetup bu4 = given(R"(
C 0 0 0
C 1.54 0 0
C 2.05 1.45 0
C 3.59 1.45 0
H -0.36 -1.02 0
H 4.0 2.4 0.5)", {1, 1, 1, 1, 13, 13}, {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {1, 5, 1}, {4, 6, 1}});
  struct Tors {
    const char* what;
    SybSetup* s;
    int a, b, c, d;
    double v;
    int n;
  };
  const Tors tors[] = {
      {"C.2=C.2", &ethylene, 3, 1, 2, 5, 12.5, -2},
      {"C.2-C.2 single (butadiene)", &bd, 1, 2, 3, 4, 1.424, -2},
      {"C.ar-C.ar aromatic", &benz, 1, 2, 3, 4, 2.0, -2},
      {"C.3-C.3-C.3-C.3: row 4", &bu4, 1, 2, 3, 4, 0.5, 3},
      {"H-C.3-C.3-H: row 20", &ethane, 3, 1, 2, 6, 0.32, 3},
      {"C.3-C.3-C.3-H: row 20", &bu4, 2, 3, 4, 6, 0.32, 3},
      {"H-C.3-C.3-C.3: row 20 read backwards", &bu4, 5, 1, 2, 3, 0.32, 3},
      {"N.3-C.3-C.3-O.3: row 29", &eta, 1, 2, 3, 4, 0.2, 3},
      {"N.2-S.2 single: the single-precision default", &ns, 1, 2, 3, 4, double(0.2f), 3},
  };
  for (const Tors& t : tors) {
    SCOPED_TRACE(t.what);
    const int e = find_torsion(*t.s, t.a, t.b, t.c, t.d);
    // Exact on purpose: the 0.2 of row 29 and the default double(0.2f) differ by only about 3e-9,
    // and a tolerance would let one pass for the other.
    EXPECT_EQ(t.s->vtors[std::size_t(e)], t.v);
    EXPECT_EQ(t.s->nper[std::size_t(e)], t.n);
  }
  EXPECT_EQ(double(0.2f), 0.20000000298023224);

  // Out-of-plane terms after the torsions.
  SybSetup form = setup(fftest::kFormaldehyde);
  // Stops the test if the term is absent, since the entry read next would then not belong to an
  // out-of-plane term.
  ASSERT_EQ(form.cnt.noop, 1);
  // Out-of-plane terms share the torsion arrays and start at index ntors. With ethylene's four
  // torsions, its two terms would sit at 4 and 5. The centre comes first, then its three
  // neighbours.
  const std::size_t o = std::size_t(form.cnt.ntors);
  EXPECT_EQ((std::array<int, 4>{form.IT[o], form.JT[o], form.KT[o], form.LT[o]}),
            (std::array<int, 4>{1, 2, 3, 4}));
  EXPECT_EQ(form.vtors[o], 480.0);
  EXPECT_EQ(ethylene.cnt.noop, 2);  // each CH2 terminus has three neighbours
  SybSetup npl = given("C 0 0 0\nN 1.4 0 0\nC 2.1 1.2 0", {1, 19, 1}, {{1, 2, 1}, {2, 3, 1}});
  EXPECT_EQ(npl.cnt.noop, 0);  // N.pl3 with two neighbours
  // The bond code 4 marks the amide bond. The nitrogen has three neighbours and gives the one
  // term; the C.2 has a single neighbour here and gives none.
  SybSetup namc = given("C 0 0 0\nN 1.4 0 0\nC 2.1 1.2 0\nH 2.0 -0.9 0", {2, 28, 1, 13},
                        {{1, 2, 4}, {2, 3, 1}, {2, 4, 1}});
  ASSERT_EQ(namc.cnt.noop, 1);
  EXPECT_EQ(namc.vtors[std::size_t(namc.cnt.ntors)], 120.0);
  EXPECT_EQ(namc.r(2, 1), 1.345);  // C.2-N_am amide row
  EXPECT_EQ(namc.k(2, 1), 870.1);
}

TEST_F(SybParam, VanDerWaalsExclusions) {
  // Water, formaldehyde and methane apart from each other.
  SybSetup s = setup(R"(
O   0.0    0.0   0.0
H   0.757  0.586 0.0
H  -0.757  0.586 0.0
C   0.0    3.6   0.0
O   0.0    4.805 0.0
H   0.943  3.013 0.0
H  -0.943  3.013 0.0
C   0.0   -3.5   0.0
H   0.62931 -2.87069  0.62931
H  -0.62931 -4.12931  0.62931
H  -0.62931 -2.87069 -0.62931
H   0.62931 -4.12931 -0.62931)");
  EXPECT_EQ(s.itype, (std::vector<int>{8, 13, 13, 2, 9, 13, 13, 1, 13, 13, 13, 13}));
  // Well depths combine as a geometric mean, here H 0.042 with C 0.107, about 0.067. The expected
  // values are written as the root of the product because they are compared exactly.
  const double hc = std::sqrt(0.042 * 0.107);
  struct Case {
    const char* what;
    int i, j;
    double k;
  };
  // Atoms 2 and 9 are both type 13, yet only atom 2 loses its term with the O.2, so the exclusion
  // depends on the atom the hydrogen is bonded to and not on its own type.
  const Case cases[] = {
      {"water H-H: 1-3", 3, 2, 0.0},
      {"water H on O.3 and the carbonyl O.2: acceptor", 5, 2, 0.0},
      {"the same hydrogen and the C.2", 4, 2, hc},
      {"the same hydrogen and the C.3", 8, 2, hc},
      {"water O.3 and O.2", 5, 1, std::sqrt(0.116 * 0.116)},
      {"a hydrogen on C.3 and the O.2", 9, 5, std::sqrt(0.042 * 0.116)},
      {"methane H-H: 1-3", 10, 9, 0.0},
      {"formaldehyde H-H: 1-3", 7, 6, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(s.k(c.i, c.j), c.k);
    // The matrices are shared with the bonds: a nonbonded pair keeps its van der Waals constant in
    // k and leaves r at zero.
    EXPECT_EQ(s.r(c.i, c.j), 0.0);
  }
  // 1-4 pairs keep their term; types 0 and 32 (from -1) have none.
  SybSetup t = given(R"(
H 0 0 0
C 1.1 0 0
C 1.6 1.45 0
H 2.7 1.45 0
C 5 5 5
C 5 -5 5
C 8 8 8)", {13, 1, 1, 13, 0, -1, 1}, {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}});
  // param() rewrites the -1 in itype itself, while a 0 stays 0.
  EXPECT_EQ(t.itype[5], 32);
  EXPECT_EQ(t.itype[4], 0);
  EXPECT_EQ(t.k(4, 1), std::sqrt(0.042 * 0.042));
  EXPECT_EQ(t.k(7, 5), 0.0);
  EXPECT_EQ(t.k(7, 6), 0.0);
  EXPECT_EQ(t.k(6, 5), 0.0);
  // The control for the zeros above: atom 7 does get a term with a typed carbon, so its missing
  // terms come from the partners' types.
  EXPECT_EQ(t.k(7, 3), std::sqrt(0.107 * 0.107));
}

TEST_F(SybParam, Capacities) {
  const Molecule m = fftest::molecule(fftest::kBenzene);  // 18 bends, 24 torsions, 6 terms
  struct Case {
    int mb, mt;
    int fatal;
    const char* message;
  };
  // Each failing row is one short of a limit. 30 just holds 24 torsions and 6 out-of-plane terms,
  // 23 fails on the torsions themselves, and 29 holds the torsions but not the sixth out-of-plane
  // term. Fatal 0 marks the exact fit that must pass.
  const Case cases[] = {
      {18, 30, 0, ""},
      {17, 30, 2, "More Bends in System than Dimensioned for"},
      {18, 23, 3, "More Torsions in System than Dimensioned for"},
      {18, 29, 4, "More Out-of-Plane Bends in System than Dimensioned for"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fatal);
    SybSetup s(m.n(), c.mb, c.mt);
    s.type(m);
    if (c.fatal == 0) {
      s.param(m);
      EXPECT_EQ(s.cnt.nbend, 18);
      EXPECT_EQ(s.cnt.ntors, 24);
      EXPECT_EQ(s.cnt.noop, 6);
      continue;
    }
    const std::string text = stop_output([&] { s.param(m); });
    EXPECT_NE(text.find("** Error no. " + std::to_string(c.fatal) + " in Force Field module **"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
  }
}

TEST_F(SybParam, PrintGolden) {
  const Molecule m = fftest::molecule(fftest::kEthylene);
  SybSetup s(m.n());
  s.type(m);
  // Taken after type(), so that anything printed up to here is cut off and the comparison sees the
  // text of param() alone.
  const std::string before = output();
  s.param(m, 4);
  // Pairs with nothing to show are left out: of ethylene's 15 pairs, the 5 bonds and 4 1-4 pairs
  // appear, and the 6 1-3 pairs do not.
  EXPECT_EQ(output().substr(before.size()),
            " TRIPOS Parameter Arrays are:\n"
            " Distance Parameters\n"
            "    2   1    1.335000 1340.000000\n"
            "    3   1    1.089000  692.000000\n"
            "    4   1    1.089000  692.000000\n"
            "    5   2    1.089000  692.000000\n"
            "    5   3    0.000000    0.042000\n"
            "    5   4    0.000000    0.042000\n"
            "    6   2    1.089000  692.000000\n"
            "    6   3    0.000000    0.042000\n"
            "    6   4    0.000000    0.042000\n"
            " Angle Parameters\n"
            "    3   1   2  120.000000    0.012000\n"
            "    4   1   2  120.000000    0.012000\n"
            "    4   1   3  120.000000    0.012000\n"
            "    5   2   1  120.000000    0.012000\n"
            "    6   2   1  120.000000    0.012000\n"
            "    6   2   5  120.000000    0.012000\n"
            " Torsion Parameters\n"
            "    5   2   1   3   12.500000    -2\n"
            "    5   2   1   4   12.500000    -2\n"
            "    6   2   1   3   12.500000    -2\n"
            "    6   2   1   4   12.500000    -2\n"
            " Out-of-Plane Bend Parameters\n"
            "    1     2   3   4  480.000000\n"
            "    2     1   5   6  480.000000\n");
  // A single atom has no pairs, bends or torsions. The distance heading is still printed, while
  // the headings of the other, empty lists are dropped.
  SybSetup one(1);
  one.itype = {1};
  const std::string b1 = output();
  one.param(fftest::molecule("C 0 0 0"), 4);
  EXPECT_EQ(output().substr(b1.size()), " TRIPOS Parameter Arrays are:\n Distance Parameters\n");
  EXPECT_EQ(one.dist[0], 0.0);
}

}  // namespace
