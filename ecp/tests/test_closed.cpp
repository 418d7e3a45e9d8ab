// Pseudopotential matrices against closed forms:
//  - LocalGaussian: one local term d exp(-zeta |r - C|^2) with r-power 2 is
//    a three-centre overlap, shells s to i, three distinct centres;
//  - OnCentre: shells and projectors on the potential's own centre reduce to
//    Gamma-function radial integrals times sphere integrals of harmonics
//    (the sphere integrals by an exact Gauss-Legendre x trapezoid rule).
#include <gtest/gtest.h>

#include <cmath>

#include "ecp/tests/ecpcase.h"
#include "tests/support/gauss_ref.h"
#include "tests/support/xaltest.h"

namespace {

class EcpClosed : public xaltest::FreshJob {};

const int kCart[7] = {1, 2, 5, 7, 8, 9, 10};

// 1-D integral of (x-A)^i (x-B)^j exp(-a(x-A)^2 - b(x-B)^2 - z(x-C)^2).
long double line(int i, int j, long double a, long double A, long double b, long double B,
                 long double z, long double C) {
  const long double p = a + b + z, P = (a * A + b * B + z * C) / p;
  const long double K = a * A * A + b * B * B + z * C * C - p * P * P;
  long double s = 0;
  // (t + P - A)^i (t + P - B)^j, moments of exp(-p t^2).
  for (int u = 0; u <= i; ++u)
    for (int v = 0; v <= j; ++v) {
      const int m = u + v;
      if (m % 2) continue;
      long double bin = 1;
      for (int q = 0; q < u; ++q) bin = bin * (i - q) / (q + 1);
      long double bjn = 1;
      for (int q = 0; q < v; ++q) bjn = bjn * (j - q) / (q + 1);
      const long double mom = std::tgamma((m + 1) / 2.0L) / std::pow(p, (m + 1) / 2.0L);
      s += bin * bjn * std::pow(P - A, i - u) * std::pow(P - B, j - v) * mom;
    }
  return s * std::exp(-K);
}

TEST_F(EcpClosed, LocalGaussianIsThreeCentreOverlap) {
  const std::array<double, 3> A{0.3, -0.5, 0.8}, B{-0.6, 0.7, 0.1}, C{0.2, 0.4, -0.3};
  const double zeta = 1.7, d = 2.3;
  ecptest::Centre c;
  c.atom = 3;
  c.L = 0;  // the local term alone
  c.blocks = {{{2, zeta, d}}};
  for (int la = 0; la <= 6; ++la)
    for (int lb : {0, 1, 3, 6}) {
      xaltest::alloc_pool(1000000);
      ecptest::install_potentials({c});
      ecptest::Case k;
      k.xyz = {A, B, C};
      const double a = 0.9, b = 1.4;
      k.shells = {{1, kCart[la], {a}, {{1.0}}, {}}, {2, kCart[lb], {b}, {{1.0}}, {}}};
      const ecptest::Tables t = ecptest::tables(k);
      const std::vector<double> V = ecptest::psp_matrix(t, 1, 1e-16);
      const auto pa = xaltest::cart_powers(la), pb = xaltest::cart_powers(lb);
      const long double na = std::pow(2 * a / M_PI, 0.75L), nb = std::pow(2 * b / M_PI, 0.75L);
      for (std::size_t i = 0; i < pa.size(); ++i)
        for (std::size_t j = 0; j < pb.size(); ++j) {
          long double ref = d * na * nb;
          for (int x = 0; x < 3; ++x) ref *= line(pa[i][x], pb[j][x], a, A[x], b, B[x], zeta, C[x]);
          const long mu = long(pa.size() + j) + 1, nu = long(i) + 1;
          const double got = V[mu * (mu - 1) / 2 + nu - 1];
          EXPECT_NEAR(got, double(ref), 1e-12 * std::abs(double(ref)) + 1e-16)
              << "l " << la << " " << lb << " components " << i << " " << j;
        }
    }
}

// Sphere integral of Y(l, m) x^i y^j z^k (exact for degree <= 2*40 - 1).
double sphere_moment(int l, int m, std::array<int, 3> e) {
  const int nt = 40, np = 80;
  double s = 0;
  for (int it = 0; it < nt; ++it) {
    // Gauss-Legendre node by Newton.
    long double t = std::cos(M_PI * (it + 0.75L) / (nt + 0.5L)), dp = 0;
    for (int r = 0; r < 100; ++r) {
      long double p0 = 1, p1 = t;
      for (int q = 2; q <= nt; ++q) {
        const long double p2 = ((2 * q - 1) * t * p1 - (q - 1) * p0) / q;
        p0 = p1;
        p1 = p2;
      }
      dp = nt * (t * p1 - p0) / (t * t - 1);
      const long double dt = p1 / dp;
      t -= dt;
      if (std::fabs(double(dt)) < 1e-19) break;
    }
    const double w = double(2 / ((1 - t * t) * dp * dp)) * 2 * M_PI / np;
    const double th = std::acos(double(t)), st = std::sin(th);
    for (int ip = 0; ip < np; ++ip) {
      const double ph = 2 * M_PI * ip / np;
      const double x = st * std::cos(ph), y = st * std::sin(ph), z = double(t);
      const double p = std::sph_legendre(l, std::abs(m), th);
      const double Y = m == 0 ? p : std::sqrt(2.0) * p * (m > 0 ? std::cos(m * ph) : std::sin(-m * ph));
      s += w * Y * std::pow(x, e[0]) * std::pow(y, e[1]) * std::pow(z, e[2]);
    }
  }
  return s;
}

TEST_F(EcpClosed, OnCentreShellsAreGammaSums) {
  // A local term and projectors l = 0..3 with r-powers 0, 1, 2 (LANL2-like).
  ecptest::Centre c;
  c.atom = 1;
  c.L = 4;
  c.blocks = {{{1, 3.1, -2.0}, {2, 0.9, -1.1}},
              {{0, 5.0, 3.0}, {2, 1.2, 4.0}},
              {{1, 2.2, 2.5}},
              {{2, 1.5, -1.7}, {2, 0.7, 0.4}},
              {{2, 0.8, 1.3}}};
  const std::array<double, 3> A{0.1, -0.2, 0.3};
  for (auto [la, lb] : {std::array<int, 2>{0, 0}, {1, 1}, {2, 0}, {2, 2}, {3, 1}, {4, 2}}) {
    xaltest::alloc_pool(1000000);
    ecptest::install_potentials({c});
    ecptest::Case k;
    k.xyz = {A};
    const double a = 0.8, b = 1.3;
    k.shells = {{1, kCart[la], {a}, {{1.0}}, {}}, {1, kCart[lb], {b}, {{1.0}}, {}}};
    const ecptest::Tables t = ecptest::tables(k);
    const std::vector<double> V = ecptest::psp_matrix(t, 1, 1e-16);
    const auto pa = xaltest::cart_powers(la), pb = xaltest::cart_powers(lb);
    const double nn = std::pow(2 * a / M_PI, 0.75) * std::pow(2 * b / M_PI, 0.75);
    // Radial integral of r^2 r^(la+lb) U(r) exp(-(a+b) r^2) for one block.
    auto radial = [&](const std::vector<ecptest::Term>& blk) {
      double s = 0;
      for (const auto& tm : blk) {
        const double m = la + lb + tm.n;  // r^(la+lb) r^(n-2) r^2
        s += tm.d * std::tgamma((m + 1) / 2) / (2 * std::pow(a + b + tm.zeta, (m + 1) / 2));
      }
      return s;
    };
    for (std::size_t i = 0; i < pa.size(); ++i)
      for (std::size_t j = 0; j < pb.size(); ++j) {
        std::array<int, 3> e;
        for (int x = 0; x < 3; ++x) e[x] = pa[i][x] + pb[j][x];
        double ref = radial(c.blocks[0]) * sphere_moment(0, 0, e) * std::sqrt(4 * M_PI);
        for (int l = 0; l < c.L; ++l)
          for (int m = -l; m <= l; ++m)
            ref += radial(c.blocks[1 + l]) * sphere_moment(l, m, pa[i]) * sphere_moment(l, m, pb[j]);
        ref *= nn;
        const long mu = long(pa.size() + j) + 1, nu = long(i) + 1;
        EXPECT_NEAR(V[mu * (mu - 1) / 2 + nu - 1], ref, 1e-12 * (1 + std::abs(ref)))
            << "l " << la << " " << lb << " components " << i << " " << j;
      }
  }
}

}  // namespace
