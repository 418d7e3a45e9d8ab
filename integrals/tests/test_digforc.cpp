// First-derivative ("forc") digestion through its entries intdig1 and
// intdigg, and the zero lists of the finishing's pair vectors, as one
// table of cases: each batch's four sums over their regions against the
// rule written out, the clearing of the quartets a first batch leaves
// out, NaN sentinels where nothing may be written (everywhere outside the
// regions for the segmented kernels; for the general kernel, whose first
// call writes the whole rectangle, the places later calls must leave);
// and hrrforc's unrolled road against its level loops; the assembly's
// nine derivatives against their rule. The regions' table runs in each
// form of the digestion kernels (Forms/ForcDigestForms, plain and avx2).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "framework/pool.h"
#include "integrals/deriv/digforc.h"
#include "integrals/deriv/forcasm.h"
#include "integrals/deriv/hrrforc.h"
#include "integrals/engine/blkpost.h"
#include "integrals/engine/blkwork.h"
#include "integrals/engine/datlog.h"
#include "integrals/engine/digest.h"
#include "integrals/engine/qrtclass.h"
#include "integrals/setup/settings.h"
#include "tests/support/kernel_forms.h"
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

// Primitive integral of batch b, row m, functions (e, f); some exact zeros.
double pval(int b, int m, int e, int f) {
  if ((3 * m + e + 2 * f + b) % 11 == 0) return 0.0;
  return 0.25 + m + 0.1 * e - 0.01 * f + 3.0 * b;
}
// The factors: shell s (0 A, 1 B, 2 C) of batch b and quartet q.
double fac(int s, int b, int q, bool route1) { return 1.5 + s + 0.5 * b + (route1 ? 0.125 * q : 0.0); }
double coef(int t, int q, int b) { return 1.0 + 0.25 * t - 0.125 * q + 0.5 * b; }

class ForcDigest : public xaltest::StateJob {};
class ForcDigestForms : public xaltest::EachKernelForm<ForcDigest> {};
XAL_KERNEL_FORMS(ForcDigestForms, xal::KernelForm::plain, xal::KernelForm::avx2);

