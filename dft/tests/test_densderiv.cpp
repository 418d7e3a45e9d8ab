// The batch density routines D2RhoPtC, Rho1PtC and DRhoNucC on water in a
// small basis (lists from AODer2 and AOSortD2, one point far from every
// atom with no entries):
//  Point       g and H against five-point differences of the landed RhoPtC
//              and DRhoPtC with the points moved; one function's closed
//              forms; an empty point overwritten with zeros
//  FirstOrder  R(k) = c4 times the landed RhoPtC of D1_k at thr 0; the
//              screens as a table on a hand-made point (entry test admits
//              equality, pair and diagonal tests strict); added to
//  Nuclear     N1 against five-point differences of RhoPtC with a nucleus
//              moved (its functions with it), N2 blocks A <= B against
//              differences of N1; A > B blocks never written; cross terms
//              kept when the one-centre test drops everything; the one-centre
//              test as a table on a hand-made point; added to
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "dft/aosort.h"
#include "dft/aoval.h"
#include "dft/densderiv.h"
#include "dft/hesblocks.h"
#include "dft/rhofock.h"
#include "dft/tests/dens_fixture.h"
#include "tests/support/xaltest.h"

namespace {

using dftfix::Vec;

// Points around water (bohr); the last is far from every atom.
const Vec kPoints = {0.3, 0.2, 0.1,  0.5, 1.0, 0.9,  -0.4, -1.2, 1.3,
                     1.0, 0.5, -0.8, 0.0, 0.1, -0.3, 15.0, 15.0, 15.0};
constexpr int kNpts = 6;
constexpr int kNat = 3;

struct Lists {
  std::vector<int> ipt, idx;
  Vec val, grd, der2, vmax;
};

// The significant-function lists of the points at the nuclei xnuc.
Lists lists(const aofix::Basis& b, const Vec& xnuc, const Vec& pts) {
  const int np = int(pts.size() / 3), ncf = b.ncf;
  const std::size_t o = std::size_t(np) * std::size_t(ncf);
  Lists l;
  l.val.assign(o, 0.0);
  l.grd.assign(3 * o, 0.0);
  l.der2.assign(6 * o, 0.0);
  l.vmax.assign(std::size_t(np), 0.0);
  l.ipt.assign(std::size_t(np) + 1, 0);
  l.idx.assign(o, 0);
  xal::AODer2(np, b.ncs, ncf, pts.data(), xnuc.data(), b.prinorm.data(), b.bas.data(), b.inx.data(),
              70.0, b.expmin.data(), l.val.data(), l.grd.data(), l.der2.data());
  xal::AOSortD2(np, ncf, 0.0, l.val.data(), l.grd.data(), l.der2.data(), l.ipt.data(), l.idx.data(),
                l.val.data(), l.grd.data(), l.der2.data(), l.vmax.data());
  return l;
}

class DensDeriv : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    bas = aofix::make_basis(dftfix::water_shells(), dftfix::kWater);
    std::mt19937 gen(91);
    d = dftfix::random_density(gen, bas.ncf, 4, 1.0);
    map.assign(std::size_t(bas.ncf), 0);
    xal::BasAtMap(bas.ncf, bas.ncs, bas.inx.data(), map.data());
  }
  Vec rho(const Vec& xnuc, const Vec& pts, const Vec& dm) const {
    const Lists l = lists(bas, xnuc, pts);
    Vec r(pts.size() / 3);
    xal::RhoPtC(int(r.size()), bas.ncf, l.ipt.data(), dm.data(), l.val.data(), l.idx.data(),
                r.data());
    return r;
  }
  // The full density gradient by the landed DRhoPtC (which gives half of it).
  Vec grad(const Vec& pts) const {
    const Lists l = lists(bas, dftfix::kWater, pts);
    const int np = int(pts.size() / 3);
    Vec r(std::size_t(np), 1.0), g(3 * std::size_t(np));
    xal::DRhoPtC(np, bas.ncf, 0.0, l.ipt.data(), d.data(), l.val.data(), l.grd.data(), l.idx.data(),
                 r.data(), g.data());
    for (double& x : g) x *= 2.0;
    return g;
  }
  Vec nuc1(const Vec& xnuc) const {
    const Lists l = lists(bas, xnuc, kPoints);
    const Vec c3(kNpts, 1.0);
    Vec n1(3 * kNat * std::size_t(kNpts), 0.0), n2(9 * kNat * kNat * std::size_t(kNpts), 0.0);
    xal::DRhoNucC(kNpts, kNat, map.data(), 0.0, d.data(), l.ipt.data(), l.val.data(), l.grd.data(),
                  l.der2.data(), l.idx.data(), c3.data(), n1.data(), n2.data());
    return n1;
  }
  aofix::Basis bas;
  Vec d;
  std::vector<int> map;
};

