// Second-derivative ("hess") digestion through its entries intdig1 and
// intdigg as one table of cases: each batch's ten sums over their regions
// against the rule written out (segmented: the six range pairs of the
// union; general: the low/top coverage), the clearing of the quartets a
// first batch leaves out, NaN sentinels wherever nothing may be written;
// the one-sweep and two-sweep kernels equal bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "framework/pool.h"
#include "integrals/deriv/dighess.h"
#include "integrals/deriv/hessasm.h"
#include "integrals/engine/blkwork.h"
#include "integrals/engine/datlog.h"
#include "integrals/engine/digest.h"
#include "integrals/engine/qrtclass.h"
#include "integrals/setup/settings.h"
#include "tests/support/xaltest.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Case {
  const char* what;
  int codes[4];
  int route;
  int ngcon;
  int nbls;
  int first;                              // the block's first-batch flag
  std::vector<std::vector<int>> batches;  // qlist of each batch
};

double pval(int b, int m, int e, int f) {
  if ((3 * m + e + 2 * f + b) % 11 == 0) return 0.0;
  return 0.25 + m + 0.1 * e - 0.01 * f + 3.0 * b;
}
double fac(int s, int b, int q, bool route1) { return 1.5 + s + 0.5 * b + (route1 ? 0.125 * q : 0.0); }
double coef(int t, int q, int b) { return 1.0 + 0.25 * t - 0.125 * q + 0.5 * b; }

// The factor pairs of components 5..10 (A 0, B 1, C 2).
constexpr int kPair[6][2] = {{0, 1}, {0, 2}, {1, 2}, {0, 0}, {1, 1}, {2, 2}};

class HessDigest : public xaltest::StateJob {};