TEST_P(ForcDigestForms, RegionsSumsAndClearing) {
  // Long complete batches: stretches of several rows, route 1's in pieces.
  std::vector<int> all40(40), odd(20);
  std::iota(all40.begin(), all40.end(), 1);
  for (int i = 0; i < 20; ++i) odd[size_t(i)] = 2 * i + 1;
  // Listed batches of runs of consecutive quartets (one run of one).
  std::vector<int> runs_a(all40.begin(), all40.begin() + 9), runs_b;
  runs_a.push_back(11);
  runs_a.insert(runs_a.end(), all40.begin() + 12, all40.end());
  for (int q : {2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15, 30, 31, 32, 33, 34, 40}) runs_b.push_back(q);
  const std::vector<Case> cases = {
      {"(dp|pp) route 1, long complete batches", {4, 2, 2, 2}, 1, 1, 40, -1, {all40, all40, odd}},
      {"(pp|dp) route 2, long complete batches", {2, 2, 4, 2}, 2, 1, 40, -1, {all40, odd, all40}},
      {"(dp|pp) route 1, listed batches of runs", {4, 2, 2, 2}, 1, 1, 40, -1, {runs_a, runs_b, all40}},
      {"(pp|dp) route 2, listed batches of runs", {2, 2, 4, 2}, 2, 1, 40, -1, {runs_b, all40, runs_a}},
      {"(ss|ss) route 2, complete first batch", {1, 1, 1, 1}, 2, 1, 3, -1, {{1, 2, 3}, {2}, {1, 3}}},
      {"(ps|ss) route 2, listed first batch", {2, 1, 1, 1}, 2, 1, 4, -1, {{2, 4}, {1, 2, 3, 4}, {3}}},
      {"(pp|ds) route 0 as route 2, flag 1", {2, 2, 4, 1}, 0, 1, 3, 1, {{1, 3}, {2}}},
      {"(ds|pp) route 1, complete first batch", {4, 1, 2, 2}, 1, 1, 3, 3, {{1, 2, 3}, {1, 3}}},
      {"(pd|sp) route 1, listed first batch", {2, 4, 1, 2}, 1, 1, 4, -1, {{3}, {1, 2, 3, 4}, {2, 4}}},
      {"(ss|ps) general route 2", {1, 1, 2, 1}, 2, 2, 3, -1, {{1, 3}, {1, 2, 3}, {2}}},
      {"(ps|pp) general route 1", {2, 1, 2, 2}, 1, 4, 3, -1, {{2}, {1, 3}, {1, 2, 3}}},
      {"(dd|ss) general route 2, complete first", {4, 4, 1, 1}, 2, 2, 2, -1, {{1, 2}, {1}}},
  };
  xaltest::alloc_pool(200000);
  xal::datlog(8);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    xal::qrtlims(st.qrtclass, c.codes[0], c.codes[1], c.codes[2], c.codes[3], "forc");
    st.taskwd = "forc";
    xal::twelcom.iroute = c.route;
    xal::QrtClass& q = st.qrtclass;
    q.MIJ = std::max(q.MIJ - 1, 1);  // as the block routine holds them
    q.MKL = std::max(q.MKL - 1, 1);
    const int nfij = q.NIJ, nfkl = q.NKL, G = c.ngcon, nb = c.nbls;
    const bool route1 = c.route == 1, general = G > 1;
    // Ranges: E0 = [e0, e1), E1 = [e1, nfij], F likewise.
    const int e0 = xal::c3(q.MIJ - 1) + 1, e1 = xal::c3(q.LIJ - 1) + 1;
    const int f0 = xal::c3(q.MKL - 1) + 1, f1 = xal::c3(q.LKL - 1) + 1;
    auto in_region = [&](int comp, int e, int f) {
      const bool E0 = e >= e0 && e < e1, E1 = e >= e1 && e <= nfij;
      const bool F0 = f >= f0 && f < f1, F1 = f >= f1 && f <= nfkl;
      if (comp == 0) return E0 && F0;
      if (comp <= 2) return (E0 || E1) && F0;
      return E0 && (F0 || F1);
    };
    const size_t nel = size_t(4) * G * nb * nfij * nfkl;
    // Element (t, comp, quartet, e, f): general (G, 4, nb, nfij, nfkl);
    // segmented (nb, nfij, nfkl, 4).
    auto at = [&](int t, int comp, int qq, int e, int f) {
      const size_t ef = size_t(e - 1 + nfij * (f - 1));
      return general ? size_t(t + G * (comp + 4 * (qq - 1 + nb * ef)))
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
    w.primb1a = pexp;  // one primitive each at index 2 (ia = ib = ic = 2)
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
      // The rule, written out.
      const bool firstb = (flag & 1) != 0;
      for (int qq = 1; qq <= nb; ++qq) {
        int m = 0;
        while (m < nl && ql[size_t(m)] != qq) ++m;
        const bool listed = m < nl;
        if (!listed && !firstb) continue;
        for (int f = 1; f <= nfkl; ++f)
          for (int e = 1; e <= nfij; ++e)
            for (int comp = 0; comp < 4; ++comp) {
              const bool rect = e >= e0 && f >= f0;
              const bool reg = in_region(comp, e, f);
              if (!(general && firstb ? rect : reg)) continue;
              const double x = listed ? pval(bb, m + 1, e, f) : 0.0;
              const double wt = comp == 0 ? 1.0 : fac(comp - 1, bb, qq, route1);
              for (int t = 0; t < G; ++t) {
                const double cf = general ? coef(t, qq, bb) : 1.0;
                double& y = want[at(t, comp, qq, e, f)];
                if (firstb)
                  y = x == 0.0 ? 0.0 : x * (general ? cf * wt : wt);
                else if (x != 0.0 || !general)
                  y += x * (general ? cf * wt : wt);
              }
            }
      }
      if (general)
        xal::intdigg(st, flag, nb, nl, nfij, nfkl, 2, 2, 2, 1, G, pgbuf);
      else
        xal::intdig1(st, flag, nb, nl, nfij, nfkl, 2, 2, 2, 1, 1, 1, 1, 1);
      EXPECT_EQ(flag, 0) << "batch " << b;
      // The general kernel's later calls may not touch the places outside
      // their regions: sentinels after the first call.
      if (general && b == 0)
        for (size_t i = 0; i < nel; ++i)
          if (!std::isnan(want[i])) {
            const size_t ef = i / (size_t(4) * G * nb), e = ef % size_t(nfij) + 1, f = ef / size_t(nfij) + 1;
            const int comp = int(i / size_t(G) % 4);
            if (!in_region(comp, int(e), int(f))) target[i] = want[i] = kNaN;
          }
    }
    for (size_t i = 0; i < nel; ++i) {
      if (std::isnan(want[i]))
        ASSERT_TRUE(std::isnan(target[i])) << "element " << i << " written";
      else
        ASSERT_DOUBLE_EQ(target[i], want[i]) << "element " << i;
    }
    xal::relmem(6);
  }
}

