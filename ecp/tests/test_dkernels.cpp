// The pair routines and kernels of the pseudopotential derivatives, on one
// potential with a local part, projectors l = 0, 1, 2 and r-powers 0, 1, 2
// and Cartesian shells s to g:
//  - Quadrature: pspdkern's rows of A and B against the quadrature of the
//    raised and lowered primitives, of C against five-point differences of
//    the quadrature with C moved (ecp/tests/data/ecp_dquad.txt from
//    tools/make_ecp_quadref.py --deriv), 1e-9; pspgkern against
//    (B - A) x <a|rU + Ur|b>/2 from the quadrature, 1e-10.
//  - Differences: pspdkern against central differences (h 1e-4) of the
//    plain integrals with a centre moved, 1e-7; psphkern against central
//    differences of pspdkern, its symmetry and the zero sums of
//    translational invariance; the s-s reductions.
//  - Edges: the primitive-pair bound (equal computed, above skipped) in
//    each pair routine; pspprim reporting nothing; positions 0; one
//    position for A, B and C; the block flags of the second-derivative
//    pair routine (first and later centre, A and B at one position, C at
//    A's, every pair screened).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <random>

#include "ecp/tests/derivrig.h"
#include "tests/support/xaltest.h"

namespace {

using ecptest::Rig;
using ecptest::PairSetup;

// The derivative cases' potential (as in the quadrature generator).
ecptest::Centre test_potential(int atom) {
  ecptest::Centre c;
  c.atom = atom;
  c.L = 3;
  c.blocks = {{{1, 3.1, -2.0}, {2, 0.9, -1.1}},
              {{0, 5.0, 3.0}, {2, 1.2, 4.0}},
              {{1, 2.2, 2.5}},
              {{2, 1.5, -1.7}, {2, 0.7, 0.4}}};
  return c;
}

// Two one-primitive Cartesian shells (atoms 1 and 2) and the centre on atom 3.
ecptest::Case pair_case(int la, double a, std::array<double, 3> A, int lb, double b,
                        std::array<double, 3> B, std::array<double, 3> C) {
  ecptest::Case k;
  k.xyz = {A, B, C};
  k.shells = {{1, ecptest::cartesian_type(la), {a}, {{1.0}}, {}},
              {2, ecptest::cartesian_type(lb), {b}, {{1.0}}, {}}};
  return k;
}

int nc_of(int l) { return (l + 1) * (l + 2) / 2; }

// pspdpair of shells (1, 2) over centre 1 with positions (1, 2, 3): the
// nine rows of every component pair, G1(9, 1, 1, na, nb).
std::vector<double> first_rows(const Rig& r, double t = 1e-15) {
  const int na = nc_of(xal::psp_shell(r.h.inx, 1).l), nb = nc_of(xal::psp_shell(r.h.inx, 2).l);
  std::vector<double> G1(9 * std::size_t(na) * nb, 0.0);
  const int e = std::max({xal::psp_shell(r.h.inx, 1).l + 1, xal::psp_shell(r.h.inx, 2).l + 1, 2});
  PairSetup p(r, 1, 2, 1, e, t, xal::kPspNoE0Bound, G1.data());
  xal::pspdpair(p.a, 3, 1, 2, 3);
  return G1;
}

class EcpDerivKernels : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(2000000);
  }
};

