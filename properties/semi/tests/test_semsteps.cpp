// The steps of the semi-empirical SCF between two Fock builds:
// - semdens: the zero density, a single orbital's projector, sums over the
//   occupied orbitals against the full product C C';
// - semextrap: the edge cases of the iterations 1 to 6 (measure only,
//   damping to 0.05, the extrapolation factor sqrt(S1/S2) and when it is 0);
// - sempseudo: no virtual orbital, the 0.04 threshold, a 2 x 2 rotation
//   against the exact eigenvector, orthonormality, couplings of 0;
// - pkmatmul against the full product; semdiis: first and second call, the
//   ring, a failed determinant after the wrap, commuting matrices, against
//   an independent solve of the bordered equations (LAPACK dgesv).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "framework/depot.h"
#include "framework/keys.h"
#include "properties/semi/semdens.h"
#include "properties/semi/semdiis.h"
#include "tests/support/xaltest.h"

extern "C" void dgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv, double* b,
                       const int* ldb, int* info);

namespace {

using Vec = std::vector<double>;

std::size_t pk(int i, int j) {
  if (i < j) std::swap(i, j);
  return std::size_t(i) * std::size_t(i - 1) / 2 + std::size_t(j - 1);
}
Vec random_packed(int n, std::mt19937& g, double scale) {
  std::uniform_real_distribution<double> u(-scale, scale);
  Vec p(std::size_t(n) * std::size_t(n + 1) / 2);
  for (double& x : p) x = u(g);
  return p;
}
// Orthonormal columns (n x n) by Gram-Schmidt of random vectors.
Vec random_orthonormal(int n, std::mt19937& g) {
  std::uniform_real_distribution<double> u(-1, 1);
  Vec c(std::size_t(n * n));
  for (double& x : c) x = u(g);
  for (int j = 0; j < n; ++j) {
    double* cj = c.data() + n * j;
    for (int pass = 0; pass < 2; ++pass)
      for (int k = 0; k < j; ++k) {
        const double* ck = c.data() + n * k;
        double d = 0;
        for (int i = 0; i < n; ++i) d += ck[i] * cj[i];
        for (int i = 0; i < n; ++i) cj[i] -= d * ck[i];
      }
    double s = 0;
    for (int i = 0; i < n; ++i) s += cj[i] * cj[i];
    for (int i = 0; i < n; ++i) cj[i] /= std::sqrt(s);
  }
  return c;
}
double max_ortho_error(int n, const Vec& c) {
  double e = 0;
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) {
      double d = 0;
      for (int i = 0; i < n; ++i) d += c[std::size_t(i + n * a)] * c[std::size_t(i + n * b)];
      e = std::max(e, std::abs(d - (a == b ? 1.0 : 0.0)));
    }
  return e;
}

TEST(SemDens, OccupiedProjector) {
  std::mt19937 g(1);
  const int n = 6;
  const Vec c = random_orthonormal(n, g);
  Vec w(std::size_t(n * n)), p(std::size_t(n * (n + 1) / 2), 9.0);
  xal::semdens(n, 0, c.data(), w.data(), p.data());
  for (double x : p) EXPECT_EQ(x, 0.0);
  for (int nocc : {1, 3, 6}) {
    xal::semdens(n, nocc, c.data(), w.data(), p.data());
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= i; ++j) {
        double ref = 0;
        for (int k = 0; k < nocc; ++k) ref += c[std::size_t(i - 1 + n * k)] * c[std::size_t(j - 1 + n * k)];
        EXPECT_NEAR(p[pk(i, j)], ref, 1e-14);
      }
    // Idempotent: P P = P.
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= i; ++j) {
        double pp = 0;
        for (int k = 1; k <= n; ++k) pp += p[pk(i, k)] * p[pk(k, j)];
        EXPECT_NEAR(pp, p[pk(i, j)], 1e-13) << nocc;
      }
  }
}

struct ExtrapCase {
  const char* name;
  int k;
  Vec pdiag, qdiag, ddiag;  // new, previous and the one before
  Vec want;                 // diagonal after the call
  double dmax;
};
class SemExtrap : public ::testing::TestWithParam<ExtrapCase> {};

