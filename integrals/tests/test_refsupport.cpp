// The reference paths of the test support agree: libint2 in the program's
// conventions against the closed-form reference, l = 0..5; libint2's
// contracted two-electron quartets against the long-double reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "tests/support/gauss_ref.h"
#include "tests/support/libint_ref.h"
#include "tests/support/osref.h"

namespace {

using xaltest::RefOp;
using xaltest::RefOperator;

const xaltest::Vec3 kA = {0.1, -0.3, 0.25}, kB = {-0.4, 0.2, 0.6};

struct OpCase {
  const char* name;
  RefOperator op;
  double tol;
};

TEST(RefSupport, LibintMatchesClosedForms) {
  const OpCase cases[] = {
      {"overlap", {RefOp::overlap, {}, {}}, 1e-13},
      {"kinetic", {RefOp::kinetic, {}, {}}, 1e-12},
      {"x", {RefOp::moment, {}, {1, 0, 0}}, 1e-13},
      {"yz", {RefOp::moment, {}, {0, 1, 1}}, 1e-13},
      {"zzz", {RefOp::moment, {}, {0, 0, 3}}, 1e-13},
      {"xxy", {RefOp::moment, {}, {2, 1, 0}}, 1e-13},
      {"potential", {RefOp::potential, {{1.0, {0.3, 0.1, -0.5}}, {0.5, {-1.0, 0.4, 0.2}}}, {}},
       1e-12},
  };
  for (const OpCase& c : cases)
    for (int la = 0; la <= 5; ++la)
      for (int lb = 0; lb <= 5; ++lb) {
        const auto lib = xaltest::ref_prim_block(c.op, la, 0.9, kA, lb, 1.3, kB);
        const auto ex = xaltest::exact_prim_block(c.op, la, 0.9, kA, lb, 1.3, kB);
        EXPECT_LE(xaltest::max_abs_diff(lib, ex), c.tol) << c.name << " " << la << " " << lb;
      }
}

// <a| x^gx y^gy z^gz |b> from libint2 overlaps with the ket raised:
// x^g = sum_k C(g,k) Bx^(g-k) (x - Bx)^k per direction.
std::vector<double> raised_overlap_moment(int la, double a, const xaltest::Vec3& A, int lb,
                                          double b, const xaltest::Vec3& B,
                                          std::array<int, 3> g) {
  const auto pa = xaltest::cart_powers(la), pb = xaltest::cart_powers(lb);
  std::vector<double> out(pa.size() * pb.size(), 0.0);
  auto binom = [](int n, int k) {
    double r = 1;
    for (int i = 1; i <= k; ++i) r = r * (n - k + i) / i;
    return r;
  };
  for (int kx = 0; kx <= g[0]; ++kx)
    for (int ky = 0; ky <= g[1]; ++ky)
      for (int kz = 0; kz <= g[2]; ++kz) {
        const int lr = lb + kx + ky + kz;
        const auto pr = xaltest::cart_powers(lr);
        const auto s = xaltest::ref_prim_block({}, la, a, A, lr, b, B);
        const double f = binom(g[0], kx) * std::pow(B[0], g[0] - kx) * binom(g[1], ky) *
                         std::pow(B[1], g[1] - ky) * binom(g[2], kz) * std::pow(B[2], g[2] - kz);
        for (std::size_t j = 0; j < pb.size(); ++j) {
          const std::array<int, 3> want = {pb[j][0] + kx, pb[j][1] + ky, pb[j][2] + kz};
          std::size_t r = 0;
          while (pr[r] != want) ++r;
          for (std::size_t i = 0; i < pa.size(); ++i)
            out[i * pb.size() + j] += f * s[i * pr.size() + r];
        }
      }
  return out;
}

TEST(RefSupport, FourthMomentsAgainstRaisedOverlaps) {
  const std::array<int, 3> moments[] = {{4, 0, 0}, {2, 0, 2}, {1, 1, 2}, {0, 3, 1}};
  for (const auto& g : moments)
    for (int la = 0; la <= 5; ++la)
      for (int lb = 0; lb <= 1; ++lb) {
        const auto ex =
            xaltest::exact_prim_block({RefOp::moment, {}, g}, la, 0.9, kA, lb, 1.3, kB);
        const auto ro = raised_overlap_moment(la, 0.9, kA, lb, 1.3, kB, g);
        EXPECT_LE(xaltest::max_abs_diff(ex, ro), 1e-13) << la << " " << lb;
      }
}

TEST(RefSupport, SpecialValues) {
  // <s|s> of equal exponents on one centre is 1; <s|1/r|s> there 2 sqrt(2a/pi).
  const double a = 0.7;
  const RefOperator pot{RefOp::potential, {{1.0, kA}}, {}};
  EXPECT_NEAR(xaltest::ref_prim_block({}, 0, a, kA, 0, a, kA)[0], 1.0, 1e-15);
  EXPECT_NEAR(xaltest::ref_prim_block(pot, 0, a, kA, 0, a, kA)[0], 2 * std::sqrt(2 * a / M_PI),
              1e-14);
  // Diagonal overlaps: xx 3, xy 1 (d); xxx 15/8 ... per unit coefficient.
  const auto d = xaltest::ref_prim_block({}, 2, a, kA, 2, a, kA);
  EXPECT_NEAR(d[0] * 4 * a * 4 * a / 3.0, 1.0, 1e-14);  // <xx|xx> = 3/(16 a^2)
  EXPECT_NEAR(d[3 * 6 + 3] * 4 * a * 4 * a, 1.0, 1e-14);  // <xy|xy> = 1/(16 a^2)
  EXPECT_NEAR(xaltest::boys_series(0, 0.0L), 1.0L, 1e-18L);
  EXPECT_NEAR(double(xaltest::boys_series(0, 40.0L)), 0.5 * std::sqrt(M_PI / 40.0), 1e-16);
}

// Contracted (ab|cd) on four centres, two primitives on some shells,
// from s to h: the component order, the coefficients and the binomial
// move to B and D against libint2, within 1e-13 of each block's largest.
TEST(RefSupport, LongDoubleEriMatchesLibint) {
  const xaltest::Vec3 C = {0.7, 0.5, -0.2}, D = {-0.1, -0.6, 0.3};
  auto sh = [](int l, std::vector<double> e, std::vector<double> c, xaltest::Vec3 at) {
    return xaltest::RefShell{l, std::move(e), std::move(c), at};
  };
  const std::array<int, 4> classes[] = {{0, 0, 0, 0}, {1, 0, 1, 1}, {2, 1, 0, 2},
                                        {3, 2, 2, 1}, {2, 2, 3, 3}, {5, 1, 4, 0}};
  for (const auto& l : classes) {
    const xaltest::RefShell a = sh(l[0], {1.1, 0.35}, {0.4, 0.7}, kA), b = sh(l[1], {0.8}, {1.0}, kB),
                            c = sh(l[2], {1.6, 0.5}, {0.3, 0.8}, C), d = sh(l[3], {0.6}, {1.0}, D);
    const std::vector<double> want = xaltest::ref_eri(a, b, c, d);
    const std::vector<long double> got = xaltest::ref_eri_ld(a, b, c, d);
    ASSERT_EQ(got.size(), want.size());
    double big = 0.0, err = 0.0;
    for (size_t i = 0; i < got.size(); ++i) {
      big = std::max(big, std::abs(want[i]));
      err = std::max(err, std::abs(double(got[i]) - want[i]));
    }
    EXPECT_LE(err, 1e-13 * big) << l[0] << l[1] << l[2] << l[3] << " largest " << big;
  }
}

}  // namespace
