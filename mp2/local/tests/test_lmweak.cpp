// The multipole estimate of the weak pairs' exchange matrices.
//  LmWeak.Dipoles     aligned dipoles along n give -2 mu_a mu_b / R^3,
//      perpendicular ones mu_a . mu_b / R^3 (no quadrupole)
//  LmWeak.Symmetries  the pair (j, i) with n reversed gives the transpose;
//      moments about another origin (second moments and centroids shifted
//      together) give the same matrix
//  LmWeak.Prune       lmdomprunel leaves well-conditioned domains as they
//      were, one diagonalisation each
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "mp2/local/lmweak.h"
#include "tests/support/xaltest.h"

namespace {

class LmWeak : public xaltest::FreshJob {};

// Moments of two orbitals (columns 1, 2) with ncf functions.
struct Moments {
  int ncf = 0;
  std::array<std::vector<double>, 3> mu;
  std::array<std::vector<double>, 6> q;
  xal::LmpMoments view() const {
    return {{mu[0].data(), mu[1].data(), mu[2].data()},
            {q[0].data(), q[1].data(), q[2].data(), q[3].data(), q[4].data(), q[5].data()},
            ncf};
  }
};

// Second moments X_de = Q_de + c_e mu_d + c_d mu_e from moments about the
// centroid Q and the centroid c of each orbital.
Moments make(int ncf, const std::vector<std::array<double, 3>>& mu, const std::vector<std::array<double, 6>>& Q,
             const std::array<std::array<double, 3>, 2>& c) {
  Moments m;
  m.ncf = ncf;
  for (auto& v : m.mu) v.assign(std::size_t(2 * ncf), 0.0);
  for (auto& v : m.q) v.assign(std::size_t(2 * ncf), 0.0);
  const int d1[6] = {0, 0, 0, 1, 1, 2}, d2[6] = {0, 1, 2, 1, 2, 2};
  for (int o = 0; o < 2; ++o)
    for (int a = 0; a < ncf; ++a) {
      const std::size_t at = std::size_t(a + ncf * o), k = std::size_t(a + ncf * o);
      for (int d = 0; d < 3; ++d) m.mu[std::size_t(d)][at] = mu[k][std::size_t(d)];
      for (int e = 0; e < 6; ++e)
        m.q[std::size_t(e)][at] = Q[k][std::size_t(e)] + c[std::size_t(o)][std::size_t(d2[e])] * mu[k][std::size_t(d1[e])] +
                                  c[std::size_t(o)][std::size_t(d1[e])] * mu[k][std::size_t(d2[e])];
    }
  return m;
}

TEST_F(LmWeak, Dipoles) {
  const double R = 10.0, ma = 0.3, mb = -0.7;
  const std::vector<std::int16_t> l = {1};
  for (const bool aligned : {true, false}) {
    const int d = aligned ? 2 : 0;
    std::vector<std::array<double, 3>> mu(2, {0, 0, 0});
    mu[0][std::size_t(d)] = ma;
    mu[1][std::size_t(d)] = mb;
    const Moments m = make(1, mu, std::vector<std::array<double, 6>>(2, {0, 0, 0, 0, 0, 0}), {{{0, 0, 0}, {0, 0, R}}});
    std::vector<double> K(1);
    xal::lmmultk(K, m.view(), 1, 2, l, l, 1, 1, 1 / (R * R * R), 1 / (R * R * R * R), {0, 0, 1}, {0, 0, 0}, {0, 0, R});
    EXPECT_NEAR(K[0], (aligned ? -2.0 : 1.0) * ma * mb / (R * R * R), 1e-17) << aligned;
  }
}

TEST_F(LmWeak, Symmetries) {
  std::mt19937 g(3);
  std::uniform_real_distribution<double> u(-1, 1);
  const int ncf = 3;
  std::vector<std::array<double, 3>> mu(6);
  std::vector<std::array<double, 6>> Q(6);
  for (auto& v : mu)
    for (double& x : v) x = u(g);
  for (auto& v : Q)
    for (double& x : v) x = u(g);
  const std::array<double, 3> ci = {0.5, -1.0, 2.0}, cj = {6.5, 3.0, -4.0};
  std::array<double, 3> n;
  double R = 0.0;
  for (int d = 0; d < 3; ++d) R += (cj[std::size_t(d)] - ci[std::size_t(d)]) * (cj[std::size_t(d)] - ci[std::size_t(d)]);
  R = std::sqrt(R);
  for (int d = 0; d < 3; ++d) n[std::size_t(d)] = (cj[std::size_t(d)] - ci[std::size_t(d)]) / R;
  const std::vector<std::int16_t> li = {1, 3}, lj = {2, 3, 1};
  const double r3 = 1 / (R * R * R), r4 = r3 / R;
  const Moments m = make(ncf, mu, Q, {ci, cj});
  std::vector<double> K(6), KT(6);
  xal::lmmultk(K, m.view(), 1, 2, li, lj, 2, 3, r3, r4, n, ci, cj);
  xal::lmmultk(KT, m.view(), 2, 1, lj, li, 3, 2, r3, r4, {-n[0], -n[1], -n[2]}, cj, ci);
  for (int r = 0; r < 2; ++r)
    for (int s = 0; s < 3; ++s) EXPECT_NEAR(K[std::size_t(r + 2 * s)], KT[std::size_t(s + 3 * r)], 1e-14);
  // the origin moved by t: the same moments about the centroids
  const std::array<double, 3> t = {3.0, -2.0, 7.5};
  std::array<double, 3> ci2 = ci, cj2 = cj;
  for (int d = 0; d < 3; ++d) {
    ci2[std::size_t(d)] += t[std::size_t(d)];
    cj2[std::size_t(d)] += t[std::size_t(d)];
  }
  const Moments m2 = make(ncf, mu, Q, {ci2, cj2});
  std::vector<double> K2(6);
  xal::lmmultk(K2, m2.view(), 1, 2, li, lj, 2, 3, r3, r4, n, ci2, cj2);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(K2[std::size_t(k)], K[std::size_t(k)], 1e-13);
  EXPECT_GT(std::fabs(K[0]), 1e-6);
}

TEST_F(LmWeak, Prune) {
  xaltest::alloc_pool(100000);
  const int nb = 3;
  const std::vector<double> ovl = {1.0, 0.1, 0.0, 0.1, 1.0, 0.2, 0.0, 0.2, 1.0};
  std::vector<std::int16_t> lists = {1, 2, 3, 2, 3, 0}, sizes = {3, 2};
  int count = 0;
  double secs = 0.0;
  xal::lmdomprunel(nb, 2, 1, lists, sizes, ovl.data(), 1e-7, count, secs);
  EXPECT_EQ(sizes, (std::vector<std::int16_t>{3, 2}));
  EXPECT_EQ(lists, (std::vector<std::int16_t>{1, 2, 3, 2, 3, 0}));
  EXPECT_EQ(count, 2);
}

}  // namespace