TEST_P(SemExtrap, DiagonalAndOffDiagonal) {
  const ExtrapCase& c = GetParam();
  const int n = 3;
  Vec p(6, 0.0), q(6, 0.0), d = c.ddiag;
  for (int i = 1; i <= n; ++i) {
    p[pk(i, i)] = c.pdiag[std::size_t(i - 1)];
    q[pk(i, i)] = c.qdiag[std::size_t(i - 1)];
  }
  p[pk(2, 1)] = 0.3;
  q[pk(2, 1)] = 0.2;
  double dmax = -1;
  xal::semextrap(n, p.data(), q.data(), d.data(), c.k, dmax);
  EXPECT_NEAR(dmax, c.dmax, 1e-15);
  // The factor of the off-diagonal element is that of the undamped diagonal.
  double factor = 0;
  if (c.k % 3 == 0) {
    double s1 = 0, s2 = 0;
    for (int i = 0; i < n; ++i) {
      s1 += std::pow(c.pdiag[i] - c.qdiag[i], 2);
      s2 += std::pow(c.pdiag[i] - 2 * c.qdiag[i] + c.ddiag[i], 2);
    }
    if (s2 > 0 && s1 < 100 * s2) factor = std::sqrt(s1 / s2);
  }
  EXPECT_NEAR(p[pk(2, 1)], 0.3 + factor * 0.1, 1e-14);
  for (int i = 1; i <= n; ++i) {
    EXPECT_NEAR(p[pk(i, i)], c.want[std::size_t(i - 1)], 1e-14) << i;
    EXPECT_EQ(q[pk(i, i)], p[pk(i, i)]);
    EXPECT_EQ(d[std::size_t(i - 1)], c.qdiag[std::size_t(i - 1)]);
  }
  EXPECT_EQ(q[pk(2, 1)], p[pk(2, 1)]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SemExtrap,
    ::testing::Values(
        ExtrapCase{"k1_measures_only", 1, {1.0, 0.4, 2.0}, {0.5, 0.5, 1.0}, {0, 0, 0}, {1.0, 0.4, 2.0}, 1.0},
        ExtrapCase{"k2_measures_only", 2, {1.0, 0.4, 0.9}, {0.5, 0.5, 1.0}, {7, 7, 7}, {1.0, 0.4, 0.9}, 0.5},
        ExtrapCase{"k5_damps_up", 5, {0.7, 0.48, 1.0}, {0.5, 0.5, 1.0}, {0, 0, 0}, {0.55, 0.48, 1.0}, 0.2},
        ExtrapCase{"k5_damps_down", 5, {0.3, 0.5, 1.0}, {0.5, 0.5, 1.0}, {0, 0, 0}, {0.45, 0.5, 1.0}, 0.2},
        // k = 3: steps 0.02 after 0.04: S1 = 4e-4, S2 = 4e-4, factor 1.
        ExtrapCase{"k3_extrapolates", 3, {0.56, 0.5, 1.0}, {0.54, 0.5, 1.0}, {0.5, 0.5, 1.0}, {0.58, 0.5, 1.0}, 0.02},
        ExtrapCase{"k3_no_trend", 3, {0.5, 0.5, 1.0}, {0.5, 0.5, 1.0}, {0.5, 0.5, 1.0}, {0.5, 0.5, 1.0}, 0.0},
        // k = 6, S1 >= 100 S2 (steps of 0.01 after 0.01... S2 = 0 on a straight line is factor 0; here a
        // tiny curvature): only damping.
        ExtrapCase{"k6_large_ratio", 6, {0.54, 0.5, 1.0}, {0.52, 0.5, 1.0}, {0.5001, 0.5, 1.0}, {0.54, 0.5, 1.0}, 0.02},
        ExtrapCase{"k6_damps_and_extrapolates", 6, {0.53, 0.9, 1.0}, {0.52, 0.5, 1.0}, {0.5, 0.5, 1.0},
                   {0.53 + std::sqrt((1e-4 + 0.16) / (1e-4 + 0.16)) * 0.01, 0.55, 1.0}, 0.4}),
    [](const ::testing::TestParamInfo<ExtrapCase>& i) { return std::string(i.param.name); });

TEST(SemPseudo, RotationsAndThreshold) {
  // No virtual orbital: nothing changes.
  {
    const int n = 2;
    Vec c = {1, 0, 0, 1}, t(2), fv(1);
    const Vec eps = {-1, 1}, f = {-1, 0.3, 1};
    xal::sempseudo(n, 2, eps.data(), f.data(), t.data(), fv.data(), c.data());
    EXPECT_EQ(c, (Vec{1, 0, 0, 1}));
  }
  // One occupied and one virtual orbital: the new occupied orbital is the
  // lower eigenvector of ((eps_i, f), (f, eps_j)).
  for (double fc : {0.3, -0.3, 0.0}) {
    Vec c = {1, 0, 0, 1}, t(2), fv(1);
    const Vec eps = {-1, 1}, f = {-1, fc, 1};
    xal::sempseudo(2, 1, eps.data(), f.data(), t.data(), fv.data(), c.data());
    const double lam = -std::sqrt(1 + fc * fc);
    // eigenvector (x, y) of [[-1, f], [f, 1]] for lam: y/x = (lam + 1)/f.
    double x = 1, y = fc == 0 ? 0 : (lam + 1) / fc;
    const double nrm = std::hypot(x, y);
    x /= nrm;
    y /= nrm;
    EXPECT_NEAR(std::abs(c[0] * x + c[1] * y), 1.0, 1e-14) << fc;
    EXPECT_NEAR(max_ortho_error(2, c), 0.0, 1e-15);
  }
  // Equal levels and no coupling: no defined rotation, nothing changes.
  {
    Vec c = {1, 0, 0, 1}, t(2), fv(1);
    const Vec eps = {0.5, 0.5}, f = {0.5, 0, 0.5};
    xal::sempseudo(2, 1, eps.data(), f.data(), t.data(), fv.data(), c.data());
    EXPECT_EQ(c, (Vec{1, 0, 0, 1}));
  }
  // Couplings below 0.04 of the largest leave their pairs alone: orbital
  // basis = unit vectors, F diagonal but for two couplings.
  {
    const int n = 4;
    Vec c(16, 0.0), t(4), fv(4);
    for (int i = 0; i < n; ++i) c[std::size_t(i * 5)] = 1;
    const Vec eps = {-2, -1, 1, 2};
    Vec f(10, 0.0);
    for (int i = 1; i <= n; ++i) f[pk(i, i)] = eps[std::size_t(i - 1)];
    f[pk(3, 1)] = 0.5;    // large
    f[pk(4, 2)] = 0.019;  // below 0.04 * 0.5
    xal::sempseudo(n, 2, eps.data(), f.data(), t.data(), fv.data(), c.data());
    EXPECT_NE(c[2], 0.0);          // orbital 1 took part of orbital 3
    EXPECT_EQ(c[1 + 4 * 1], 1.0);  // orbital 2 untouched
    EXPECT_EQ(c[3 + 4 * 1], 0.0);
    EXPECT_NEAR(max_ortho_error(n, c), 0.0, 1e-15);
  }
  // Many rotations keep the orbitals orthonormal.
  {
    std::mt19937 g(4);
    const int n = 30, nocc = 12;
    Vec c = random_orthonormal(n, g), t(n), fv(std::size_t(nocc * (n - nocc)));
    Vec f = random_packed(n, g, 1.0), eps(n);
    for (int i = 0; i < n; ++i) eps[std::size_t(i)] = -3 + 0.2 * i;
    xal::sempseudo(n, nocc, eps.data(), f.data(), t.data(), fv.data(), c.data());
    EXPECT_LT(max_ortho_error(n, c), 1e-12);
  }
}

TEST(PkMatMul, AgainstFullProduct) {
  std::mt19937 g(9);
  for (int n : {1, 2, 5, 63, 64, 65, 150}) {
    const Vec a = random_packed(n, g, 1), b = random_packed(n, g, 1);
    Vec c0 = random_packed(n, g, 1);
    Vec work(std::size_t(xal::pkmatmul_words(n)));
    for (double beta : {0.0, -1.0}) {
      Vec c = c0;
      xal::pkmatmul(n, a.data(), b.data(), c.data(), beta, work.data());
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= i; ++j) {
          double s = beta * c0[pk(i, j)];
          for (int k = 1; k <= n; ++k) s += a[pk(i, k)] * b[pk(k, j)];
          EXPECT_NEAR(c[pk(i, j)], s, 1e-12) << n << " " << i << " " << j;
        }
    }
  }
}

