// Index and logic tables.
//  LogicTables.MatchSlowConstruction  every table against the numbering rule
//                                     applied literally and a search over all
//                                     pairs of functions, for several codes
//  LogicTables.NamedFunctions         known functions and neighbours
//  LogicTables.SmallAndFullSizes      filled ranges for s only and for i shells
//  LogicTables.RebuildClearsNeighbours a smaller task after a larger one
//  LogicTables.CodeTooLarge           the warnings and the stop, tables kept
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "integrals/engine/datlog.h"
#include "tests/support/xaltest.h"

namespace {

using Triple = std::array<int, 3>;
const xal::LogicTables& T = xal::logtab;

// The numbering built as it is described: groups 0..3 listed, every later
// group first the previous group with x raised, then (0, l-f, f), f = 0..l.
std::vector<Triple> slow_triples(int lmax) {
  std::vector<std::vector<Triple>> g(std::size_t(lmax) + 1);
  g[0] = {{0, 0, 0}};
  if (lmax >= 1) g[1] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  if (lmax >= 2) g[2] = {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}};
  if (lmax >= 3)
    g[3] = {{3, 0, 0}, {2, 1, 0}, {2, 0, 1}, {1, 2, 0}, {1, 1, 1},
            {1, 0, 2}, {0, 3, 0}, {0, 2, 1}, {0, 1, 2}, {0, 0, 3}};
  for (int l = 4; l <= lmax; ++l) {
    for (Triple t : g[std::size_t(l) - 1]) {
      ++t[0];
      g[std::size_t(l)].push_back(t);
    }
    for (int f = 0; f <= l; ++f) g[std::size_t(l)].push_back({0, l - f, f});
  }
  std::vector<Triple> all = {{0, 0, 0}};  // slot 0 unused
  for (const auto& grp : g) all.insert(all.end(), grp.begin(), grp.end());
  return all;
}

Triple triple(int n) { return {T.nxyz[n][1], T.nxyz[n][2], T.nxyz[n][3]}; }

class LogicTables : public xaltest::FreshJob {};

TEST_F(LogicTables, MatchSlowConstruction) {
  for (int c : {1, 2, 4, 8}) {
    SCOPED_TRACE("code " + std::to_string(c));
    xal::datlog(c);
    const int lmax = 4 * c;
    const std::vector<Triple> ref = slow_triples(lmax);
    const int nfun = int(ref.size()) - 1;
    const int nup = nfun - (lmax + 1) * (lmax + 2) / 2;  // all but the top group
    for (int n = 1; n <= nfun; ++n) {
      ASSERT_EQ(triple(n), ref[std::size_t(n)]) << "function " << n;
      for (int u = 1; u <= 3; ++u) EXPECT_EQ(T.xnxyz[n][u], 0.5 * ref[std::size_t(n)][std::size_t(u) - 1]);
    }
    // Neighbours by comparing every pair of triples of adjacent groups.
    for (int n = 1; n <= nfun; ++n) {
      std::array<int, 4> low{}, up{};
      const int l = ref[std::size_t(n)][0] + ref[std::size_t(n)][1] + ref[std::size_t(n)][2];
      const int mfirst = l == 0 ? 1 : (l - 1) * l * (l + 1) / 6 + 1;
      const int mlast = std::min(nfun, (l + 2) * (l + 3) * (l + 4) / 6);
      for (int m = mfirst; m <= mlast; ++m) {
        for (int u = 0; u < 3; ++u) {
          Triple a = ref[std::size_t(n)];
          a[std::size_t(u)] -= 1;
          if (a == ref[std::size_t(m)]) low[std::size_t(u) + 1] = m;
          a[std::size_t(u)] += 2;
          if (a == ref[std::size_t(m)]) up[std::size_t(u) + 1] = m;
        }
      }
      int first = 0, last = 0;
      for (int u = 1; u <= 3; ++u) {
        EXPECT_EQ(T.idlow[n][u], low[std::size_t(u)]) << n << " " << u;
        if (n <= nup) {
          EXPECT_EQ(T.idup[n][u], up[std::size_t(u)]) << n << " " << u;
        }
        if (ref[std::size_t(n)][std::size_t(u) - 1] > 0) {
          if (first == 0) first = u;
          last = u;
        }
      }
      if (n == 1) first = last = 1;
      EXPECT_EQ(T.dirfst[n], first) << n;
      EXPECT_EQ(T.dirlst[n], last) << n;
      EXPECT_EQ(T.lowfst[n], n == 1 ? 1 : low[std::size_t(first)]) << n;
      EXPECT_EQ(T.lowlst[n], n == 1 ? 1 : low[std::size_t(last)]) << n;
      if (n >= 2) {
        EXPECT_NE(T.lowlst[n], 0) << n;
      }
    }
    for (int k = 1; k <= lmax + 1; ++k) EXPECT_EQ(T.c3tab[k], k * (k + 1) * (k + 2) / 6);
    for (int k = 1; k <= lmax + 2; ++k) EXPECT_EQ(T.c3prev[k], (k - 1) * k * (k + 1) / 6);
  }
}

