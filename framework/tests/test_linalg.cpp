// Symmetric eigen-solvers, LU routines, index sort and the vector family.
//  EigqlRandom     eigql against LAPACK DSYEV on random symmetric matrices:
//                  eigenvalues, residual, orthonormality, order, V aliasing A.
//  Eigql.*         order 1, a diagonal input with ties, the lower triangle
//                  only, NaN input ends the iterations.
//  EigselpkCases   lowest m eigenpairs of a packed matrix (and all of them)
//                  against DSYEV, nothing written beyond E(m) (also with
//                  degenerate eigenvalues); the pool level; the stop on
//                  DSPEVX failure.
//  Eigsym.*        the fixed work array below order 4, W of n*n from 4 on,
//                  INFO passed back through the program's own LAPACK
//                  error handler (which warns and returns under any LAPACK).
//  InvluRandom     invlu against DGETRF/DGETRI.
//  Invlu.*         zero row, two equal rows (the 1e-20 pivot), lusolve with
//                  leading zeros in the right-hand side.
//  IdxsortSizes    idxsort around the method boundaries 49/50 and 499/500.
//  LinalgFamily.*        tri2sq, transq, trprodpk, pkmatvec, atbdot, atxrows,
//                  atbblk and tridhh/tridql/eigsort against plain references.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "framework/linalg.h"
#include "framework/linalg_lapack.h"
#include "framework/pool.h"
#include "tests/support/xaltest.h"

