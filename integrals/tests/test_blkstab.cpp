// Recursion data and the choice of the transfer direction.
//  Blkstab.Stabdig         digits lost per growth factor and step count
//  Blkstab.BlockDecision   allowance per threshold and task word, the
//                          class limits that settle a block at once, bra
//                          or ket maxima
//  Blkstab.Quantities      W - P, W - Q, C and the ratio of both routes on
//                          a hand-built list; eta/zeta for a heavier ket
//  Blkstab.Switch          qstab's choice and counters around the allowance
//  Blkstab.StableBlockDirection  qbest: the other direction when the
//                          natural transfer grows by more than 10
//  Blkstab.StableBlockWithoutKetFactors  route 1's qbest leaving out the
//                          ket's recursion factors of a bra-built list
//  Forms/BlkstabForms.RouteTwoRecords/<form> (plain, avx2; one the run
//                          does not allow skipped) route 2's W - P, W - Q,
//                          C from the pair records against the plain loop
//                          bit for bit, lists of 1-9 and longer, with and
//                          without W - Q
//  SwitchGain.AgreesWithLogarithms  the switch test against its logarithm
//                          form at both boundaries, out of range and swept
//  StabWithin.AgreesWithStabdig  the allowance test against stabdig at the
//                          rounding boundaries, out of range and swept
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "integrals/engine/blkstab.h"
#include "integrals/engine/datlog.h"
#include "integrals/engine/qrtclass.h"
#include "integrals/setup/settings.h"
#include "tests/support/kernel_forms.h"
#include "tests/support/xaltest.h"

namespace {

class Blkstab : public xaltest::StateJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xal::datlog(xal::kMaxAngCode);
  }
};

TEST_F(Blkstab, Stabdig) {
  struct {
    double a, b;
    int n, digits;
  } cases[] = {
      {10.0, 1.0, 5, 0},      // growth of exactly 10: no loss
      {5.0, 2.0, 3, 0},
      {1000.0, 1.0, 2, 6},    // 2 * 3
      {100.0, 10.0, 2, 6},
      {20.0, 1.0, 3, 4},      // 3 * 1.301 = 3.9
      {std::sqrt(1000.0), 1.0, 1, 2},  // 1.5 rounds away from zero
      {1e4, 2.0, 4, 17},      // 4 * 4.301 = 17.2
  };
  for (const auto& c : cases) EXPECT_EQ(xal::stabdig(c.a, c.b, c.n), c.digits) << c.a * c.b;
}

