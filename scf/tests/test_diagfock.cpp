// Orthonormal basis and diagonalisation of the SCF:
// - Cholesky: U^T U = S, lowest eigenvalue as LAPACK DSYEV gives it, the
//   printed line, the target checks and a matrix that is not positive
//   definite;
// - U_inverse and pktri;
// - diagfock against DSYGV (F C = S C eps, C^T S C = 1), with and without
//   the level shift, all or the lowest columns;
// - orthcomm of a commuting and a random pair against plain products;
// - pseudiag: fewer occupied-virtual couplings, no NaN for large angles,
//   nothing without virtual orbitals.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/pool.h"
#include "jobfiles/matstore.h"
#include "scf/diagfock.h"
#include "framework/unpktri.h"
#include "scf/tests/scf_stop.h"
#include "tests/support/xaltest.h"

extern "C" {
void dsyev_(const char*, const char*, const int*, double*, const int*, double*, double*,
            const int*, int*, std::size_t, std::size_t);
void dsygv_(const int*, const char*, const char*, const int*, double*, const int*, double*,
            const int*, double*, double*, const int*, int*, std::size_t, std::size_t);
}

namespace {

using Mat = std::vector<double>;  // n x n by columns

double* M(std::string_view name) { return xal::matview(name).data(); }

Mat random_sym(int n, std::mt19937& g, double diag) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Mat A(std::size_t(n) * n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i <= j; ++i) {
      const double v = u(g) + (i == j ? diag : 0.0);
      A[i + std::size_t(j) * n] = A[j + std::size_t(i) * n] = v;
    }
  return A;
}

// An overlap-like matrix: Gram matrix of random vectors plus a small shift.
Mat random_spd(int n, std::mt19937& g) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Mat V(std::size_t(n) * n), S(std::size_t(n) * n, 0.0);
  for (double& v : V) v = u(g);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double s = i == j ? 0.05 : 0.0;
      for (int k = 0; k < n; ++k) s += V[k + std::size_t(i) * n] * V[k + std::size_t(j) * n];
      S[i + std::size_t(j) * n] = s;
    }
  return S;
}

void put_packed(std::string_view name, const Mat& A, int n) {
  xal::matdef(name, 's', n, n);
  double* p = M(name);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i <= j; ++i) p[std::size_t(j) * (j + 1) / 2 + i] = A[i + std::size_t(j) * n];
}

Mat mul(const Mat& A, const Mat& B, int n, bool ta = false) {
  Mat C(std::size_t(n) * n, 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double s = 0.0;
      for (int k = 0; k < n; ++k)
        s += (ta ? A[k + std::size_t(i) * n] : A[i + std::size_t(k) * n]) * B[k + std::size_t(j) * n];
      C[i + std::size_t(j) * n] = s;
    }
  return C;
}

class Orthog : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(200000);
  }
  void set_ncf(int n) { xal::setival("ncf", n); }
};

TEST_F(Orthog, CholeskyFactorAndLowestEigenvalue) {
  std::mt19937 g(7);
  for (int n : {1, 3, 8}) {
    const Mat S = random_spd(n, g);
    put_packed("s", S, n);
    double xlow = 0.0;
    xal::Cholesky("s", "u", n, xlow);
    Mat A = S;
    Mat w(static_cast<std::size_t>(n)), work(static_cast<std::size_t>(10 * n));
    int lw = 10 * n, info = 0;
    dsyev_("N", "U", &n, A.data(), &n, w.data(), work.data(), &lw, &info, 1, 1);
    ASSERT_EQ(info, 0);
    EXPECT_NEAR(xlow, w[0], 1e-12 * std::max(1.0, std::abs(w[0]))) << n;
    Mat U(M("u"), M("u") + std::size_t(n) * n);
    for (int j = 0; j < n; ++j)
      for (int i = j + 1; i < n; ++i) EXPECT_EQ(U[i + std::size_t(j) * n], 0.0);
    const Mat UtU = mul(U, U, n, true);
    for (std::size_t k = 0; k < UtU.size(); ++k) EXPECT_NEAR(UtU[k], S[k], 1e-12);
    xal::matrem("u");
    xal::matrem("s");
  }
  EXPECT_NE(output().find(" Lowest eigenvalue of the overlap matrix"), std::string::npos);
}

