// General numeric helpers.
//  GjinvdetCases   Gauss-Jordan inverse and determinant against DGETRF/DGETRI
//                  (random matrices, the worked 2 x 2 examples), and det = 0
//                  when a pivot falls below the threshold.
//  Numeric.*       ijpair, lastblk, acosc, catrim, blkcopy, the absolute
//                  extrema, the 3-vector helpers and prntsq's layout.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "framework/linalg_lapack.h"
#include "framework/numeric.h"
#include "framework/units.h"
#include "tests/support/xaltest.h"

namespace {

struct GjCase {
  const char* why;
  int n;
  std::vector<double> a;  // by columns; empty: random of order n
};

// Inverse and determinant by LU (DGETRF, DGETRI).
void lapack_inverse(std::vector<double> a, int n, std::vector<double>& inv, double& det) {
  std::vector<int> ipiv(n);
  int info = 0, lwork = 64 * n;
  dgetrf_(&n, &n, a.data(), &n, ipiv.data(), &info);
  ASSERT_EQ(info, 0);
  det = 1;
  for (int i = 0; i < n; ++i) det *= (ipiv[i] != i + 1 ? -1 : 1) * a[i + i * n];
  std::vector<double> work(lwork);
  dgetri_(&n, a.data(), &n, ipiv.data(), work.data(), &lwork, &info);
  ASSERT_EQ(info, 0);
  inv = a;
}

class GjinvdetCases : public ::testing::TestWithParam<GjCase> {};

TEST_P(GjinvdetCases, AgreesWithLapack) {
  const GjCase& c = GetParam();
  std::vector<double> a = c.a;
  if (a.empty()) {
    std::mt19937 gen(c.n);
    std::uniform_real_distribution<double> u(-1, 1);
    a.resize(c.n * c.n);
    for (auto& x : a) x = u(gen);
  }
  std::vector<double> inv;
  double ref_det = 0;
  lapack_inverse(a, c.n, inv, ref_det);
  std::vector<int> l(c.n), m(c.n);
  double det = 0;
  xal::gjinvdet(a.data(), c.n, det, 1e-15, l.data(), m.data());
  EXPECT_NEAR(det, ref_det, 1e-12 * std::abs(ref_det)) << c.why;
  double big = 0;
  for (double x : inv) big = std::max(big, std::abs(x));
  for (std::size_t p = 0; p < a.size(); ++p) EXPECT_NEAR(a[p], inv[p], 1e-12 * big) << c.why;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GjinvdetCases,
    ::testing::Values(GjCase{"rows (4, 7), (2, 6): det 10", 2, {4, 2, 7, 6}},
                      GjCase{"rows (0, 1), (1, 0): its own inverse, det -1", 2, {0, 1, 1, 0}},
                      GjCase{"order 1", 1, {-4}}, GjCase{"random 5", 5, {}},
                      GjCase{"random 17", 17, {}}));

TEST(Numeric, GjinvdetWorkedValues) {
  std::vector<double> a = {4, 2, 7, 6};
  int l[2], m[2];
  double det = 0;
  xal::gjinvdet(a.data(), 2, det, 1e-15, l, m);
  EXPECT_NEAR(det, 10.0, 1e-14);
  const double want[4] = {0.6, -0.2, -0.7, 0.4};
  for (int p = 0; p < 4; ++p) EXPECT_NEAR(a[p], want[p], 1e-15);
}

TEST(Numeric, GjinvdetPivotBelowThresholdGivesZero) {
  std::vector<double> a = {1, 2, 2, 4};  // singular
  int l[2], m[2];
  double det = 5;
  xal::gjinvdet(a.data(), 2, det, 1e-12, l, m);
  EXPECT_EQ(det, 0.0);
}

TEST(Numeric, IjpairAndLastblk) {
  // Positions near the top of the int range: i(i-1)/2 + j with i = 65535
  // and 65536 (their products pass 2^31).
  struct Pair {
    int n, i, j;
  };
  const Pair pairs[] = {{1, 1, 1},
                        {2, 2, 1},
                        {3, 2, 2},
                        {4, 3, 1},
                        {6, 3, 3},
                        {7, 4, 1},
                        {5050, 100, 100},
                        {2147385346, 65535, 1},
                        {2147450880, 65535, 65535},
                        {2147450881, 65536, 1}};
  for (const Pair& p : pairs) {
    int i = 0, j = 0;
    xal::ijpair(p.n, i, j);
    EXPECT_EQ(i, p.i) << p.n;
    EXPECT_EQ(j, p.j) << p.n;
  }
  // Every packed position up to order 300 maps back to itself.
  for (int p = 1; p <= 300 * 301 / 2; ++p) {
    int i = 0, j = 0;
    xal::ijpair(p, i, j);
    ASSERT_TRUE(j >= 1 && j <= i && i * (i - 1) / 2 + j == p) << p;
  }
  int cnt = 0, last = 0;
  xal::lastblk(10, 4, cnt, last);
  EXPECT_EQ(cnt, 3);
  EXPECT_EQ(last, 2);
  xal::lastblk(8, 4, cnt, last);
  EXPECT_EQ(cnt, 2);
  EXPECT_EQ(last, 4);
}

TEST(Numeric, Acosc) {
  EXPECT_EQ(xal::acosc(1.0000000001), 0.0);
  EXPECT_EQ(xal::acosc(-2.0), 3.1415926536);
  EXPECT_EQ(xal::acosc(1e-12), 1.5707963268);
  for (double x : {-0.9, -0.3, 0.2, 0.99}) EXPECT_NEAR(xal::acosc(x), std::acos(x), 1e-10) << x;
}

TEST(Numeric, Catrim) {
  std::string out(10, '?');
  int len = 0;
  xal::catrim("  abc", 5, "defgh", 5, out, len);
  EXPECT_EQ(out, "abcde     ");
  EXPECT_EQ(len, 5);
  out.assign(10, '?');
  xal::catrim("abcdef", 4, "xyz", 3, out, len);  // nothing fits behind position 6
  EXPECT_EQ(out, "abcdef    ");
  EXPECT_EQ(len, 6);
}

TEST(Numeric, BlkcopyAndExtrema) {
  const std::vector<double> src = {1, 2, 3, 4, 5, 6};  // 2 x 3
  std::vector<double> dst(6);
  xal::blkcopy(src.data(), 2, dst.data(), 3);
  EXPECT_EQ(dst, (std::vector<double>{1, 3, 5, 2, 4, 6}));

  const std::vector<double> v = {1, -5, 2, 5, -0.5, 0.5};
  int i = 0;
  double x = 0;
  xal::absmax(6, v.data(), i, x);
  EXPECT_EQ(i, 2);
  EXPECT_EQ(x, 5);
  xal::absmin(6, v.data(), i, x);
  EXPECT_EQ(i, 5);
  EXPECT_EQ(x, 0.5);
  const std::vector<double> w = {1, -1, 2, 8, -0.5, 0.5};
  xal::maxdiff(6, v.data(), w.data(), i, x);
  EXPECT_EQ(i, 2);
  EXPECT_EQ(x, 4);
  xal::absmin(1, v.data() + 1, i, x);
  EXPECT_EQ(i, 1);
  EXPECT_EQ(x, 5);
}

TEST(Numeric, ThreeVectors) {
  const double xyz[6] = {1, 2, 3, 1, 5, 7};  // atoms 1 and 2
  double r[3], r2 = 0;
  xal::dirvec(r, r2, 1, 2, xyz);
  EXPECT_DOUBLE_EQ(r2, 25.0);
  EXPECT_DOUBLE_EQ(r[1], -0.6);
  EXPECT_DOUBLE_EQ(r[2], -0.8);
  double v[3] = {0, 3, 4};
  xal::vnorm3(v);
  EXPECT_DOUBLE_EQ(xal::dot3(v, v), 1.0);
}

class Prntsq : public xaltest::FreshJob {};

TEST_F(Prntsq, LayoutOfRowsAndLargeOrders) {
  std::vector<double> p(78);
  for (int k = 0; k < 78; ++k) p[k] = 0.5 * (k + 1);
  xal::prntsq(p.data(), 12, 6, "overlap");
  xal::prntsq(p.data(), 201, 6, "big");
  const std::string out = output();
  std::vector<std::string> lines;
  for (std::size_t a = 0, b; (b = out.find('\n', a)) != std::string::npos; a = b + 1)
    lines.push_back(out.substr(a, b - a));
  ASSERT_EQ(lines.size(), 1u + 10 + 2 * 2 + 2);  // rows 11 and 12 take two lines
  EXPECT_EQ(lines[0], std::string(30, ' ') + "***overlap ***");
  EXPECT_EQ(lines[1], "    1     0.5000000");
  EXPECT_EQ(lines[2], "    2     1.0000000   1.5000000");
  // Row 12: ten values, then two on a line that begins with 7 blanks.
  EXPECT_EQ(lines[13].size(), 7u + 120);
  EXPECT_EQ(lines[14], "         38.5000000  39.0000000");
  EXPECT_EQ(lines[15], std::string(30, ' ') + "***big     ***");
  // Free format: the leading blank, then the text, the order and the text.
  EXPECT_EQ(lines[16], "  it is not printed out for NCF= 201 > 200 ");
}

}  // namespace