TEST_F(EcpDerivKernels, FirstDerivativesMatchQuadrature) {
  const auto cases = ecptest::read_deriv_quad();
  ASSERT_GE(cases.size(), 8u);
  for (const ecptest::DerivQuad& q : cases) {
    SCOPED_TRACE(q.name);
    xaltest::alloc_pool(2000000);
    ecptest::install_potentials({q.centre});
    Rig r(ecptest::tables(q.as_case()), 1, 1);
    const std::vector<double> G1 = first_rows(r);
    const double norm = std::pow(2 * q.alpha, 0.75) * std::pow(2 * q.beta, 0.75);
    double worst = 0.0;
    for (int u = 0; u < q.na; ++u)
      for (int v = 0; v < q.nb; ++v)
        for (int t = 0; t < 3; ++t) {
          const double* g = G1.data() + 9 * (u + std::size_t(q.na) * v);
          const std::size_t e = std::size_t(u) * q.nb + v;
          worst = std::max({worst, std::abs(norm * g[t] - q.dA[t][e]),
                            std::abs(norm * g[3 + t] - q.dB[t][e]),
                            std::abs(norm * g[6 + t] - q.dC[t][e])});
        }
    EXPECT_LT(worst, 1e-9);
    std::printf("%s: rows against quadrature, worst %.2e\n", q.name.c_str(), worst);
  }
}

TEST_F(EcpDerivKernels, GiaoKernelMatchesQuadrature) {
  for (const ecptest::DerivQuad& q : ecptest::read_deriv_quad()) {
    SCOPED_TRACE(q.name);
    xaltest::alloc_pool(2000000);
    ecptest::install_potentials({q.centre});
    Rig r(ecptest::tables(q.as_case()), 1, 1);
    std::vector<double> G1(3 * std::size_t(q.na) * q.nb, 0.0);
    const int e = std::max({q.la + 1, q.lb + 1, 2});
    PairSetup p(r, 1, 2, 1, e, 1e-15, xal::kPspNoE0Bound, G1.data());
    xal::pspgpair(p.a, q.A.data(), q.B.data());
    const double norm = std::pow(2 * q.alpha, 0.75) * std::pow(2 * q.beta, 0.75);
    const double D[3] = {q.B[0] - q.A[0], q.B[1] - q.A[1], q.B[2] - q.A[2]};
    double worst = 0.0;
    for (int u = 0; u < q.na; ++u)
      for (int v = 0; v < q.nb; ++v) {
        const std::size_t e2 = std::size_t(u) * q.nb + v;
        double s[3];
        for (int t = 0; t < 3; ++t) s[t] = q.xU[t][e2] + q.Ux[t][e2];
        const double want[3] = {0.5 * (D[1] * s[2] - D[2] * s[1]), 0.5 * (D[2] * s[0] - D[0] * s[2]),
                                0.5 * (D[0] * s[1] - D[1] * s[0])};
        for (int t = 0; t < 3; ++t)
          worst = std::max(worst, std::abs(norm * G1[3 * (u + std::size_t(q.na) * v) + t] - want[t]));
      }
    EXPECT_LT(worst, 1e-10);
    std::printf("%s: GIAO kernel against quadrature, worst %.2e\n", q.name.c_str(), worst);
  }
}

// Geometries of the difference tests: apart, C on A, A and B at one place,
// all three at one place.
struct Geometry {
  const char* name;
  std::array<double, 3> A, B, C;
};
const Geometry kGeometries[] = {
    {"apart", {0.4, -0.3, 0.9}, {-0.5, 0.6, -0.2}, {0.1, 0.2, 0.05}},
    {"C on A", {0.4, -0.3, 0.9}, {-0.5, 0.6, -0.2}, {0.4, -0.3, 0.9}},
    {"A at B", {0.3, 0.2, -0.4}, {0.3, 0.2, -0.4}, {-0.2, 0.5, 0.1}},
    {"A at B at C", {0.3, 0.2, -0.4}, {0.3, 0.2, -0.4}, {0.3, 0.2, -0.4}},
};