TEST_F(LogicTables, NamedFunctions) {
  xal::datlog(1);
  struct {
    int n;
    Triple t;
  } named[] = {{1, {0, 0, 0}}, {2, {1, 0, 0}}, {5, {2, 0, 0}}, {8, {1, 1, 0}}, {10, {0, 1, 1}},
               {11, {3, 0, 0}}, {15, {1, 1, 1}}, {20, {0, 0, 3}}, {21, {4, 0, 0}},
               {30, {1, 0, 3}}, {31, {0, 4, 0}}, {35, {0, 0, 4}}};
  for (const auto& c : named) EXPECT_EQ(triple(c.n), c.t) << c.n;
  EXPECT_EQ(T.idlow[8][1], 3);
  EXPECT_EQ(T.idlow[8][2], 2);
  EXPECT_EQ(T.idlow[8][3], 0);
  EXPECT_EQ(T.idup[2][1], 5);
  EXPECT_EQ(T.idup[2][2], 8);
  // xx is built from x along x, and x lowered again along x is s; xy is
  // built from x along y, and x has no y exponent.
  EXPECT_EQ(T.dirlst[5], 1);
  EXPECT_EQ(T.lowlst[5], 2);
  EXPECT_EQ(T.idlow[2][1], 1);
  EXPECT_EQ(T.dirlst[8], 2);
  EXPECT_EQ(T.lowlst[8], 2);
  EXPECT_EQ(T.idlow[2][2], 0);
  EXPECT_EQ(T.dirfst[10], 2);
  EXPECT_EQ(T.lowfst[10], 4);
}

TEST_F(LogicTables, SmallAndFullSizes) {
  struct {
    int c, nfun, nup;
    std::vector<int> lplus1, ncart;
  } cases[] = {
      {1, 35, 20, {1, 2, 2}, {1, 3, 4}},
      {8, xal::lpar2, xal::lpar3, {1, 2, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 3, 4, 6, 10, 15, 21, 28, 36, 45}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("code " + std::to_string(c.c));
    xal::datlog(c.c);
    for (std::size_t k = 1; k <= c.lplus1.size(); ++k) {
      EXPECT_EQ(T.lplus1[k], c.lplus1[k - 1]) << k;
      EXPECT_EQ(T.ncart[k], c.ncart[k - 1]) << k;
    }
    const int lmax = 4 * c.c;
    EXPECT_EQ(T.c3tab[lmax + 1], c.nfun);
    EXPECT_EQ(T.c3prev[lmax + 2], c.nfun);
    EXPECT_EQ(triple(c.nfun), (Triple{0, 0, lmax}));  // last function
    EXPECT_NE(T.idup[c.nup][3], 0);
  }
}

TEST_F(LogicTables, RebuildClearsNeighbours) {
  xal::datlog(8);
  xal::datlog(1);
  EXPECT_EQ(T.idup[21][1], 0) << "raising table beyond c3(4c)";
  EXPECT_EQ(T.idlow[36][1], 0) << "lowering table beyond N";
  EXPECT_EQ(T.idup[20][3], 35);
  EXPECT_EQ(T.lplus1[10], 9) << "other tables keep the larger task's entries";
}

TEST_F(LogicTables, CodeTooLarge) {
  xal::datlog(1);
  const auto t = xaltest::expect_termination([] { xal::datlog(9); });
  EXPECT_EQ(t.status, 1);
  const std::string out = output();
  EXPECT_NE(out.find("datlog :\nlogic arrays too small,lpar4= 10 0\n"
                     "datlog :\ntake set of parameters with lpar4= 11 0\n"
                     "datlog :\n make this change in VERADEZ\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("** Error no. 1 in datlog : **"), std::string::npos) << out;
  EXPECT_NE(out.find(" execution stopped"), std::string::npos) << out;
  EXPECT_EQ(T.lplus1[4], 0) << "no table built";
  EXPECT_EQ(T.idup[20][3], 35);
}

}  // namespace
