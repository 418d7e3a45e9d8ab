// Primitive-quartet set-up on hand-built blocks.
//  Qprim.Walk        quartet order, halving, the factor 8/thr, screening
//                    equality, masks, skipped pairs, symmetry, both routes;
//                    the pair-list twins: no halving, equality dropped on
//                    route 1 and on the diagonal (kept off it: EmptyPass)
//  Qprim.LowClass    X scaled by 1/zeta or 1/eta and the offset of the
//                    pair with the non-s shell; nothing for (ss|ss)
//  Qprim.EmptyPass   a pass told empty before the walk keeps nothing in
//                    the walk, also the pair-list walks; route 2 passes whose
//                    rows all fail the walk's row test are told empty
//                    (random blocks); a pair-list route-2 pass whose largest
//                    estimate equals the constant is not
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "integrals/engine/blkstate.h"
#include "integrals/engine/datlog.h"
#include "integrals/engine/qprim.h"
#include "integrals/engine/qrtclass.h"
#include "integrals/setup/settings.h"
#include "tests/support/xaltest.h"

namespace {

// Three bra pairs and three ket pairs with one primitive pair each; the
// ket arrays are the bra arrays on a diagonal block.
struct Pairs {
  std::vector<double> zeta{1.0, 2.0, 4.0}, rzeta{1.0, 0.5, 0.25};
  std::vector<double> eta{0.5, 1.5, 3.0}, reta{2.0, 1.0 / 1.5, 1.0 / 3.0};
  std::vector<double> P{0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0};
  std::vector<double> Q{0.5, 0.0, 0.0, 0.0, 0.5, 0.0, 0.0, 0.0, 0.5};
  std::vector<double> wb{1.0, 2.0, 3.0}, wk{5.0, 7.0, 11.0};
  std::vector<double> bb{1.0, 1.0, 1.0}, bk{1.0, 1.0, 1.0};
  std::vector<double> Vb{0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9};
  std::vector<double> Vk{-0.1, -0.2, -0.3, -0.4, -0.5, -0.6, -0.7, -0.8, -0.9};
  xal::BlockPairs bp;
  Pairs(bool diagonal, int route) {
    bp.nij = bp.nkl = 3;
    bp.npij = bp.npkl = 1;
    bp.bnpij = bp.bnpkl = 3;
    if (route == 2) {
      zeta = {1.0};
      rzeta = {1.0};
      eta = {0.5};
      reta = {2.0};
    }
    bp.pdpij = zeta.data();
    bp.pdrij = rzeta.data();
    bp.ppij1 = P.data();
    bp.ppij4 = wb.data();
    bp.ppij5 = bb.data();
    bp.ppij6 = Vb.data();
    const bool d = diagonal;
    bp.pdpkl = d ? zeta.data() : eta.data();
    bp.pdrkl = d ? rzeta.data() : reta.data();
    bp.ppkl1 = d ? P.data() : Q.data();
    bp.ppkl4 = d ? wb.data() : wk.data();
    bp.ppkl5 = d ? bb.data() : bk.data();
    bp.ppkl6 = d ? Vb.data() : Vk.data();
  }
};

struct Out {
  std::vector<int> qi5;
  std::vector<double> w1, w3, w4, w6, w7, c2, c4;
  xal::QuartetList ql;
  explicit Out(size_t n = 9)
      : qi5(n, -1), w1(n), w3(n), w4(n), w6(n), w7(n), c2(3 * n), c4(3 * n) {
    ql.qi5 = qi5.data();
    ql.qw1 = w1.data();
    ql.qw3 = w3.data();
    ql.qw4 = w4.data();
    ql.qw6 = w6.data();
    ql.qw7 = w7.data();
    ql.qc2 = c2.data();
    ql.qc4 = c4.data();
  }
};

class Qprim : public xaltest::StateJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xal::datlog(4);
    xal::qrtlims(st.qrtclass, 2, 2, 2, 2, "fock");
  }
};