TEST_F(HessDigest, RegionsSumsAndClearing) {
  const std::vector<Case> cases = {
      {"(ss|ss) route 2, complete first batch", {1, 1, 1, 1}, 2, 1, 3, -1, {{1, 2, 3}, {2}, {1, 3}}},
      {"(ps|ss) route 2, listed first batch", {2, 1, 1, 1}, 2, 1, 4, 1, {{2, 4}, {1, 2, 3, 4}, {3}}},
      {"(dp|ps) route 2, quartet only in the third", {4, 2, 2, 1}, 2, 1, 3, -1, {{1}, {1, 2}, {3}}},
      {"(ds|pp) route 1", {4, 1, 2, 2}, 1, 1, 3, 3, {{1, 2, 3}, {1, 3}}},
      {"(pd|sp) route 1, listed first batch", {2, 4, 1, 2}, 1, 1, 4, -1, {{3}, {1, 2, 3, 4}, {2, 4}}},
      {"(ss|ss) general route 2", {1, 1, 1, 1}, 2, 2, 3, -1, {{1, 3}, {1, 2, 3}, {2}}},
      {"(ps|pp) general route 1", {2, 1, 2, 2}, 1, 4, 3, 1, {{2}, {1, 3}, {1, 2, 3}}},
      {"(dd|ss) general route 2, complete first", {4, 4, 1, 1}, 2, 2, 2, -1, {{1, 2}, {1}}},
  };
  xaltest::alloc_pool(400000);
  xal::datlog(8);
  for (const Case& c : cases)
    for (int cach : {1 << 30, 1}) {
      SCOPED_TRACE(std::string(c.what) + (cach == 1 ? " two sweeps" : " one sweep"));
      xal::qrtlims(st.qrtclass, c.codes[0], c.codes[1], c.codes[2], c.codes[3], "hess");
      st.taskwd = "hess";
      xal::twelcom.iroute = c.route;
      xal::twelcom.cach = cach;
      xal::QrtClass& q = st.qrtclass;
      q.MIJ = std::max(q.MIJ - 2, 1);  // as the block routine holds them
      q.MKL = std::max(q.MKL - 2, 1);
      const int nfij = q.NIJ, nfkl = q.NKL, G = c.ngcon, nb = c.nbls;
      const bool route1 = c.route == 1, general = G > 1;
      // Ranges E0 [a0, a1), E1 [a1, a2), E2 [a2, nfij]; F likewise.
      const int a0 = xal::c3(q.MIJ - 1) + 1, a1 = xal::c3(q.LIJ - 2) + 1, a2 = xal::c3(q.LIJ - 1) + 1;
      const int b0 = xal::c3(q.MKL - 1) + 1, b1 = xal::c3(q.LKL - 2) + 1, b2 = xal::c3(q.LKL - 1) + 1;
      auto lev = [](int x, int r0, int r1, int r2, int top) {
        return x < r0 ? -1 : x < r1 ? 0 : x < r2 ? 1 : x <= top ? 2 : -1;
      };
      // The raises each component allows on the bra and the ket.
      static constexpr int kBraMax[10] = {0, 1, 1, 0, 2, 1, 1, 2, 2, 0};
      static constexpr int kKetMax[10] = {0, 0, 0, 1, 0, 1, 1, 0, 0, 2};
      auto in_region = [&](int comp, int e, int f) {
        const int le = lev(e, a0, a1, a2, nfij), lf = lev(f, b0, b1, b2, nfkl);
        if (le < 0 || lf < 0) return false;
        if (general) {
          const bool etop = le == 2, ftop = lf == 2;
          if (etop && ftop) return false;
          if (etop) return comp != 0 && comp != 3;
          if (ftop) return comp >= 3;
          return true;
        }
        return le <= kBraMax[comp] && lf <= kKetMax[comp];
      };
      auto in_union = [&](int e, int f) {
        const int le = lev(e, a0, a1, a2, nfij), lf = lev(f, b0, b1, b2, nfkl);
        return le >= 0 && lf >= 0 && le + lf <= 2;
      };
      const size_t nel = size_t(10) * G * nb * nfij * nfkl;
      auto at = [&](int t, int comp, int qq, int e, int f) {
        const size_t ef = size_t(e - 1 + nfij * (f - 1));
        return general ? size_t(t + G * (comp + 10 * (qq - 1 + nb * ef)))
                       : size_t(qq - 1 + nb * (ef + size_t(nfij) * nfkl * comp));
      };
      std::vector<double> want(nel, kNaN);
      int pbuf = 0, pq = 0, pexp = 0, pqex = 0, pcoef = 0, pgbuf = 0;
      xal::getmem(std::int64_t(nb) * nfij * nfkl, pbuf);
      xal::getmem4(nb, pq);
      int* qlist = xal::pool_start_ints(pq, nb).data();
      xal::getmem(9, pexp);
      xal::getmem(3 * nb, pqex);
      xal::getmem(std::int64_t(G) * nb, pcoef);
      xal::getmem(std::int64_t(nel), pgbuf);
      xal::BlkWork& w = st.blkwork;
      w.recef = pbuf;
      w.qi5 = pq;
      w.primb1a = pexp;
      w.primb1b = pexp + 3;
      w.primk1c = pexp + 6;
      w.qexa = pqex;
      w.qexb = pqex + nb;
      w.qexc = pqex + 2 * nb;
      w.qgv = pcoef;
      if (!general) w.blkbuf = pgbuf;
      double* target = xal::bl(pgbuf);
      std::fill(target, target + nel, kNaN);
      int flag = c.first;
      for (size_t b = 0; b < c.batches.size(); ++b) {
        const std::vector<int>& ql = c.batches[b];
        const int nl = int(ql.size()), bb = int(b);
        std::copy(ql.begin(), ql.end(), qlist);
        double* bufp = xal::bl(pbuf);
        for (int f = 1; f <= nfkl; ++f)
          for (int e = 1; e <= nfij; ++e)
            for (int m = 1; m <= nl; ++m) bufp[m - 1 + nl * (e - 1 + nfij * (f - 1))] = pval(bb, m, e, f);
        for (int s = 0; s < 3; ++s) {
          xal::bl(pexp)[3 * s + 1] = fac(s, bb, 0, false);
          for (int m = 0; m < nl; ++m) xal::bl(pqex)[s * nb + m] = fac(s, bb, ql[size_t(m)], true);
        }
        for (int m = 0; m < nl; ++m)
          for (int t = 0; t < G; ++t) xal::bl(pcoef)[t + G * (ql[size_t(m)] - 1)] = coef(t, ql[size_t(m)], bb);
        const bool firstb = (flag & 1) != 0;
        for (int qq = 1; qq <= nb; ++qq) {
          int m = 0;
          while (m < nl && ql[size_t(m)] != qq) ++m;
          const bool listed = m < nl;
          if (!listed && !firstb) continue;
          for (int f = 1; f <= nfkl; ++f)
            for (int e = 1; e <= nfij; ++e)
              for (int comp = 0; comp < 10; ++comp) {
                // Dropped quartets of a first batch: zeros over the union
                // (segmented) or the whole digested rectangle (general).
                if (!listed) {
                  const bool zero = general ? e >= a0 && f >= b0 : in_union(e, f);
                  if (zero)
                    for (int t = 0; t < G; ++t) want[at(t, comp, qq, e, f)] = 0.0;
                  continue;
                }
                if (!in_region(comp, e, f)) continue;
                const double x = pval(bb, m + 1, e, f);
                double wt = 1.0;
                if (comp >= 1 && comp <= 3) wt = fac(comp - 1, bb, qq, route1);
                if (comp >= 4)
                  wt = fac(kPair[comp - 4][0], bb, qq, route1) * fac(kPair[comp - 4][1], bb, qq, route1);
                for (int t = 0; t < G; ++t) {
                  const double cf = general ? coef(t, qq, bb) : 1.0;
                  double& y = want[at(t, comp, qq, e, f)];
                  if (firstb)
                    y = x * cf * wt;
                  else
                    y += x * cf * wt;
                }
              }
        }
        if (general)
          xal::intdigg(st, flag, nb, nl, nfij, nfkl, 2, 2, 2, 1, G, pgbuf);
        else
          xal::intdig1(st, flag, nb, nl, nfij, nfkl, 2, 2, 2, 1, 1, 1, 1, 1);
        EXPECT_EQ(flag, 0) << "batch " << b;
      }
      for (size_t i = 0; i < nel; ++i) {
        if (std::isnan(want[i]))
          ASSERT_TRUE(std::isnan(target[i])) << "element " << i << " written";
        else
          ASSERT_NEAR(target[i], want[i], 1e-13 * std::abs(want[i])) << "element " << i;
      }
      xal::relmem(6);
    }
}