// digforc1c reads no list: a complete batch with a scrambled one goes to
// the rows in order.
TEST_F(ForcDigest, CompleteRouteOneIgnoresList) {
  xal::datlog(2);
  xal::qrtlims(st.qrtclass, 1, 1, 1, 1, "forc");
  std::vector<double> bufp(2 * 4 * 4);  // (2, 4, 4)
  for (size_t i = 0; i < bufp.size(); ++i) bufp[i] = 1.0 + double(i);
  std::vector<double> d(2 * 4 * 4 * 4, kNaN);
  const std::vector<int> ql = {2, 1};
  const double a[2] = {2.0, 4.0}, b[2] = {3.0, 5.0}, c[2] = {7.0, 9.0};
  int flag = -1;
  xal::digforc1c(st.qrtclass, flag, 2, 2, bufp.data(), 4, 4, d.data(), ql.data(), a, b, c);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(d[0], 1.0);              // plain, row 1 at quartet 1
  EXPECT_EQ(d[1], 2.0);              // row 2 at quartet 2
  EXPECT_EQ(d[32 + 1], 4.0 * 2.0);   // fA of row 2
  EXPECT_EQ(d[96 + 0], 7.0 * 1.0);   // fC of row 1
  EXPECT_TRUE(std::isnan(d[2 * 1]));  // plain at a raised bra function
}