namespace {

using Mat = std::vector<double>;  // column-major

// Draws n(n+1)/2 numbers, down the lower triangle column by column, and stores each one in both
// mirror positions. The matrix is therefore exactly symmetric: routines that read one triangle and
// checks that read the full square see the same matrix. The same seed and order give the same
// matrix again.
Mat random_symmetric(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Mat a(std::size_t(n) * n);
  for (int j = 0; j < n; ++j)
    for (int i = j; i < n; ++i) a[i + j * n] = a[j + i * n] = u(gen);
  return a;
}

// Each off-diagonal element is at most 1 in size, so the other elements of a row sum to at most n
// - 1, while the shifted diagonal element is at least n - 1. For n = 5 the diagonal lies between 4
// and 6. This keeps the matrix away from singularity, so inverses can be compared element by
// element with tight tolerances.
Mat random_general(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Mat a(std::size_t(n) * n);
  for (auto& x : a) x = u(gen);
  for (int i = 0; i < n; ++i) a[i + i * n] += n;  // well conditioned
  return a;
}

// Eigenvalues by DSYEV (the reference solver).
std::vector<double> dsyev_values(Mat a, int n) {
  std::vector<double> w(n);
  // DSYEV needs at least max(1, 3n - 1) work words, so 3n is enough for each order from 1 up.
  int lwork = std::max(1, 3 * n), info = 0;
  std::vector<double> work(lwork);
  // "N" asks for eigenvalues only, which DSYEV returns in ascending order; the tests rely on that
  // when they compare index by index. The call destroys its matrix, which is why a is taken by
  // value. The two trailing ones are the hidden lengths of the two character arguments.
  dsyev_("N", "L", &n, a.data(), &n, w.data(), work.data(), &lwork, &info, 1, 1);
  EXPECT_EQ(info, 0);
  return w;
}

// Applied to the eigenvalues of a symmetric matrix this is its 2-norm, which the tests use to
// scale tolerances. An empty vector gives 0.
double max_abs(const std::vector<double>& v) {
  double m = 0;
  for (double x : v) m = std::max(m, std::abs(x));
  return m;
}

// max |A V - V E| and max |V^T V - I|.
void residuals(const Mat& a, const Mat& v, const std::vector<double>& e, int n, double& res,
               double& orth) {
  // Both results are running maxima over matrix elements, so they must start from zero here; what
  // the caller passes in is ignored. The inner sums run in long double, so that where this type is
  // wider than double the rounding of the check itself stays small against the tolerances.
  res = orth = 0;
  for (int k = 0; k < n; ++k)
    for (int i = 0; i < n; ++i) {
      long double s = 0;
      for (int j = 0; j < n; ++j) s += (long double)a[i + j * n] * v[j + k * n];
      res = std::max(res, double(std::abs(s - (long double)v[i + k * n] * e[k])));
    }
  for (int k = 0; k < n; ++k)
    for (int l = 0; l < n; ++l) {
      long double s = 0;
      for (int i = 0; i < n; ++i) s += (long double)v[i + k * n] * v[i + l * n];
      // Runs over each ordered pair of columns: k == l checks unit length, k != l checks that the
      // two columns are orthogonal.
      orth = std::max(orth, double(std::abs(s - (k == l ? 1.0L : 0.0L))));
    }
}

class EigqlRandom : public ::testing::TestWithParam<int> {};

TEST_P(EigqlRandom, AgreesWithDsyev) {
  const int n = GetParam();
  // The order enters the seed, so each order has its own matrix and a failing order can be
  // repeated alone.
  const Mat a = random_symmetric(n, 1000 + n);
  const std::vector<double> ref = dsyev_values(a, n);
  const double norm = max_abs(ref);  // spectral norm
  // The floor of 1 makes the eigenvalue tolerance relative for large norms and absolute for small
  // ones. The order 1 matrix, a single number below 1 in size, would otherwise get a tolerance
  // that shrinks with its value. The residual bound further down uses the bare norm instead.
  const double scale = std::max(1.0, norm);

  std::vector<double> e(n);
  // Filled with NaN so that an element eigql fails to set stays NaN and fails the element-wise
  // comparison at the end of the test.
  Mat v(std::size_t(n) * n, std::numeric_limits<double>::quiet_NaN());
  // eigql works on the copy, while a stays untouched as the reference for the exact comparison and
  // for the residuals.
  Mat acopy = a;
  xal::eigql(n, n, acopy.data(), e.data(), v.data());
  EXPECT_EQ(acopy, a) << "A must not change";
  for (int k = 0; k < n; ++k) EXPECT_NEAR(e[k], ref[k], 1e-12 * scale) << "k=" << k;
  EXPECT_TRUE(std::is_sorted(e.begin(), e.end()));
  double res, orth;
  residuals(a, v, e, n, res, orth);
  EXPECT_LE(res, 1e-11 * norm);
  EXPECT_LE(orth, 1e-12);

  // V the same array as A gives the same result.
  Mat alias = a;
  std::vector<double> e2(n);
  xal::eigql(n, n, alias.data(), e2.data(), alias.data());
  for (int k = 0; k < n; ++k) EXPECT_NEAR(e2[k], e[k], 1e-14 * scale);
  // The vectors are compared with their signs, although an eigenvector is fixed only up to its
  // sign: the input is the same in both calls, so sharing the array must not change even that
  // choice.
  for (std::size_t p = 0; p < v.size(); ++p) ASSERT_NEAR(alias[p], v[p], 1e-13) << "p=" << p;
}

INSTANTIATE_TEST_SUITE_P(Orders, EigqlRandom, ::testing::Values(1, 2, 5, 60, 200));

TEST(Eigql, OrderOne) {
  const double a = -2.5;
  double e = 0, v = 0;
  xal::eigql(1, 1, &a, &e, &v);
  // Exact comparison is meant here: the eigenvalue of a 1 x 1 matrix is its element and the unit
  // vector is 1, so no rounding is allowed.
  EXPECT_EQ(e, -2.5);
  EXPECT_EQ(v, 1.0);
}

TEST(Eigql, DiagonalWithTiesGivesSortedPermutation) {
  // diag(3, 1, 1, 2): the first of the equal values stays first.
  const int n = 4;
  Mat a(16, 0.0);
  const double d[4] = {3, 1, 1, 2};
  for (int i = 0; i < n; ++i) a[i + i * n] = d[i];
  std::vector<double> e(n);
  Mat v(16);
  xal::eigql(n, n, a.data(), e.data(), v.data());
  EXPECT_EQ(e, (std::vector<double>{1, 1, 2, 3}));
  // The diagonal 3, 1, 1, 2 sorts to 1, 1, 2, 3, taken from 0-based rows 1, 2, 3 and 0. The two
  // ones come from rows 1 and 2 in that order, so a sort that swapped equal values would fail at
  // columns 0 and 1.
  const int source_row[4] = {1, 2, 3, 0};  // column k is unit vector source_row[k]
  for (int k = 0; k < n; ++k)
    for (int i = 0; i < n; ++i)
      EXPECT_NEAR(std::abs(v[i + k * n]), i == source_row[k] ? 1.0 : 0.0, 1e-15) << i << "," << k;
}

TEST(Eigql, ReadsOnlyTheLowerTriangle) {
  const int n = 5, ld = 7;  // leading dimension larger than n
  const Mat s = random_symmetric(n, 7);
  Mat a(std::size_t(ld) * n, 0.0);
  // The strict upper triangle holds 99, far outside the range -1 to 1 of the real elements, so a
  // read from there would shift the eigenvalues well past the tolerance. Rows 5 and 6 of each
  // column are padding; an index built with n instead of ld would run into them.
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) a[i + j * ld] = i >= j ? s[i + j * n] : 99.0;
  std::vector<double> e(n);
  Mat v(std::size_t(ld) * n);
  xal::eigql(ld, n, a.data(), e.data(), v.data());
  // The reference gets the compact, fully symmetric s, not the padded array with its false upper
  // triangle.
  const std::vector<double> ref = dsyev_values(s, n);
  for (int k = 0; k < n; ++k) EXPECT_NEAR(e[k], ref[k], 1e-13);
}