// dighess and dighess2 give the same target bit for bit, on first and
// later batches, and keep an even flag as it is.
TEST_F(HessDigest, OneSweepEqualsTwoSweeps) {
  xal::datlog(4);
  xal::qrtlims(st.qrtclass, 4, 2, 2, 1, "hess");
  xal::QrtClass& q = st.qrtclass;
  q.MIJ = std::max(q.MIJ - 2, 1);
  q.MKL = std::max(q.MKL - 2, 1);
  const int nb = 3, nfij = q.NIJ, nfkl = q.NKL;
  const size_t nel = size_t(10) * nb * nfij * nfkl;
  std::vector<double> t1(nel, kNaN), t2(nel, kNaN), prod(6 * nb);
  const double ea[2] = {0.0, 1.7}, eb[2] = {0.0, 2.9}, ec[2] = {0.0, 0.45};
  const std::vector<int> lists[2] = {{1, 3}, {2, 3, 1}};
  for (int b = 0; b < 2; ++b) {
    const std::vector<int>& ql = lists[b];
    const int nl = int(ql.size());
    std::vector<int> comp;
    for (int k = 1; k <= nb; ++k)
      if (std::find(ql.begin(), ql.end(), k) == ql.end()) comp.push_back(k);
    std::vector<double> bufp(size_t(nl) * nfij * nfkl);
    for (size_t i = 0; i < bufp.size(); ++i) bufp[i] = std::sin(1.0 + double(i) + 7.0 * b);
    int f1 = b == 0 ? -1 : 2, f2 = f1;
    xal::dighess(q, f1, nb, nl, bufp.data(), nfij, nfkl, t1.data(), ql.data(), comp.data(),
                 int(comp.size()), ea, 2, eb, 2, ec, 2, prod.data());
    xal::dighess2(q, f2, nb, nl, bufp.data(), nfij, nfkl, t2.data(), ql.data(), comp.data(),
                  int(comp.size()), ea, 2, eb, 2, ec, 2, prod.data());
    EXPECT_EQ(f1, b == 0 ? 0 : 2);
    EXPECT_EQ(f2, f1);
  }
  EXPECT_EQ(std::memcmp(t1.data(), t2.data(), nel * sizeof(double)), 0);
}

}  // namespace