// Route 1's held passes (ForcHold) against digforc1c pass by pass, bit
// for bit: classes from (ds|ds) to (fs|fs), one to nine quartets, one pass
// to more than two holds' worth, the block's first pass storing or adding
// to earlier sums, passes held from longer lists (their quartet entries ld
// apart, as the pass stash keeps them), and places outside the regions
// left as they were.
TEST_F(ForcDigest, HeldPassesAsOneByOne) {
  struct Held {
    const char* what;
    int codes[4];
    int nbls, npass;
    bool first;  // the first pass stores
    int ld;      // the held list's entries apart (0: nbls)
  };
  const int K = xal::ForcHold::kForcHold;
  const std::vector<Held> cases = {
      {"(ds|ds), one pass", {4, 1, 4, 1}, 3, 1, true, 0},
      {"(ds|ds), a hold and one", {4, 1, 4, 1}, 2, K + 1, true, 0},
      {"(dp|dp), two holds and three", {4, 2, 4, 2}, 4, 2 * K + 3, true, 0},
      {"(dd|fs), adding", {4, 4, 5, 1}, 3, K, false, 0},
      {"(fs|fs), one quartet", {5, 1, 5, 1}, 1, K + 2, true, 0},
      {"(fs|fs), nine quartets, adding", {5, 1, 5, 1}, 9, 3, false, 0},
      {"(pd|fp)", {2, 4, 5, 2}, 2, K - 1, true, 0},
      {"(dp|dp), from lists of 32", {4, 2, 4, 2}, 4, K + 3, true, 32},
      {"(fs|fs), three from lists of 30, adding", {5, 1, 5, 1}, 3, K + 1, false, 30},
      {"(dd|fs), two from lists of 5", {4, 4, 5, 1}, 2, 3, true, 5},
  };
  xal::datlog(8);
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (const Held& c : cases) {
    SCOPED_TRACE(c.what);
    xal::QrtClass q;
    xal::qrtlims(q, c.codes[0], c.codes[1], c.codes[2], c.codes[3], "forc");
    q.MIJ = std::max(q.MIJ - 1, 1);
    q.MKL = std::max(q.MKL - 1, 1);
    const int nb = c.nbls, nfij = q.NIJ, nfkl = q.NKL, ld = c.ld > 0 ? c.ld : nb;
    ASSERT_TRUE(xal::ForcHold::fits(q, nb, nfij, nfkl));
    const size_t nv = size_t(nb) * nfij * nfkl;
    // Values over twenty binary orders, so that another order of the sums
    // shows in the bits.
    auto val = [&] { return u(gen) * std::ldexp(1.0, int(20 * u(gen))); };
    std::vector<std::vector<double>> bufp(size_t(c.npass)), fac(size_t(c.npass));
    for (int p = 0; p < c.npass; ++p) {
      for (size_t i = 0; i < nv; ++i) bufp[size_t(p)].push_back(val());
      for (int i = 0; i < 3 * nb; ++i) fac[size_t(p)].push_back(1.0 + u(gen));
    }
    // Earlier sums where the block adds; NaN where nothing may be written.
    std::vector<double> want(4 * nv, kNaN);
    const int e0 = xal::c3(q.MIJ - 1) + 1, e1 = xal::c3(q.LIJ - 1) + 1;
    const int f0 = xal::c3(q.MKL - 1) + 1, f1 = xal::c3(q.LKL - 1) + 1;
    for (int comp = 0; comp < 4; ++comp)
      for (int f = f0; f <= nfkl; ++f)
        for (int e = e0; e <= nfij; ++e) {
          const bool E0 = e < e1, F0 = f < f1;
          if (comp == 0 ? E0 && F0 : comp <= 2 ? F0 : E0)
            for (int m = 0; m < nb; ++m)
              want[size_t(m) + nb * (size_t(e - 1) + size_t(nfij) * (f - 1) + nv / nb * comp)] =
                  c.first ? kNaN : val();
        }
    std::vector<double> got = want;
    const std::vector<int> ql(size_t(nb), 0);
    int fw = c.first ? 1 : 0, fg = fw;
    xal::ForcHold hold(q, nb, nfij, nfkl, got.data());
    for (int p = 0; p < c.npass; ++p) {
      const double* fp = fac[size_t(p)].data();
      xal::digforc1c(q, fw, nb, nb, bufp[size_t(p)].data(), nfij, nfkl, want.data(), ql.data(),
                     fp, fp + nb, fp + 2 * nb);
      // The pass's quartets at the head of a list of ld, the other entries
      // NaN.
      std::vector<double> list(size_t(ld) * nfij * nfkl, kNaN);
      for (size_t at = 0; at < nv / size_t(nb); ++at)
        for (int m = 0; m < nb; ++m)
          list[size_t(ld) * at + size_t(m)] = bufp[size_t(p)][size_t(nb) * at + size_t(m)];
      hold.add(fg, list.data(), fp, fp + nb, fp + 2 * nb, c.ld);
      EXPECT_EQ(fg, 0);
    }
    hold.flush();
    ASSERT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(double)), 0);
  }
}

// A NaN primitive integral reaches the general sums (first and later
// calls) instead of being taken for a zero.
TEST_F(ForcDigest, GeneralNaNIsKept) {
  xal::datlog(2);
  xal::qrtlims(st.qrtclass, 1, 1, 1, 1, "forc");
  std::vector<double> bufp(16, 1.0), g(2 * 4 * 1 * 4 * 4, 5.0);  // ngcon 2, one quartet
  const std::vector<double> qc = {1.0, 2.0}, wa = {3.0, 4.0}, wb = {5.0, 6.0}, wc = {7.0, 8.0};
  const std::vector<int> ql = {1};
  bufp[0] = kNaN;  // (s|s)
  int flag = -1;
  xal::gdigforc(st.qrtclass, flag, bufp.data(), 4, 4, 1, g.data(), ql.data(), 1, 2, qc.data(),
                wa.data(), wb.data(), wc.data());
  for (int k = 0; k < 8; ++k) EXPECT_TRUE(std::isnan(g[size_t(k)])) << k;
  bufp[0] = 1.0;
  bufp[1] = kNaN;  // (x|s): components 2 and 3 only on later calls
  xal::gdigforc(st.qrtclass, flag, bufp.data(), 4, 4, 1, g.data(), ql.data(), 1, 2, qc.data(),
                wa.data(), wb.data(), wc.data());
  EXPECT_EQ(g[8], 1.0);  // plain (x|s) keeps the first call's value
  EXPECT_TRUE(std::isnan(g[8 + 2]));
  EXPECT_TRUE(std::isnan(g[8 + 5]));
  EXPECT_EQ(g[8 + 6], 7.0);  // fC (x|s) is not summed after the first call
}