TEST_F(EcpDerivKernels, FirstDerivativesAreDifferencesOfTheIntegrals) {
  const double h = 1e-4;
  double worst_all = 0.0;
  for (const Geometry& g : kGeometries)
    for (int la = 0; la <= 4; ++la)
      for (int lb = 0; lb <= 4; ++lb) {
        SCOPED_TRACE(std::string(g.name) + " la " + std::to_string(la) + " lb " + std::to_string(lb));
        xaltest::alloc_pool(2000000);
        ecptest::install_potentials({test_potential(3)});
        Rig r(ecptest::tables(pair_case(la, 0.9, g.A, lb, 1.4, g.B, g.C)), 1, 1);
        const std::vector<double> G1 = first_rows(r);
        const int na = nc_of(la), nb = nc_of(lb);
        double worst = 0.0, big = 0.0;
        for (int atom = 0; atom < 3; ++atom)
          for (int t = 0; t < 3; ++t) {
            double& x = r.tab.xnuc[5 * atom + 1 + t];
            const double x0 = x;
            x = x0 + h;
            const std::vector<double> up = ecptest::plain_block(r, 1, 2, 1);
            x = x0 - h;
            const std::vector<double> dn = ecptest::plain_block(r, 1, 2, 1);
            x = x0;
            for (int u = 0; u < na; ++u)
              for (int v = 0; v < nb; ++v) {
                const double fd = -(up[u * nb + v] - dn[u * nb + v]) / (2 * h);
                const double got = G1[9 * (u + std::size_t(na) * v) + 3 * atom + t];
                worst = std::max(worst, std::abs(got - fd));
                big = std::max(big, std::abs(fd));
              }
          }
        EXPECT_LT(worst, 1e-7 * std::max(1.0, big));
        worst_all = std::max(worst_all, worst / std::max(1.0, big));
      }
  std::printf("first derivatives against differences: worst %.2e of the largest\n", worst_all);
}

// psphpair of shells (1, 2) over centre 1 into W(3q, 3q, npa, npb, na, nb)
// with positions PA, PB, PC, centre flags cflags (q of them) and bound E0max.
std::vector<double> second_block(const Rig& r, int q, int PA, int PB, int PC,
                                 std::vector<int>& cflags, std::vector<double> W,
                                 double E0max = xal::kPspNoE0Bound, double t = 1e-15) {
  const xal::PspShell a = xal::psp_shell(r.h.inx, 1), b = xal::psp_shell(r.h.inx, 2);
  std::vector<int> pflags(std::size_t(a.np) * b.np, 7);
  PairSetup p(r, 1, 2, 1, std::max(a.l, b.l) + 2, t, E0max, W.data());
  xal::psphpair(p.a, q, PA, PB, PC, cflags.data(), pflags.data());
  return W;
}