TEST_F(Qprim, Walk) {
  // thrsq is c; the bounds set the estimates.
  struct Case {
    const char* why;
    bool diagonal;
    int route;
    std::vector<int> mask;       // empty: all 1
    std::vector<double> dens;    // empty: all 1
    std::vector<double> bra_bound;
    std::vector<int> jump;       // with nsym 1
    std::vector<int> list;       // expected qi5
    std::vector<std::array<int, 2>> pairs;  // expected (i, j) of each kept quartet
    bool pairlist = false;       // the pair-list twin (qprim_g1p, qprim_g2p)
  };
  const double thr = 1e-3;
  xal::intthres(st, thr);
  const double c = st.thrpi;
  // Estimates: route 1 bound_i bound_j r dens; route 2 bound_i r2 bound_j dens.
  std::vector<Case> cases = {
      {"diagonal block: 6 quartets, 1 + 2 + 3", true, 1, {}, {}, {1, 1, 1}, {}, {1, 2, 3, 4, 5, 6},
       {{1, 1}, {2, 1}, {2, 2}, {3, 1}, {3, 2}, {3, 3}}},
      {"off-diagonal block: 9 quartets", false, 1, {}, {}, {1, 1, 1}, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9},
       {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}, {3, 1}, {3, 2}, {3, 3}}},
      {"masked quartets are not counted", false, 1, {1, 0, 1, 0, 0, 1, 1, 1, 1}, {}, {1, 1, 1}, {},
       {1, 2, 3, 4, 5, 6}, {{1, 1}, {1, 3}, {2, 3}, {3, 1}, {3, 2}, {3, 3}}},
      {"density factor 0 drops, position kept", false, 1, {}, {1, 0, 1, 1, 1, 1, 1, 1, 0}, {1, 1, 1}, {},
       {1, 3, 4, 5, 6, 7, 8}, {{1, 1}, {1, 3}, {2, 1}, {2, 2}, {2, 3}, {3, 1}, {3, 2}}},
      {"skipped pair advances k", false, 1, {}, {}, {1, 1, 1}, {0, 1, 0}, {1, 2, 3, 4, 5, 6},
       {{1, 1}, {1, 2}, {1, 3}, {3, 1}, {3, 2}, {3, 3}}},
      {"route 2 positions from the list", false, 2, {}, {}, {1, 1, 1}, {}, {9, 8, 7, 6, 5, 4, 3, 2, 1},
       {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}, {3, 1}, {3, 2}, {3, 3}}},
  };
  // Route 1 with the estimate of bra pair 2 exactly c for every ket pair:
  // r = 1/(zeta + eta) differs per quartet, so use the route-2 form, where
  // the estimate is bound_i r2 bound_j and the early test bound_i r2 ketmax.
  // Route 2, zeta + eta = 1.5: bra pair 2 with bound c * 1.5 has estimate c
  // for every ket pair (dropped) and early bound c (examined).
  cases.push_back({"estimate equal to c is dropped; early bound equal to c examined", false, 2, {},
                   {}, {1, c * 1.5, 1}, {}, {9, 8, 7, 3, 2, 1},
                   {{1, 1}, {1, 2}, {1, 3}, {3, 1}, {3, 2}, {3, 3}}});
  cases.push_back({"all dropped: count 0, list untouched", false, 1, {}, {}, {0, 0, 0}, {}, {}, {}});
  // Route 1, zeta_1 + eta_3 = 4: bra bound 4c gives quartet (1, 3) the
  // estimate c (dropped by both walks).
  const std::vector<std::array<int, 2>> but13 = {{1, 1}, {1, 2}, {2, 1}, {2, 2},
                                                 {2, 3}, {3, 1}, {3, 2}, {3, 3}};
  cases.push_back({"route 1: estimate equal to c is dropped", false, 1, {}, {}, {4 * c, 1, 1}, {},
                   {1, 2, 4, 5, 6, 7, 8, 9}, but13});
  cases.push_back({"pair list, route 1: equal to c dropped", false, 1, {}, {}, {4 * c, 1, 1}, {},
                   {1, 2, 4, 5, 6, 7, 8, 9}, but13, true});
  // Diagonal, route 2, zeta + eta = 2: bound 2c of pair 2 gives (2, 1)
  // and (3, 2) the estimate c.
  cases.push_back({"pair list, route 2 diagonal: equal to c dropped, nothing halved", true, 2, {},
                   {}, {1, 2 * c, 1}, {}, {9, 6, 4}, {{1, 1}, {3, 1}, {3, 3}}, true});
  cases.push_back({"pair list, route 1 diagonal: nothing halved", true, 1, {}, {}, {1, 1, 1}, {},
                   {1, 2, 3, 4, 5, 6}, {{1, 1}, {2, 1}, {2, 2}, {3, 1}, {3, 2}, {3, 3}}, true});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    Pairs p(k.diagonal, k.route);
    p.bb = k.bra_bound;
    if (k.diagonal) p.bp.ppkl5 = p.bb.data();
    const int nq = k.diagonal ? 6 : 9;
    std::vector<int> mask = k.mask.empty() ? std::vector<int>(size_t(nq), 1) : k.mask;
    std::vector<double> dens = k.dens.empty() ? std::vector<double>(size_t(nq), 1.0) : k.dens;
    std::vector<int> qi1 = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    std::vector<double> symfac(size_t(nq), 0.25), ketmax = {1.0};
    xal::QprimIn in;
    in.diag = k.diagonal ? 0 : 1;
    in.mask = mask.data();
    in.dens = dens.data();
    in.qi1 = qi1.data();
    in.ketmax = ketmax.data();
    if (!k.jump.empty()) {
      in.nsym = 1;
      in.jump = k.jump.data();
      in.symfac = symfac.data();
    }
    Out o;
    const auto walk = k.route == 1 ? (k.pairlist ? xal::qprim_g1p : xal::qprim_g1)
                                   : (k.pairlist ? xal::qprim_g2p : xal::qprim_g2);
    const int n = walk(st, p.bp, in, 1, 1, o.ql);
    ASSERT_EQ(n, int(k.list.size()));
    for (int i = n; i < 9; ++i) EXPECT_EQ(o.qi5[size_t(i)], -1);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(o.qi5[size_t(i)], k.list[size_t(i)]) << i;
      const int a = k.pairs[size_t(i)][0] - 1, b = k.pairs[size_t(i)][1] - 1;
      const double ze = k.route == 1 ? p.zeta[size_t(a)] : p.zeta[0];
      const double et = k.route == 2 ? (k.diagonal ? p.zeta[0] : p.eta[0])
                                     : (k.diagonal ? p.zeta[size_t(b)] : p.eta[size_t(b)]);
      const double r = 1.0 / (ze + et);
      double d2 = 0.0;
      for (int u = 0; u < 3; ++u) {
        const double x = p.P[size_t(a + 3 * u)] - (k.diagonal ? p.P : p.Q)[size_t(b + 3 * u)];
        d2 += x * x;
      }
      EXPECT_NEAR(o.w7[size_t(i)], ze * et * r * d2, 1e-15);
      // One factor 8/thr: on the ket weights off the diagonal (here left
      // out of wk), on the bra weight on a diagonal block.
      double pref = p.wb[size_t(a)] * (k.diagonal ? p.wb[size_t(b)] * 8.0 / thr : p.wk[size_t(b)]) * std::sqrt(r);
      if (k.diagonal && a == b && !k.pairlist) pref *= 0.5;
      if (in.nsym >= 1) pref *= 0.25;
      EXPECT_NEAR(o.w6[size_t(i)], pref, 1e-12 * std::abs(pref));
      const int at = k.route == 1 ? i : 0;
      EXPECT_NEAR(o.w1[size_t(at)], r, 1e-15);
      EXPECT_NEAR(o.w3[size_t(at)], et * r, 1e-15);
      EXPECT_NEAR(o.w4[size_t(at)], ze * r, 1e-15);
    }
  }
}

