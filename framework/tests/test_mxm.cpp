// Matrix-multiply driver.
//  MxmspcShapes    mxmspc (and mxmspcadd) against a long-double triple loop
//                  (one DGEMM for unit-stride operands, the buffers otherwise)
//                  for every combination of the sizes 1, 59, 60, 61, 121,
//                  with each operand read or written transposed and with
//                  leading dimensions larger than the matrix.
//  Mxmspc.*        R cleared first, nothing written for empty shapes.
//  Mamu.*          C = B A with full and packed operands, the misuse report,
//                  the pool level; pk2sqr/sq2tri round trip.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "framework/mxm.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "tests/support/xaltest.h"

namespace {

// An operand stored by columns with leading dimension rows + 3, or its
// transpose (read through the spacings (ld, 1)); with gap 2 every spacing
// doubles, so no direction has unit stride (the buffered path).
struct Operand {
  int rows, cols;  // of the matrix as used
  bool trans;
  int gap;
  int ld;
  std::vector<double> w;
  Operand(int r, int c, bool t, unsigned seed, int g = 1) : rows(r), cols(c), trans(t), gap(g) {
    const int sr = t ? c : r, sc = t ? r : c;  // stored shape
    ld = sr + 3;
    w.assign(std::size_t(ld) * sc * gap, std::numeric_limits<double>::quiet_NaN());
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int j = 0; j < sc; ++j)
      for (int i = 0; i < sr; ++i) w[(i + std::size_t(j) * ld) * gap] = u(gen);
  }
  int mc() const { return (trans ? ld : 1) * gap; }
  int mr() const { return (trans ? 1 : ld) * gap; }
  double at(int i, int j) const { return w[std::size_t(i) * mc() + std::size_t(j) * mr()]; }
};

struct MxmCase {
  int nrow, nlink, ncol;
  bool ta, tb, tr;
  int ga = 1, gb = 1, gr = 1;  // spacing gaps of A, B, R
};

std::vector<MxmCase> all_cases() {
  const int sizes[] = {1, 59, 60, 61, 121};
  std::vector<MxmCase> v;
  int k = 0;
  for (int a : sizes)
    for (int b : sizes)
      for (int c : sizes) {
        // Every size triple with a rotating choice of transpositions, and
        // all eight choices for the largest case.
        const int t = k++ % 8;
        v.push_back({a, b, c, bool(t & 1), bool(t & 2), bool(t & 4)});
      }
  for (int t = 0; t < 8; ++t) v.push_back({121, 121, 121, bool(t & 1), bool(t & 2), bool(t & 4)});
  // One operand without a unit stride sends the product through the buffers.
  for (int t = 0; t < 8; ++t) {
    const bool ta = t & 1, tb = t & 2, tr = t & 4;
    v.push_back({61, 121, 59, ta, tb, tr, 2, 1, 1});
    v.push_back({121, 60, 61, ta, tb, tr, 1, 2, 1});
    v.push_back({59, 61, 121, ta, tb, tr, 1, 1, 2});
    v.push_back({121, 121, 121, ta, tb, tr, 2, 2, 2});
  }
  return v;
}

class MxmspcShapes : public ::testing::TestWithParam<MxmCase> {};

TEST_P(MxmspcShapes, AgreesWithTripleLoop) {
  const MxmCase c = GetParam();
  const Operand A(c.nrow, c.nlink, c.ta, 1, c.ga), B(c.nlink, c.ncol, c.tb, 2, c.gb);
  Operand R(c.nrow, c.ncol, c.tr, 3, c.gr);
  xal::mxmspc(A.w.data(), A.mc(), A.mr(), B.w.data(), B.mc(), B.mr(), R.w.data(), R.mc(), R.mr(),
              c.nrow, c.nlink, c.ncol);
  Operand R2(c.nrow, c.ncol, c.tr, 4, c.gr);  // mxmspcadd onto known values
  const Operand R2old = R2;
  xal::mxmspcadd(A.w.data(), A.mc(), A.mr(), B.w.data(), B.mc(), B.mr(), R2.w.data(), R2.mc(),
                 R2.mr(), c.nrow, c.nlink, c.ncol);
  for (int j = 0; j < c.ncol; ++j)
    for (int i = 0; i < c.nrow; ++i) {
      long double s = 0, mag = 0;
      for (int l = 0; l < c.nlink; ++l) {
        const long double p = (long double)A.at(i, l) * B.at(l, j);
        s += p;
        mag += std::abs(p);
      }
      const double tol = 1e-13 * double(mag);
      ASSERT_NEAR(R.at(i, j), double(s), tol) << "i=" << i << " j=" << j;
      ASSERT_NEAR(R2.at(i, j), double(s + R2old.at(i, j)), tol + 1e-15) << "add i=" << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, MxmspcShapes, ::testing::ValuesIn(all_cases()));

TEST(Mxmspc, ClearsRAndWritesNothingForEmptyShapes) {
  std::vector<double> a = {1, 2}, b = {3, 4};
  std::vector<double> r(4, std::numeric_limits<double>::quiet_NaN());
  xal::mxmspc(a.data(), 1, 2, b.data(), 1, 1, r.data(), 1, 2, 2, 0, 2);  // nlink 0
  EXPECT_EQ(r, std::vector<double>(4, 0.0));
  std::vector<double> r2(4, 5.0);
  xal::mxmspc(a.data(), 1, 2, b.data(), 1, 1, r2.data(), 1, 2, 0, 1, 2);  // nrow 0
  xal::mxmspc(a.data(), 1, 2, b.data(), 1, 1, r2.data(), 1, 2, 2, 1, 0);  // ncol 0
  EXPECT_EQ(r2, std::vector<double>(4, 5.0));
}

class MamuJob : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(10000);
  }
  static int requests() { return xaltest::pool_requests(); }
};