TEST_F(EcpDerivKernels, SecondDerivativesAreDifferencesOfTheFirst) {
  const double h = 1e-4;
  double worst_all = 0.0;
  for (const Geometry& g : kGeometries)
    for (auto [la, lb] : {std::array<int, 2>{0, 0}, {1, 0}, {1, 1}, {2, 1}, {0, 3}, {3, 2}, {4, 4}}) {
      SCOPED_TRACE(std::string(g.name) + " la " + std::to_string(la) + " lb " + std::to_string(lb));
      xaltest::alloc_pool(2000000);
      ecptest::install_potentials({test_potential(3)});
      const ecptest::Case k = pair_case(la, 0.9, g.A, lb, 1.4, g.B, g.C);
      Rig r2(ecptest::tables(k), 1, 2);
      const int na = nc_of(la), nb = nc_of(lb);
      std::vector<int> cflags(3, 0);
      const std::vector<double> W = second_block(r2, 3, 1, 2, 3, cflags, std::vector<double>(81 * na * nb, NAN));
      Rig r1(ecptest::tables(k), 1, 1);
      double worst = 0.0, big = 0.0, asym = 0.0, sums = 0.0;
      for (int atom = 0; atom < 3; ++atom)
        for (int t = 0; t < 3; ++t) {
          double& x = r1.tab.xnuc[5 * atom + 1 + t];
          const double x0 = x;
          x = x0 + h;
          const std::vector<double> up = first_rows(r1);
          x = x0 - h;
          const std::vector<double> dn = first_rows(r1);
          x = x0;
          const int r = 3 * atom + t;
          for (int u = 0; u < na; ++u)
            for (int v = 0; v < nb; ++v)
              for (int c = 0; c < 9; ++c) {
                const std::size_t g1 = 9 * (u + std::size_t(na) * v) + c;
                const double fd = -(up[g1] - dn[g1]) / (2 * h);
                const double got = W[81 * (u + std::size_t(na) * v) + r + 9 * c];
                worst = std::max(worst, std::abs(got - fd));
                big = std::max(big, std::abs(fd));
              }
        }
      for (int u = 0; u < na; ++u)
        for (int v = 0; v < nb; ++v) {
          const double* w = W.data() + 81 * (u + std::size_t(na) * v);
          auto X = [&](int P, int s, int Q, int tt) { return w[3 * P + s + 9 * (3 * Q + tt)]; };
          for (int r = 0; r < 9; ++r)
            for (int c = 0; c < 9; ++c) asym = std::max(asym, std::abs(w[r + 9 * c] - w[c + 9 * r]));
          for (int s = 0; s < 3; ++s)
            for (int tt = 0; tt < 3; ++tt) {
              sums = std::max({sums, std::abs(X(0, s, 0, tt) + X(0, s, 1, tt) + X(0, s, 2, tt)),
                               std::abs(X(1, s, 1, tt) + X(0, tt, 1, s) + X(1, s, 2, tt)),
                               std::abs(X(2, s, 2, tt) - (X(0, s, 0, tt) + X(1, s, 1, tt) + X(0, s, 1, tt) +
                                                          X(0, tt, 1, s)))});
            }
        }
      EXPECT_LT(worst, 1e-7 * std::max(1.0, big));
      EXPECT_LT(asym, 1e-15 * std::max(1.0, big));
      EXPECT_LT(sums, 1e-12 * std::max(1.0, big));
      worst_all = std::max(worst_all, worst / std::max(1.0, big));
    }
  std::printf("second derivatives against differences: worst %.2e of the largest\n", worst_all);
}

// s-s pairs: AA_tt = cA^2 I(2e_t) + cA I(0), AA_st = cA^2 I(e_s + e_t),
// AB_st = cA cB I(e_s; e_t), from the raising shifts alone.
TEST_F(EcpDerivKernels, SShellsNeedOnlyRaisingShifts) {
  const Geometry& g = kGeometries[0];
  ecptest::install_potentials({test_potential(3)});
  Rig r(ecptest::tables(pair_case(0, 0.9, g.A, 0, 1.4, g.B, g.C)), 1, 2);
  std::vector<double> W(81, NAN);
  std::vector<int> cflags(3, 0);
  W = second_block(r, 3, 1, 2, 3, cflags, W);
  const double cA = -1.8, cB = -2.8;
  PairSetup p(r, 1, 2, 1, 2, 1e-15, xal::kPspNoE0Bound, nullptr);
  xal::psp_prim_pairs(p.a, 2, 2, [&](const xal::PspKern& k) {
    auto I = [&](std::array<int, 6> e) { return xal::psp_shifted(k, e.data()); };
    const double I0 = I({0, 0, 0, 0, 0, 0});
    for (int s = 0; s < 3; ++s)
      for (int t = 0; t < 3; ++t) {
        std::array<int, 6> aa{}, ab{};
        aa[s] += 1;
        aa[t] += 1;
        ab[s] = 1;
        ab[3 + t] = 1;
        const double AA = cA * cA * I(aa) + (s == t ? cA * I0 : 0.0);
        EXPECT_NEAR(W[s + 9 * t], AA, 1e-14 * std::max(1.0, std::abs(AA)));
        EXPECT_NEAR(W[s + 9 * (3 + t)], cA * cB * I(ab), 1e-14);
      }
  });
}

