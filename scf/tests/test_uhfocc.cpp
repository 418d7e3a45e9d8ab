// Fermi occupations and UHF natural orbitals:
// - FermiLev: a gap much wider than T gives the aufbau occupations and the
//   midpoint level; as many electrons as orbitals fills them all (nothing
//   read past the last energy); a small gap gives occupations summing to N
//   with f(eps) at the returned level;
// - fermiocc: zero electrons zero the density and leave the level;
//   D = sum f_k c_k c_k^T;
// - uhfnato on S-orthonormal orbitals: C^T S C = 1, C diag(n) C^T =
//   Da + Db, occupations summing to the electron count, and <S**2> of the
//   determinant against Sz(Sz+1) + Nb - sum |<a_i|b_j>|^2.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/depot.h"
#include "framework/keys.h"
#include "jobfiles/matstore.h"
#include "scf/diagfock.h"
#include "scf/uhfocc.h"
#include "tests/support/xaltest.h"

namespace {

using Vec = std::vector<double>;

class UhfOcc : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(200000);
  }
};

TEST_F(UhfOcc, FermiLevel) {
  const Vec eps = {-1.0, -0.5, 0.3, 0.9};
  Vec occ(4);
  double mu = 0.0;
  xal::FermiLev(4, 2, eps.data(), 0.01, occ.data(), mu);
  EXPECT_NEAR(mu, -0.1, 1e-12);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(occ[size_t(k)], k < 2 ? 1.0 : 0.0, 1e-15);
  xal::FermiLev(4, 4, eps.data(), 0.01, occ.data(), mu);
  for (double f : occ) EXPECT_EQ(f, 1.0);
  EXPECT_GT(mu, eps[3]);
  const Vec close = {-1.0, -0.21, -0.2, 0.5};
  xal::FermiLev(4, 2, close.data(), 0.02, occ.data(), mu);
  double sum = 0.0;
  for (int k = 0; k < 4; ++k) {
    sum += occ[size_t(k)];
    EXPECT_NEAR(occ[size_t(k)], 1.0 / (1.0 + std::exp((close[size_t(k)] - mu) / 0.02)), 1e-12);
  }
  EXPECT_NEAR(sum, 2.0, 1e-10);
  EXPECT_GT(occ[2], 0.3);
}

// S-orthonormal orbitals C = U^-1 V (S = U^T U, V orthogonal), n = 5.
struct Orbitals {
  int n = 5;
  Vec S, C;
};

Orbitals make_orbitals() {
  Orbitals o;
  const int n = o.n;
  xal::setival(xal::key::ncf, n);
  xal::matdef("smat", 's', n, n);
  xal::matdef("tmp", 's', n, n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= i; ++j) {
      xal::matputel("smat", i, j, i == j ? 1.0 : 0.3 / (1.0 + i + j));
      xal::matputel("tmp", i, j, std::sin(1.0 + i * 0.7 + j * 1.3));
    }
  double xlow = 0.0;
  xal::Cholesky("smat", "u", n, xlow);
  xal::U_inverse("u", "uinv", n);
  xal::matdef("ev", 'd', n, n);
  xal::matdef("V", 'q', n, n);
  xal::matdiag("tmp", "ev", "V");
  xal::matdef("coef", 'q', n, n);
  xal::matmult("uinv", "V", "coef");
  o.S.assign(size_t(n * n), 0.0);
  o.C.assign(xal::matview("coef").begin(), xal::matview("coef").end());
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) xal::matgetel("smat", i, j, o.S[size_t((j - 1) * n + i - 1)]);
  return o;
}

// Density of the listed columns (1-based) of C, packed.
void density(const Orbitals& o, std::initializer_list<int> cols, std::string_view name) {
  xal::matdef(name, 's', o.n, o.n);
  for (int i = 1; i <= o.n; ++i)
    for (int j = 1; j <= i; ++j) {
      double s = 0.0;
      for (int k : cols) s += o.C[size_t((k - 1) * o.n + i - 1)] * o.C[size_t((k - 1) * o.n + j - 1)];
      xal::matputel(name, i, j, s);
    }
}