TEST(Eigql, NanInputEndsTheIterations) {
  const int n = 4;
  Mat a = random_symmetric(n, 3);
  // Set in both mirror positions, so the matrix holds the NaN whichever triangle is read.
  a[1 + 2 * n] = a[2 + 1 * n] = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> e(n);
  Mat v(16);
  xal::eigql(n, n, a.data(), e.data(), v.data());  // returns, neither hangs nor stops
  // Returning is not enough: at least one eigenvalue has to be NaN, so that a caller can tell the
  // result is unusable.
  EXPECT_TRUE(std::any_of(e.begin(), e.end(), [](double x) { return std::isnan(x); }));
}

// ---- eigselpk / eigallpk ---------------------------------------------------

class LinalgPool : public xaltest::FreshJob {
 protected:
  // The base set-up must come first, because the pool is allocated inside the job it prepares.
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(200000);
  }
  // Tests read this count before and after a call; equal values mean the routine gave back
  // whatever it requested from the pool.
  static int pool_requests() { return xaltest::pool_requests(); }
};

struct SelCase {
  int n, m;
  bool all;
  bool diagonal = false;  // diag(0, 1, 2, 0, 1, 2, ...): triple eigenvalues
};

class EigselpkCases : public LinalgPool, public ::testing::WithParamInterface<SelCase> {};

TEST_P(EigselpkCases, AgreesWithDsyev) {
  // With all set, m is ignored and the order n takes its place: the case {9, 0, true} checks nine
  // eigenpairs, not none.
  const auto [n, m, all, diagonal] = GetParam();
  Mat a = random_symmetric(n, 50 + n);
  if (diagonal) {
    std::fill(a.begin(), a.end(), 0.0);
    for (int i = 0; i < n; ++i) a[i + i * n] = i % 3;
  }
  std::vector<double> packed;
  // Packs the lower triangle row by row, so the 0-based element (i, j) with j <= i lands at
  // i(i+1)/2 + j; for example (2, 1) goes to 3 + 1 = 4. By symmetry this is also the upper
  // triangle packed by columns.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) packed.push_back(a[i + j * n]);
  const std::vector<double> ref = dsyev_values(a, n);
  const int want = all ? n : m;
  std::vector<double> e(want + 1, 99.0);  // one guard word behind E(want)
  Mat z(std::size_t(n) * want);
  const int before = pool_requests();
  if (all)
    xal::eigallpk(packed.data(), z.data(), e.data(), n);
  else
    xal::eigselpk(packed.data(), z.data(), e.data(), n, m);
  EXPECT_EQ(pool_requests(), before);
  EXPECT_EQ(e[want], 99.0) << "written beyond the eigenvalues asked for";
  for (int k = 0; k < want; ++k) {
    EXPECT_NEAR(e[k], ref[k], 1e-12 * std::max(1.0, max_abs(ref)));
    // A z_k = e_k z_k and |z_k| = 1.
    double res = 0, nrm = 0;
    // Residual and length do not depend on the sign of a vector, nor on which basis is chosen for
    // a repeated eigenvalue. The check therefore also holds for the diagonal case, where comparing
    // vectors element by element would not.
    for (int i = 0; i < n; ++i) {
      double s = 0;
      for (int j = 0; j < n; ++j) s += a[i + j * n] * z[j + k * n];
      res = std::max(res, std::abs(s - e[k] * z[i + k * n]));
      nrm += z[i + k * n] * z[i + k * n];
    }
    EXPECT_LE(res, 1e-11);
    EXPECT_NEAR(nrm, 1.0, 1e-12);
  }
}