// The bound of the pair routines: a pair at alpha|C - A|^2 = 100 exactly
// is computed, one just above is skipped (the drivers give no bound).
TEST_F(EcpDerivKernels, PrimitivePairBound) {
  for (double alpha : {1.0, 1.0 + 1e-12}) {
    SCOPED_TRACE(alpha);
    ecptest::install_potentials({test_potential(3)});
    // |C - A|^2 = 100, B on C: x = alpha 100.
    Rig r(ecptest::tables(pair_case(1, alpha, {10.0, 0.0, 0.0}, 1, 1.1, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0})), 1, 2);
    const bool computed = alpha == 1.0;
    std::vector<double> G1(9 * 9, 0.0), G3(3 * 9, 0.0), W(81 * 9, 0.0);
    PairSetup d(r, 1, 2, 1, 2, 1e-300, 100.0, G1.data());
    xal::pspdpair(d.a, 3, 1, 2, 3);
    PairSetup gg(r, 1, 2, 1, 2, 1e-300, 100.0, G3.data());
    xal::pspgpair(gg.a, r.tab.xnuc.data() + 1, r.tab.xnuc.data() + 6);
    std::vector<int> cflags(3, 0);
    W = second_block(r, 3, 1, 2, 3, cflags, W, 100.0, 1e-300);
    auto nonzero = [](const std::vector<double>& v) {
      for (double x : v)
        if (x != 0.0) return true;
      return false;
    };
    EXPECT_EQ(nonzero(G1), computed);
    EXPECT_EQ(nonzero(G3), computed);
    EXPECT_EQ(nonzero(W), computed);
    EXPECT_EQ(cflags[0] != 0, computed);
  }
}