TEST_F(Orthog, CholeskyStops) {
  const int n = 2;
  double xlow = 0.0;
  // Eigenvalues 3 and -1: the line is printed, then error 4.
  put_packed("s", Mat{1.0, 2.0, 2.0, 1.0}, n);
  std::string rep = scftest::stop_report(dir, [&] { xal::Cholesky("s", "u", n, xlow); });
  const std::string out = output();
  const auto line = out.find(" Lowest eigenvalue of the overlap matrix -0.100000E+01");
  EXPECT_NE(line, std::string::npos);
  EXPECT_LT(line, out.find("Matrix is notpositive definite"));
  EXPECT_NE(rep.find("** Error no. 4 in Cholesky **"), std::string::npos) << rep;

  struct Case {
    char shape;
    int rows;
    const char* msg;
  };
  for (const Case c : {Case{'s', 2, "Target matrix is not square parameters:3 0"},
                       Case{'q', 3, "Target matrix is not the right      size parameters:9 4"}}) {
    xal::matreset();
    put_packed("s", Mat{2.0, 0.0, 0.0, 2.0}, n);
    xal::matdef("u", c.shape, c.rows, c.rows);
    rep = scftest::stop_report(dir, [&] { xal::Cholesky("s", "u", n, xlow); });
    EXPECT_NE(rep.find(c.msg), std::string::npos) << rep;
  }
}

TEST_F(Orthog, InverseAndPacking) {
  std::mt19937 g(3);
  const int n = 5;
  put_packed("s", random_spd(n, g), n);
  double xlow = 0.0;
  xal::Cholesky("s", "u", n, xlow);
  xal::U_inverse("u", "uinv", n);
  const Mat U(M("u"), M("u") + n * n), Ui(M("uinv"), M("uinv") + n * n);
  const Mat I = mul(U, Ui, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      EXPECT_NEAR(I[i + j * n], i == j ? 1.0 : 0.0, 1e-12);
      if (i > j) {
        EXPECT_EQ(Ui[i + j * n], 0.0);
      }
    }
  std::vector<double> P(n * (n + 1) / 2), B(n * n);
  xal::pktri(U.data(), P.data(), n);
  xal::unpktri(P.data(), B.data(), n);
  for (int k = 0; k < n * n; ++k) EXPECT_EQ(B[k], U[k]);

  xal::matdef("z", 'q', n, n);
  xal::matzero("z");
  const std::string rep = scftest::stop_report(dir, [&] { xal::U_inverse("z", "w", n); });
  EXPECT_NE(rep.find("** Error no. 1 in U_inverse **"), std::string::npos) << rep;
  EXPECT_NE(rep.find("S matrix is singular parameters:1 1"), std::string::npos) << rep;
}

// F C = S C eps and C^T S C = 1 for the first m columns; eps against DSYGV.
// S and F into the store as "s" and "fock", the orthogonaliser "u" and its
// inverse "uinv", and the targets "diag", "coef", "dens" of diagfock.
void diagfock_inputs(const Mat& S, const Mat& F, int n) {
  put_packed("s", S, n);
  put_packed("fock", F, n);
  double xlow = 0.0;
  xal::Cholesky("s", "u", n, xlow);
  xal::U_inverse("u", "uinv", n);
  xal::matdef("diag", 'd', n, n);
  xal::matdef("coef", 'q', n, n);
  xal::matdef("dens", 's', n, n);
}

void check_generalised(const Mat& F, const Mat& S, const double* C, const double* eps,
                       const std::vector<double>& ref, int n, int m, double shift_occ, int nocc) {
  for (int k = 0; k < m; ++k) {
    // A shift lowers the occupied levels by shift_occ (doubled density).
    const double e = eps[k] + (k < nocc ? shift_occ : 0.0);
    EXPECT_NEAR(e, ref[k], 1e-10) << "eigenvalue " << k + 1;
    for (int i = 0; i < n; ++i) {
      double fc = 0.0, sc = 0.0;
      for (int l = 0; l < n; ++l) {
        fc += F[i + l * n] * C[l + k * n];
        sc += S[i + l * n] * C[l + k * n];
      }
      EXPECT_NEAR(fc, sc * ref[k], 1e-9) << "F C = S C eps, column " << k + 1;
    }
    for (int j = 0; j < m; ++j) {
      double s = 0.0;
      for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) s += C[a + k * n] * S[a + b * n] * C[b + j * n];
      EXPECT_NEAR(s, k == j ? 1.0 : 0.0, 1e-10);
    }
  }
}