// DIIS of one spin on the unit of the alpha records.
class SemDiis : public xaltest::FreshJob {
 protected:
  static constexpr int m = 3;
  int n = 4;
  std::size_t ntri = 10;
  Vec bmat = Vec((m + 1) * (m + 1), 0.0);
  xal::SemDiisState st;
  void SetUp() override {
    xaltest::FreshJob::SetUp();
    xal::setchval(xal::key::scrf, (dir / "scr").string());
    files_ = std::make_unique<xal::SemDiisFiles>(n, false);
  }
  void TearDown() override {
    files_.reset();
    xaltest::FreshJob::TearDown();
  }
  // Error vector lower(F P - P F) by full products.
  Vec commutator(const Vec& f, const Vec& p) const {
    Vec e(ntri);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= i; ++j) {
        double s = 0;
        for (int k = 1; k <= n; ++k) s += f[pk(i, k)] * p[pk(k, j)] - p[pk(i, k)] * f[pk(k, j)];
        e[pk(i, j)] = s;
      }
    return e;
  }
  double call(Vec& f, const Vec& p) {
    Vec work(2 * ntri + std::size_t(xal::pkmatmul_words(n)));
    double delta = -1;
    xal::semdiis(n, p.data(), f.data(), work.data(), bmat.data(), st, m, xal::kSemDiisUnitAlpha, 0, delta);
    return delta;
  }
  static double dot(const Vec& a, const Vec& b) {
    double s = 0;
    for (std::size_t k = 0; k < a.size(); ++k) s += a[k] * b[k];
    return s;
  }
  // The extrapolated Fock matrix of the stored pairs, by dgesv.
  static Vec extrapolated(const std::vector<Vec>& fs, const std::vector<Vec>& es) {
    const int k = int(fs.size()), nb = k + 1;
    Vec a(std::size_t(nb * nb), 0.0), rhs(std::size_t(nb), 0.0);
    for (int i = 0; i < k; ++i) {
      for (int j = 0; j < k; ++j) a[std::size_t(i + nb * j)] = dot(es[std::size_t(i)], es[std::size_t(j)]);
      a[std::size_t(i + nb * k)] = a[std::size_t(k + nb * i)] = -1;
    }
    rhs[std::size_t(k)] = -1;
    std::vector<int> ipiv(static_cast<std::size_t>(nb));
    int info = 0, one = 1;
    dgesv_(&nb, &one, a.data(), &nb, ipiv.data(), rhs.data(), &nb, &info);
    EXPECT_EQ(info, 0);
    Vec f(fs[0].size(), 0.0);
    for (int i = 0; i < k; ++i)
      for (std::size_t q = 0; q < f.size(); ++q) f[q] += rhs[std::size_t(i)] * fs[std::size_t(i)][q];
    return f;
  }

 private:
  std::unique_ptr<xal::SemDiisFiles> files_;
};