// Five-point derivative of f along a step h of the value behind `at`.
// The oxygen core functions are steep: the steps are 2.5e-4 bohr and the
// tolerances relative to max(1, |value|).
constexpr double kStep = 2.5e-4;
double tol(double rel, double ref) { return rel * std::max(1.0, std::abs(ref)); }

template <class F>
Vec five_point(double h, double& at, F&& f) {
  const double x0 = at;
  Vec r;
  const double s[4] = {2.0, 1.0, -1.0, -2.0}, c[4] = {-1.0, 8.0, -8.0, 1.0};
  for (int k = 0; k < 4; ++k) {
    at = x0 + s[k] * h;
    const Vec v = f();
    if (r.empty()) r.assign(v.size(), 0.0);
    for (std::size_t i = 0; i < v.size(); ++i) r[i] += c[k] * v[i] / (12.0 * h);
  }
  at = x0;
  return r;
}

TEST_F(DensDeriv, PointDerivativesMatchDifferences) {
  const Lists l = lists(bas, dftfix::kWater, kPoints);
  ASSERT_EQ(l.ipt[kNpts], l.ipt[kNpts - 1]) << "the far point has entries";
  Vec g(3 * kNpts, 7.0), h(6 * kNpts, 7.0);
  xal::D2RhoPtC(kNpts, d.data(), l.ipt.data(), l.val.data(), l.grd.data(), l.der2.data(),
                l.idx.data(), g.data(), h.data());
  const int uv[6][2] = {{0, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}, {2, 2}};
  for (int p = 0; p < kNpts; ++p) {
    Vec pt(kPoints.begin() + 3 * p, kPoints.begin() + 3 * p + 3);
    for (int c = 0; c < 3; ++c) {
      const Vec dr =
          five_point(kStep, pt[std::size_t(c)], [&] { return rho(dftfix::kWater, pt, d); });
      EXPECT_NEAR(g[std::size_t(3 * p + c)], dr[0], tol(1.0e-9, dr[0]))
          << "point " << p << " c " << c;
    }
    for (int k = 0; k < 6; ++k) {
      const int u = uv[k][0], v = uv[k][1];
      const Vec dg = five_point(kStep, pt[std::size_t(u)], [&] { return grad(pt); });
      EXPECT_NEAR(h[std::size_t(6 * p + k)], dg[std::size_t(v)], tol(1.0e-8, dg[std::size_t(v)]))
          << "point " << p << " uv " << k;
    }
  }
  for (int c = 0; c < 3; ++c) EXPECT_EQ(g[std::size_t(3 * (kNpts - 1) + c)], 0.0);
  for (int c = 0; c < 6; ++c) EXPECT_EQ(h[std::size_t(6 * (kNpts - 1) + c)], 0.0);
}

TEST(DensDerivForms, OneFunctionIsTheSquare) {
  const int ipt[2] = {0, 1}, idx[1] = {1};
  const double d[1] = {1.0}, val[1] = {0.3}, grd[3] = {0.1, -0.2, 0.5};
  const double der2[6] = {0.7, -0.4, 0.25, 0.6, -0.9, 1.1};
  double g[3], h[6];
  xal::D2RhoPtC(1, d, ipt, val, grd, der2, idx, g, h);
  for (int c = 0; c < 3; ++c) EXPECT_DOUBLE_EQ(g[c], 2.0 * val[0] * grd[c]);
  const int uv[6][2] = {{0, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}, {2, 2}};
  for (int k = 0; k < 6; ++k)
    EXPECT_DOUBLE_EQ(h[k], 2.0 * (val[0] * der2[k] + grd[uv[k][0]] * grd[uv[k][1]])) << k;
}