// The last case has order 8 and diagonal 0, 1, 2, 0, 1, 2, 0, 1, so the sorted eigenvalues are 0,
// 0, 0, 1, 1, 1, 2, 2. Asking for 7 cuts through the pair of twos, where a solver may find more
// values than were requested.
INSTANTIATE_TEST_SUITE_P(Cases, EigselpkCases,
                         ::testing::Values(SelCase{1, 1, false}, SelCase{7, 3, false},
                                           SelCase{40, 40, false}, SelCase{9, 0, true},
                                           SelCase{8, 7, false, true}));

TEST_F(LinalgPool, EigselpkStopsWhenDspevxFails) {
  // Asking for more eigenvalues than the order is an illegal argument.
  std::vector<double> p = {2, 1, 2, 0, 1, 2};
  // Sized for the five pairs asked for (3 * 5 = 15 vector elements), so the order 3 alone makes
  // the request illegal, not the storage.
  std::vector<double> e(5), z(15);
  const auto t = xaltest::expect_termination(
      [&] { xal::eigselpk(p.data(), z.data(), e.data(), 3, 5); });
  // Argument 9 of DSPEVX is IU, the index of the last eigenvalue wanted; here it is 5 with order
  // 3. The handler's warning and the stop in eigselpk are separate steps, and both have to appear
  // in the output.
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(output().find("eigselpk"), std::string::npos);
  // The program's own LAPACK error handler warned and returned (the
  // reference library's would have ended the process with status 0).
  EXPECT_NE(output().find("illegal value of argument 9 of LAPACK routine DSPEVX"), std::string::npos)
      << output();
}

TEST_F(LinalgPool, EigselpkStopsOnAValueThatIsNoNumber) {
  for (const double bad : {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()}) {
    // The bad value is the fifth packed element, row 3 and column 2 of the order 3 matrix, which
    // is why the report ends in "5 3": the 1-based position, then the order.
    std::vector<double> p = {2, 1, 2, 0, bad, 2};
    std::vector<double> e(3), z(9);
    const std::string report = stop_output([&] { xal::eigallpk(p.data(), z.data(), e.data(), 3); });
    EXPECT_NE(report.find(" the matrix to diagonalise holds a value that is not a finite number (element) "
                          "parameters:5 3"),
              std::string::npos)
        << report;
    // The stop has to come from the check of the elements, before LAPACK has had a chance to
    // complain.
    EXPECT_EQ(report.find("DSPEVX"), std::string::npos);
  }
}

// ---- eigselsq ----------------------------------------------------------------

// The second-difference matrix tridiag(-1, 2, -1) of order n: eigenvalues
// 2 - 2 cos(k pi / (n + 1)), eigenvectors sin(i k pi / (n + 1)).
TEST(Eigselsq, SecondDifferenceMatrixLowestAndAll) {
  const double pi = std::acos(-1.0);
  for (const auto& [n, m] : {std::pair{1, 1}, std::pair{9, 1}, std::pair{9, 4}, std::pair{30, 30}}) {
    Mat a(std::size_t(n) * n, 0.0);
    for (int i = 0; i < n; ++i) {
      a[i + i * n] = 2.0;
      // Only the superdiagonal gets its -1. Together with the sevens below the diagonal this makes
      // the stored array unsymmetric, so reading the wrong triangle gives wrong eigenvalues.
      if (i + 1 < n) a[i + (i + 1) * n] = -1.0;
      for (int j = 0; j < i; ++j) a[i + j * n] = 7.0;  // the lower triangle is not read
    }
    std::vector<double> e(m + 1, 99.0);
    Mat z(std::size_t(n) * m);
    xal::eigselsq(a.data(), z.data(), e.data(), n, m);
    EXPECT_EQ(e[m], 99.0) << "written beyond the eigenvalues asked for";
    for (int k = 0; k < m; ++k) {
      // The cosine falls as k grows, so counting k upwards gives the eigenvalues in ascending
      // order, as eigselsq must. For n = 9 the lowest one has t = pi / 10 and is 2 - 2 * 0.95106 =
      // 0.09789.
      const double t = (k + 1) * pi / (n + 1);
      EXPECT_NEAR(e[k], n == 1 ? 2.0 : 2.0 - 2.0 * std::cos(t), 1e-13) << n << " " << k;
      // the analytic vector, normalised, up to its sign
      double dot = 0.0, nrm = 0.0;
      for (int i = 0; i < n; ++i) {
        const double v = n == 1 ? 1.0 : std::sin((i + 1) * t);
        dot += v * z[i + k * n];
        nrm += v * v;
      }
      // For a z of unit length this is the absolute cosine of the angle between the computed and
      // the analytic vector, so 1 means the same direction up to sign.
      EXPECT_NEAR(std::abs(dot) / std::sqrt(nrm), 1.0, 1e-12) << n << " " << k;
    }
  }
}