// Dense 3 x 3 helpers.
std::vector<double> dense_product(const std::vector<double>& x, const std::vector<double>& y,
                                  int n) {
  std::vector<double> p(n * n, 0.0);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      for (int l = 0; l < n; ++l) p[i + j * n] += x[i + l * n] * y[l + j * n];
  return p;
}

TEST_F(MamuJob, FullOperandsGiveBTimesA) {
  const int n = 3;
  const std::vector<double> A = {1, 4, 7, 2, 5, 8, 3, 6, 10}, B = {2, 0, 1, -1, 3, 0, 0, 1, 1};
  const std::vector<double> unit = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::vector<double> C(9);
  const int before = requests();
  xal::mamu(A.data(), unit.data(), C.data(), 1, 1, 1, n);
  EXPECT_EQ(C, A);
  xal::mamu(unit.data(), B.data(), C.data(), 1, 1, 1, n);
  EXPECT_EQ(C, B);
  xal::mamu(A.data(), B.data(), C.data(), 1, 1, 1, n);
  EXPECT_EQ(C, dense_product(B, A, n));
  EXPECT_EQ(requests(), before);
}

TEST_F(MamuJob, PackedOperandsGiveThePackedUpperTriangle) {
  const int n = 3;
  const std::vector<double> pa = {1, 2, 3, 4, 5, 6}, pb = {-1, 0.5, 2, 1, 3, -2};
  std::vector<double> fa(9), fb(9);
  xal::pk2sqr(pa.data(), fa.data(), n);
  xal::pk2sqr(pb.data(), fb.data(), n);
  const std::vector<double> prod = dense_product(fb, fa, n);  // not symmetric
  std::vector<double> c(6);
  const int before = requests();
  xal::mamu(pa.data(), pb.data(), c.data(), 0, 0, 0, n);
  EXPECT_EQ(requests(), before);
  int p = 0;
  for (int i = 0; i < n; ++i)
    for (int k = 0; k <= i; ++k) EXPECT_DOUBLE_EQ(c[p++], prod[k + i * n]);
  std::vector<double> back(6);
  xal::sq2tri(fa.data(), back.data(), n);
  EXPECT_EQ(back, pa);
}

TEST_F(MamuJob, MisuseReport) {
  std::vector<double> x(4, 1.0), c(4, 9.0);
  xal::mamu(x.data(), x.data(), c.data(), 0, 0, 2, 2);
  xal::mamu(x.data(), x.data(), c.data(), 2, 0, 1, 2);
  EXPECT_EQ(c, std::vector<double>(4, 9.0));
  EXPECT_EQ(output(),
            "mamu\nincorrect use of mamu: integer arguments must be 1 or 0\n"
            "mamu\nincorrect use of mamu: integer arguments must be 1 or 0 2 0\n");
}

TEST_F(MamuJob, AnOrderWhoseSquarePassesIntStops) {
  // 46341^2 > 2^31 - 1: stopped before any pool request or operand access.
  const double none[1] = {0.0};
  double c[1] = {0.0};
  const int nreq = requests();
  const auto t = xaltest::expect_termination([&] { xal::mamu(none, none, c, 1, 1, 1, 46341); });
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(output().find(" matrix order too large for one call parameters:46341 0"), std::string::npos)
      << output();
  EXPECT_EQ(requests(), nreq);
}

}  // namespace