TEST_F(Blkstab, BlockDecision) {
  // boamax * rapbmax gives the bra growth, docmax * rcpdmax the ket's.
  struct Case {
    const char* why;
    int stab;
    std::array<int, 4> codes;
    const char* word;
    double thr, bra, ket;  // growth factors written as boamax (rapbmax 1)
    bool stable;
  } cases[] = {
      {"stab 1: always stable", 1, {4, 4, 4, 4}, "fock", 1e-10, 1e6, 1e6, true},
      {"(dd|dd) thr 1e-10, 4 * 1.3 = 5 digits: allowance 5", -1, {4, 4, 4, 4}, "fock", 1e-10, 20, 1, true},
      {"(dd|dd) 4 * 1.48 = 6 digits > 5", -1, {4, 4, 4, 4}, "fock", 1e-10, 30, 1, false},
      {"stab 0 tests as well", 0, {4, 4, 4, 4}, "fock", 1e-10, 30, 1, false},
      {"thr 1e-16: allowance 0", -1, {4, 4, 4, 4}, "fock", 1e-16, 11, 1, false},
      {"growth 10: no loss even at allowance 0", -1, {4, 4, 4, 4}, "fock", 1e-16, 10, 1, true},
      {"LT = 4 is settled without the maxima", -1, {2, 2, 2, 1}, "fock", 1e-16, 1e9, 1e9, true},
      {"no d shell", -1, {2, 2, 2, 2}, "fock", 1e-16, 1e9, 1e9, true},
      {"lower side too small: (ds|ds), nmin 2", -1, {4, 1, 4, 1}, "fock", 1e-16, 1e9, 1, false},
      {"(ps|dd): nmin 1", -1, {2, 1, 4, 4}, "fock", 1e-16, 1e9, 1e9, true},
      {"equal sides take the bra maxima", -1, {4, 4, 4, 4}, "fock", 1e-10, 1, 1e9, true},
      {"heavier ket takes the ket maxima", -1, {2, 2, 4, 4}, "fock", 1e-10, 1, 1e9, false},
      {"heavier ket, bra growth ignored", -1, {2, 2, 4, 4}, "fock", 1e-10, 1e9, 1, true},
      // (dd|dd) forc: nmin 4, allowance 4 at 1e-10: 4 * 1.11 = 4 keeps,
      // 4 * 1.20 = 5 does not.
      {"forc allowance 4", -1, {4, 4, 4, 4}, "forc", 1e-10, 13, 1, true},
      {"forc allowance 4 exceeded", -1, {4, 4, 4, 4}, "forc", 1e-10, 16, 1, false},
      // hess: nmin 4, allowance 3 at 1e-10 and 4 at 1e-9.
      {"hess allowance 3 exceeded", -1, {4, 4, 4, 4}, "hess", 1e-10, 13, 1, false},
      {"hess allowance 4", -1, {4, 4, 4, 4}, "hess", 1e-9, 13, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    xal::setival("stab", c.stab);
    xal::intthres(st, c.thr);
    xal::qrtlims(st.qrtclass, c.codes[0], c.codes[1], c.codes[2], c.codes[3], c.word);
    xal::setrval("boamax", c.bra);
    xal::setrval("rapbmax", 1.0);
    xal::setrval("docmax", c.ket);
    xal::setrval("rcpdmax", 1.0);
    EXPECT_EQ(xal::blkstab(st, c.word), c.stable);
  }
}

// Two bra pairs and two ket pairs, one primitive pair each; the list holds
// the quartets (2,1) and (1,2) (positions 3 and 2 of four).
struct List {
  std::vector<double> zeta{2.0, 3.0}, rzeta{0.5, 1.0 / 3.0}, eta{1.5, 4.0}, reta{1.0 / 1.5, 0.25};
  std::vector<double> P{0.1, 0.2, -0.3, 0.4, 0.5, 0.6}, Q{1.0, 1.1, 1.2, -1.3, 1.4, 1.5};
  std::vector<double> zP, eQ, Vb{0.7, -0.8, 0.9, 1.0, 1.1, -1.2}, Vk{0.3, 0.2, 0.1, -0.4, 0.5, 0.6};
  std::vector<int> qi5{3, 2}, qi3{1, 1, 2, 2}, qi4{1, 2, 1, 2};
  std::vector<double> w1, w5, c2, c4, c5;
  xal::BlockPairs bp;
  xal::QuartetList ql;
  explicit List(int route) {
    zP.resize(6);
    eQ.resize(6);
    for (int u = 0; u < 3; ++u)
      for (int t = 0; t < 2; ++t) {
        zP[size_t(t + 2 * u)] = zeta[size_t(t)] * P[size_t(t + 2 * u)];
        eQ[size_t(t + 2 * u)] = eta[size_t(t)] * Q[size_t(t + 2 * u)];
      }
    w1 = {1.0 / (3.0 + 1.5), 1.0 / (2.0 + 4.0)};
    if (route == 2) {
      // Route 2: one exponent set (the first pairs'), so W uses it for both.
      zeta = {2.0};
      rzeta = {0.5};
      eta = {1.5};
      reta = {1.0 / 1.5};
      w1 = {1.0 / 3.5};
      for (int u = 0; u < 3; ++u)
        for (int t = 0; t < 2; ++t) {
          zP[size_t(t + 2 * u)] = 2.0 * P[size_t(t + 2 * u)];
          eQ[size_t(t + 2 * u)] = 1.5 * Q[size_t(t + 2 * u)];
        }
    }
    w5.assign(2, 0.0);
    c2.assign(6, 0.0);
    c4.assign(6, 0.0);
    c5.assign(6, 0.0);
    bp.nij = bp.nkl = 2;
    bp.npij = bp.npkl = 1;
    bp.bnpij = bp.bnpkl = 2;
    bp.pdpij = zeta.data();
    bp.pdrij = rzeta.data();
    bp.pdpkl = eta.data();
    bp.pdrkl = reta.data();
    bp.ppij1 = P.data();
    bp.ppkl1 = Q.data();
    bp.ppij3 = zP.data();
    bp.ppkl3 = eQ.data();
    bp.ppij6 = Vb.data();
    bp.ppkl6 = Vk.data();
    ql.qi5 = qi5.data();
    ql.qi3 = qi3.data();
    ql.qi4 = qi4.data();
    ql.qw1 = w1.data();
    ql.qw5 = w5.data();
    ql.qc2 = c2.data();
    ql.qc4 = c4.data();
    ql.qc5 = c5.data();
  }
};

TEST_F(Blkstab, Quantities) {
  for (int route : {1, 2}) {
    for (bool heavier_ket : {false, true}) {
      SCOPED_TRACE("route " + std::to_string(route) + (heavier_ket ? ", heavier ket" : ""));
      if (heavier_ket) {
        xal::qrtlims(st.qrtclass, 2, 1, 4, 2, "fock");
      } else {
        xal::qrtlims(st.qrtclass, 4, 2, 2, 1, "fock");
      }
      List l(route);
      stats.nqnatural = stats.nqswitched = 0;
      (route == 1 ? xal::qest_g1 : xal::qest_g2)(st, 2, l.bp, 1, 1, l.ql);
      EXPECT_EQ(stats.nqnatural, 2);
      for (int n = 0; n < 2; ++n) {
        const int p = l.qi3[size_t(l.qi5[size_t(n)] - 1)] - 1, q = l.qi4[size_t(l.qi5[size_t(n)] - 1)] - 1;
        const double ze = route == 1 ? l.zeta[size_t(p)] : l.zeta[0];
        const double et = route == 1 ? l.eta[size_t(q)] : l.eta[0];
        const double r = 1.0 / (ze + et);
        for (int u = 0; u < 3; ++u) {
          const double Pu = l.P[size_t(p + 2 * u)], Qu = l.Q[size_t(q + 2 * u)];
          const double W = (ze * Pu + et * Qu) * r;
          EXPECT_NEAR(l.c2[size_t(n + 2 * u)], W - Pu, 1e-15);
          EXPECT_NEAR(l.c4[size_t(n + 2 * u)], W - Qu, 1e-15);
          // The coefficients keep 1/eta whatever the direction.
          EXPECT_NEAR(l.c5[size_t(n + 2 * u)], (l.Vb[size_t(p + 2 * u)] + l.Vk[size_t(q + 2 * u)]) / et, 1e-15);
        }
        if (route == 1 || n == 0) {
          EXPECT_NEAR(l.w5[size_t(n)], heavier_ket ? et / ze : ze / et, 1e-15);
        }
      }
    }
  }
}

TEST_F(Blkstab, Switch) {
  xal::intthres(st, 1e-10);  // allowance 5
  // (dd|dd): nmin 4; growth boa_max * (largest 1/eta = 1/1.5).
  struct Case {
    const char* why;
    std::array<int, 4> codes;
    double growth;
    bool switched;
    int icase, d, e;
  } cases[] = {
      {"loss 5 keeps the natural bra", {4, 4, 4, 4}, 19.0, false, 2, 7, 3},
      {"loss 6 switches to the ket", {4, 4, 4, 4}, 30.0, true, 4, 3, 7},
      {"heavier ket: doc_max with 1/zeta, natural", {4, 2, 4, 4}, 19.0, false, 4, 2, 6},
      {"heavier ket switched to the bra", {4, 2, 4, 4}, 100.0, true, 2, 6, 3},
      {"sp bra switched back: case 1", {3, 4, 5, 4}, 1e6, true, 1, 7, 4},
  };
  // The bound from the named values, or given (the named values then set
  // to the opposite decision).
  for (int route : {1, 2})
    for (const Case& c : cases)
      for (bool given : {false, true}) {
        SCOPED_TRACE(std::string(c.why) + ", route " + std::to_string(route) +
                     (given ? ", bound given" : ""));
        xal::qrtlims(st.qrtclass, c.codes[0], c.codes[1], c.codes[2], c.codes[3], "fock");
        List l(route);
        stats.nqnatural = stats.nqswitched = 0;
        const double mk = route == 1 ? 1.0 / 1.5 : l.reta[0];  // largest 1/eta of the list
        const double mb = route == 1 ? 1.0 / 2.0 : l.rzeta[0];
        const double boa = c.growth / mk, doc = c.growth / mb;
        const bool bra = st.qrtclass.LIJ >= st.qrtclass.LKL;
        const double other = c.switched ? 1.0 : 1e6;
        xal::setrval("boa_max", given ? other / mk : boa);
        xal::setrval("doc_max", given ? other / mb : doc);
        const xal::TwelCase tc =
            given ? (route == 1 ? xal::qstab_grow_g1 : xal::qstab_grow_g2)(
                        st, 2, l.bp, 1, 1, l.ql, "fock", bra ? boa : doc)
                  : (route == 1 ? xal::qstab_g1 : xal::qstab_g2)(st, 2, l.bp, 1, 1, l.ql, "fock");
        EXPECT_EQ(tc.icase, c.icase);
        EXPECT_EQ(tc.d, c.d);
        EXPECT_EQ(tc.e, c.e);
        EXPECT_EQ(stats.nqswitched, c.switched ? 2 : 0);
        EXPECT_EQ(stats.nqnatural, c.switched ? 0 : 2);
        // The ratio matches the case: zeta/eta for 1, 2, eta/zeta for 3, 4.
        const int p = l.qi3[size_t(l.qi5[0] - 1)] - 1, q = l.qi4[size_t(l.qi5[0] - 1)] - 1;
        const double ze = route == 1 ? l.zeta[size_t(p)] : l.zeta[0];
        const double et = route == 1 ? l.eta[size_t(q)] : l.eta[0];
        EXPECT_NEAR(l.w5[0], tc.icase <= 2 ? ze / et : et / ze, 1e-15);
      }
}

}  // namespace