TEST(Eigselsq, AgreesWithDsyevOnARandomMatrix) {
  const int n = 25;
  const Mat s = random_symmetric(n, 77);
  // eigselsq gets a copy, so that the reference values come from the unchanged s.
  Mat a = s;
  std::vector<double> e(3);
  Mat z(std::size_t(n) * 3);
  xal::eigselsq(a.data(), z.data(), e.data(), n, 3);
  const std::vector<double> ref = dsyev_values(s, n);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(e[k], ref[k], 1e-12 * std::max(1.0, max_abs(ref)));
}

TEST_F(LinalgPool, EigselsqStopsOnAValueThatIsNoNumber) {
  // The NaN is at 0-based index 7, which is row 2 and column 3 in column-major order and so in the
  // upper triangle that eigselsq reads. The report gives the 1-based position 8 and the order 3.
  std::vector<double> a = {2, 1, 0, 1, 2, 0, 0, std::numeric_limits<double>::quiet_NaN(), 2};
  std::vector<double> e(3), z(9);
  const std::string report = stop_output([&] { xal::eigselsq(a.data(), z.data(), e.data(), 3, 3); });
  EXPECT_NE(report.find(" the matrix to diagonalise holds a value that is not a finite number (element) "
                        "parameters:8 3"),
            std::string::npos)
      << report;
}

// ---- eigsym ------------------------------------------------------------------