TEST_F(Orthog, DiagfockAgainstGeneralisedEigenproblem) {
  std::mt19937 g(11);
  const int n = 7, nocc = 3;
  set_ncf(n);
  const Mat S = random_spd(n, g), F = random_sym(n, g, 0.0);
  std::vector<double> ref(n), work(64 * n);
  {
    Mat A = F, B = S;
    int itype = 1, lw = 64 * n, info = 0;
    dsygv_(&itype, "V", "U", &n, A.data(), &n, B.data(), &n, ref.data(), work.data(), &lw, &info,
           1, 1);
    ASSERT_EQ(info, 0);
  }
  diagfock_inputs(S, F, n);

  xal::matzero("dens");
  for (int nvec : {0, nocc + 1}) {
    xal::diagfock("fock", "u", "uinv", "diag", "coef", "dens", 0.0, nvec, 'U');
    check_generalised(F, S, M("coef"), M("diag"), ref, n, nvec == 0 ? n : nvec, 0.0, 0);
  }
  // Level shift with the closed-shell density of the lowest nocc orbitals:
  // the occupied levels come out lowered by 2 sigma, the orbitals stay.
  xal::diagfock("fock", "u", "uinv", "diag", "coef", "dens", 0.0, 0, 'U');
  xal::matsub("occu", "coef", 1, nocc);
  xal::matmmul2("occu", "occu", "dens", 'n', 't', 'n');
  xal::matrem("occu");
  xal::matscal("dens", 2.0);
  const double sigma = 0.25;
  xal::diagfock("fock", "u", "uinv", "diag", "coef", "dens", sigma, 0, 'U');
  // The shifted problem is F - sigma S D S; compare eigenvalues only.
  for (int k = 0; k < n; ++k)
    EXPECT_NEAR(M("diag")[k] + (k < nocc ? 2 * sigma : 0.0), ref[k], 1e-10) << k;
}

TEST_F(Orthog, DiagfockLowerTriangle) {
  // X = (U^-1)^T, lower: F' = X^T F X, C = X C' solve F C = M C eps with
  // M = (X X^T)^-1 = U U^T.
  std::mt19937 g(23);
  const int n = 5;
  set_ncf(n);
  const Mat S = random_spd(n, g), F = random_sym(n, g, 0.0);
  put_packed("s", S, n);
  put_packed("fock", F, n);
  double xlow = 0.0;
  xal::Cholesky("s", "u", n, xlow);
  xal::U_inverse("u", "uinv", n);
  const Mat U(M("u"), M("u") + n * n);
  Mat Ut(n * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) Ut[i + j * n] = U[j + i * n];
  const Mat Mm = mul(U, Ut, n);
  xal::matdef("xl", 'q', n, n);
  xal::matcopy("uinv", "xl");
  xal::matpose("xl");
  xal::matdef("diag", 'd', n, n);
  xal::matdef("coef", 'q', n, n);
  xal::matdef("dens", 's', n, n);
  xal::matzero("dens");
  xal::diagfock("fock", "u", "xl", "diag", "coef", "dens", 0.0, 0, 'L');
  std::vector<double> ref(n), work(64 * n);
  Mat A = F, B = Mm;
  int itype = 1, lw = 64 * n, info = 0;
  dsygv_(&itype, "N", "U", &n, A.data(), &n, B.data(), &n, ref.data(), work.data(), &lw, &info, 1,
         1);
  ASSERT_EQ(info, 0);
  check_generalised(F, Mm, M("coef"), M("diag"), ref, n, n, 0.0, 0);
}

TEST_F(Orthog, DiagfockStopsWhenTheEigenSolverFails) {
  const int n = 3;
  set_ncf(n);
  Mat I(n * n, 0.0), F(n * n, 0.0);
  for (int k = 0; k < n; ++k) I[k * (n + 1)] = F[k * (n + 1)] = 1.0;
  F[1] = F[n] = std::nan("");
  diagfock_inputs(I, F, n);
  const std::string rep = scftest::stop_report(
      dir, [&] { xal::diagfock("fock", "u", "uinv", "diag", "coef", "dens", 0.0, 2, 'U'); });
  EXPECT_NE(rep.find("in eigselpk **"), std::string::npos) << rep;
}