namespace {

// A stable block keeps the natural direction unless its transfer grows by
// more than 10 over its levels and the other direction grows less.
TEST_F(Blkstab, StableBlockDirection) {
  struct Case {
    const char* why;
    int route;
    std::array<int, 4> codes;
    double zeta, eta;  // route 2: the list's exponent sums
    bool switched;
    int icase, d, e;
  } cases[] = {
      {"(gg|gg) zeta/eta 2: 8 levels lose 2.4 digits", 2, {6, 6, 6, 6}, 3.0, 1.5, true, 4, 7, 15},
      {"(gg|gg) zeta/eta 1.3: 0.9 digits", 2, {6, 6, 6, 6}, 1.95, 1.5, false, 2, 15, 7},
      {"(gg|gg) zeta/eta 0.5: the natural transfer shrinks", 2, {6, 6, 6, 6}, 2.0, 4.0, false, 2, 15, 7},
      {"(gg|gs) 4 levels at 2", 2, {6, 6, 6, 1}, 3.0, 1.5, true, 4, 7, 11},
      {"(pp|gg) eta/zeta 20 over 2 levels", 2, {2, 2, 6, 6}, 0.2, 4.0, true, 2, 9, 7},
      {"route 1: both directions grow by 2 a level", 1, {6, 6, 6, 6}, 0, 0, false, 2, 15, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    xal::qrtlims(st.qrtclass, c.codes[0], c.codes[1], c.codes[2], c.codes[3], "fock");
    List l(c.route);
    if (c.route == 2) {
      l.zeta[0] = c.zeta;
      l.rzeta[0] = 1.0 / c.zeta;
      l.eta[0] = c.eta;
      l.reta[0] = 1.0 / c.eta;
    }
    stats.nqnatural = stats.nqswitched = 0;
    const xal::TwelCase tc = c.route == 1 ? xal::qbest_g1(st, 2, l.bp, 1, 1, l.ql)
                                          : xal::qbest_g2(st, 2, l.bp, 1, 1, l.ql);
    EXPECT_EQ(tc.icase, c.icase);
    EXPECT_EQ(tc.d, c.d);
    EXPECT_EQ(tc.e, c.e);
    EXPECT_EQ(stats.nqswitched, c.switched ? 2 : 0);
    EXPECT_EQ(stats.nqnatural, c.switched ? 0 : 2);
    for (int n = 0; n < (c.route == 1 ? 2 : 1); ++n) {
      const int p = l.qi3[size_t(l.qi5[size_t(n)] - 1)] - 1, q = l.qi4[size_t(l.qi5[size_t(n)] - 1)] - 1;
      const double ze = c.route == 1 ? l.zeta[size_t(p)] : l.zeta[0];
      const double et = c.route == 1 ? l.eta[size_t(q)] : l.eta[0];
      EXPECT_NEAR(l.w5[size_t(n)], tc.icase <= 2 ? ze / et : et / ze, 1e-15);
    }
  }
}

// Route 1's qbest without the ket's recursion factors (kety false): the
// same case, counters and values, qc4 left alone on a bra-built list and
// the same as with them on a switched one.
TEST_F(Blkstab, StableBlockWithoutKetFactors) {
  xal::qrtlims(st.qrtclass, 6, 6, 6, 6, "fock");
  for (const double eta2 : {4.0, 2.5}) {  // 2.5: eta/zeta grows less, switched
    SCOPED_TRACE("second ket exponent sum " + std::to_string(eta2));
    List a(1), b(1);
    for (List* l : {&a, &b}) {
      l->eta[1] = eta2;
      l->reta[1] = 1.0 / eta2;
    }
    std::fill(b.c4.begin(), b.c4.end(), std::numeric_limits<double>::quiet_NaN());
    stats.nqnatural = stats.nqswitched = 0;
    const xal::TwelCase ta = xal::qbest_g1(st, 2, a.bp, 1, 1, a.ql);
    const long na = stats.nqnatural, sa = stats.nqswitched;
    stats.nqnatural = stats.nqswitched = 0;
    const xal::TwelCase tb = xal::qbest_g1(st, 2, b.bp, 1, 1, b.ql, false);
    EXPECT_EQ(tb.icase, eta2 == 4.0 ? 2 : 4);
    EXPECT_EQ(tb.icase, ta.icase);
    EXPECT_EQ(tb.d, ta.d);
    EXPECT_EQ(tb.e, ta.e);
    EXPECT_EQ(stats.nqnatural, na);
    EXPECT_EQ(stats.nqswitched, sa);
    EXPECT_EQ(b.w5, a.w5);
    EXPECT_EQ(b.c2, a.c2);
    EXPECT_EQ(b.c5, a.c5);
    for (size_t i = 0; i < a.c4.size(); ++i) {
      if (tb.icase > 2)
        EXPECT_EQ(b.c4[i], a.c4[i]) << i;
      else
        EXPECT_TRUE(std::isnan(b.c4[i])) << i;
    }
  }
}

// Route 2's set-up over the pair records against the plain loop over the
// pair arrays: every value bit for bit (values spread over many binades so
// that a contracted or reordered operation shows), any list length, c4
// left alone without the ket's factors.
class BlkstabForms : public xaltest::EachKernelForm<Blkstab> {};
XAL_KERNEL_FORMS(BlkstabForms, xal::KernelForm::plain, xal::KernelForm::avx2);

TEST_P(BlkstabForms, RouteTwoRecords) {
  constexpr int nij = 5, nkl = 7, npij = 3, npkl = 2;
  std::mt19937 gen(12);
  std::uniform_real_distribution<double> mant(-1.0, 1.0);
  std::uniform_int_distribution<int> expo(-30, 30);
  auto val = [&] { return std::ldexp(mant(gen), expo(gen)); };
  auto arr = [&](int n) {
    std::vector<double> a(static_cast<size_t>(n));
    for (double& x : a) x = val();
    return a;
  };
  const std::vector<double> b3 = arr(3 * nij * npij), b1 = arr(3 * nij * npij),
                            b6 = arr(3 * nij * npij), k3 = arr(3 * nkl * npkl),
                            k1 = arr(3 * nkl * npkl), k6 = arr(3 * nkl * npkl);
  std::vector<double> rb(size_t(12 * nij * npij)), rk(size_t(12 * nkl * npkl));
  // The records: per pair and primitive pair the three directions of each
  // array, each followed by a zero.
  auto records = [](int np, int npp, const std::vector<double>& a3, const std::vector<double>& a1,
                    const std::vector<double>& a6, std::vector<double>& out) {
    for (int pp = 0; pp < npp; ++pp)
      for (int t = 0; t < np; ++t)
        for (int u = 0; u < 3; ++u) {
          const size_t k = size_t(np * (3 * pp + u) + t), o = 12 * size_t(np * pp + t) + size_t(u);
          out[o] = a3[k];
          out[o + 4] = a1[k];
          out[o + 8] = a6[k];
        }
  };
  records(nij, npij, b3, b1, b6, rb);
  records(nkl, npkl, k3, k1, k6, rk);
  // Quartet positions over all (bra, ket) pairs, ket fastest.
  std::vector<int> qi3, qi4;
  for (int p = 1; p <= nij; ++p)
    for (int q = 1; q <= nkl; ++q) {
      qi3.push_back(p);
      qi4.push_back(q);
    }
  std::uniform_int_distribution<int> anypos(1, nij * nkl);
  const auto bits = [](const std::vector<double>& v) {
    std::vector<std::uint64_t> b;
    for (double x : v) b.push_back(std::bit_cast<std::uint64_t>(x));
    return b;
  };
  for (const int count : {1, 2, 3, 4, 5, 6, 7, 8, 9, 17, 35, 64, 101})
    for (const bool kety : {true, false}) {
      SCOPED_TRACE(std::to_string(count) + " quartets" + (kety ? "" : ", no W - Q"));
      std::vector<int> qi5(static_cast<size_t>(count));
      for (int& p : qi5) p = anypos(gen);
      const int ijp = 1 + count % npij, klp = 1 + count % npkl;
      const int bo = 3 * nij * (ijp - 1) - 1, ko = 3 * nkl * (klp - 1) - 1;
      const size_t n3 = 3 * size_t(count);
      const double nan = std::numeric_limits<double>::quiet_NaN();
      std::vector<double> c2a(n3, nan), c4a(n3, nan), c5a(n3, nan);
      std::vector<double> c2b(n3, nan), c4b(n3, nan), c5b(n3, nan);
      xal::Fill2 f;
      f.count = count;
      f.nij = nij;
      f.nkl = nkl;
      f.qi5 = qi5.data();
      f.qi3 = qi3.data();
      f.qi4 = qi4.data();
      f.b3 = b3.data() + bo;
      f.b1 = b1.data() + bo;
      f.b6 = b6.data() + bo;
      f.k3 = k3.data() + ko;
      f.k1 = k1.data() + ko;
      f.k6 = k6.data() + ko;
      f.r = val();
      f.reta = val();
      f.rb = rb.data() + 12 * (nij * (ijp - 1) - 1);
      f.rk = rk.data() + 12 * (nkl * (klp - 1) - 1);
      xal::Fill2 g = f;
      f.c2 = c2a.data();
      f.c4 = c4a.data();
      f.c5 = c5a.data();
      g.c2 = c2b.data();
      g.c4 = c4b.data();
      g.c5 = c5b.data();
      xal::fill2(f, kety, false);
      xal::fill2(g, kety, true);
      EXPECT_EQ(bits(c2b), bits(c2a));
      EXPECT_EQ(bits(c5b), bits(c5a));
      if (kety) {
        EXPECT_EQ(bits(c4b), bits(c4a));
      } else {
        const auto untouched = [](const std::vector<double>& c) {
          return std::all_of(c.begin(), c.end(), [](double x) { return std::isnan(x); });
        };
        EXPECT_TRUE(untouched(c4a));
        EXPECT_TRUE(untouched(c4b));
      }
    }
}

// The logarithm form of the test, as the direction choice defines it.
bool gain_by_logs(double x, int kx, double y, int ky) {
  const double g = kx * std::log10(x), h = ky * std::log10(y);
  return g > 1.0 && h < g;
}

TEST(SwitchGain, AgreesWithLogarithms) {
  std::vector<std::array<double, 4>> cases;  // x, kx, y, ky
  const double inf = std::numeric_limits<double>::infinity();
  for (int kx = 0; kx <= 12; ++kx)
    for (int ky = 0; ky <= 12; ++ky) {
      // x around 10^(1/kx), y around x^(kx/ky): the last units in the
      // place on either side of both boundaries and of the 1e-9 band.
      const double x0 = kx > 0 ? std::pow(10.0, 1.0 / kx) : 10.0;
      for (double sx : {1.0, 1.0 + 1e-9, 1.0 - 1e-9, 1.0 + 2e-9, 1.0 + 1e-6, 1.5, 40.0})
        for (int ux = -3; ux <= 3; ++ux) {
          double x = x0 * sx;
          for (int u = 0; u < std::abs(ux); ++u) x = std::nextafter(x, ux < 0 ? 0.0 : inf);
          const double y0 = ky > 0 ? std::pow(x, double(kx) / ky) : x;
          for (double sy : {1.0, 1.0 + 1e-9, 1.0 - 1e-9, 0.5, 2.0, 1e-3})
            for (int uy = -2; uy <= 2; ++uy) {
              double y = y0 * sy;
              for (int u = 0; u < std::abs(uy); ++u) y = std::nextafter(y, uy < 0 ? 0.0 : inf);
              cases.push_back({x, double(kx), y, double(ky)});
            }
        }
      // Zero, subnormal, huge and infinite ratios.
      for (double x : {0.0, 1e-310, 1e-300, 1e250, 1e300, 1e305, inf})
        for (double y : {0.0, 1e-310, 1e-30, 3.0, 1e250, 1e305, inf}) cases.push_back({x, double(kx), y, double(ky)});
    }
  std::mt19937_64 gen(29);
  std::uniform_real_distribution<double> e(-12.0, 12.0);
  for (int n = 0; n < 200000; ++n)
    cases.push_back({std::pow(10.0, e(gen)), double(gen() % 11), std::pow(10.0, e(gen)), double(gen() % 11)});
  int wrong = 0;
  for (const auto& c : cases) {
    const int kx = int(c[1]), ky = int(c[3]);
    if (xal::switch_gain(c[0], kx, c[2], ky) != gain_by_logs(c[0], kx, c[2], ky) && ++wrong <= 5)
      ADD_FAILURE() << "x " << c[0] << " kx " << kx << " y " << c[2] << " ky " << ky;
  }
  EXPECT_EQ(wrong, 0);
}

TEST(StabWithin, AgreesWithStabdig) {
  std::vector<std::array<double, 4>> cases;  // a, b, n, A
  const double inf = std::numeric_limits<double>::infinity();
  for (int n = -1; n <= 12; ++n)
    for (int A = -1; A <= 16; ++A) {
      // a b around 10^((A + 1/2)/n), where the rounding of n log10(a b)
      // turns: the last units in the place on either side and the 1e-9 band.
      const double g0 = n > 0 ? std::pow(10.0, (A + 0.5) / n) : 10.0;
      for (double s : {1.0, 1.0 + 1e-9, 1.0 - 1e-9, 1.0 + 2e-9, 1.0 - 2e-9, 1e-3, 0.5, 2.0, 1e6})
        for (int u = -3; u <= 3; ++u) {
          double g = g0 * s;
          for (int k = 0; k < std::abs(u); ++k) g = std::nextafter(g, u < 0 ? 0.0 : inf);
          cases.push_back({g, 1.0, double(n), double(A)});
          cases.push_back({g / 3.0, 3.0, double(n), double(A)});
        }
      for (double a : {0.0, 1e-310, 10.0, std::nextafter(10.0, inf), 1e300, 1e305, inf})
        for (double b : {1.0, 1e-5, 1e10}) cases.push_back({a, b, double(n), double(A)});
    }
  std::mt19937_64 gen(31);
  std::uniform_real_distribution<double> e(-3.0, 20.0);
  for (int k = 0; k < 200000; ++k)
    cases.push_back({std::pow(10.0, e(gen)), std::pow(10.0, e(gen) / 4), double(gen() % 12),
                     double(gen() % 17)});
  int wrong = 0;
  for (const auto& c : cases) {
    const int n = int(c[2]), A = int(c[3]);
    if (xal::stab_within(c[0], c[1], n, A) != (xal::stabdig(c[0], c[1], n) <= A) && ++wrong <= 5)
      ADD_FAILURE() << "a " << c[0] << " b " << c[1] << " n " << n << " A " << A;
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