namespace {

// The assembling's kernels on one (ss|ss) quartet, written out: with an
// s bra function A-A is S8 off the diagonal and S8 - S2 on it (the
// derivative of 2a (x - A) leaves -2a: "only S8" holds for
// i != j only); B-B adds the V terms and subtracts S3 on the diagonal;
// A-B has no lowering term; the numbering puts Ax-Bx at 7, Ay-Bx at 10,
// Bx-Cz at 33 and Cz-Cz at 45.
TEST(HessAssembling, SQuartetByHand) {
  xal::datlog(4);
  const xal::LogicTables& t = xal::logtab;
  const int nf = 10, ns = nf * nf;  // functions up to d on each side
  std::vector<double> S(10 * ns);
  for (std::size_t k = 0; k < S.size(); ++k) S[k] = std::sin(0.37 * double(k) + 0.1);
  auto s = [&](int sec, int f, int g) { return S[std::size_t((sec - 1) * ns + (f - 1) + nf * (g - 1))]; };
  const double V[3] = {0.4, -0.7, 1.1};
  std::vector<double> D2(45, 0.0);
  xal::hesscmp(1, 1, S.data(), nf, nf, 1, 1, 1, 1, D2.data(), V);
  auto up = [&](int f, int d) { return t.idup[f][d]; };
  int m = 0;
  for (int j = 1; j <= 3; ++j)
    for (int i = j; i <= 3; ++i, ++m) {
      EXPECT_NEAR(D2[std::size_t(m)], s(8, up(up(1, j), i), 1) - (i == j ? s(2, 1, 1) : 0.0), 1e-15)
          << "AA " << j << i;
      const double bb = s(9, up(up(1, j), i), 1) + V[i - 1] * s(9, up(1, j), 1) +
                        V[j - 1] * s(9, up(1, i), 1) + V[i - 1] * V[j - 1] * s(9, 1, 1) -
                        (i == j ? s(3, 1, 1) : 0.0);
      EXPECT_NEAR(D2[std::size_t(24 + m)], bb, 1e-15) << "BB " << j << i;
      EXPECT_NEAR(D2[std::size_t(39 + m)], s(10, 1, up(up(1, j), i)) - (i == j ? s(4, 1, 1) : 0.0),
                  1e-15)
          << "CC " << j << i;
    }
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) {
      const int k = 3 * (j - 1) + (i - 1);
      EXPECT_NEAR(D2[std::size_t(6 + k)], s(5, up(up(1, j), i), 1) + V[i - 1] * s(5, up(1, j), 1), 1e-15)
          << "AB " << j << i;
      EXPECT_DOUBLE_EQ(D2[std::size_t(15 + k)], s(6, up(1, j), up(1, i))) << "AC " << j << i;
      EXPECT_NEAR(D2[std::size_t(30 + k)], s(7, up(1, j), up(1, i)) + V[j - 1] * s(7, 1, up(1, i)), 1e-15)
          << "BC " << j << i;
    }
  // Ay-Bx (component 10) is S5 at the xy function; Bx-Cz (33) S7 at (x, z).
  EXPECT_NEAR(D2[9], s(5, up(up(1, 2), 1), 1) + V[0] * s(5, up(1, 2), 1), 1e-15);
  EXPECT_NEAR(D2[32], s(7, up(1, 1), up(1, 3)) + V[0] * s(7, 1, up(1, 3)), 1e-15);
  EXPECT_NEAR(D2[44], s(10, 1, up(up(1, 3), 3)) - s(4, 1, 1), 1e-15);
}

}  // namespace