TEST_F(Orthog, OrthcommAgainstPlainProducts) {
  std::mt19937 g(5);
  const int n = 6;
  set_ncf(n);
  const Mat S = random_spd(n, g), F = random_sym(n, g, 0.0), D = random_sym(n, g, 0.0);
  put_packed("s", S, n);
  double xlow = 0.0;
  xal::Cholesky("s", "u", n, xlow);
  xal::U_inverse("u", "uinv", n);
  put_packed("dens", D, n);
  put_packed("fock", F, n);
  xal::matdef("commut", 'a', n, n);
  double m = 0.0, s = 0.0;
  xal::orthcomm("u", "uinv", "dens", "fock", "commut", m, s);
  const Mat U(M("u"), M("u") + n * n), Ui(M("uinv"), M("uinv") + n * n);
  const Mat Mx = mul(mul(mul(U, D, n), F, n), Ui, n);
  const double* r = M("commut");
  double mref = 0.0, sref = 0.0;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i <= j; ++i) {
      const double v = 0.5 * (Mx[i + j * n] - Mx[j + i * n]);
      EXPECT_NEAR(r[j * (j + 1) / 2 + i], v, 1e-12) << i << "," << j;
      mref = std::max(mref, std::abs(v));
      sref += v * v;
    }
  EXPECT_NEAR(m, mref, 1e-12);
  EXPECT_NEAR(s, sref, 1e-12);

  // A converged pair: D built from eigenvectors of F in the metric S.
  xal::matdef("diag", 'd', n, n);
  xal::matdef("coef", 'q', n, n);
  xal::diagfock("fock", "u", "uinv", "diag", "coef", "dens", 0.0, 0, 'U');
  xal::matsub("occu", "coef", 1, 2);
  xal::matmmul2("occu", "occu", "dens", 'n', 't', 'n');
  xal::matrem("occu");
  xal::orthcomm("u", "uinv", "dens", "fock", "commut", m, s);
  EXPECT_LT(m, 1e-12);
  EXPECT_LT(s, 1e-24);
}

// Largest |F_ia| over occupied i and virtual a in the orbital basis.
double max_fov(const Mat& F, const double* C, int n, int nocc) {
  double mx = 0.0;
  for (int i = 0; i < nocc; ++i)
    for (int a = nocc; a < n; ++a) {
      double s = 0.0;
      for (int p = 0; p < n; ++p)
        for (int q = 0; q < n; ++q) s += C[p + i * n] * F[p + q * n] * C[q + a * n];
      mx = std::max(mx, std::abs(s));
    }
  return mx;
}

void expect_orthonormal(const Mat& S, const double* C, int n) {
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j) {
      double s = 0.0;
      for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) s += C[a + k * n] * S[a + b * n] * C[b + j * n];
      ASSERT_TRUE(std::isfinite(s));
      EXPECT_NEAR(s, k == j ? 1.0 : 0.0, 1e-10) << k << "," << j;
    }
}

TEST_F(Orthog, PseudiagReducesCouplingAndStaysFinite) {
  std::mt19937 g(9);
  const int n = 6, nocc = 2;
  set_ncf(n);
  const Mat S = random_spd(n, g), F = random_sym(n, g, 0.0);
  put_packed("s", S, n);
  double xlow = 0.0;
  xal::Cholesky("s", "u", n, xlow);
  xal::U_inverse("u", "uinv", n);
  put_packed("fock", F, n);
  xal::matdef("diag", 'd', n, n);
  xal::matdef("coef", 'q', n, n);
  xal::matdef("dens", 's', n, n);
  xal::matzero("dens");
  xal::diagfock("fock", "u", "uinv", "diag", "coef", "dens", 0.0, 0, 'U');
  const Mat C0(M("coef"), M("coef") + n * n);
  // Mix occupied orbital 1 with virtual orbital 4 by a small angle.
  auto mix = [&](double th) {
    double* c = M("coef");
    for (int p = 0; p < n; ++p) {
      const double a = C0[p], b = C0[p + 3 * n];
      c[p] = std::cos(th) * a + std::sin(th) * b;
      c[p + 3 * n] = std::cos(th) * b - std::sin(th) * a;
    }
  };
  for (double sigma : {0.0, 0.01}) {
    mix(0.01);
    const double before = max_fov(F, M("coef"), n, nocc);
    xal::pseudiag("fock", "coef", "diag", nocc, n, 0.001, sigma);
    const double after = max_fov(F, M("coef"), n, nocc);
    EXPECT_LT(after, (sigma == 0.0 ? 0.01 : 0.1) * before) << sigma;
    expect_orthonormal(S, M("coef"), n);
  }
  // Near-degenerate levels give angles far above 1: still rotations.
  mix(0.3);
  double* e = M("diag");
  const Mat e0(e, e + n);
  for (int k = 0; k < n; ++k) e[k] = k < nocc ? 0.0 : 2.0e-4;
  xal::pseudiag("fock", "coef", "diag", nocc, n, 0.001, 0.0);
  expect_orthonormal(S, M("coef"), n);
  for (int k = 0; k < n; ++k) EXPECT_EQ(e[k], k < nocc ? 0.0 : 2.0e-4);  // not changed
  // No virtual orbitals: nothing turns.
  const Mat c1(M("coef"), M("coef") + n * n);
  xal::pseudiag("fock", "coef", "diag", n, n, 0.001, 0.0);
  for (int k = 0; k < n * n; ++k) EXPECT_EQ(M("coef")[k], c1[k]);
  (void)e0;
}

}  // namespace
