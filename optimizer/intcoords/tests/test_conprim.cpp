// Constraints on the primitive set.
//   FixATCON   which atoms count as fixed, the constraints of primitives
//              among them (constraint order, current values), the counts
//   ConPRIM    constraints found in either atom order, out-of-plane bends
//              with their base swapped, missing primitives appended (also
//              twice), composite components, a list too small
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "optimizer/intcoords/optimizer.h"
#include "optimizer/intcoords/tests/intctest.h"
#include "tests/support/refgeom.h"
#include "tests/support/xaltest.h"

namespace {

using intctest::make_list;
using intctest::Prim;

const std::vector<double> kX = {0, 0, 0,   1.5, 0.2, 0.1, 2.2, 1.4, 0.3,
                                3.4, 1.6, 1.5, 0.2, -1.3, 0.9};

class FixAtCon : public xaltest::FreshJob {};

TEST_F(FixAtCon, PrimitivesAmongFixedAtoms) {
  auto p = make_list({{1, {1, 2}}, {1, {2, 3}}, {2, {1, 3, 2}}, {4, {1, 2, 3, 4}},
                      {3, {1, 3, 5, 2}}, {7, {3, 1}}, {5, {1, 4, 3, 5}}, {6, {1, 4, 3, 5}},
                      {1, {4, 5}}, {0, {1, 2}}});
  // Atoms 1-3 fixed by their x flag; atom 4 has y and z only (free); 5 is free.
  const std::vector<int> ifix = {1, 0, 0, 1, 1, 1, 1, 0, 1, 0, 1, 1, 0, 0, 0};
  xal::conrec con;
  con.add(1, 4, 5, 0, 0, 2.5);  // a user's constraint stays first
  int nfix = -7;
  xal::FixATCON(5, kX.data(), nfix, ifix, p, 3, con);
  EXPECT_EQ(nfix, 3);
  ASSERT_EQ(con.ncon(), 5);
  const double* x = kX.data();
  const struct {
    int type;
    std::array<int, 4> at;
    double target;
  } want[] = {{1, {4, 5, 0, 0}, 2.5},
              {1, {1, 2, 0, 0}, intctest::dist(x, 1, 2)},
              {1, {2, 3, 0, 0}, intctest::dist(x, 2, 3)},
              {2, {1, 2, 3, 0}, intctest::angle(x, 1, 2, 3)},  // apex 2 in the middle
              {7, {3, 1, 0, 0}, 1.0 / intctest::dist(x, 1, 3)}};
  for (int t = 1; t <= 5; ++t) {
    EXPECT_EQ(con.type(t), want[t - 1].type) << t;
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(con.atom(t, k), want[t - 1].at[std::size_t(k - 1)]) << t;
    EXPECT_NEAR(con.rcon[std::size_t(t - 1)], want[t - 1].target, 1e-14) << t;
  }
  EXPECT_EQ(output(), " There are    3 Fixed Atoms\n Added    4 Fixed Atom Constraints\n");

  // Every atom fixed: the torsion, out-of-plane and linear bends too.
  const std::vector<int> all(15, 1);
  xal::conrec c2;
  xal::FixATCON(5, x, nfix, all, p, 0, c2);
  EXPECT_EQ(nfix, 5);
  ASSERT_EQ(c2.ncon(), 9);
  EXPECT_NEAR(c2.rcon[3], xaltest::torsion(x, x + 3, x + 6, x + 9), 1e-14);
  EXPECT_EQ(c2.atom(5, 2), 3);                                          // out-of-plane kept in order
  EXPECT_NEAR(c2.rcon[6], xal::LinCVAL(1, 3, 4, 5, x), 0.0);            // linear bend (A, C, B, R)
  EXPECT_EQ(c2.atom(7, 2), 3);
  EXPECT_NEAR(c2.rcon[7], xal::LinPVAL(1, 3, 4, 5, x), 0.0);

  // Fixed atoms with no primitive among them: both lines, nothing added.
  intctest::fresh_output();
  const std::vector<int> one = {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  xal::conrec c3;
  xal::FixATCON(5, x, nfix, one, p, 3, c3);
  EXPECT_EQ(nfix, 1);
  EXPECT_EQ(c3.ncon(), 0);
  EXPECT_EQ(output(), " There are    1 Fixed Atoms\n Added    0 Fixed Atom Constraints\n");
}

class ConPrim : public xaltest::FreshJob {};

TEST_F(ConPrim, FindsOrAppendsThePrimitive) {
  auto p = make_list({{1, {1, 3}}, {2, {7, 5, 2}}, {4, {1, 2, 3, 4}}, {3, {1, 2, 3, 4}},
                      {5, {1, 4, 3, 6}}, {7, {2, 6}}},
                     20);
  xal::conrec con;
  con.add(1, 3, 1, 0, 0, 1.0);   // stretch (1, 3) either way round
  con.add(2, 5, 2, 7, 0, 1.0);   // bend 5-2-7 is primitive (7, 5, 2)
  con.add(4, 4, 3, 2, 1, 1.0);   // torsion read backwards
  con.add(3, 1, 3, 2, 4, 0.3);   // out-of-plane with its base swapped: target negated
  con.add(5, 1, 3, 4, 6, 0.1);   // linear bend (A, C, B, R) = primitive (A, B, C, R)
  con.add(7, 6, 2, 0, 0, 0.4);   // inverse distance
  con.add(1, 2, 5, 0, 0, 1.0);   // not in the list: appended
  con.add(1, 2, 5, 0, 0, 1.0);   // appended again
  con.add(2, 1, 2, 3, 0, 1.0);   // a bend appended with its apex third
  con.add(6, 1, 3, 4, 6, 0.1);   // code 6 is not code 5
  int nfull = -1;
  xal::ConPRIM(con, 3, p, nfull);
  EXPECT_EQ(nfull, 0);
  EXPECT_EQ(con.iprim, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_DOUBLE_EQ(con.rcon[3], -0.3);
  EXPECT_DOUBLE_EQ(con.rcon[2], 1.0);
  EXPECT_TRUE(intctest::entries(p)[8] == (Prim{2, {1, 3, 2, 0}}));
  EXPECT_TRUE(intctest::entries(p)[9] == (Prim{6, {1, 4, 3, 6}}));
  EXPECT_EQ(output(),
            " Adding Distance    2   5          to Primitive Set in order to Constrain it\n"
            " Adding Distance    2   5          to Primitive Set in order to Constrain it\n"
            " Adding Bend        1   2   3      to Primitive Set in order to Constrain it\n"
            " Adding LINP Bend   1   3   4   6  to Primitive Set in order to Constrain it\n"
            " There are now     10 Primitive Internals\n");

  // A list that is full says how long it had to be.
  auto q = make_list({{1, {1, 3}}});
  xal::ConPRIM(con, 0, q, nfull);
  EXPECT_EQ(nfull, 10);
}

TEST_F(ConPrim, CompositeComponents) {
  auto p = make_list({{1, {1, 3}}, {3, {1, 2, 3, 4}}, {4, {1, 2, 3, 4}}});
  xal::conrec con;
  con.add(9, 0, 0, 0, 0, 0.0);
  con.ncomp = {3};
  con.icomp = {1, 3, 1, 0, 0, 4, 4, 3, 2, 1, 3, 1, 2, 3, 4};
  con.wcomp = {1.0, -1.0, 0.5};
  int nfull = 0;
  xal::ConPRIM(con, 0, p, nfull);
  EXPECT_EQ(con.iprim, (std::vector<int>{0}));
  EXPECT_EQ(con.iprimc, (std::vector<int>{1, 3, 2}));
  EXPECT_EQ(p.np, 3);
  // An out-of-plane component matches only with its base in order; a
  // missing component stops the job.
  con.icomp = {1, 3, 1, 0, 0, 3, 1, 3, 2, 4, 1, 3, 1, 2, 3};
  intctest::expect_fatal([&] { xal::ConPRIM(con, 0, p, nfull); }, 51, "OPTIMIZE module",
                         "Could not find coordinate in primitive list");
  EXPECT_EQ(output().find(" Composite Constraint - Out-of-Plane Bend:    1   3   2   4\n"), 0u)
      << output();
}

}  // namespace