TEST_F(Qprim, LowClass) {
  struct Case {
    const char* why;
    std::array<int, 4> codes;
    int route;
    int side;  // 0 none, 1 bra, 2 ket
  } cases[] = {
      {"(ss|ss): neither scale nor offset", {1, 1, 1, 1}, 1, 0},
      {"p on shell 1", {2, 1, 1, 1}, 1, 1},
      {"sp on shell 2", {1, 3, 1, 1}, 1, 1},
      {"p on shell 3: 1/eta and the ket offset", {1, 1, 2, 1}, 1, 2},
      {"p on shell 4", {1, 1, 1, 2}, 2, 2},
      {"p on shell 1, route 2", {2, 1, 1, 1}, 2, 1},
      {"p on shell 3, route 2", {1, 1, 2, 1}, 2, 2},
  };
  xal::intthres(st, 1e-3);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    st.qrtclass.ICODE = {k.codes[0], k.codes[1], k.codes[2], k.codes[3]};
    Pairs p(false, k.route);
    std::vector<int> mask(9, 1), qi1 = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::vector<int> qi3 = {1, 1, 1, 2, 2, 2, 3, 3, 3}, qi4 = {1, 2, 3, 1, 2, 3, 1, 2, 3};
    std::vector<double> dens(9, 1.0), ketmax = {1.0};
    xal::QprimIn in;
    in.mask = mask.data();
    in.dens = dens.data();
    in.qi1 = qi1.data();
    in.ketmax = ketmax.data();
    Out o;
    o.ql.qi3 = qi3.data();
    o.ql.qi4 = qi4.data();
    std::fill(o.c4.begin(), o.c4.end(), -99.0);
    const int n = (k.route == 1 ? xal::qprim_s1 : xal::qprim_s2)(st, p.bp, in, 1, 1, o.ql);
    ASSERT_EQ(n, 9);
    for (int i = 0; i < n; ++i) {
      const int a = qi3[size_t(i)] - 1, b = qi4[size_t(i)] - 1;
      const double ze = k.route == 1 ? p.zeta[size_t(a)] : p.zeta[0];
      const double et = k.route == 1 ? p.eta[size_t(b)] : p.eta[0];
      const double rho = ze * et / (ze + et);
      const double f = k.side == 1 ? rho / ze : k.side == 2 ? rho / et : rho;
      for (int u = 0; u < 3 && k.side != 0; ++u) {
        const double pq = p.P[size_t(a + 3 * u)] - p.Q[size_t(b + 3 * u)];
        EXPECT_NEAR(o.c2[size_t(i + n * u)], f * pq, 1e-15);
        const double v = k.side == 1 ? p.Vb[size_t(a + 3 * u)] : p.Vk[size_t(b + 3 * u)];
        EXPECT_EQ(o.c4[size_t(i + n * u)], v);
      }
      if (k.side == 0) {
        EXPECT_EQ(o.c4[size_t(i)], -99.0);
      }
    }
  }
}