TEST_F(SemDiis, FirstSecondAndRing) {
  std::mt19937 g(21);
  std::vector<Vec> fs, es;
  for (int call_no = 1; call_no <= m + 2; ++call_no) {
    const Vec f0 = random_packed(n, g, 1.0), p = random_packed(n, g, 1.0);
    Vec f = f0;
    const double delta = call(f, p);
    const Vec e = commutator(f0, p);
    fs.push_back(f0);
    es.push_back(e);
    if (int(fs.size()) > m) {  // the ring keeps the last m
      fs.erase(fs.begin());
      es.erase(es.begin());
    }
    EXPECT_NEAR(delta, dot(e, e) / double(ntri), 1e-14) << call_no;
    EXPECT_EQ(st.count, std::min(call_no, m));
    EXPECT_EQ(st.slot, (call_no - 1) % m + 1);
    if (call_no == 1) {
      EXPECT_EQ(f, f0);
      EXPECT_NEAR(bmat[0], dot(e, e), 1e-13);
      continue;
    }
    // B (ring order) holds the unscaled products of the stored vectors.
    const Vec want = extrapolated(fs, es);
    for (std::size_t q = 0; q < f.size(); ++q) EXPECT_NEAR(f[q], want[q], 1e-11) << call_no << " " << q;
  }
  // A failed determinant after the wrap: the same error vector twice more
  // makes the bordered matrix singular; F comes back as it went in.
  const Vec f0 = random_packed(n, g, 1.0), p = random_packed(n, g, 1.0);
  for (int again = 0; again < 2; ++again) {
    Vec f = f0;
    call(f, p);
    if (again == 1) {
      EXPECT_EQ(f, f0);
      EXPECT_TRUE(st.reset);
    }
  }
}

TEST_F(SemDiis, CommutingMatricesGiveZero) {
  Vec f(ntri, 0.0), p(ntri, 0.0);
  for (int i = 1; i <= n; ++i) {
    f[pk(i, i)] = -1.0 * i;
    p[pk(i, i)] = i <= 2 ? 1.0 : 0.0;
  }
  const Vec f0 = f;
  EXPECT_EQ(call(f, p), 0.0);
  EXPECT_EQ(f, f0);
  EXPECT_TRUE(st.reset);
  for (double x : f) EXPECT_TRUE(std::isfinite(x));
}

}  // namespace