// pairexpz: ncomp rows per quartet; a pair on one centre is in every zero
// list, an axis-parallel pair in the x and y lists, others in none.
TEST_F(ForcDigest, PairZeroLists) {
  xaltest::alloc_pool(1000);
  const std::vector<double> ab = {0.0, 0.0, 1.0, 0.0, 0.0, -0.5, 0.0, 2.0, 0.0};  // (3 pairs, 3)
  const std::vector<double> cd = {0.3, 0.0, 0.0, 0.0, 1.0, 0.0};                   // (2 pairs, 3)
  const std::vector<int> qpij = {1, 2, 3, 1}, qpkl = {2, 1, 1, 2};
  int l[4];
  for (int& p : l) xal::getmem4(12, p);
  xal::PairZeros z;
  z.abzero = xal::pool_start_ints(l[0], 12).data();
  z.abnz = xal::pool_start_ints(l[1], 12).data();
  z.cdzero = xal::pool_start_ints(l[2], 12).data();
  z.cdnz = xal::pool_start_ints(l[3], 12).data();
  int av = 0, cv = 0;
  xal::pairexpz(9, 4, 3, 2, qpij.data(), qpkl.data(), ab.data(), cd.data(), av, cv, z);
  // Bra pairs (0, 0, 0) on one centre, (0, 0, 2) along z, (1, -0.5, 0);
  // ket pairs (0.3, 0, 1) and (0, 0, 0).
  const int nab0[3] = {3, 3, 3}, ncd0[3] = {2, 4, 2};
  for (int u = 0; u < 3; ++u) {
    EXPECT_EQ(z.nabzero[u], nab0[u]) << u;
    EXPECT_EQ(z.nabnz[u], 4 - nab0[u]) << u;
    EXPECT_EQ(z.ncdzero[u], ncd0[u]) << u;
    EXPECT_EQ(z.ncdnz[u], 4 - ncd0[u]) << u;
  }
  EXPECT_EQ(z.abzero[0], 1);  // x: quartets 1, 2, 4 ascending
  EXPECT_EQ(z.abzero[3], 2);
  EXPECT_EQ(z.abzero[6], 4);
  EXPECT_EQ(z.abnz[0], 3);
  EXPECT_EQ(z.abzero[2 + 3 * 1], 3);  // z: quartets 1, 3, 4
  EXPECT_EQ(z.abnz[2], 2);
  const double* v = xal::bl(av);
  for (int j = 0; j < 9; ++j) {
    EXPECT_EQ(v[9 + j + 36 * 2], 2.0);  // quartet 2, z
    EXPECT_EQ(v[18 + j], 1.0);          // quartet 3, x
  }
  xal::relmem(6);
}