TEST_F(Qprim, EmptyPass) {
  // Blocks of 4 bra and 3 ket pairs (a diagonal block: 4 and 4), 2 bra and 3
  // ket primitive pairs, bounds and densities spread over six decades about
  // the screening constant, so passes of every kind occur.
  xal::intthres(st, 1e-4);
  const double c = st.thrpi;
  std::mt19937 gen(29);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  auto spread = [&] { return std::pow(10.0, 6.0 * u(gen) - 3.0); };
  int told1 = 0, rowsfail = 0, empty = 0, kept = 0;
  for (int trial = 0; trial < 400; ++trial) {
    const int route = 1 + trial % 2;
    const bool diag = trial % 4 >= 2, sym = trial % 8 >= 4, pl = trial % 16 >= 8 && !sym;
    const int nij = 4, nkl = diag ? 4 : 3, npij = 2, npkl = diag ? 2 : 3;
    const int nq = diag ? nij * (nij + 1) / 2 : nij * nkl;
    st.qrtclass.NPAB = npij;
    st.qrtclass.NPCD = npkl;
    auto fill = [&](int n, double lo, double hi) {
      std::vector<double> v(static_cast<size_t>(n));
      for (double& x : v) x = lo + (hi - lo) * u(gen);
      return v;
    };
    // Exponent sums: route 1 per pair and primitive pair, route 2 per primitive pair.
    std::vector<double> zb = fill(route == 1 ? nij * npij : npij, 0.2, 20.0);
    std::vector<double> zk = fill(route == 1 ? nkl * npkl : npkl, 0.2, 20.0);
    std::vector<double> Pb = fill(3 * nij * npij, -2.0, 2.0), Pk = fill(3 * nkl * npkl, -2.0, 2.0);
    std::vector<double> wb = fill(nij * npij, 0.5, 1.5), wk = fill(nkl * npkl, 0.5, 1.5);
    const size_t nqs = static_cast<size_t>(nq);
    std::vector<double> bb(static_cast<size_t>(nij * npij)), bk(static_cast<size_t>(nkl * npkl));
    std::vector<double> dens(nqs);
    for (double& x : bb) x = std::sqrt(c) * spread();
    for (double& x : bk) x = std::sqrt(c) * spread();
    for (double& x : dens) x = u(gen) < 0.1 ? 0.0 : spread();
    std::vector<int> mask(nqs), qi1(nqs), jump(static_cast<size_t>(nij));
    for (int k = 0; k < nq; ++k) mask[size_t(k)] = u(gen) < 0.8, qi1[size_t(k)] = k + 1;
    for (int& j : jump) j = sym && u(gen) < 0.3;
    std::vector<double> symfac(nqs, 0.5), ketmax(static_cast<size_t>(npkl));
    double dmax = 0.0;
    for (int k = 0; k < nq; ++k)
      if (mask[size_t(k)] != 0) dmax = std::max(dmax, dens[size_t(k)]);
    for (int klp = 0; klp < npkl; ++klp) {
      double m = 0.0;
      for (int j = 0; j < nkl; ++j) m = std::max(m, bk[size_t(j + nkl * klp)]);
      ketmax[size_t(klp)] = dmax * m * (1.0 + u(gen));  // at or above every density times bound
    }
    xal::BlockPairs bp;
    bp.nij = nij;
    bp.nkl = nkl;
    bp.npij = npij;
    bp.npkl = npkl;
    bp.bnpij = route == 1 ? nij : 1;
    bp.bnpkl = route == 1 ? nkl : 1;
    bp.pdpij = bp.pdrij = zb.data();
    bp.pdpkl = bp.pdrkl = diag ? zb.data() : zk.data();
    bp.ppij1 = Pb.data();
    bp.ppij4 = wb.data();
    bp.ppij5 = bb.data();
    bp.ppkl1 = diag ? Pb.data() : Pk.data();
    bp.ppkl4 = diag ? wb.data() : wk.data();
    bp.ppkl5 = diag ? bb.data() : bk.data();
    xal::QprimIn in;
    in.diag = diag ? 0 : 1;
    in.mask = mask.data();
    in.dens = dens.data();
    in.qi1 = qi1.data();
    in.ketmax = ketmax.data();
    if (sym) {
      in.nsym = 1;
      in.jump = jump.data();
      in.symfac = symfac.data();
    }
    const bool r1 = route == 1;
    xal::passbounds(st, bp, in, r1, pl);
    const auto walk = r1 ? (pl ? xal::qprim_g1p : xal::qprim_g1) : (pl ? xal::qprim_g2p : xal::qprim_g2);
    for (int ijp = 1; ijp <= npij; ++ijp)
      for (int klp = 1; klp <= npkl; ++klp) {
        SCOPED_TRACE(testing::Message() << "trial " << trial << " pass " << ijp << "," << klp);
        Out o(nqs);
        const int n = walk(st, bp, in, ijp, klp, o.ql);
        const bool skip = xal::passempty(st.passb, bp, in, r1, ijp, klp);
        if (skip) {
          told1 += r1;
          EXPECT_EQ(n, 0);
        }
        (n == 0 ? empty : kept) += 1;
        if (r1) continue;
        // Route 2: every walked row failing the row test must be caught.
        const double r2 = 1.0 / (zb[size_t(ijp - 1)] + bp.pdpkl[klp - 1]);
        bool rows_fail = true;
        for (int i = 0; i < nij; ++i)
          if (!(sym && jump[size_t(i)]) &&
              !(bb[size_t(i + nij * (ijp - 1))] * r2 * ketmax[size_t(klp - 1)] < c))
            rows_fail = false;
        if (rows_fail) {
          ++rowsfail;
          EXPECT_TRUE(skip);
        }
      }
  }
  // Passes of both outcomes, route 1 passes told empty, route 2 passes
  // whose rows all fail.
  EXPECT_GT(kept, 200);
  EXPECT_GT(empty, 200);
  EXPECT_GT(told1, 5);
  EXPECT_GT(rowsfail, 20);
  // One quartet, route 2 off the diagonal, zeta + eta = 2 and bra bound 2c:
  // the estimate is c, which only the pair-list walk keeps.
  Pairs one(false, 2);
  one.zeta = {1.0};
  one.eta = {1.0};
  one.bp.pdpij = one.zeta.data();
  one.bp.pdpkl = one.eta.data();
  one.bp.nij = one.bp.nkl = 1;
  one.bb = {2.0 * c};
  one.bp.ppij5 = one.bb.data();
  std::vector<int> mask{1}, qi1{1};
  std::vector<double> dens{1.0}, ketmax{1.0};
  xal::QprimIn in;
  in.mask = mask.data();
  in.dens = dens.data();
  in.qi1 = qi1.data();
  in.ketmax = ketmax.data();
  st.qrtclass.NPAB = st.qrtclass.NPCD = 1;
  for (bool pl : {false, true}) {
    xal::passbounds(st, one.bp, in, false, pl);
    Out o(1);
    EXPECT_EQ(xal::passempty(st.passb, one.bp, in, false, 1, 1), !pl);
    EXPECT_EQ((pl ? xal::qprim_g2p : xal::qprim_g2)(st, one.bp, in, 1, 1, o.ql), pl ? 1 : 0);
  }
}

}  // namespace