TEST_F(UhfOcc, FermioccDensity) {
  const Orbitals o = make_orbitals();
  density(o, {}, "dens");
  xal::matdef("eps", 'd', o.n, o.n);
  const Vec e = {-1.0, -0.6, -0.55, 0.2, 0.8};
  xal::matfrom("eps", e.data(), o.n);
  double mu = 7.0;
  xal::fermiocc("coef", "eps", 0.05, 0, false, "dens", mu);
  EXPECT_EQ(mu, 7.0);
  for (double v : xal::matview("dens")) EXPECT_EQ(v, 0.0);
  xal::fermiocc("coef", "eps", 0.05, 2, true, "dens", mu);
  Vec f(5);
  double sum = 0.0;
  for (int k = 0; k < 5; ++k) sum += f[size_t(k)] = 1.0 / (1.0 + std::exp((e[size_t(k)] - mu) / 0.05));
  EXPECT_NEAR(sum, 2.0, 1e-10);
  for (int i = 1; i <= o.n; ++i)
    for (int j = 1; j <= i; ++j) {
      double ref = 0.0, got = 0.0;
      for (int k = 0; k < 5; ++k)
        ref += 2.0 * f[size_t(k)] * o.C[size_t(k * o.n + i - 1)] * o.C[size_t(k * o.n + j - 1)];
      xal::matgetel("dens", i, j, got);
      EXPECT_NEAR(got, ref, 1e-12);
    }
}

TEST_F(UhfOcc, NaturalOrbitals) {
  const Orbitals o = make_orbitals();
  const int n = o.n;
  // alpha 1, 2, 3; beta 1, 2 and a mixture of 3 and 4: spin contamination
  density(o, {1, 2, 3}, "dens");
  density(o, {1, 2}, "densB");
  const double c = std::cos(0.4), s = std::sin(0.4);
  Vec b3(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) b3[size_t(i)] = c * o.C[size_t(2 * n + i)] + s * o.C[size_t(3 * n + i)];
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= i; ++j) {
      double v = 0.0;
      xal::matgetel("densB", i, j, v);
      xal::matputel("densB", i, j, v + b3[size_t(i - 1)] * b3[size_t(j - 1)]);
    }
  xal::matdef("work", 's', n, n);
  xal::matdef("occ", 'd', n, n);
  xal::matdef("nat", 'q', n, n);
  double s2 = 0.0, mult = 0.0;
  xal::uhfnato(n, 3, 3, "dens", "densB", "work", "u", "uinv", "occ", "nat", 0, s2, mult);
  const double* N = xal::matview("nat").data();
  const double* occ = xal::matview("occ").data();
  for (int p = 0; p < n; ++p)
    for (int q = 0; q < n; ++q) {
      double v = 0.0;
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) v += N[p * n + i] * o.S[size_t(j * n + i)] * N[q * n + j];
      EXPECT_NEAR(v, p == q ? 1.0 : 0.0, 1e-12) << p << "," << q;
    }
  double sum = 0.0;
  for (int k = 0; k < n; ++k) {
    sum += occ[k];
    if (k > 0) {
      EXPECT_GE(occ[k - 1], occ[k]);
    }
  }
  EXPECT_NEAR(sum, 6.0, 1e-12);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= i; ++j) {
      double r = 0.0, a = 0.0, b = 0.0;
      for (int k = 0; k < n; ++k) r += occ[k] * N[k * n + i - 1] * N[k * n + j - 1];
      xal::matgetel("dens", i, j, a);
      xal::matgetel("densB", i, j, b);
      EXPECT_NEAR(r, a + b, 1e-12);
    }
  // <S**2> = Sz(Sz+1) + Nb - sum_ij |<a_i|b_j>|^2 = 0 + 3 - (2 + c^2)
  EXPECT_NEAR(s2, 1.0 - c * c, 1e-12);
  EXPECT_NEAR(mult, std::sqrt(4.0 * s2 + 1.0), 1e-12);
  EXPECT_NEAR(xal::getrvalf("<s2>"), s2, 1e-15);
}

}  // namespace