TEST_F(DensDeriv, FirstOrderDensitiesAreTheMatricesDensities) {
  constexpr int kN = 2, kL = 3 * kN;
  const Lists l = lists(bas, dftfix::kWater, kPoints);
  const std::size_t ntri = std::size_t(bas.ncf) * std::size_t(bas.ncf + 1) / 2;
  std::mt19937 gen(5);
  std::vector<Vec> dk;
  Vec d1(kL * ntri), dhat(std::size_t(bas.ncf), 1.0);
  for (int k = 0; k < kL; ++k) {
    dk.push_back(dftfix::random_density(gen, bas.ncf, 3, 0.5 + 0.1 * k));
    for (std::size_t q = 0; q < ntri; ++q) d1[std::size_t(k) + kL * q] = dk.back()[q];
  }
  Vec c3(kNpts, 1.0), c4(kNpts);
  for (int p = 0; p < kNpts; ++p) c4[std::size_t(p)] = 0.5 + 0.25 * p;
  Vec r(kL * std::size_t(kNpts), 0.125);
  for (int pass = 1; pass <= 2; ++pass) {
    xal::Rho1PtC(kNpts, kN, 0.0, l.ipt.data(), d1.data(), dhat.data(), l.val.data(), l.idx.data(),
                 c3.data(), c4.data(), r.data());
    for (int k = 0; k < kL; ++k) {
      const Vec ref = rho(dftfix::kWater, kPoints, dk[std::size_t(k)]);
      for (int p = 0; p < kNpts; ++p)
        EXPECT_NEAR(r[std::size_t(k + kL * p)],
                    0.125 + pass * c4[std::size_t(p)] * ref[std::size_t(p)], 1.0e-13)
            << "call " << pass << " k " << k << " point " << p;
    }
  }
}

TEST(DensDerivScreens, FirstOrderTests) {
  // One point, functions 1 and 2 (values 0.5, 0.25), c4 = 2, dhat 1, one
  // perturbation group: the diagonal of 1 adds 0.5 D1(11), the pair 0.5
  // D1(21), the diagonal of 2 0.125 D1(22); the entry tests are thr <= 2
  // c3 (1, 0.5), the pair test thr < 0.5, the diagonal ones thr < 0.5 and
  // thr < 0.125.
  struct Case {
    double thr, c3;
    bool diag1, pair, diag2;
  };
  const Case cases[] = {
      {0.0, 1.0, true, true, true},     {0.125, 1.0, true, true, false},
      {0.4, 1.0, true, true, false},    {0.5, 1.0, false, false, false},
      {0.25, 0.25, true, true, false},   // entry 2 at equality is used
      {0.26, 0.25, true, false, false},  // entry 2 dropped
  };
  const int ipt[2] = {0, 2}, idx[2] = {1, 2};
  const double val[2] = {0.5, 0.25}, dhat[2] = {1.0, 1.0}, c4[1] = {2.0};
  const double d1[9] = {1, 2, 3, 10, 20, 30, 100, 200, 300};
  for (const Case& c : cases) {
    double r[3] = {0.0, 0.0, 0.0};
    const double c3[1] = {c.c3};
    xal::Rho1PtC(1, 1, c.thr, ipt, d1, dhat, val, idx, c3, c4, r);
    for (int k = 0; k < 3; ++k) {
      const double ref = (c.diag1 ? 0.5 * d1[k] : 0.0) + (c.pair ? 0.5 * d1[3 + k] : 0.0) +
                         (c.diag2 ? 0.125 * d1[6 + k] : 0.0);
      EXPECT_EQ(r[k], ref) << "thr " << c.thr << " c3 " << c.c3 << " k " << k;
    }
  }
}

TEST_F(DensDeriv, NuclearDerivativesMatchDifferences) {
  constexpr std::size_t n3 = 3 * kNat, nn = n3 * n3;
  const Lists l = lists(bas, dftfix::kWater, kPoints);
  const Vec c3(kNpts, 1.0);
  constexpr double kSentinel = 0.375;
  Vec n1(n3 * kNpts, kSentinel), n2(nn * kNpts, kSentinel);
  xal::DRhoNucC(kNpts, kNat, map.data(), 0.0, d.data(), l.ipt.data(), l.val.data(), l.grd.data(),
                l.der2.data(), l.idx.data(), c3.data(), n1.data(), n2.data());
  Vec xnuc = dftfix::kWater;
  for (std::size_t q = 0; q < n3; ++q) {
    const Vec dr = five_point(kStep, xnuc[q], [&] { return rho(xnuc, kPoints, d); });
    const Vec dn = five_point(kStep, xnuc[q], [&] { return nuc1(xnuc); });
    for (int p = 0; p < kNpts; ++p) {
      EXPECT_NEAR(n1[q + n3 * p] - kSentinel, dr[std::size_t(p)], tol(1.0e-9, dr[std::size_t(p)]))
          << "coord " << q << " point " << p;
      for (std::size_t r = 0; r < n3; ++r) {
        const double got = n2[r + n3 * q + nn * p] - kSentinel;
        if (r / 3 <= q / 3)
          EXPECT_NEAR(got, dn[r + n3 * p], tol(1.0e-8, dn[r + n3 * p]))
              << "row " << r << " col " << q << " point " << p;
        else
          EXPECT_EQ(got, 0.0) << "block A > B written: row " << r << " col " << q;
      }
    }
  }
}