// hrrforc's two roads, bit for bit (signs of zero included): the shapes
// unrolled at build time or run by their programs' loops against the level
// loops, over bra and ket pairs on one centre, axis-parallel (one or two
// components exactly zero) and general, inputs with exact zeros of both
// signs, 1 to 5 quartets; a class with an h shell takes the level loops.
TEST_F(ForcDigest, HrrforcRoadsAgree) {
  struct Road {
    int codes[4];
    bool unrolled;
  };
  const std::vector<Road> roads = {
      {{2, 2, 2, 2}, true},  {{4, 2, 4, 4}, true},  {{4, 4, 4, 4}, true}, {{4, 1, 4, 2}, true},
      {{4, 4, 2, 1}, true},  {{4, 4, 1, 1}, true},  {{5, 4, 5, 2}, true}, {{5, 2, 2, 2}, true},
      {{5, 5, 5, 4}, true},  {{6, 4, 2, 2}, true},  {{2, 2, 6, 2}, true}, {{6, 6, 6, 5}, true},
      {{2, 1, 2, 2}, true},  {{7, 2, 2, 2}, false}, {{2, 2, 7, 4}, false},
      // Loop-shape bras writing the places themselves (a ket without recurrence).
      {{6, 6, 6, 1}, true},  {{5, 5, 6, 1}, true},  {{6, 2, 5, 1}, true}, {{6, 5, 6, 2}, true},
  };
  xal::datlog(7);
  xaltest::alloc_pool(200000);
  std::mt19937 gen(17);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  auto value = [&]() {
    const double x = dist(gen);
    return x > 0.9 ? 0.0 : x < -0.9 ? -0.0 : x;
  };
  // Pair vectors (pairs 1..4): one centre, along z, in the xy plane, general.
  const std::vector<double> pairs = {0.0, 0.0, 0.4, -0.7, 0.0, 0.0, 0.3, 0.5,
                                     0.0, 1.2, 0.0, -0.2};  // (4, 3)
  for (const Road& r : roads)
    for (int nbls = 1; nbls <= 5; ++nbls) {
      xal::QrtClass c;
      xal::qrtlims(c, r.codes[0], r.codes[1], r.codes[2], r.codes[3], "forc");
      xal::angdrop(c, 1, 1);
      EXPECT_EQ(xal::hrrforc_unrolled(c), r.unrolled);
      const int nfij = c.NIJ, nfkl = c.NKL;
      const int maxnf = std::max(nfij, nfkl), maxnt = std::max(xal::c3(c.LB), xal::c3(c.LD));
      const size_t n = size_t(nbls), rows = size_t(nfij) * size_t(nfkl);
      std::vector<double> gin(9 * n * rows), pin(n * rows);
      for (double& x : gin) x = value();
      for (double& x : pin) x = value();
      std::vector<int> qpij(n), qpkl(n);
      for (size_t q = 0; q < n; ++q) {
        qpij[q] = int(q % 4) + 1;
        qpkl[q] = int((q + 2) % 4) + 1;
      }
      int lz[4];
      for (int& l : lz) xal::getmem4(3 * nbls, l);
      xal::PairZeros z;
      z.abzero = xal::pool_start_ints(lz[0], 3 * nbls).data();
      z.abnz = xal::pool_start_ints(lz[1], 3 * nbls).data();
      z.cdzero = xal::pool_start_ints(lz[2], 3 * nbls).data();
      z.cdnz = xal::pool_start_ints(lz[3], 3 * nbls).data();
      int av = 0, cv = 0;
      xal::pairexpz(9, nbls, 4, 4, qpij.data(), qpkl.data(), pairs.data(), pairs.data(), av, cv,
                    z);
      std::vector<int> qpos(size_t(c.NQ));
      xal::posmap(qpos.data(), c.NA, c.NB, c.NC, c.ND);
      const size_t w1 = 9 * n * size_t(maxnf * maxnt),
                   w2 = 9 * n * size_t(xal::c3(c.LA) * xal::c3(c.MIJ) * nfkl);
      std::vector<double> g1(w1 + w1 / 9), g2(w2 + w2 / 9);
      std::vector<double> out1(9 * n * size_t(c.NQ), 5.0), out2(out1);
      xal::hrrforc(c, out1.data(), gin.data(), pin.data(), nfij, nfkl, g1.data(), g1.data() + w1,
                   maxnf, maxnt, g2.data(), g2.data() + w2, xal::c3(c.LA), xal::c3(c.MIJ), nbls,
                   xal::bl(av), xal::bl(cv), qpos.data(), z);
      xal::hrrforc_levels(c, out2.data(), gin.data(), pin.data(), nfij, nfkl, g1.data(),
                          g1.data() + w1, maxnf, maxnt, g2.data(), g2.data() + w2, xal::c3(c.LA),
                          xal::c3(c.MIJ), nbls, xal::bl(av), xal::bl(cv), qpos.data(), z);
      EXPECT_EQ(std::memcmp(out1.data(), out2.data(), out1.size() * sizeof(double)), 0)
          << r.codes[0] << r.codes[1] << r.codes[2] << r.codes[3] << " nbls " << nbls;
      xal::relmem(6);
    }
}

