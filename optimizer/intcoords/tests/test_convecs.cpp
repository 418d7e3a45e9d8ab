// Constraint vectors and the coordinate set rebuilt around them.
//   OneStretch     the constraint in column nd, nd - 1 orthonormal active
//                  columns orthogonal to it, small elements exactly 0
//   Merging        the same primitive twice; opposite composites
//   Dependent      a composite of two constrained stretches
//   Degenerate     a constraint with a zero projection; a set that cannot
//                  be completed
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "optimizer/intcoords/tests/dlctest.h"
#include "optimizer/intcoords/tests/intctest.h"
#include "optimizer/intcoords/transform.h"
#include "tests/support/xaltest.h"

namespace {

constexpr double kThr = 1e-7;

struct Constraints {
  std::vector<int> iprim, ncomp, iprimc;
  std::vector<double> wcomp;
};

// ConVECS and SchmCONS on U (np, nd), in place; the counts and map.
struct Rebuild {
  int nconx = -1, nact = -1, ierr = 99;
  std::vector<int> map;
  Rebuild(int np, int nd, const Constraints& c, std::vector<double>& U, int iprnt = 3) {
    const int ncon = int(c.iprim.size());
    map.assign(std::size_t(ncon), 9);
    std::vector<double> C(std::size_t(np) * ncon), P(std::size_t(np) * (nd + ncon));
    xal::ConVECS(nd, np, ncon, c.iprim, c.ncomp, c.wcomp, c.iprimc, U.data(), kThr, iprnt, map.data(),
                 nconx, C.data(), P.data());
    dup = map;
    xal::SchmCONS(nd, np, nconx, C.data(), kThr, iprnt, P.data(), nact, map.data(), U.data(), ierr);
  }
  std::vector<int> dup;  // the map of ConVECS
};

double col_dot(const std::vector<double>& U, int np, int i, int j) {
  double s = 0.0;
  for (int p = 0; p < np; ++p) s += U[std::size_t(p + np * i)] * U[std::size_t(p + np * j)];
  return s;
}

class ConVecs : public xaltest::FreshJob {};

TEST_F(ConVecs, OneStretch) {
  dlctest::Dlc d(dlctest::jiggled(dlctest::ethane(), 0.05));
  const int np = d.prim.np, nd = d.nd;
  ASSERT_EQ(d.prim.type(1), 1);
  Rebuild r(np, nd, {{1}, {}, {}, {}}, d.U);
  ASSERT_EQ(r.ierr, 0);
  EXPECT_EQ(r.nconx, 1);
  EXPECT_EQ(r.nact, nd - 1);
  for (int p = 0; p < np; ++p) EXPECT_EQ(d.U[std::size_t(p + np * (nd - 1))], p == 0 ? 1.0 : 0.0);
  for (int i = 0; i < nd - 1; ++i) {
    for (int j = 0; j < nd - 1; ++j) EXPECT_NEAR(col_dot(d.U, np, i, j), i == j ? 1.0 : 0.0, 1e-12);
    EXPECT_NEAR(col_dot(d.U, np, i, nd - 1), 0.0, 1e-12);
  }
  for (std::size_t k = 0; k < std::size_t(np) * nd; ++k)
    EXPECT_TRUE(d.U[k] == 0.0 || std::abs(d.U[k]) >= kThr) << k;
  const std::string out = output();
  EXPECT_NE(out.find("\n Constructing Initial Set of Constraint Vectors\n"
                     "\n Imposing Constraints by Schmidt Orthogonalization\n"
                     " Eliminated     1 Coordinates\n"
                     " Number of Internal Coordinates Left in Active Space is    17\n"),
            std::string::npos)
      << out;
}

TEST_F(ConVecs, Merging) {
  dlctest::Dlc d(dlctest::jiggled(dlctest::ethane(), 0.05));
  const int np = d.prim.np, nd = d.nd;
  auto U = d.U;
  Rebuild twice(np, nd, {{2, 2}, {}, {}, {}}, U);
  EXPECT_EQ(twice.ierr, 0);
  EXPECT_EQ(twice.nconx, 1);
  EXPECT_EQ(twice.dup, (std::vector<int>{1, 1}));

  // w(2) + w(3) and its negative: one vector along the first.
  U = d.U;
  Rebuild opposite(np, nd, {{0, 0}, {2, 2}, {2, 3, 2, 3}, {1.0, 1.0, -1.0, -1.0}}, U);
  EXPECT_EQ(opposite.ierr, 0);
  EXPECT_EQ(opposite.nconx, 1);
  EXPECT_EQ(opposite.dup, (std::vector<int>{1, -1}));
  for (int p = 0; p < np; ++p)
    EXPECT_NEAR(U[std::size_t(p + np * (nd - 1))], p == 1 || p == 2 ? std::sqrt(0.5) : 0.0, 1e-15);
}

TEST_F(ConVecs, DependentComposite) {
  dlctest::Dlc d(dlctest::jiggled(dlctest::ethane(), 0.05));
  const int np = d.prim.np, nd = d.nd;
  Rebuild r(np, nd, {{1, 2, 0}, {2}, {1, 2}, {0.7, 0.4}}, d.U);
  EXPECT_EQ(r.ierr, 0);
  EXPECT_EQ(r.dup, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(r.nconx, 2);
  EXPECT_EQ(r.nact, nd - 2);
  EXPECT_EQ(r.map[2], 1);
  EXPECT_NE(output().find("\n Imposed Constraints are not Independent.  Eliminating     1 Constraints\n"),
            std::string::npos)
      << output();
}

TEST_F(ConVecs, DegenerateSets) {
  // Four primitives, U = (e1, e2): a constraint on primitive 4 has nothing
  // to project; the next one takes its place.
  std::vector<double> U = {1, 0, 0, 0, 0, 1, 0, 0};
  Rebuild r(4, 2, {{4, 1}, {}, {}, {}}, U);
  EXPECT_EQ(r.ierr, 0);
  EXPECT_EQ(r.nconx, 1);
  EXPECT_EQ(r.nact, 1);
  EXPECT_EQ(r.map, (std::vector<int>{1, 0}));
  EXPECT_EQ(U, (std::vector<double>{0, 1, 0, 0, 1, 0, 0, 0}));
  EXPECT_NE(output().find(" Eliminating Constraint     1  This has a Zero Constraint Vector\n"), std::string::npos);

  // Two equal coordinates and a constraint outside them: one vector short.
  intctest::fresh_output();
  std::vector<double> V = {1, 0, 0, 1, 0, 0};
  Rebuild s(3, 2, {{2}, {}, {}, {}}, V);
  EXPECT_EQ(s.ierr, -1);
  EXPECT_EQ(s.nconx, 0);
  EXPECT_EQ(s.nact, 1);
  EXPECT_NE(output().find("**WARNING** Internal Coordinate     2 has Norm Below Threshold - Eliminating\n"
                          " Eliminated     0 Coordinates\n"
                          " Number of Internal Coordinates Left in Active Space is     1\n"
                          "\n  ***ERROR*** Optimization Space has Incorrect Dimension\n"
                          "   after Schmidt-Orthogonalization of Constraints\n"),
            std::string::npos)
      << output();
}

}  // namespace