TEST_F(DensDeriv, NuclearCrossTermsIgnoreTheTest) {
  constexpr std::size_t n3 = 3 * kNat, nn = n3 * n3;
  const Lists l = lists(bas, dftfix::kWater, kPoints);
  const Vec c3(kNpts, 1.0);
  Vec n1a(n3 * kNpts, 0.0), n2a(nn * kNpts, 0.0), n1b = n1a, n2b = n2a;
  xal::DRhoNucC(kNpts, kNat, map.data(), 0.0, d.data(), l.ipt.data(), l.val.data(), l.grd.data(),
                l.der2.data(), l.idx.data(), c3.data(), n1a.data(), n2a.data());
  xal::DRhoNucC(kNpts, kNat, map.data(), 1.0e300, d.data(), l.ipt.data(), l.val.data(),
                l.grd.data(), l.der2.data(), l.idx.data(), c3.data(), n1b.data(), n2b.data());
  EXPECT_TRUE(std::all_of(n1b.begin(), n1b.end(), [](double x) { return x == 0.0; }));
  double diag = 0.0;
  for (int p = 0; p < kNpts; ++p)
    for (std::size_t c = 0; c < n3; ++c)
      for (std::size_t r = 0; r < n3; ++r) {
        const std::size_t at = r + n3 * c + nn * p;
        if (r / 3 < c / 3) {
          EXPECT_EQ(n2b[at], n2a[at]) << "off-diagonal block " << r << " " << c;
        } else if (r / 3 == c / 3) {
          diag = std::max(diag, std::abs(n2b[at]));
        }
      }
  EXPECT_GT(diag, 1.0e-3) << "diagonal blocks lost their cross terms";

  // Added to: a second call doubles.
  Vec n1c = n1a, n2c = n2a;
  xal::DRhoNucC(kNpts, kNat, map.data(), 0.0, d.data(), l.ipt.data(), l.val.data(), l.grd.data(),
                l.der2.data(), l.idx.data(), c3.data(), n1c.data(), n2c.data());
  for (std::size_t i = 0; i < n1c.size(); ++i)
    EXPECT_NEAR(n1c[i], 2.0 * n1a[i], tol(1.0e-13, n1a[i]));
  for (std::size_t i = 0; i < n2c.size(); ++i)
    EXPECT_NEAR(n2c[i], 2.0 * n2a[i], tol(1.0e-13, n2a[i]));
}

TEST(DensDerivScreens, NuclearOneCentreTest) {
  // Function 1 on atom 1 (value 0.5), function 2 on atom 2 (0.25), D =
  // (1; 0.5, 2), c3 = 1: t of the pairs (1,1) 1, (1,2) 0.25, (2,1) 0.5,
  // (2,2) 1; the test thr <= |t| admits equality. tsum: the t of the
  // passing pairs of each function.
  struct Case {
    double thr, tsum1, tsum2;
  };
  const Case cases[] = {{0.25, 1.25, 1.5}, {0.3, 1.0, 1.5}, {0.5, 1.0, 1.5},
                        {0.6, 1.0, 1.0},   {1.0, 1.0, 1.0}, {1.1, 0.0, 0.0}};
  const int ipt[2] = {0, 2}, idx[2] = {1, 2}, map[2] = {1, 2};
  const double d[3] = {1.0, 0.5, 2.0}, val[2] = {0.5, 0.25}, c3[1] = {1.0};
  const double grd[6] = {0.5, -0.25, 1.0, 0.125, 0.75, -0.5};
  const double der2[12] = {1, 2, 3, 4, 5, 6, 0.5, 0.25, -1, 2, -3, 0.75};
  for (const Case& c : cases) {
    double n1[6] = {}, n2[36] = {};
    xal::DRhoNucC(1, 2, map, c.thr, d, ipt, val, grd, der2, idx, c3, n1, n2);
    for (int u = 0; u < 3; ++u) {
      EXPECT_EQ(n1[u], -grd[u] * c.tsum1) << "thr " << c.thr;
      EXPECT_EQ(n1[3 + u], -grd[3 + u] * c.tsum2) << "thr " << c.thr;
    }
    // Block (2, 2): its one-centre part and the cross term of (2, 2).
    const int kD2[3][3] = {{0, 1, 3}, {1, 2, 4}, {3, 4, 5}};
    for (int v = 0; v < 3; ++v)
      for (int u = 0; u < 3; ++u)
        EXPECT_EQ(n2[3 + u + 6 * (3 + v)],
                  der2[6 + kD2[u][v]] * c.tsum2 + grd[3 + u] * grd[3 + v] * 4.0)
            << "thr " << c.thr;
  }
}

}  // namespace