// dershift against the rule, bit for bit: A_d = X(e+d, 2) - n_d(e) X(e-d, 1),
// B_d = X(e+d, 3) + W_d X(e, 3), C_d = X(f+d, 4) - n_d(f) X(f-d, 1), P =
// X(e, f, 1) (no subtraction where n_d is 0), over the lowered ranges, 1 to
// 3 quartets and 1 or 2 contraction parts; nothing outside the ranges is
// written.
TEST_F(ForcDigest, AssemblyFollowsTheRule) {
  const int classes[][4] = {{2, 2, 2, 2}, {4, 2, 4, 1}, {4, 4, 4, 4},
                            {5, 4, 2, 4}, {1, 1, 2, 1}, {6, 1, 2, 1}};
  xal::datlog(6);
  const xal::LogicTables& t = xal::logtab;
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  for (const auto& k : classes)
    for (int nq = 1; nq <= 3; ++nq)
      for (int ng = 1; ng <= 2; ++ng) {
        xal::QrtClass c;
        xal::qrtlims(c, k[0], k[1], k[2], k[3], "forc");
        const int nfab1 = c.NIJ, nfcd1 = c.NKL;
        xal::angdrop(c, 1, 1);
        const int nfab = c.NIJ, nfcd = c.NKL, eb = xal::c3(c.MIJ - 1) + 1,
                  fb = xal::c3(c.MKL - 1) + 1;
        const size_t n = size_t(nq), xs = n * size_t(nfab1 * nfcd1 * ng);
        std::vector<double> X(4 * xs), W(3 * n);
        for (double& x : X) x = dist(gen) > 0.8 ? -0.0 : dist(gen);
        for (double& x : W) x = dist(gen);
        const size_t nef = size_t(nfab * nfcd * ng);
        std::vector<double> Y(9 * n * nef, kNaN), P(n * nef, kNaN);
        const std::vector<double> Y0(Y), P0(P);
        std::vector<int> lows(3 * size_t(nfab - eb + 1 + nfcd - fb + 1));
        int* low[6];
        for (int d = 0; d < 3; ++d) {
          low[d] = lows.data() + size_t(d) * size_t(nfab - eb + 1);
          low[3 + d] = lows.data() + 3 * size_t(nfab - eb + 1) + size_t(d) * size_t(nfcd - fb + 1);
        }
        xal::derlow3(c.MIJ, nfab, c.MKL, nfcd, low);
        xal::dershift(ng, nq, X.data(), nfab1, nfcd1, nfab, nfcd, c.MIJ, c.MKL, Y.data(), P.data(),
                      W.data(), low);
        auto x = [&](int q, int e, int f, int g, int s) {
          const size_t fg = size_t(f - 1) + size_t(nfcd1) * size_t(g);
          return X[size_t(q) + n * (size_t(e - 1) + size_t(nfab1) * fg) + xs * size_t(s - 1)];
        };
        std::vector<double> Ye(Y0), Pe(P0);
        for (int g = 0; g < ng; ++g)
          for (int f = fb; f <= nfcd; ++f)
            for (int e = eb; e <= nfab; ++e)
              for (int q = 0; q < nq; ++q) {
                const size_t ef =
                    size_t(e - 1) + size_t(nfab) * (size_t(f - 1) + size_t(nfcd) * size_t(g));
                Pe[size_t(q) + n * ef] = x(q, e, f, g, 1);
                for (int d = 1; d <= 3; ++d) {
                  double a = x(q, t.idup[e][d], f, g, 2);
                  if (t.nxyz[e][d] > 0) a -= t.nxyz[e][d] * x(q, t.idlow[e][d], f, g, 1);
                  double cc = x(q, e, t.idup[f][d], g, 4);
                  if (t.nxyz[f][d] > 0) cc -= t.nxyz[f][d] * x(q, e, t.idlow[f][d], g, 1);
                  double* y = &Ye[9 * (size_t(q) + n * ef) + 3 * size_t(d - 1)];
                  y[0] = a;
                  const double w = W[size_t(q) + n * size_t(d - 1)];
                  y[1] = x(q, t.idup[e][d], f, g, 3) + w * x(q, e, f, g, 3);
                  y[2] = cc;
                }
              }
        EXPECT_EQ(std::memcmp(Y.data(), Ye.data(), Y.size() * sizeof(double)), 0)
            << k[0] << k[1] << k[2] << k[3] << " nq " << nq << " ng " << ng;
        EXPECT_EQ(std::memcmp(P.data(), Pe.data(), P.size() * sizeof(double)), 0)
            << k[0] << k[1] << k[2] << k[3] << " nq " << nq << " ng " << ng;
      }
}

}  // namespace