TEST(Eigsym, SmallOrdersUseTheFixedWorkArray) {
  const int n = 3;
  Mat a = random_symmetric(n, 11);
  // Taken before the call, because eigsym puts the eigenvectors in the place of the matrix.
  const std::vector<double> ref = dsyev_values(a, n);
  std::vector<double> w(9, -7.0), e(n);
  int info = -99;
  xal::eigsym(a.data(), n, w.data(), nullptr, e.data(), info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(w, std::vector<double>(9, -7.0)) << "W must not be touched for n <= 3";
  for (int k = 0; k < n; ++k) EXPECT_NEAR(e[k], ref[k], 1e-14);
}

TEST(Eigsym, OrderFourWorksInSixteenWords) {
  const int n = 4;
  const Mat s = random_symmetric(n, 12);
  Mat a = s;
  // Sixteen words of work space plus one guard word, which must still hold -7 afterwards.
  std::vector<double> w(17, -7.0), e(n);
  int info = -99;
  xal::eigsym(a.data(), n, w.data(), nullptr, e.data(), info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(w[16], -7.0) << "nothing beyond n*n words";
  const std::vector<double> ref = dsyev_values(s, n);
  for (int k = 0; k < n; ++k) EXPECT_NEAR(e[k], ref[k], 1e-14);
  double res, orth;
  // The array a now holds the eigenvectors; the original matrix survives in s.
  residuals(s, a, e, n, res, orth);
  EXPECT_LE(res, 1e-13);
  EXPECT_LE(orth, 1e-14);
}

TEST(Eigsym, PassesInfoBack) {
  double a = 1, w = 0, e = 0;
  int info = 0;
  ::testing::internal::CaptureStderr();
  xal::eigsym(&a, -1, &w, nullptr, &e, info);  // illegal order
  const std::string err = ::testing::internal::GetCapturedStderr();
  // LAPACK reports an illegal argument i as INFO = -i, and the order is the third argument of
  // DSYEV. Since info starts at 0, the -3 must have come from the call.
  EXPECT_EQ(info, -3);
  EXPECT_NE(err.find("illegal value of argument 3 of LAPACK routine DSYEV"), std::string::npos) << err;
}

// LAPACK's error handler is the program's: it warns on the output unit
// (standard error before the job's units exist) and returns.
TEST_F(LinalgPool, LapackErrorHandlerWarnsAndReturns) {
  const int info = 4;
  // The last argument is the hidden length of the routine name, six characters for DGETRF.
  xerbla_("DGETRF", &info, 6);
  EXPECT_NE(output().find(" LAPACK warning"), std::string::npos) << output();
  EXPECT_NE(output().find("illegal value of argument 4 of LAPACK routine DGETRF"), std::string::npos);
}

// ---- invlu -----------------------------------------------------------------------

Mat dgetri_inverse(Mat a, int n) {
  std::vector<int> ipiv(n);
  int info = 0, lwork = 64 * n;
  // DGETRI works from the factors and pivots that DGETRF leaves behind, so the two calls must
  // share a and ipiv and run in this order.
  dgetrf_(&n, &n, a.data(), &n, ipiv.data(), &info);
  EXPECT_EQ(info, 0);
  std::vector<double> work(lwork);
  dgetri_(&n, a.data(), &n, ipiv.data(), work.data(), &lwork, &info);
  EXPECT_EQ(info, 0);
  return a;
}

class InvluRandom : public ::testing::TestWithParam<int> {};

TEST_P(InvluRandom, AgreesWithDgetri) {
  const int n = GetParam();
  const Mat a = random_general(n, 300 + n);
  const Mat ref = dgetri_inverse(a, n);
  Mat lu = a, b(std::size_t(n) * n);
  std::vector<double> vv(n);
  std::vector<int> indx(n);
  // Starts at a value that means neither success nor failure, so the 0 checked below has to be
  // written by invlu.
  int ier = 99;
  xal::invlu(lu.data(), n, vv.data(), indx.data(), b.data(), ier);
  EXPECT_EQ(ier, 0);
  for (std::size_t p = 0; p < b.size(); ++p) EXPECT_NEAR(b[p], ref[p], 1e-13) << "p=" << p;
}

INSTANTIATE_TEST_SUITE_P(Orders, InvluRandom, ::testing::Values(1, 2, 5, 30));

TEST(Invlu, WorkedExample) {
  Mat a = {4, 2, 7, 6};  // rows (4, 7) and (2, 6)
  Mat b(4);
  std::vector<double> vv(2);
  std::vector<int> indx(2);
  int ier = 99;
  xal::invlu(a.data(), 2, vv.data(), indx.data(), b.data(), ier);
  EXPECT_EQ(ier, 0);
  // The determinant is 4 * 6 - 7 * 2 = 10, so the inverse has the rows (0.6, -0.7) and (-0.2,
  // 0.4), listed here by columns.
  const double want[4] = {0.6, -0.2, -0.7, 0.4};
  for (int p = 0; p < 4; ++p) EXPECT_NEAR(b[p], want[p], 1e-15);
}

TEST(Invlu, ZeroRowIsSingularAndChangesNothing) {
  Mat a = {1, 0, 3, 2, 0, 1, 4, 0, 5};  // row 2 is zero
  const Mat a0 = a;
  Mat b(9, 42.0);
  std::vector<double> vv(3);
  std::vector<int> indx(3);
  int ier = 0;
  xal::invlu(a.data(), 3, vv.data(), indx.data(), b.data(), ier);
  // A zero row has to be found before anything is written: the exact comparisons that follow
  // demand the input matrix and the 42s in b unchanged.
  EXPECT_EQ(ier, -1);
  EXPECT_EQ(a, a0);
  EXPECT_EQ(b, Mat(9, 42.0));
}

TEST(Invlu, EqualRowsGiveTheInverseOnTheTinyPivot) {
  // Rows (1, 2) twice: the later row wins the pivot search (the rows are
  // exchanged) and the zero pivot becomes 1e-20, so the result is the exact
  // inverse of [[1, 2 + 1e-20], [1, 2]] = 1e20 [[-2, 2], [1, -1]] + [[0, 1], [0, 0]].
  Mat a = {1, 1, 2, 2};
  Mat b(4);
  std::vector<double> vv(2);
  std::vector<int> indx(2);
  int ier = 99;
  xal::invlu(a.data(), 2, vv.data(), indx.data(), b.data(), ier);
  EXPECT_EQ(ier, 0);
  // Listed by columns. The elements are so large that the tolerance has to be relative, and the
  // added 1 is lost in rounding, since doubles near 2e20 are 32768 apart.
  const double want[4] = {-2e20, 1e20, 2e20 + 1, -1e20};
  for (int p = 0; p < 4; ++p) EXPECT_NEAR(b[p], want[p], 1e-12 * std::abs(want[p])) << p;
}

TEST(Invlu, LusolveSkipsLeadingZeros) {
  const int n = 6;
  const Mat a = random_general(n, 77);
  const Mat inv = dgetri_inverse(a, n);
  Mat lu = a;
  std::vector<double> vv(n);
  std::vector<int> indx(n);
  int d = 0, ier = 0;
  xal::ludecomp(lu.data(), n, vv.data(), indx.data(), d, ier);
  ASSERT_EQ(ier, 0);
  std::vector<double> b = {0, 0, 0, 1.5, -2, 0.5};
  // Computed before lusolve runs, because that call replaces the right-hand side in b with the
  // solution.
  std::vector<double> want(n, 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) want[i] += inv[i + j * n] * b[j];
  xal::lusolve(lu.data(), n, indx.data(), b.data());
  for (int i = 0; i < n; ++i) EXPECT_NEAR(b[i], want[i], 1e-14);
}

// ---- idxsort ----------------------------------------------------------------------

class IdxsortSizes : public ::testing::TestWithParam<int> {};

TEST_P(IdxsortSizes, SortsAPermutation) {
  const int n = GetParam();
  std::mt19937 gen(n);
  // With n / 4 + 1 possible values ties are certain from n = 2 on; order 49 has 13 values for 49
  // places, and orders 1 and 2 hold nothing but zeros. Multiples of 0.5 are exact in double, so
  // equal values compare equal.
  std::uniform_int_distribution<int> u(0, n / 4);  // many equal values
  std::vector<double> v(n);
  for (auto& x : v) x = u(gen) * 0.5;
  const std::vector<double> v0 = v;
  std::vector<int> idx(n, 0);
  xal::idxsort(n, v.data(), idx.data());
  EXPECT_EQ(v, v0);
  std::vector<int> sorted = idx;
  std::sort(sorted.begin(), sorted.end());
  // Sorted, the indices must read 1 to n, which proves that none is missing or doubled. They are
  // 1-based, hence the - 1 in the lookups below.
  for (int i = 0; i < n; ++i) ASSERT_EQ(sorted[i], i + 1);
  for (int i = 1; i < n; ++i) {
    const double a = v[idx[i - 1] - 1], b = v[idx[i] - 1];
    ASSERT_LE(a, b) << "i=" << i;
    // The order of ties is checked below 50 only; from 50 on any order of equal values passes.
    if (n < 50 && a == b) {
      EXPECT_LT(idx[i - 1], idx[i]) << "insertion keeps equal values in order";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Boundaries, IdxsortSizes,
                         ::testing::Values(1, 2, 49, 50, 64, 128, 256, 499, 500, 1024));

// ---- vector family -----------------------------------------------------------------

std::vector<double> packed_of(const Mat& s, int n) {
  std::vector<double> p;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) p.push_back(s[i + j * n]);
  return p;
}

TEST(LinalgFamily, Tri2sqBothSigns) {
  const std::vector<double> p = {1, 2, 3, 4, 5, 6};  // order 3
  Mat a(9);
  xal::tri2sq(p.data(), a.data(), 1.0, 3);
  // The packed numbers go to the upper triangle as they are and to the lower one multiplied by the
  // sign. With -1 the result is antisymmetric: the 2 stays at (1, 2), becomes -2 at (2, 1), and
  // the diagonal is set to zero.
  EXPECT_EQ(a, (Mat{1, 2, 4, 2, 3, 5, 4, 5, 6}));
  xal::tri2sq(p.data(), a.data(), -1.0, 3);
  EXPECT_EQ(a, (Mat{0, -2, -4, 2, 0, -5, 4, 5, 0}));
}

TEST(LinalgFamily, TransqAndTrprodpk) {
  Mat one = {5};
  xal::transq(one.data(), 1);
  EXPECT_EQ(one[0], 5);
  Mat q = {1, 2, 3, 4};
  xal::transq(q.data(), 2);
  EXPECT_EQ(q, (Mat{1, 3, 2, 4}));

  const int n = 6;
  const Mat s = random_symmetric(n, 5), t = random_symmetric(n, 6);
  const auto ps = packed_of(s, n), pt = packed_of(t, n);
  double tr = 0, want = 0, squares = 0;
  for (std::size_t k = 0; k < s.size(); ++k) {
    // For symmetric matrices the trace of the product is the sum of element products over the full
    // square. Packed storage holds each off-diagonal element once, so trprodpk has to count those
    // twice to match.
    want += s[k] * t[k];
    squares += s[k] * s[k];
  }
  xal::trprodpk(ps.data(), pt.data(), n, tr);
  EXPECT_NEAR(tr, want, 1e-13);
  xal::trprodpk(ps.data(), ps.data(), n, tr);
  EXPECT_NEAR(tr, squares, 1e-13);
  // tr still holds the sum of squares from the call before, so order 0 must actively set it to
  // zero.
  xal::trprodpk(ps.data(), ps.data(), 0, tr);
  EXPECT_EQ(tr, 0.0);
}

TEST(LinalgFamily, ProductsAgainstPlainLoops) {
  // Both 20 and 18 exceed 16 without being multiples of it, so full blocks and the leftover strips
  // of 4 rows and 2 columns are exercised.
  const int k = 7, m = 20, nc = 18;  // more than one 16 x 16 block
  std::mt19937 gen(9);
  std::uniform_real_distribution<double> u(-1, 1);
  Mat A(k * m), B(k * nc);
  for (auto& x : A) x = u(gen);
  for (auto& x : B) x = u(gen);
  auto ref = [&](int i, int j) {  // (A^T B)(i, j), 1-based
    double s = 0;
    for (int l = 0; l < k; ++l) s += A[l + (i - 1) * k] * B[l + (j - 1) * k];
    return s;
  };
  Mat C(m * nc);
  xal::atbdot(A.data(), B.data(), C.data(), m, nc, k);
  for (int j = 1; j <= nc; ++j)
    for (int i = 1; i <= m; ++i) EXPECT_NEAR(C[(i - 1) + (j - 1) * m], ref(i, j), 1e-14);

  std::vector<double> x(k), y(m, 0.0);
  for (auto& v : x) v = u(gen);
  // The 3 and 4 are the first row and the number of rows, so y(3) to y(6) are set, each at its own
  // index and not from the start of y.
  xal::atxrows(A.data(), 3, 4, x.data(), y.data(), k);
  for (int i = 3; i <= 6; ++i) {
    double s = 0;
    for (int l = 0; l < k; ++l) s += A[l + (i - 1) * k] * x[l];
    EXPECT_NEAR(y[i - 1], s, 1e-14);
  }
  // atbblk: C(i, j) for i = 2..4, j = 3..5, all with leading dimension k.
  Mat Cb(k * nc, 0.0);
  xal::atbblk(A.data(), 2, 3, B.data(), 3, 3, Cb.data(), k);
  // The result keeps its place in the full matrix, with k = 7 as leading dimension instead of m:
  // C(2, 3) is found at 1 + 2 * 7 = 15.
  for (int j = 3; j <= 5; ++j)
    for (int i = 2; i <= 4; ++i) EXPECT_NEAR(Cb[(i - 1) + (j - 1) * k], ref(i, j), 1e-14);

  const int n = 5;
  const Mat s = random_symmetric(n, 4);
  const auto ps = packed_of(s, n);
  std::vector<double> xv(n), yv(n);
  for (auto& v : xv) v = u(gen);
  xal::pkmatvec(ps.data(), xv.data(), yv.data(), n);
  for (int i = 0; i < n; ++i) {
    double t = 0;
    for (int j = 0; j < n; ++j) t += s[i + j * n] * xv[j];
    EXPECT_NEAR(yv[i], t, 1e-14);
  }
}

TEST(LinalgFamily, ProductsWithoutLinkOrOrder) {
  // k = 0: A^T B is the zero matrix; order 0 writes nothing.
  std::vector<double> C(6, std::numeric_limits<double>::quiet_NaN());
  const double none[1] = {0.0};
  // C starts as NaN, so the zeros must be assigned: adding an empty sum to the old contents would
  // leave NaN.
  xal::atbdot(none, none, C.data(), 2, 3, 0);
  EXPECT_EQ(C, std::vector<double>(6, 0.0));
  std::vector<double> y(1, 7.0);
  xal::pkmatvec(none, none, y.data(), 0);
  EXPECT_EQ(y[0], 7.0);
}

TEST(LinalgFamily, TridiagonalSolverAndSort) {
  const int n = 12;
  const Mat s = random_symmetric(n, 21);
  Mat z = s;
  std::vector<double> d(n), e(n), w(n * n);
  std::vector<int> idx(n);
  int ier = 99;
  // The three calls form a chain: tridhh reduces the matrix to a tridiagonal one in d and e and
  // leaves the transformation in z, tridql turns these into eigenvalues and eigenvectors, and
  // eigsort orders both. Without the last step the index-by-index comparison with the ascending
  // reference would not hold.
  xal::tridhh(z.data(), n, d.data(), e.data());
  xal::tridql(d.data(), e.data(), n, z.data(), ier);
  EXPECT_EQ(ier, 0);
  xal::eigsort(n, d.data(), z.data(), w.data(), idx.data());
  const std::vector<double> ref = dsyev_values(s, n);
  for (int k = 0; k < n; ++k) EXPECT_NEAR(d[k], ref[k], 1e-13);
  double res, orth;
  residuals(s, z, d, n, res, orth);
  EXPECT_LE(res, 1e-12);
  EXPECT_LE(orth, 1e-13);
}

}  // namespace
