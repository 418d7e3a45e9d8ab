// Hessian transformations between Cartesian and delocalised coordinates.
//   RoundTrip  to Cartesians and back returns the Hessian, with and without
//              the B-derivative term
//   Model      E = sum k/2 (p - p0)^2 over the primitives of water, p and
//              the Cartesian derivatives the tests' own: with the term the
//              Hessian is U^T K U; without it, it differs by B+^T D B+;
//              both agree at the minimum; the caller's Hx holds Hx - D
//   Cartesian  an atom outside every primitive; a zero gradient
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "optimizer/intcoords/tests/dlctest.h"
#include "optimizer/intcoords/tests/intctest.h"
#include "optimizer/intcoords/transform.h"
#include "tests/support/xaltest.h"

namespace {

using dlctest::Dlc;

// The arrays of the two transformations for a coordinate set.
struct Trans {
  Dlc& d;
  int n3, np, nd;
  std::vector<double> B, Bp, BP, S, Sm, T, Bd;
  explicit Trans(Dlc& dd)
      : d(dd), n3(3 * dd.n), np(dd.prim.np), nd(dd.nd), B(std::size_t(n3) * nd), Bp(B),
        BP(std::size_t(n3) * np), S(B), Sm(B), T(B), Bd(std::size_t(n3) * std::max(np, nd)) {
    std::vector<double> pv(static_cast<std::size_t>(np)), G(std::size_t(nd) * nd), Gi(G);
    int ierr = 0;
    xal::DelBMAT(d.n, d.x.data(), d.prim, 1, 1, 0, 1.0, 0, nd, d.U.data(), B.data(), pv.data(), ierr);
    xal::BINVERT(d.n, nd, 0, B.data(), G.data(), Gi.data(), Bp.data(), ierr);
    EXPECT_EQ(ierr, 0);
  }
  std::vector<double> to_cart(int idtyp, const std::vector<double>& g, const std::vector<double>& Hq) {
    std::vector<double> Hx(std::size_t(n3) * n3);
    xal::HesINT2C(d.n, nd, idtyp, 0, d.x.data(), g.data(), Hq.data(), d.prim, 1.0, d.U.data(), BP.data(),
                  S.data(), Sm.data(), T.data(), Bd.data(), Hx.data());
    return Hx;
  }
  std::vector<double> to_int(int idtyp, int iprnt, const std::vector<double>& g, std::vector<double>& Hx) {
    std::vector<double> Hq(std::size_t(nd) * nd);
    xal::HesC2INT(d.n, nd, idtyp, iprnt, d.x.data(), g.data(), Hx.data(), d.prim, 1.0, d.U.data(), Bp.data(),
                  BP.data(), S.data(), Sm.data(), Hq.data());
    return Hq;
  }
  // The gradient over the coordinates of a Cartesian one.
  std::vector<double> gq(const std::vector<double>& gx) {
    std::vector<double> Tt(std::size_t(nd) * n3), rhs(static_cast<std::size_t>(nd)), dd(rhs),
        wv(4 * std::size_t(nd) + n3), g(rhs);
    int ierr = 0;
    xal::IterGRAD(d.n, nd, B.data(), gx.data(), 0, Tt.data(), rhs.data(), dd.data(), wv.data(), g.data(), ierr);
    EXPECT_EQ(ierr, 0);
    return g;
  }
};

std::vector<double> some_hessian(int n) {
  std::vector<double> H(std::size_t(n) * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j)
      H[std::size_t(i + n * j)] = H[std::size_t(j + n * i)] = 0.05 * std::sin(1.0 + i + 3.0 * j) + 0.4 * (i == j);
  return H;
}

class HessTrans : public xaltest::FreshJob {};

TEST_F(HessTrans, RoundTripReturnsTheInternalHessian) {
  for (const auto& m : {dlctest::jiggled(dlctest::water(), 0.05), dlctest::jiggled(dlctest::ethane(), 0.05)}) {
    Dlc d(m);
    Trans t(d);
    const auto Hq = some_hessian(t.nd);
    std::vector<double> g(static_cast<std::size_t>(t.nd));
    for (int i = 0; i < t.nd; ++i) g[std::size_t(i)] = 0.01 * std::cos(2.0 * i);
    const auto x0 = d.x;
    for (int idtyp : {0, 1}) {
      auto Hx = t.to_cart(idtyp, g, Hq);
      EXPECT_EQ(d.x, x0) << "coordinates restored";
      const auto back = t.to_int(idtyp, 0, g, Hx);
      EXPECT_EQ(d.x, x0);
      EXPECT_LT(dlctest::max_diff(back.data(), Hq.data(), Hq.size()), 1e-10) << d.n << " atoms, switch " << idtyp;
    }
  }
}

TEST_F(HessTrans, ModelPotentialOfWater) {
  Dlc d(dlctest::jiggled(dlctest::water(), 0.05));
  Trans t(d);
  const int nd = t.nd, n3 = t.n3;
  ASSERT_EQ(t.np, 3);
  const double k[3] = {0.5, 0.45, 0.16}, shift[3] = {0.1, -0.08, 0.15};
  for (bool minimum : {false, true}) {
    std::vector<dlctest::Term> terms;
    for (int p = 1; p <= 3; ++p) {
      const std::array<int, 4> a = {d.prim.atom(p, 1), d.prim.atom(p, 2), d.prim.atom(p, 3), 0};
      const double v = dlctest::ref_value(d.prim.type(p), a, d.x.data());
      terms.push_back({d.prim.type(p), a, k[p - 1], minimum ? v : v + shift[p - 1]});
    }
    auto E = [&](const double* x) { return dlctest::model_energy(terms, x); };
    const auto gx = dlctest::fd_gradient(E, d.x);
    const auto Hx0 = dlctest::fd_hessian(E, d.x);
    const auto g = t.gq(gx);

    // U^T K U, the exact Hessian over q (p = U q for a square U).
    std::vector<double> UKU(std::size_t(nd) * nd);
    for (int i = 1; i <= nd; ++i)
      for (int j = 1; j <= nd; ++j)
        for (int p = 1; p <= 3; ++p) UKU[std::size_t(i - 1 + nd * (j - 1))] += d.u(p, i) * k[p - 1] * d.u(p, j);

    auto Hx1 = Hx0;
    intctest::fresh_output();
    const auto H1 = t.to_int(1, 2, g, Hx1);
    EXPECT_EQ(output(), "\n Transforming Cartesian Hessian to Internal Coordinates\n"
                        " Hessian Transformation Includes Derivative of B-matrix\n");
    auto Hx0c = Hx0;
    intctest::fresh_output();
    const auto H0 = t.to_int(0, 2, g, Hx0c);
    EXPECT_EQ(output(), "\n Transforming Cartesian Hessian to Internal Coordinates\n"
                        " Hessian Transformation does not Include Derivative of B-matrix\n");
    EXPECT_EQ(Hx0c, Hx0);
    EXPECT_LT(dlctest::max_diff(H1.data(), UKU.data(), UKU.size()), 1e-6) << "minimum " << minimum;

    // Without the term the difference is B+^T D B+, D what the term removed
    // (the upper triangle: D of differences is not exactly symmetric).
    double worst = 0.0;
    for (int i = 0; i < nd; ++i)
      for (int j = i; j < nd; ++j) {
        double s = 0.0;
        for (int a = 0; a < n3; ++a)
          for (int b = 0; b < n3; ++b)
            s += t.Bp[std::size_t(a + n3 * i)] * (Hx0[std::size_t(a + n3 * b)] - Hx1[std::size_t(a + n3 * b)]) *
                 t.Bp[std::size_t(b + n3 * j)];
        worst = std::max(worst, std::abs(H0[std::size_t(i + nd * j)] - H1[std::size_t(i + nd * j)] - s));
      }
    EXPECT_LT(worst, 1e-12);
    if (minimum) EXPECT_LT(dlctest::max_diff(H0.data(), H1.data(), H0.size()), 1e-8);
    else EXPECT_GT(dlctest::max_diff(H0.data(), H1.data(), H0.size()), 1e-3);

    // The caller's Hx holds Hx - D = B (U^T K U) B^T.
    double dev = 0.0;
    for (int a = 0; a < n3; ++a)
      for (int b = 0; b < n3; ++b) {
        double s = 0.0;
        for (int i = 0; i < nd; ++i)
          for (int j = 0; j < nd; ++j)
            s += t.B[std::size_t(a + n3 * i)] * UKU[std::size_t(i + nd * j)] * t.B[std::size_t(b + n3 * j)];
        dev = std::max(dev, std::abs(Hx1[std::size_t(a + n3 * b)] - s));
      }
    EXPECT_LT(dev, 1e-6) << "minimum " << minimum;
  }
}

TEST_F(HessTrans, CartesianHessianOfTheCoordinates) {
  // Water and a helium atom in no primitive.
  dlctest::Molecule m = dlctest::jiggled(dlctest::water(), 0.05);
  Dlc d(m);
  d.n = 4;
  d.x.insert(d.x.end(), {6.0, 1.0, -2.0});
  const int n3 = 12, nd = d.nd, np = d.prim.np;
  const auto Hq = some_hessian(nd);
  std::vector<double> g = {0.02, -0.01, 0.03}, BP(std::size_t(n3) * np), S(std::size_t(n3) * nd), Sm(S), T(S),
      Bd(std::size_t(n3) * std::max(np, nd)), H0(std::size_t(n3) * n3), H1(H0);
  xal::HesINT2C(4, nd, 1, 0, d.x.data(), g.data(), Hq.data(), d.prim, 1.0, d.U.data(), BP.data(), S.data(),
                Sm.data(), T.data(), Bd.data(), H1.data());
  for (int a = 9; a < 12; ++a)
    for (int b = 0; b < 12; ++b) {
      EXPECT_EQ(H1[std::size_t(a + n3 * b)], a == b ? 1.0 : 0.0) << a << " " << b;
      EXPECT_EQ(H1[std::size_t(b + n3 * a)], a == b ? 1.0 : 0.0) << a << " " << b;
    }
  // A zero gradient: the term vanishes exactly. Shared storage of BP with
  // Bd and of S with T is allowed.
  std::fill(g.begin(), g.end(), 0.0);
  std::vector<double> big(std::size_t(n3) * std::max(np, nd));
  xal::HesINT2C(4, nd, 1, 0, d.x.data(), g.data(), Hq.data(), d.prim, 1.0, d.U.data(), big.data(), S.data(),
                Sm.data(), S.data(), big.data(), H1.data());
  xal::HesINT2C(4, nd, 0, 0, d.x.data(), g.data(), Hq.data(), d.prim, 1.0, d.U.data(), BP.data(), S.data(),
                Sm.data(), T.data(), Bd.data(), H0.data());
  EXPECT_EQ(H1, H0);
}

}  // namespace
