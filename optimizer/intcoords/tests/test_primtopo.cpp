// Primitive generation from the connectivity.
//   Psi4       the stretches, bends and torsions of ethane, methanol and
//              propane (bonds from ConnMAT) are psi4 optking's
//   Table      small molecules: the list in order, out-of-plane bends only
//              for a planar AX3 molecule, rings, the first molecule without
//              torsions, a list too small, the printed counts
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "optimizer/intcoords/optimizer.h"
#include "optimizer/intcoords/tests/intctest.h"
#include "tests/support/fixture_cases.h"
#include "tests/support/xaltest.h"

namespace {

using intctest::Prim;

// Sets of normalised atom lists, so neither the order of the primitives nor the direction in which
// one is written affects the comparison.
struct Psi4Case {
  std::string name;
  std::vector<xaltest::FixtureAtom> atoms;
  std::set<std::vector<int>> R, B, D;  // B: apex first; D: the chain read either way
};

// The lexicographically smaller of the two readings: {4, 3, 2, 1} becomes {1, 2, 3, 4}. The order
// along the chain is kept, so 1-3-2-4 remains a different torsion.
std::vector<int> chain(std::vector<int> d) {
  std::vector<int> r(d.rbegin(), d.rend());
  return std::min(d, r);
}

// The first callback opens a case and hands out its atom vector to be filled; the second adds one
// R, B or D record to the latest case. The next emplace_back may move the cases, so the returned
// reference is good for its own case alone.
std::vector<Psi4Case> psi4_cases() {
  std::vector<Psi4Case> cases;
  xaltest::for_each_case(
      "optimizer/intcoords/tests/data/intco_psi4.txt",
      [&](std::istream& f) -> std::vector<xaltest::FixtureAtom>& {
        cases.emplace_back();
        f >> cases.back().name;
        return cases.back().atoms;
      },
      [&](std::istream& f, const std::string& w) {
        Psi4Case& c = cases.back();
        if (w == "R") {
          int i, j;
          f >> i >> j;
          c.R.insert({std::min(i, j), std::max(i, j)});
        } else if (w == "B") {
          int i, j, k;
          f >> i >> j >> k;
          // A record names the apex in the middle, i j k, while the set stores it first and the
          // ends in ascending order.
          c.B.insert({j, std::min(i, k), std::max(i, k)});
        } else if (w == "D") {
          std::vector<int> d(4);
          f >> d[0] >> d[1] >> d[2] >> d[3];
          c.D.insert(chain(d));
        }
      });
  return cases;
}

class PrimTopo : public xaltest::FreshJob {};

TEST_F(PrimTopo, MatchesPsi4Optking) {
  const auto cases = psi4_cases();
  // An empty fixture would let the loop below pass without checking anything.
  ASSERT_EQ(cases.size(), 3u);
  // Stretches, bends and torsions, which follow from the bonds. Ethane has 7 bonds, 6 bends at
  // each of two carbons, and 3 * 3 torsions about the C-C bond: 7, 12, 9. Propane has 10 bonds, 3
  // * 6 bends and 2 * 9 torsions.
  const std::map<std::string, std::array<int, 3>> counts = {
      {"ethane", {7, 12, 9}}, {"methanol", {5, 7, 3}}, {"propane", {10, 18, 18}}};
  for (const Psi4Case& c : cases) {
    const int n = int(c.atoms.size());
    std::vector<double> x;
    std::vector<int> z;
    for (const auto& a : c.atoms) {
      x.insert(x.end(), {a.x, a.y, a.z});
      z.push_back(a.sym == "C" ? 6 : a.sym == "O" ? 8 : 1);
    }
    std::vector<int> ic(std::size_t(n * n), 0);
    int ierr = 1;
    xal::ConnMAT(n, z.data(), x.data(), 0.85, ic.data(), ierr);
    ASSERT_EQ(ierr, 0);
    xal::primint p(200);
    int nfull = -1;
    // Molecule boundaries as atom offsets with a leading zero: {0, n} is one molecule, {0, 4, 8}
    // two of four atoms each.
    const std::vector<int> imol = {0, n};
    xal::PrimTOPO(n, 1, imol, 0, "c1  ", n, ic, 0, p, nfull);
    EXPECT_EQ(nfull, 0);
    std::set<std::vector<int>> R, B, D;
    for (const Prim& q : intctest::entries(p)) {
      if (q.type == 1) R.insert({std::min(q.a[0], q.a[1]), std::max(q.a[0], q.a[1])});
      // The primitive list keeps the apex third, after the two ends, so it moves to the front to
      // match the fixture sets.
      if (q.type == 2) B.insert({q.a[2], std::min(q.a[0], q.a[1]), std::max(q.a[0], q.a[1])});
      if (q.type == 4) D.insert(chain({q.a[0], q.a[1], q.a[2], q.a[3]}));
      // A primitive of another type would enter none of the three sets and go unnoticed without
      // this check.
      EXPECT_TRUE(q.type == 1 || q.type == 2 || q.type == 4) << c.name;
    }
    EXPECT_EQ(R, c.R) << c.name;
    EXPECT_EQ(B, c.B) << c.name;
    EXPECT_EQ(D, c.D) << c.name;
    const auto want = counts.at(c.name);
    EXPECT_EQ(int(R.size()), want[0]) << c.name;
    EXPECT_EQ(int(B.size()), want[1]) << c.name;
    EXPECT_EQ(int(D.size()), want[2]) << c.name;
  }
}

TEST_F(PrimTopo, SmallMolecules) {
  const std::vector<int> water = intctest::bonds(3, {{1, 2}, {1, 3}});
  const std::vector<int> ch2o = intctest::bonds(4, {{1, 2}, {1, 3}, {1, 4}});
  const std::vector<int> nh3 = intctest::bonds(4, {{1, 2}, {1, 3}, {1, 4}});
  const std::vector<int> ring = intctest::bonds(3, {{1, 2}, {2, 3}, {1, 3}});
  const std::vector<int> hooh2 =
      intctest::bonds(8, {{1, 2}, {2, 3}, {3, 4}, {5, 6}, {6, 7}, {7, 8}});
  const std::vector<Prim> ch2o_base = {{1, {2, 1}}, {1, {3, 1}}, {1, {4, 1}},
                                       {2, {2, 3, 1}}, {2, {2, 4, 1}}, {2, {3, 4, 1}}};
  // Each outer atom takes its turn as the one out of the plane, with the central atom 1 last.
  std::vector<Prim> ch2o_oop = ch2o_base;
  ch2o_oop.insert(ch2o_oop.end(), {{3, {4, 3, 2, 1}}, {3, {3, 2, 4, 1}}, {3, {2, 4, 3, 1}}});
  const std::vector<Prim> hooh_chain = {{1, {2, 1}}, {1, {3, 2}}, {1, {4, 3}}, {2, {3, 1, 2}},
                                        {2, {4, 2, 3}}};
  std::vector<Prim> two = hooh_chain;
  // The second molecule is the first with its atoms shifted by 4, so {3, 1, 2} becomes {7, 5, 6}.
  // Zeros mark unused places and must stay zero.
  for (Prim q : hooh_chain) {
    for (int& a : q.a) a = a ? a + 4 : 0;
    two.push_back(q);
  }
  two.push_back({4, {8, 7, 6, 5}});
  // nq matters for the point group cs: the same bonds give the out-of-plane bends with nq = 4 but
  // not with nq = 3. ic is a reference, so the bond vectors above must outlive the table.
  const struct {
    const char* why;
    int n;
    const std::vector<int>& ic;
    std::vector<int> imol;
    int notors;
    const char* pg;
    int nq;
    std::vector<Prim> want;
  } cases[] = {
      {"water", 3, water, {0, 3}, 0, "c2v ", 2, {{1, {2, 1}}, {1, {3, 1}}, {2, {2, 3, 1}}}},
      {"formaldehyde c2v", 4, ch2o, {0, 4}, 0, "c2v ", 3, ch2o_oop},
      {"formaldehyde cs, all atoms in the plane", 4, ch2o, {0, 4}, 0, "cs  ", 4, ch2o_oop},
      {"formaldehyde cs, three unique", 4, ch2o, {0, 4}, 0, "cs  ", 3, ch2o_base},
      {"formaldehyde c1", 4, ch2o, {0, 4}, 0, "c1  ", 4, ch2o_base},
      {"ammonia c3v", 4, nh3, {0, 4}, 0, "c3v ", 2, ch2o_base},
      {"three-membered ring", 3, ring, {0, 3}, 0, "c1  ", 3,
       {{1, {2, 1}}, {1, {3, 1}}, {1, {3, 2}}, {2, {3, 1, 2}}, {2, {2, 3, 1}}, {2, {1, 2, 3}}}},
      {"no torsions in the first molecule", 8, hooh2, {0, 4, 8}, 1, "c1  ", 8, two},
  };
  for (const auto& c : cases) {
    xal::primint p(40);
    int nfull = -1;
    xal::PrimTOPO(c.n, int(c.imol.size()) - 1, c.imol, c.notors, c.pg, c.nq, c.ic, 0, p, nfull);
    EXPECT_EQ(nfull, 0) << c.why;
    // Unlike the comparison with psi4, this one also fixes the order of the list and of the atoms
    // in each primitive.
    EXPECT_TRUE(intctest::entries(p) == c.want) << c.why;
  }
  // The same two molecules with torsions for both: 1-2-3-4 first.
  xal::primint p(40);
  int nfull = 0;
  xal::PrimTOPO(8, 2, std::vector<int>{0, 4, 8}, 0, "c1  ", 8, hooh2, 0, p, nfull);
  // Entry 5 follows the 3 stretches and 2 bends of the first molecule. Each molecule contributes 3
  // + 2 + 1 primitives, hence 12.
  EXPECT_TRUE(intctest::entries(p)[5] == (Prim{4, {4, 3, 2, 1}}));
  EXPECT_EQ(p.np, 12);
}

TEST_F(PrimTopo, FullListAndReports) {
  const std::vector<int> ethane = intctest::bonds(
      8, {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 6}, {2, 7}, {2, 8}});
  // Ethane needs 7 + 12 + 9 = 28 entries and the list holds 20. It is filled to 20, and nfull
  // returns the number needed, where a list that fits gives 0.
  xal::primint p(20);
  int nfull = 0;
  const std::vector<int> imol = {0, 8};
  xal::PrimTOPO(8, 1, imol, 0, "d3d ", 2, ethane, 3, p, nfull);
  EXPECT_EQ(nfull, 28);
  EXPECT_EQ(p.np, 20);
  EXPECT_EQ(output(), " There are     28 Primitive Internals\n");

  // At level 3 the total alone was printed; level 5 adds each primitive and the subtotals, so the
  // output must start afresh.
  intctest::fresh_output();
  xal::primint w(5);
  xal::PrimTOPO(3, 1, std::vector<int>{0, 3}, 0, "c2v ", 2, intctest::bonds(3, {{1, 2}, {1, 3}}), 5,
                w, nfull);
  EXPECT_EQ(output(),
            " Generating Primitive Internal Coordinates\n"
            " Primitive Stretches:\n"
            "        1      2    1\n"
            "        2      3    1\n"
            " There are      2 Stretches\n"
            " Primitive Bends:\n"
            "        3      2    1    3\n"
            " There are      1 Bends\n"
            " There are      0 Torsions\n"
            " There are      3 Primitive Internals\n");
}

}  // namespace
