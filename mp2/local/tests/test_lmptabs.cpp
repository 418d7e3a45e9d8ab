// The coefficient order, partner tables and screening matrices.
//  LmpTables.Order      lmcsort: decreasing magnitude, equal magnitudes in
//      ascending orbital order; lmcstat's five classes at their bounds
//  LmpTables.Partners   mktab and lmpartab on three orbitals with (3,1) not
//      strong: counts, partners in istab order and ascending; "toobig"
//  LmpTables.Screening  lmscreen against the maxima written out here, the
//      cap at 1.0 of a shell pair; lmdstat at the class bounds, mode 1, n = 1
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/fatal.h"
#include "mp2/local/lmptabs.h"
#include "tests/support/xaltest.h"

namespace {

class LmpTables : public xaltest::FreshJob {};

// nocc x nocc mask from the not-strong pairs (1-based).
std::vector<std::int8_t> mask(int n, std::vector<std::pair<int, int>> weak) {
  std::vector<std::int8_t> m(std::size_t(n * n), 0);
  for (auto [i, j] : weak) m[std::size_t(i - 1 + n * (j - 1))] = m[std::size_t(j - 1 + n * (i - 1))] = -1;
  return m;
}

TEST_F(LmpTables, Order) {
  // two columns of four: ties between rows 1 and 3 (column 1), 2 and 4
  std::vector<double> A = {0.5, -0.1, -0.5, 0.7, 0.0, -0.3, 0.2, 0.3};
  std::vector<int> order(8);
  xal::lmcsort(2, 4, A, order);
  EXPECT_EQ(order, (std::vector<int>{4, 1, 3, 2, 2, 4, 3, 1}));
  EXPECT_EQ(A, (std::vector<double>{0.7, 0.5, -0.5, -0.1, -0.3, 0.3, 0.2, 0.0}));

  xal::lmcstat(std::vector<double>{0.2, -0.1, 0.01, 0.001, 0.0001, 0.5, -0.02, 0.0});
  const std::string out = output();
  for (const char* line : {" 25.0 % of coeffcients > 0.1", " 25.0 % of coeffcients > 0.01 and <0.1",
                           " 12.5 % of coeffcients > 0.001 and <0.01", " 12.5 % of coeffcients > 0.0001 and <0.001",
                           " 25.0 % of coeffcients < 0.0001"})
    EXPECT_NE(out.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << out;
}

TEST_F(LmpTables, Partners) {
  const int nocc = 3, nbf = 2, a = 4;
  const std::vector<std::int8_t> ns = mask(3, {{3, 1}});
  // istab columns: function 1 orders 3, 1, 2; function 2 orders 2, 3, 1
  const std::vector<int> istab = {3, 1, 2, 2, 3, 1};
  std::vector<std::int16_t> t1(std::size_t(a * nocc * nbf), -9);
  xal::mktab(istab, t1, nbf, nocc, a, ns, 2);
  const auto e = [&](int k, int i, int mu) { return int(t1[std::size_t(k - 1 + a * (i - 1 + nocc * (mu - 1)))]); };
  // orbital 1: partners 1, 2; orbital 2: 1, 2, 3; orbital 3: 2, 3
  EXPECT_EQ(e(1, 1, 1), 2);
  EXPECT_EQ(e(2, 1, 1), 1);
  EXPECT_EQ(e(3, 1, 1), 2);
  EXPECT_EQ(e(1, 3, 1), 2);
  EXPECT_EQ(e(2, 3, 1), 3);
  EXPECT_EQ(e(3, 3, 1), 2);
  EXPECT_EQ(e(1, 1, 2), 2);
  EXPECT_EQ(e(2, 1, 2), 2);
  EXPECT_EQ(e(3, 1, 2), 1);
  EXPECT_EQ(e(1, 3, 2), 2);
  EXPECT_EQ(e(2, 3, 2), 2);
  EXPECT_EQ(e(3, 3, 2), 3);
    EXPECT_NE(output().find("Average jmax-value in inner loop: "), std::string::npos);
  // all pairs strong: three partners, a = 3 holds only two
  const std::string out = stop_output([&] { xal::mktab(istab, t1, nbf, nocc, 3, mask(3, {}), 1); });
  EXPECT_NE(out.find("toobig parameters:4 3"), std::string::npos) << out;

  std::vector<int> tab(std::size_t(4 * nocc), -9);
  xal::lmpartab(nocc, 4, ns, tab);
  EXPECT_EQ(tab, (std::vector<int>{3, 1, 2, -9, 4, 1, 2, 3, 3, 2, 3, -9}));
}

TEST_F(LmpTables, Screening) {
  // three functions in shells of 1 and 2; orbitals 1 and 2 strong, 1-3 not
  const int nbf = 3, nocc = 3;
  const std::vector<double> C = {0.9, -0.2, 0.05, 0.1, 1.2, -0.4, -0.3, 0.02, 0.6};
  const std::vector<std::int8_t> ns = mask(3, {{3, 1}});
  std::vector<double> P(9), S(4), D(9);
  const double smax = xal::lmscreen(P, S, nbf, std::vector<int>{1, 2}, nocc, ns, C, 1, D);
  const auto c = [&](int mu, int i) { return C[std::size_t(mu + nbf * i)]; };
  for (int i = 0; i < nocc; ++i)
    for (int mu = 0; mu < nbf; ++mu) {
      double m = 0.0;
      for (int j = 0; j < nocc; ++j)
        if (!((i == 0 && j == 2) || (i == 2 && j == 0))) m = std::max(m, std::fabs(c(mu, j)));
      EXPECT_EQ(D[std::size_t(mu + nbf * i)], m);
    }
  std::vector<double> Pw(9, 0.0);
  for (int mu = 0; mu < nbf; ++mu)
    for (int nu = 0; nu < nbf; ++nu) {
      for (int i = 0; i < nocc; ++i)
        Pw[std::size_t(mu + nbf * nu)] =
            std::max(Pw[std::size_t(mu + nbf * nu)], std::fabs(c(mu, i) * D[std::size_t(nu + nbf * i)]));
    }
  for (int mu = 0; mu < nbf; ++mu)
    for (int nu = 0; nu <= mu; ++nu) {
      EXPECT_EQ(P[std::size_t(mu + nbf * nu)], Pw[std::size_t(mu + nbf * nu)]);
      EXPECT_EQ(P[std::size_t(nu + nbf * mu)], Pw[std::size_t(mu + nbf * nu)]);
    }
  // shell 2 x shell 2 holds 1.2 * 1.2 > 1: capped
  EXPECT_EQ(S[3], 1.0);
  EXPECT_EQ(smax, 1.0);
  const double s11 = std::min(Pw[0], 1.0);
  EXPECT_EQ(S[0], s11 * s11);

  const std::size_t mark = output().size();
  xal::lmdstat(3, std::vector<double>{0.1, 0.01, 0.001, 0.2, 0.0001, 9, 9, 9, 0.0}, 0);
  std::string out = output().substr(mark);
  EXPECT_NE(out.find(" 1 number of D elements > 0.1\n 1 number of D elements > 0.01 and < 0.1\n"
                     " 1 number of D elements > 0.001 and < 0.01\n 1 number of D elements > 0.0001 and < 0.001\n"
                     " 2 number of D elements < 0.0001\n total number of elements: 6\n"),
            std::string::npos)
      << out;
  const std::size_t m2 = output().size();
  xal::lmdstat(1, std::vector<double>{0.01}, 1);
  out = output().substr(m2);
  // 0.01 is not above 0.1 * 0.1 (which rounds up)
  EXPECT_NE(out.find(" 1 number of D elements > 0.01 and < 0.1\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" total number of elements: 1\n"), std::string::npos) << out;
}

}  // namespace