TEST_F(EcpDerivKernels, PositionsAndNothingReported) {
  const Geometry& g = kGeometries[0];
  ecptest::install_potentials({test_potential(3)});
  Rig r(ecptest::tables(pair_case(2, 0.9, g.A, 1, 1.4, g.B, g.C)), 1, 1);
  const int n = 6 * 3;
  const std::vector<double> full = first_rows(r);
  struct Row {
    const char* name;
    int q, pA, pB, pC;
    double t;
    // Expected rows k (0..q-1, direction t) from the full rows (A 0, B 1, C 2).
    std::function<double(const double* g, int k, int t)> want;
  };
  const Row rows[] = {
      {"A not wanted", 2, 0, 1, 2, 1e-15, [](const double* f, int k, int t) { return f[3 * (k + 1) + t]; }},
      {"C not wanted", 2, 1, 2, 0, 1e-15, [](const double* f, int k, int t) { return f[3 * k + t]; }},
      {"C on A: A rows -gB", 2, 1, 2, 1, 1e-15,
       [](const double* f, int k, int t) { return k == 0 ? f[t] + f[6 + t] : f[3 + t]; }},
      {"one position", 1, 1, 1, 1, 1e-15, [](const double*, int, int) { return 0.0; }},
      {"nothing reported", 3, 1, 2, 3, 1e30, [](const double*, int, int) { return 0.0; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<double> G1(3 * row.q * std::size_t(n), 0.0);
    PairSetup p(r, 1, 2, 1, 3, row.t, xal::kPspNoE0Bound, G1.data());
    xal::pspdpair(p.a, row.q, row.pA, row.pB, row.pC);
    for (int c = 0; c < n; ++c)
      for (int k = 0; k < row.q; ++k)
        for (int t = 0; t < 3; ++t) {
          const double want = row.want(full.data() + 9 * c, k, t);
          EXPECT_NEAR(G1[3 * row.q * c + 3 * k + t], want, 1e-12 * (1 + std::abs(full[9 * c + t])));
        }
  }
}

// The block flags of psphpair, against the 9 x 9 blocks of a first centre
// at three positions folded onto the positions of each row.
TEST_F(EcpDerivKernels, SecondDerivativeBlockFlags) {
  const Geometry& g = kGeometries[0];
  ecptest::install_potentials({test_potential(3)});
  // Two primitives on A: the tighter one is beyond the bound of the rows
  // that screen (alpha |C - A|^2 = 5.1 |C - A|^2 > 4).
  ecptest::Case k = pair_case(1, 0.9, g.A, 2, 1.4, g.B, g.C);
  k.shells[0].exps = {0.9, 5.1};
  k.shells[0].coefs = {{1.0, 1.0}};
  Rig r(ecptest::tables(k), 1, 2);
  const int na = 3, nb = 6, npa = 2;
  const double dA2 = 0.09 + 0.25 + 0.7225, bound = 0.9 * dA2 + 1.4 * (0.36 + 0.16 + 0.0625) + 1.0;
  ASSERT_GT(5.1 * dA2 + 1.4 * (0.36 + 0.16 + 0.0625), bound);
  // Reference: every pair, three positions, flags clear.
  std::vector<int> f3(3, 0);
  const std::vector<double> ref = second_block(r, 3, 1, 2, 3, f3, std::vector<double>(81 * npa * na * nb, NAN));
  struct Row {
    const char* name;
    int q, PA, PB, PC;
    std::vector<int> cflags;
    double E0max;
    std::vector<int> added;  // list positions whose blocks with A's and B's positions add to X
  };
  const Row rows[] = {
      {"first centre", 3, 1, 2, 3, {0, 0, 0}, bound, {}},
      {"later centre", 4, 1, 2, 4, {-1, -1, 0, 0}, bound, {1, 2}},
      {"A and B at one position", 2, 1, 1, 2, {0, 0}, bound, {}},
      {"C at A's position", 2, 1, 2, 1, {0, 0}, bound, {}},
      {"every pair screened", 3, 1, 2, 3, {0, 0, 0}, -1.0, {}},
  };
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> U(-1.0, 1.0);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const int n3 = 3 * row.q;
    std::vector<double> X(std::size_t(n3) * n3 * npa * na * nb);
    for (double& x : X) x = U(rng);
    std::vector<int> cflags = row.cflags;
    const std::vector<double> W = second_block(r, row.q, row.PA, row.PB, row.PC, cflags, X, row.E0max);
    if (row.E0max < 0) {
      EXPECT_EQ(W, X);
      EXPECT_EQ(cflags, row.cflags);
      continue;
    }
    const int pos[3] = {row.PA, row.PB, row.PC};
    auto added = [&](int P) {
      for (int a : row.added)
        if (a == P) return true;
      return false;
    };
    for (int ia = 0; ia < npa; ++ia) {
      const bool screened = ia == 1;
      for (int u = 0; u < na; ++u)
        for (int v = 0; v < nb; ++v) {
          const std::size_t sl = ia + npa * (u + std::size_t(na) * v);
          const double* rf = ref.data() + 81 * sl;
          const double* w = W.data() + std::size_t(n3) * n3 * sl;
          const double* x = X.data() + std::size_t(n3) * n3 * sl;
          // Fold the reference onto the row's positions.
          std::vector<double> want(std::size_t(n3) * n3, 0.0);
          std::vector<bool> touched(std::size_t(n3) * n3, false);
          for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
              for (int s = 0; s < 3; ++s)
                for (int t = 0; t < 3; ++t) {
                  const std::size_t e = 3 * (pos[a] - 1) + s + n3 * std::size_t(3 * (pos[b] - 1) + t);
                  want[e] += screened ? 0.0 : rf[3 * a + s + 9 * (3 * b + t)];
                  touched[e] = true;
                }
          for (int P = 1; P <= row.q; ++P)
            for (int Q = 1; Q <= row.q; ++Q)
              for (int s = 0; s < 3; ++s)
                for (int t = 0; t < 3; ++t) {
                  const std::size_t e = 3 * (P - 1) + s + n3 * std::size_t(3 * (Q - 1) + t);
                  double expect = x[e];  // not this centre's blocks
                  if (touched[e]) expect = (added(P) && added(Q) ? x[e] : 0.0) + want[e];
                  EXPECT_NEAR(w[e], expect, 1e-12 * (1 + std::abs(expect)))
                      << "pair " << ia << " component " << u << "," << v << " entry " << P << "," << Q;
                }
        }
    }
    for (int P : {row.PA, row.PB, row.PC}) EXPECT_EQ(cflags[P - 1], -1);
  }
}

}  // namespace
