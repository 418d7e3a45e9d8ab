// Primitive-pair kernels (overlap, kinetic energy, moments, nuclear
// attraction) over every pair of angular codes against libint2 (l <= 5) and
// the closed-form reference (sp, i shells, fourth moments), and the edge
// cases of the kernel set-up.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "integrals/engine/rys.h"
#include "integrals/onel/onepair.h"
#include "integrals/onel/rysnuc.h"
#include "tests/support/gauss_ref.h"
#include "tests/support/libint_ref.h"
#include "tests/support/xaltest.h"

namespace {

// The kernels' work record.
xal::OneElWork ow;

using xaltest::RefOp;
using xaltest::RefOperator;
using xaltest::Vec3;

// Indexed by the angular codes 1..8; entry 0 is a filler. Code 3 (sp) holds its higher l, 1, but
// reference() does not read that entry because it splits sp into l = 0 and l = 1 first.
constexpr int kLofCode[9] = {0, 0, 1, 1, 2, 3, 4, 5, 6};

// Reference block over the components of angular codes Li, Lj (an sp code
// as its s and p parts): libint2 where it reaches, else the closed form.
std::vector<double> reference(const RefOperator& op, int Li, int Lj, double a, const Vec3& A,
                              double b, const Vec3& B, bool& used_libint) {
  // Zero for anything but a moment, so the order limit below restricts moments alone. Powers
  // (2,0,2) give 4, which sends every l pair to the closed form, even s with s.
  const int order = op.op == RefOp::moment ? op.pow[0] + op.pow[1] + op.pow[2] : 0;
  auto part = [&](int la, int lb) {
    if (la <= 5 && lb <= 5 && order <= 3) return xaltest::ref_prim_block(op, la, a, A, lb, b, B);
    return xaltest::exact_prim_block(op, la, a, A, lb, b, B);
  };
  // The flag labels the failure message; the choice of reference is made in part() for each pair
  // of l values.
  used_libint = Li != 3 && Lj != 3 && Li != 8 && Lj != 8 && order <= 3;
  std::vector<int> li = Li == 3 ? std::vector<int>{0, 1} : std::vector<int>{kLofCode[Li]};
  std::vector<int> lj = Lj == 3 ? std::vector<int>{0, 1} : std::vector<int>{kLofCode[Lj]};
  const int ni = xal::ncomp(Li), nj = xal::ncomp(Lj);
  // Row-major with the Lj component running fastest, the layout in which the kernels' blocks are
  // compared element by element.
  std::vector<double> out(std::size_t(ni * nj));
  int r0 = 0;
  for (int la : li) {
    int c0 = 0;
    const int na = (la + 1) * (la + 2) / 2;
    for (int lb : lj) {
      const int nb = (lb + 1) * (lb + 2) / 2;
      const auto blk = part(la, lb);
      // Places the sub-block at row r0, column c0. For sp with sp the result is 4 x 4, and the p-s
      // part (3 x 1) fills rows 1..3 of column 0.
      for (int i = 0; i < na; ++i)
        for (int j = 0; j < nb; ++j)
          out[std::size_t((r0 + i) * nj + c0 + j)] = blk[std::size_t(i * nb + j)];
      c0 += nb;
    }
    r0 += na;
  }
  return out;
}

// One operator described twice: code, dir1 and dir2 are what incons takes, op is the same operator
// for the reference code. The two must agree, or the test compares different integrals. tol bounds
// the absolute difference of any element.
struct KernelCase {
  const char* name;
  int code, dir1, dir2;
  RefOperator op;
  double tol;
};

struct Geometry {
  double a, b;
  Vec3 A, B;
};

const Geometry kGeoms[] = {
    {0.9, 1.3, {0.1, -0.3, 0.25}, {-0.4, 0.2, 0.6}},
    {4.0, 0.35, {0.0, 0.0, 0.0}, {0.3, -0.5, -0.2}},
    {0.6, 0.6, {0.2, 0.1, -0.1}, {0.2, 0.1, -0.1}},  // one centre
};

// Nuclear table of two centres; the potential of centre 2.
const double kNuclei[10] = {8.0, 0.3, 0.1, -0.5, 0.0, 1.0, -0.35, 0.45, 0.15, 0.0};
// Must repeat the coordinates in the second row of kNuclei, since the kernel gets the centre by
// its number and the reference gets it by position.
const Vec3 kC2 = {-0.35, 0.45, 0.15};

TEST(Incons, EveryAngularPairAgainstReferences) {
  // Code 10 reads each decimal digit of dir1 and dir2 as one Cartesian factor: 12 with 3 is xyz,
  // 22 with 2 is y^3, 11 with 33 is x^2 z^2. Code 5 takes one direction in each argument, and code
  // 3 uses dir1, where 0 stands for x.
  const KernelCase cases[] = {
      {"overlap", 1, 0, 0, {RefOp::overlap, {}, {}}, 1e-12},
      {"kinetic", 2, 0, 0, {RefOp::kinetic, {}, {}}, 1e-12},
      {"dipole y", 3, 2, 0, {RefOp::moment, {}, {0, 1, 0}}, 1e-12},
      {"dipole x (dir 0)", 3, 0, 0, {RefOp::moment, {}, {1, 0, 0}}, 1e-12},
      {"xz", 5, 1, 3, {RefOp::moment, {}, {1, 0, 1}}, 1e-12},
      {"zz", 5, 3, 3, {RefOp::moment, {}, {0, 0, 2}}, 1e-12},
      {"xyz", 10, 12, 3, {RefOp::moment, {}, {1, 1, 1}}, 1e-12},
      {"yyy", 10, 22, 2, {RefOp::moment, {}, {0, 3, 0}}, 1e-12},
      {"xxzz", 10, 11, 33, {RefOp::moment, {}, {2, 0, 2}}, 1e-12},
      {"xyzz", 10, 12, 33, {RefOp::moment, {}, {1, 1, 2}}, 1e-12},
      {"potential", 6, 0, 0, {RefOp::potential, {{1.0, kC2}}, {}}, 1e-11},
  };
  // Sized for the largest block, i with i (28 components a side), and reused for all calls.
  std::vector<double> blk(28 * 28);
  double worst[std::size(cases)] = {};
  for (std::size_t c = 0; c < std::size(cases); ++c) {
    const KernelCase& k = cases[c];
    for (const Geometry& g : kGeoms)
      for (int Li = 1; Li <= 8; ++Li)
        for (int Lj = 1; Lj <= 8; ++Lj) {
          const double pref = xaltest::pair_prefactor(g.a, g.b, g.A, g.B);
          xal::incons(ow, Li, Lj, k.code, 2, k.dir1, k.dir2, g.a, g.b, pref, g.A.data(), g.B.data(),
                      blk.data(), kNuclei);
          bool lib = false;
          const auto ref = reference(k.op, Li, Lj, g.a, g.A, g.b, g.B, lib);
          // A smaller pair fills just the front of blk, so the comparison is cut to the
          // reference's length; the rest is left from earlier calls.
          const std::vector<double> got(blk.begin(), blk.begin() + std::ptrdiff_t(ref.size()));
          const double d = xaltest::max_abs_diff(got, ref);
          worst[c] = std::max(worst[c], d);
          // A non-fatal check, so the loops go on after a failure and the table of largest
          // differences is still printed.
          EXPECT_LE(d, k.tol) << k.name << " L " << Li << " " << Lj
                              << (lib ? " libint2" : " exact");
        }
  }
  for (std::size_t c = 0; c < std::size(cases); ++c)
    std::printf("  %-18s max |diff| %.2e\n", cases[c].name, worst[c]);
}

TEST(Rysnucpr, PotentialOverTheRangeOfX) {
  // The point moves away from the pair: X = p |P - C|^2 from 0 to about 120.
  const double a = 1.6, b = 0.9;
  const Vec3 A = {0.1, 0.0, -0.2}, B = {-0.2, 0.3, 0.1};
  const double p = a + b;
  // Centre of the product of the two Gaussians, (aA + bB)/p. Distances to C have to be measured
  // from here for X to take the chosen value.
  Vec3 P;
  for (int d = 0; d < 3; ++d)
    P[std::size_t(d)] = (a * A[std::size_t(d)] + b * B[std::size_t(d)]) / p;
  const double pref = xaltest::pair_prefactor(a, b, A, B);
  std::vector<double> blk(28 * 28);
  double worst = 0;
  for (double X : {0.0, 1e-6, 0.4, 2.9, 3.1, 9.0, 15.5, 24.0, 33.0, 41.0, 55.0, 80.0, 120.0}) {
    const double r = std::sqrt(X / p);
    // The direction (0.6, -0.48, 0.64) has length 1 (0.36 + 0.2304 + 0.4096), so |P - C| = r and p
    // r^2 = X. With p = 2.5, X = 0.4 gives r = 0.4; X = 0 puts C on P.
    const Vec3 C = {P[0] + 0.6 * r, P[1] - 0.48 * r, P[2] + 0.64 * r};
    const RefOperator op{RefOp::potential, {{1.0, C}}, {}};
    // Calls the kernel directly with Li >= Lj, 36 pairs for each X. The potential case that goes
    // through incons covers both orders.
    for (int Li = 1; Li <= 8; ++Li)
      for (int Lj = 1; Lj <= Li; ++Lj) {
        xal::rysnucpr(ow.rys, Li, Lj, a, b, pref, A[0], A[1], A[2], B[0], B[1], B[2], C[0], C[1],
                      C[2], blk.data());
        bool lib = false;
        const auto ref = reference(op, Li, Lj, a, A, b, B, lib);
        const std::vector<double> got(blk.begin(), blk.begin() + std::ptrdiff_t(ref.size()));
        const double d = xaltest::max_abs_diff(got, ref);
        worst = std::max(worst, d);
        EXPECT_LE(d, 1e-11) << "X " << X << " L " << Li << " " << Lj;
      }
  }
  std::printf("  potential over X   max |diff| %.2e\n", worst);
}

// Code 4 (r^2) is not in the reference table above, so it is checked through x^2 + y^2 + z^2 from
// code 5. This is an internal consistency check, hence the tighter tolerance and no reference
// block.
TEST(Incons, SecondMomentsSumToRSquared) {
  const Geometry& g = kGeoms[0];
  const double pref = xaltest::pair_prefactor(g.a, g.b, g.A, g.B);
  for (int Li = 1; Li <= 8; ++Li)
    for (int Lj = 1; Lj <= 8; ++Lj) {
      const int n = xal::ncomp(Li) * xal::ncomp(Lj);
      const std::size_t sz = std::size_t(n);
      std::vector<double> r2(sz), m(sz), sum(sz, 0.0);
      xal::incons(ow, Li, Lj, 4, 0, 0, 0, g.a, g.b, pref, g.A.data(), g.B.data(), r2.data(),
                  nullptr);
      // Each pass overwrites m with one diagonal moment, so the total is gathered separately in
      // sum, which has to start at zero.
      for (int d = 1; d <= 3; ++d) {
        xal::incons(ow, Li, Lj, 5, 0, d, d, g.a, g.b, pref, g.A.data(), g.B.data(), m.data(),
                    nullptr);
        for (int k = 0; k < n; ++k) sum[std::size_t(k)] += m[std::size_t(k)];
      }
      EXPECT_LE(xaltest::max_abs_diff(r2, sum), 1e-13) << Li << " " << Lj;
    }
}

TEST(Incons, SpecialValuesAndRootCounts) {
  // <s|s> with equal exponents on one centre is 1; <s|1/r|s> with C there
  // is 2 sqrt(2a/pi).
  const double a = 0.8;
  const double A[3] = {0.3, 0.1, -0.5};
  const double pref = xaltest::pair_prefactor(a, a, {A[0], A[1], A[2]}, {A[0], A[1], A[2]});
  double v = 0;
  xal::incons(ow, 1, 1, 1, 0, 0, 0, a, a, pref, A, A, &v, nullptr);
  EXPECT_NEAR(v, 1.0, 1e-15);
  // Centre 1 of kNuclei lies exactly on A, so the expected value is 2 sqrt(1.6/pi), about 1.4273.
  // It is positive and not multiplied by the 8.0 in that row: the kernel returns the bare 1/r
  // integral, and charge and sign are left to the caller.
  xal::incons(ow, 1, 1, 6, 1, 0, 0, a, a, pref, A, A, &v, kNuclei);
  EXPECT_NEAR(v, 2 * std::sqrt(2 * a / M_PI), 1e-14);
  // x^3 through code 10 with 11 and 1 is the moment (3,0,0); codes outside
  // 1..10 give the overlap; codes 7, 8, 9 a zero block.
  const Geometry& g = kGeoms[0];
  const double p2 = xaltest::pair_prefactor(g.a, g.b, g.A, g.B);
  // 6 x 6 for d with d. The fill value 5.0 makes an element that the first call fails to write
  // show up in the comparison.
  std::vector<double> blk(36, 5.0), ref;
  bool lib = false;
  xal::incons(ow, 4, 4, 10, 0, 11, 1, g.a, g.b, p2, g.A.data(), g.B.data(), blk.data(), nullptr);
  ref = reference({RefOp::moment, {}, {3, 0, 0}}, 4, 4, g.a, g.A, g.b, g.B, lib);
  EXPECT_LE(xaltest::max_abs_diff(blk, ref), 1e-12);
  ref = reference({}, 4, 4, g.a, g.A, g.b, g.B, lib);
  for (int code : {0, 11, -3}) {
    xal::incons(ow, 4, 4, code, 0, 0, 0, g.a, g.b, p2, g.A.data(), g.B.data(), blk.data(), nullptr);
    EXPECT_LE(xaltest::max_abs_diff(blk, ref), 1e-12) << code;
  }
  for (int code : {7, 8, 9}) {
    // Refilled before each code, so the zeros must come from this very call; they are compared
    // exactly, without a tolerance.
    std::fill(blk.begin(), blk.end(), 5.0);
    xal::incons(ow, 4, 4, code, 0, 1, 1, g.a, g.b, p2, g.A.data(), g.B.data(), blk.data(), nullptr);
    for (double x : blk) EXPECT_EQ(x, 0.0) << code;
  }
  // Root counts: s-p one, d-d three, i-i seven.
  const int pairs[3][3] = {{1, 2, 1}, {4, 4, 3}, {8, 8, 7}};
  std::vector<double> big(28 * 28);
  // The expected count is (li + lj)/2 + 1 in integer division: s-p gives 0 + 1, d-d gives 2 + 1,
  // i-i gives 6 + 1.
  for (const auto& p : pairs) {
    xal::incons(ow, p[0], p[1], 6, 2, 0, 0, g.a, g.b, p2, g.A.data(), g.B.data(), big.data(),
                kNuclei);
    // NROOTS stays in the shared work record after the call and describes the latest one, so it is
    // read before the next pair runs.
    EXPECT_EQ(ow.rys.roots.NROOTS, p[2]) << p[0] << " " << p[1];
  }
}

class InconsFatal : public xaltest::FreshJob {};

// Arguments that must stop incons, with the digit expected in the message; 0 means that no
// parameter is printed.
struct BadDirs {
  int code, dir1, dir2, digit;
};

class InconsDirs : public xaltest::FreshJob, public ::testing::WithParamInterface<BadDirs> {};

TEST_P(InconsDirs, StopWithTheDigit) {
  const BadDirs b = GetParam();
  double blk[9];
  const double A[3] = {0, 0, 0};
  const auto t = xaltest::expect_termination(
      [&] { xal::incons(ow, 2, 2, b.code, 0, b.dir1, b.dir2, 1.0, 1.0, 1.0, A, A, blk, nullptr); });
  EXPECT_EQ(t.status, 1);
  const std::string out = output();
  EXPECT_NE(out.find("Cartesian directions are wrong, <1 or >3"), std::string::npos) << out;
  EXPECT_NE(out.find("incons"), std::string::npos);
  // The digit is reported when it is not 0 (zeros are not printed).
  if (b.digit != 0) {
    // For dir1 = 14 the message holds "parameters:4": the offending digit, not the whole argument.
    EXPECT_NE(out.find("parameters:" + std::to_string(b.digit)), std::string::npos) << out;
  } else {
    EXPECT_EQ(out.find("parameters:"), std::string::npos) << out;
  }
}

// In code 10 dir1 needs two digits, so a plain 1 counts as 01 and fails on the 0. In 40 both
// digits are out of range and the 4 is the one reported. Code 5 rejects a direction 0, which code
// 3 accepts as x.
INSTANTIATE_TEST_SUITE_P(Cases, InconsDirs,
                         ::testing::Values(BadDirs{10, 1, 1, 0}, BadDirs{10, 14, 1, 4},
                                           BadDirs{10, 12, 40, 4}, BadDirs{10, 42, 3, 4},
                                           BadDirs{10, 12, 0, 0}, BadDirs{5, 0, 1, 0},
                                           BadDirs{5, 1, 4, 4}));

// An n-point rule is exact up to degree 2n - 1, so total power 18 takes 10 points, while 7 + 8 + 1
// = 16 takes 9 and is accepted.
TEST_F(InconsFatal, GaussHermiteLimits) {
  std::vector<double> out(xal::kGhTabLen * 2);
  // 18 = 8 + 8 + 2 needs a 10-point rule; powers above 10 do not fit.
  xaltest::expect_termination([&] { xal::ghquad(8, 8, 2, 1, 1, 0, 0, out.data()); });
  EXPECT_NE(output().find("Gauss-Hermite rule too large"), std::string::npos);
  // The largest raised i-shell use fits: bra 7, ket 8 (kinetic +2 with a
  // bra shift), first power 1.
  xal::ghquad(7, 8, 1, 1.0, 1.0, 0.0, 0.0, out.data());
  // The first entry has powers 0 and 0, which leaves x times an even Gaussian.
  EXPECT_NEAR(out[0], 0.0, 1e-15);  // odd integrand about the origin
}

// Code 8 is the last valid one, and sp reports the l of its p part. The bad code is part of the
// message text, so no "parameters:" field appears.
TEST_F(InconsFatal, AngularCodeAboveI) {
  EXPECT_EQ(xal::ncomp(8), 28);
  EXPECT_EQ(xal::angl(3), 1);
  xaltest::expect_termination([] { xal::ncomp(9); });
  EXPECT_EQ(output().find("parameters:"), std::string::npos) << output();
  EXPECT_NE(output().find(" angular code outside 1..8, code=9"), std::string::npos)
      << output();
}

TEST_F(InconsFatal, AngularCodeZero) {
  double blk[1];
  const double A[3] = {0, 0, 0};
  // The bra code is wrong and the ket code valid, so the stop comes from checking the first shell.
  xaltest::expect_termination(
      [&] { xal::incons(ow, 0, 1, 1, 0, 0, 0, 1.0, 1.0, 1.0, A, A, blk, nullptr); });
  // The code is in the message even when it is 0.
  EXPECT_NE(output().find(" angular code outside 1..8, code=0"), std::string::npos) << output();
}

TEST_F(InconsFatal, TableLimit) {
  std::vector<double> out(xal::kGhTabLen * 2);
  // Total power 11 needs just a 6-point rule, so the rule limit is not what stops this call: a
  // single power above 10 overruns the table, and the message differs from that of the 8, 8, 2
  // case.
  xaltest::expect_termination([&] { xal::ghquad(11, 0, 0, 1, 1, 0, 0, out.data()); });
  EXPECT_NE(output().find("one-dimensional table too small"), std::string::npos);
}

}  // namespace
