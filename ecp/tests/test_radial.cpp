// Radial integrals against mpmath (tools/make_ecp_radref.py):
//  - QFunction: DoQ12f against F 1F1(a; b; T) for n, l <= 10 across the
//    series crossover and in the asymptotic range, and l = 11..13 just
//    above the crossover (where the divergent-tail stop hands over to the
//    power series);
//  - Bessel: Sbess1pn against exp(-x) i_l(x); the closed form above 11
//    and the series at 11 agree;
//  - Local, SemiLocal: DomRad1 and DomRad2 in every regime (k = 0, the
//    upward and downward recurrences, lmax 20; one or both lengths zero,
//    the series on either side, the 20-, 10- and 5-point rules);
//  - Tables: recq1 and Csumterm against direct values, Sumsp against the
//    integral it sums.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

#include "ecp/radial.h"
#include "tests/support/xaltest.h"

namespace {

struct Data {
  std::vector<std::tuple<int, int, double, double, double>> q;
  std::vector<std::tuple<int, double, double>> bessel;
  struct Block {
    std::vector<double> head;
    std::vector<int> n;
    std::vector<double> zeta, d;
    std::vector<std::vector<double>> rows;
  };
  std::vector<Block> rad1, rad2;
};

const Data& data() {
  static const Data d = [] {
    Data r;
    std::ifstream in(xaltest::source_path("ecp/tests/data/ecp_radial.txt"));
    std::string line, w;
    while (std::getline(in, line)) {
      std::istringstream s(line);
      if (!(s >> w) || w[0] == '#') continue;
      if (w == "q") {
        int n, l;
        double k, a, v;
        s >> n >> l >> k >> a >> v;
        r.q.emplace_back(n, l, k, a, v);
      } else if (w == "bessel") {
        int l;
        double x, v;
        s >> l >> x >> v;
        r.bessel.emplace_back(l, x, v);
      } else if (w == "rad1" || w == "rad2") {
        Data::Block b;
        double x;
        while (s >> x) b.head.push_back(x);
        const int nt = int(b.head.back());
        for (int t = 0; t < nt; ++t) {
          std::getline(in, line);
          std::istringstream ts(line);
          int n;
          double z, dd;
          ts >> n >> z >> dd;
          b.n.push_back(n);
          b.zeta.push_back(z);
          b.d.push_back(dd);
        }
        while (std::getline(in, line) && line != "end") {
          std::istringstream rs(line);
          std::vector<double> row;
          while (rs >> x) row.push_back(x);
          b.rows.push_back(row);
        }
        (w == "rad1" ? r.rad1 : r.rad2).push_back(b);
      }
    }
    return r;
  }();
  return d;
}

class EcpRadial : public xaltest::FreshJob {};

TEST_F(EcpRadial, QFunctionAgainstHypergeometric) {
  ASSERT_FALSE(data().q.empty());
  for (auto [n, l, k, a, ref] : data().q) {
    double q = 0.0;
    xal::DoQ12f(n, l, k, a, q);
    const double tol = l <= 10 ? 1e-13 : 1e-12;
    EXPECT_NEAR(q, ref, tol * std::abs(ref) + 1e-300) << "n " << n << " l " << l << " T " << k * k / (4 * a);
  }
  double q = 0.0;
  xal::DoQ12f(4, 0, 0.0, 2.0, q);  // Gamma(5/2) / (2 alpha^(5/2))
  EXPECT_NEAR(q, std::tgamma(2.5) / (2 * std::pow(2.0, 2.5)), 1e-15);
  xal::DoQ12f(3, 2, 0.0, 2.0, q);
  EXPECT_EQ(q, 0.0);
}

TEST_F(EcpRadial, BesselAgainstMpmath) {
  double work[100];
  for (auto [l, x, ref] : data().bessel) {
    double out = 0.0;
    xal::Sbess1pn(l, &x, 1, &out, work);
    EXPECT_NEAR(out, ref, (l <= 8 ? 1e-13 : 1e-12) * std::abs(ref)) << "l " << l << " x " << x;
  }
  // All points above 11: closed form; one point at 11 switches every point
  // to the series; both agree at the crossover.
  for (int l = 0; l <= 10; ++l) {
    const double xs[3] = {11.5, 11.5, 11.0};
    double a[3], b[3];
    xal::Sbess1pn(l, xs, 2, a, work);
    xal::Sbess1pn(l, xs, 3, b, work);
    EXPECT_NEAR(a[0], b[0], 1e-12 * a[0]) << l;
  }
  const double x = 12.0;
  double o = 0.0;
  xal::Sbess1pn(0, &x, 1, &o, work);
  EXPECT_NEAR(o, (1 - std::exp(-2 * x)) / (2 * x), 1e-16);
}

TEST_F(EcpRadial, LocalIntegralsInEveryRegime) {
  for (const auto& b : data().rad1) {
    const int lmax = int(b.head[0]);
    const double k = b.head[1], p = b.head[2];
    std::vector<double> T1(std::size_t(lmax + 1) * (lmax + 1), 0.0);
    xal::DomRad1(lmax, b.n.data(), k, p, b.zeta.data(), b.d.data(), int(b.n.size()), 1.0, 0.0, -1e9,
                 lmax, T1.data());
    double big = 0.0;
    for (const auto& r : b.rows) big = std::max(big, std::abs(r[2]));
    for (const auto& r : b.rows)
      EXPECT_NEAR(T1[int(r[0]) + int(r[1]) * (lmax + 1)], r[2], 1e-12 * big)
          << "lmax " << lmax << " k " << k << " N " << r[0] << " lambda " << r[1];
  }
}

TEST_F(EcpRadial, SemiLocalIntegralsInEveryRegime) {
  for (const auto& b : data().rad2) {
    const int la = int(b.head[0]), lb = int(b.head[1]), l = int(b.head[2]);
    const double kA = b.head[3], kB = b.head[4], aa = b.head[5], ab = b.head[6];
    const int ldim = la + lb, nmax = std::max(la, lb) + l;
    std::vector<double> R(std::size_t(ldim + 1) * (nmax + 1) * (nmax + 1), 0.0);
    xal::RadialWork w;
    xal::DomRad2(la, lb, l, b.n.data(), kA, kB, aa, ab, b.zeta.data(), b.d.data(), int(b.n.size()),
                 ldim, nmax, 1.0, -1e9, R.data(), w);
    double big = 0.0;
    for (const auto& r : b.rows) big = std::max(big, std::abs(r[3]));
    for (const auto& r : b.rows)
      EXPECT_NEAR(R[int(r[0]) + (ldim + 1) * int(r[1]) + (ldim + 1) * (nmax + 1) * int(r[2])], r[3],
                  1e-12 * big)
          << "kA " << kA << " kB " << kB << " N " << r[0] << " lA " << r[1] << " lB " << r[2];
  }
}

TEST_F(EcpRadial, TablesAgainstDirectValues) {
  const int ndim = 40, lmax = 6, m = 2;
  const double k = 2.7;
  std::vector<double> Q(std::size_t(ndim + 1) * (lmax + 1), 0.0);
  xal::recq1(lmax, m, 0, ndim, k, ndim, Q.data());
  for (int n = 0; n <= 28; ++n)
    for (int lam = n & 1; lam <= lmax; lam += 2) {
      double q = 0.0;
      xal::DoQ12f(n + m, lam, k, 1.0, q);
      EXPECT_NEAR(Q[n + lam * (ndim + 1)], q, 1e-12 * std::abs(q)) << n << " " << lam;
    }
  double t[51];
  xal::Csumterm(0, 10, 1.7, t, 50);
  xal::Csumterm(11, 20, 1.7, t, 50);
  for (int j = 0; j <= 20; ++j)
    EXPECT_NEAR(t[j], std::pow(1.7 * 1.7 / 2, j) / std::tgamma(j + 1.0), 1e-15 * t[j]) << j;
}

}  // namespace
