// Basis functions on grid points: each derivative order against central
// differences of the one below, the overlap integrated on a one-atom grid
// against libint2, and the edge cases of evaluation and cut-off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "dft/aosort.h"
#include "dft/aoval.h"
#include "dft/tests/ao_fixture.h"
#include "dft/tests/grid_fixture.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "tests/support/libint_ref.h"
#include "tests/support/xaltest.h"

namespace {

using aofix::Basis;
using aofix::Shell;

class AoVal : public xaltest::FreshJob {};

constexpr double kCut = 34.538776394910684;  // -ln(1e-15)
int kRad = 200;

// All four orders of one routine at the points xg(3, n).
struct Vals {
  // Sized 1, 3, 6 and 10 words per function, ordered by point, then function, then component.
  std::vector<double> v, g, d2, d3;
};
// Runs the routine for the given order and returns its arrays. They start at zero, so a function
// whose shell is cut off reads 0, and orders above the requested one stay 0. The point count
// follows from the length of xg, so xg must not carry unused room at its end.
Vals eval(const Basis& b, int order, const std::vector<double>& xg, double cut = kCut) {
  const int n = int(xg.size() / 3);
  const std::size_t m = std::size_t(b.ncf) * std::size_t(n);
  Vals r{std::vector<double>(m), std::vector<double>(3 * m), std::vector<double>(6 * m),
         std::vector<double>(10 * m)};
  // The four routines share these leading arguments and differ in the output arrays appended after
  // them. The tuple holds plain pointers into b and xg, used before eval returns.
  const auto args = std::make_tuple(n, b.ncs, b.ncf, xg.data(), b.xnuc.data(), b.prinorm.data(),
                                    b.bas.data(), b.inx.data(), cut, b.expmin.data());
  switch (order) {
    case 0: std::apply(xal::AOVal, std::tuple_cat(args, std::make_tuple(r.v.data()))); break;
    case 1:
      std::apply(xal::AOGrad, std::tuple_cat(args, std::make_tuple(r.v.data(), r.g.data())));
      break;
    case 2:
      std::apply(xal::AODer2,
                 std::tuple_cat(args, std::make_tuple(r.v.data(), r.g.data(), r.d2.data())));
      break;
    default:
      std::apply(xal::AODer3, std::tuple_cat(args, std::make_tuple(r.v.data(), r.g.data(),
                                                                    r.d2.data(), r.d3.data())));
  }
  return r;
}

// Derivative components of order o: powers of x, y, z in the stored order.
const std::vector<std::vector<std::array<int, 3>>> kComps = {
    {{0, 0, 0}},
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {{2, 0, 0}, {1, 1, 0}, {0, 2, 0}, {1, 0, 1}, {0, 1, 1}, {0, 0, 2}},
    {{3, 0, 0}, {2, 1, 0}, {1, 2, 0}, {0, 3, 0}, {2, 0, 1}, {1, 1, 1}, {0, 2, 1}, {1, 0, 2},
     {0, 1, 2}, {0, 0, 3}}};

std::string sci(double x) {
  char t[32];
  std::snprintf(t, sizeof t, "%.2e", x);
  return t;
}

const std::vector<double>& of(const Vals& v, int o) {
  return o == 0 ? v.v : o == 1 ? v.g : o == 2 ? v.d2 : v.d3;
}

// Points around both atoms of the every-type basis.
std::vector<double> some_points() {
  // Eight points; the seventh is the first atom itself, where p and higher functions on that atom
  // vanish, and the fourth and the last lie close to the second atom.
  return {0.3, -0.2, 0.1,  1.1, 0.4, -0.7, -0.6, 0.9, 0.5, 0.05, 0.02, 1.45,
          0.8, 0.7,  0.9,  -1.2, -0.4, 0.3, 0.0, 0.0, 0.0, 0.2, 0.1, 1.3};
}

TEST_F(AoVal, EachOrderIsTheCentralDifferenceOfTheOneBelow) {
  const Basis b = aofix::make_basis(aofix::every_type(), {0, 0, 0, 0.1, -0.2, 1.4});
  const std::vector<double> pts = some_points();
  const int n = int(pts.size() / 3);
  // The five-point formula has an error of order h^4, here about 1e-12 times a fifth derivative,
  // while rounding adds about 1e-16 / h = 1e-13. A much smaller step would let the rounding grow,
  // a larger one the truncation.
  const double h = 1e-3;
  double worst = 0.0;
  for (int order = 1; order <= 3; ++order) {
    const Vals at = eval(b, order, pts);
    // The lower orders of this routine are those of the routine below.
    const Vals below_at = eval(b, order - 1, pts);
    for (int o = 0; o < order; ++o)
      for (std::size_t i = 0; i < of(at, o).size(); ++i)
        EXPECT_NEAR(of(at, o)[i], of(below_at, o)[i], 1e-13 * (1 + std::abs(of(at, o)[i])));
    // Five-point central difference of each order-1 component along each axis.
    std::vector<Vals> step[3];
    // Each step[a] receives four evaluations in the order -2h, -h, +h, +2h, which the formula
    // below addresses as 0 to 3.
    for (int a = 0; a < 3; ++a)
      for (int k : {-2, -1, 1, 2}) {
        std::vector<double> q = pts;
        for (int p = 0; p < n; ++p) q[std::size_t(3 * p + a)] += k * h;
        step[a].push_back(eval(b, order - 1, q));
      }
    const int wlo = int(kComps[std::size_t(order - 1)].size());
    const int whi = int(kComps[std::size_t(order)].size());
    for (int c = 0; c < whi; ++c) {
      const auto want = kComps[std::size_t(order)][std::size_t(c)];
      // Any axis a with a power in this component, and the lower component.
      for (int a = 0; a < 3; ++a) {
        if (want[std::size_t(a)] == 0) continue;
        // Lowering the power along a names the component to differentiate: xy, stored as (1, 1,
        // 0), with a = 0 becomes (0, 1, 0), index 1 of the first derivatives. A mixed component is
        // thus checked once along each axis it contains.
        auto low = want;
        --low[std::size_t(a)];
        const auto& lc = kComps[std::size_t(order - 1)];
        const int l = int(std::find(lc.begin(), lc.end(), low) - lc.begin());
        for (int p = 0; p < n; ++p)
          for (int f = 0; f < b.ncf; ++f) {
            const std::size_t li = std::size_t(wlo) * (std::size_t(p) * b.ncf + f) + l;
            const auto& s = step[a];
            // This is [8 (f(+h) - f(-h)) - (f(+2h) - f(-2h))] / 12h, in which the h^2 error term
            // cancels.
            const double fd = (8.0 * (of(s[2], order - 1)[li] - of(s[1], order - 1)[li]) -
                               (of(s[3], order - 1)[li] - of(s[0], order - 1)[li])) /
                              (12.0 * h);
            const double got = of(at, order)[std::size_t(whi) * (std::size_t(p) * b.ncf + f) + c];
            worst = std::max(worst, std::abs(got - fd) / (1.0 + std::abs(got)));
            // Adding 1 to the scale makes the bound absolute for small derivatives and relative
            // for large ones.
            EXPECT_NEAR(got, fd, 1e-8 * (1.0 + std::abs(got)))
                << "order " << order << " comp " << c << " axis " << a << " point " << p
                << " function " << f + 1;
          }
      }
    }
  }
  RecordProperty("worst_relative_difference", sci(worst));
}

// s(mu, nu) += sum over the last grid of mol of w phi_mu phi_nu.
void add_overlap(const Basis& b, const gridfix::Molecule& mol, int npts, std::vector<double>& s) {
  // mol.xg has room for more points than the grid may fill, so it is cut to the npts in use; eval
  // would otherwise take the zero-filled rest as points at the origin.
  const std::vector<double> xg(mol.xg.begin(), mol.xg.begin() + 3 * npts);
  const Vals v = eval(b, 0, xg);
  const int m = b.ncf;
  for (int p = 0; p < npts; ++p) {
    const double* phi = v.v.data() + std::size_t(p) * m;
    // The full square is filled and added to s, so the caller zeroes s first and may add one
    // atomic grid after another.
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < m; ++j) s[std::size_t(i * m + j)] += mol.wg[std::size_t(p)] * phi[i] * phi[j];
  }
}

// Sum over a grid of w phi_mu phi_nu: the overlap matrix, compared with the
// analytic one for s, p, sp, d5, d6, f7, f10 and general contractions.
TEST_F(AoVal, OverlapOnAOneAtomGridIsAnalytic) {
  // Both atoms sit at the origin, so one atomic grid serves all shell pairs, including those of
  // shells on different atoms.
  const Basis b = aofix::make_basis(aofix::every_type(), {0, 0, 0, 0, 0, 0});
  gridfix::Molecule mol({0, 0, 0}, {6});
  const int npts = mol.grid(1, kRad, 7, 1.0);
  ASSERT_GT(npts, 0);
  std::vector<double> s(std::size_t(b.ncf * b.ncf), 0.0);
  add_overlap(b, mol, npts, s);
  const int m = b.ncf;
  const auto ref = xaltest::ref_basis_matrix({}, b.ncs, b.inx.data(), b.bas.data());
  ASSERT_EQ(ref.size(), s.size());
  const double diff = xaltest::max_abs_diff(s, ref);
  EXPECT_LT(diff, 1e-8);
  RecordProperty("max_overlap_difference", sci(diff));
  double diag = 0.0;
  for (int i = 0; i < m; ++i) diag = std::max(diag, std::abs(ref[std::size_t(i * m + i)]));
  EXPECT_GT(diag, 0.5);  // a normalised basis, not a vanishing one
}

// The same on the partitioned grid of two atoms 1.6 bohr apart: every
// shell is measured from its own centre. The Becke cell boundary limits
// the quadrature to a few 1e-8 (measured 3.4e-8 at 150 and at 300 shells).
TEST_F(AoVal, TwoCentreOverlapOnAMolecularGrid) {
  const std::vector<double> xc = {0, 0, 0, 0.3, -0.5, 1.5};
  const Basis b = aofix::make_basis(aofix::every_type(), xc);
  gridfix::Molecule mol(xc, {6, 7});
  std::vector<double> s(std::size_t(b.ncf * b.ncf), 0.0);
  // mol.grid runs before the body of add_overlap and refills mol.xg and mol.wg, which add_overlap
  // then reads through its reference. Each pass replaces the previous atom's grid, so its sum must
  // be taken before the next call.
  for (int atom = 1; atom <= 2; ++atom) add_overlap(b, mol, mol.grid(atom, 150, 7, 1.0), s);
  const auto ref = xaltest::ref_basis_matrix({}, b.ncs, b.inx.data(), b.bas.data());
  const double diff = xaltest::max_abs_diff(s, ref);
  EXPECT_LT(diff, 1e-7);
  RecordProperty("max_overlap_difference", sci(diff));
}

// Edge cases of evaluation and cut-off, one row each.
TEST_F(AoVal, EdgeCases) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Each row is a name for failure messages and a check run by the loop at the end; the lambdas
  // capture by reference, so they must run within this test.
  const std::vector<std::pair<std::string, std::function<void()>>> rows = {
      {"point at the centre",
       [&] {
         const Basis b = aofix::make_basis({{1, 1, {2.0, 0.5}, {{0.4, 0.7}}},
                                            {2, 1, {1.5, 0.3}, {{0.6, 0.5}}}},
                                           {0.2, -0.1, 0.3}, false);
         const Vals v = eval(b, 3, {0.2, -0.1, 0.3});
         // With normalise off the coefficients stay as given, so at r = 0 the s value is the sum
         // of factor times coefficient, without an exponential. r1 weights each term with its
         // exponent too, and rp is the radial sum of the p shell.
         const double r0 = b.prinorm[0] * 0.4 + b.prinorm[1] * 0.7;
         const double r1 = 2.0 * b.prinorm[0] * 0.4 + 0.5 * b.prinorm[1] * 0.7;
         const double rp = b.prinorm[2] * 0.6 + b.prinorm[3] * 0.5;
         EXPECT_DOUBLE_EQ(v.v[0], r0);
         for (int f = 1; f <= 3; ++f) EXPECT_EQ(v.v[std::size_t(f)], 0.0);
         // The derivative of x R(r) at the centre is R(0) along x and 0 along the other axes, so
         // each p function has rp on its own axis alone.
         for (int f = 1; f <= 3; ++f)
           for (int a = 0; a < 3; ++a)
             EXPECT_DOUBLE_EQ(v.g[std::size_t(3 * f + a)], a == f - 1 ? rp : 0.0);
         // Second derivatives are stored xx, xy, yy, xz, yz, zz. At r = 0 each primitive exp(-a
         // r^2) contributes -2a to the diagonal ones, hence -2 r1 at places 0, 2 and 5.
         const double want2[6] = {-2 * r1, 0, -2 * r1, 0, 0, -2 * r1};
         for (int k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(v.d2[std::size_t(k)], want2[k]) << k;
       }},
      {"shell exactly at the cut-off is evaluated, just above it is not",
       [&] {
         // exponent 0.5 at r^2 = 4: EXPMIN r^2 = 2 exactly.
         const Basis b = aofix::make_basis({{2, 1, {0.5}, {{1.0}}}}, {0, 0, 0}, false);
         const std::vector<double> pt = {0, 2.0, 0};
         for (int order = 0; order <= 3; ++order) {
           const Vals at = eval(b, order, pt, 2.0);
           EXPECT_DOUBLE_EQ(at.v[1], 2.0 * b.prinorm[0] * std::exp(-2.0)) << order;
           // Filled with NaN and passed straight to the routine, as eval's zero-filled arrays
           // could not tell an unwritten word from a written zero. The sizes are those of three p
           // functions at one point: 3, 9, 18 and 30.
           Vals above{std::vector<double>(3, nan), std::vector<double>(9, nan),
                      std::vector<double>(18, nan), std::vector<double>(30, nan)};
           // The largest double below 2, so the shell's 2.0 now exceeds the cut-off by the
           // smallest possible step.
           const double cut = std::nextafter(2.0, 0.0);
           xal::AODer3(1, b.ncs, b.ncf, pt.data(), b.xnuc.data(), b.prinorm.data(), b.bas.data(),
                       b.inx.data(), cut, b.expmin.data(), above.v.data(), above.g.data(),
                       above.d2.data(), above.d3.data());
           for (const auto* a : {&above.v, &above.g, &above.d2, &above.d3})
             for (double x : *a) EXPECT_TRUE(std::isnan(x));
         }
       }},
      {"a primitive beyond the cut-off is left out",
       [&] {
         const Basis b = aofix::make_basis({{1, 1, {0.5, 8.0}, {{1.0, 1.0}}}}, {0, 0, 0}, false);
         // The shell as a whole passes on its smallest exponent, 0.5 <= 4, so the cut-off has to
         // be applied to the single primitives as well.
         const Vals v = eval(b, 1, {0, 0, 1.0}, 4.0);  // 8 r^2 = 8 > 4
         EXPECT_DOUBLE_EQ(v.v[0], b.prinorm[0] * std::exp(-0.5));
         EXPECT_DOUBLE_EQ(v.g[2], -2.0 * 0.5 * b.prinorm[0] * std::exp(-0.5));
       }},
      {"sp shell: s from word 2, p from word 3",
       [&] {
         const Basis b = aofix::make_basis({{3, 1, {1.2}, {{0.3}, {0.8}}}}, {0, 0, 0}, false);
         const Vals v = eval(b, 0, {0.4, -0.5, 0.6});
         const double e = b.prinorm[0] * std::exp(-1.2 * 0.77);
         const double want[4] = {0.3 * e, 0.4 * 0.8 * e, -0.5 * 0.8 * e, 0.6 * 0.8 * e};
         for (int f = 0; f < 4; ++f) EXPECT_DOUBLE_EQ(v.v[std::size_t(f)], want[f]) << f;
       }},
      {"general d contractions fill consecutive blocks, the second from word 3",
       [&] {
         for (int type : {4, 5}) {
           const std::vector<double> c1 = {0.7, 0.4}, c2 = {-0.2, 0.9};
           const Basis gc = aofix::make_basis({{type, 1, {1.4, 0.3}, {c1, c2}}}, {0, 0, 0}, false);
           // Two separate shells with the same exponents must give the same words as one shell
           // with two contractions. The comparison below is exact, so both forms have to round
           // identically.
           const Basis one = aofix::make_basis({{type, 1, {1.4, 0.3}, {c1}}, {type, 1, {1.4, 0.3}, {c2}}},
                                               {0, 0, 0}, false);
           ASSERT_EQ(gc.ncf, type == 4 ? 10 : 12);
           const std::vector<double> pt = {0.3, -0.7, 0.45};
           const Vals a = eval(gc, 3, pt), c = eval(one, 3, pt);
           for (int o = 0; o <= 3; ++o) EXPECT_EQ(of(a, o), of(c, o)) << type << " order " << o;
         }
       }},
      {"component order and the spherical d and f combinations",
       [&] {
         const Basis b = aofix::make_basis({{4, 1, {0.9}, {{1.0}}}, {5, 1, {0.9}, {{1.0}}},
                                            {6, 1, {0.9}, {{1.0}}}, {7, 1, {0.9}, {{1.0}}}},
                                           {0, 0, 0}, false);
         const double x = 0.3, y = -0.7, z = 0.45, r2 = x * x + y * y + z * z;
         // All four shells have exponent 0.9 and coefficient 1, so one radial factor r serves the
         // 5 + 6 + 7 + 10 = 28 functions. This relies on the primitive factor not depending on the
         // shell type, which a later row checks.
         const double r = b.prinorm[0] * std::exp(-0.9 * r2);
         const std::vector<double> want = {
             (2 * z * z - x * x - y * y) / (2 * std::sqrt(3.0)), 0.5 * (x * x - y * y), x * y,
             x * z, y * z,
             x * x, y * y, z * z, x * y, x * z, y * z,
             y * (5 * x * x - r2), z * (5 * x * x - r2), x * (5 * y * y - r2),
             z * (5 * y * y - r2), x * (5 * z * z - r2), y * (5 * z * z - r2),
             std::sqrt(40.0) * x * y * z,
             x * x * x, x * x * y, x * x * z, x * y * y, x * y * z, x * z * z, y * y * y,
             y * y * z, y * z * z, z * z * z};
         const Vals v = eval(b, 0, {x, y, z});
         ASSERT_EQ(v.v.size(), want.size());
         for (std::size_t f = 0; f < want.size(); ++f)
           EXPECT_NEAR(v.v[f], want[f] * r, 1e-15) << "function " << f + 1;
       }},
      {"p shell off the centre along x",
       [&] {
         const Basis b = aofix::make_basis({{2, 1, {0.8}, {{1.0}}}}, {0, 0, 0}, false);
         const Vals v = eval(b, 1, {0.7, 0, 0});
         const double r = b.prinorm[0] * std::exp(-0.8 * 0.49);
         EXPECT_DOUBLE_EQ(v.v[0], 0.7 * r);
         EXPECT_EQ(v.v[1], 0.0);
         EXPECT_EQ(v.v[2], 0.0);
         EXPECT_EQ(v.g[1], 0.0);            // d/dy of the x function
         EXPECT_DOUBLE_EQ(v.g[3 + 1], r);   // d/dy of the y function
       }},
      {"no points or no shells write nothing",
       [&] {
         const Basis b = aofix::make_basis(aofix::every_type(), {0, 0, 0, 0, 0, 1});
         std::vector<double> out(std::size_t(10 * b.ncf), nan);
         const double pt[3] = {0.1, 0.2, 0.3};
         for (auto [np, ns] : {std::pair{0, b.ncs}, std::pair{1, 0}}) {
           xal::AODer3(np, ns, b.ncf, pt, b.xnuc.data(), b.prinorm.data(), b.bas.data(),
                       b.inx.data(), kCut, b.expmin.data(), out.data(), out.data(), out.data(),
                       out.data());
           for (double x : out) EXPECT_TRUE(std::isnan(x));
         }
       }},
      {"primitive factors are the s factor whatever the type",
       [&] {
         for (int type : {1, 3, 5, 7}) {
           // For type 3 the two coefficient lists are s and p, for the other types two
           // contractions. The factor depends on the exponent a as (2a / pi)^(3/4), so the base is
           // 2 / pi for a = 1 and 32 / pi for a = 16.
           const Basis b = aofix::make_basis({{type, 1, {1.0, 16.0}, {{1.0, 1.0}, {1.0, 1.0}}}},
                                             {0, 0, 0}, false);
           EXPECT_NEAR(b.prinorm[0], std::pow(2.0 / std::numbers::pi, 0.75), 1e-15) << type;
           EXPECT_NEAR(b.prinorm[1], std::pow(32.0 / std::numbers::pi, 0.75), 1e-14) << type;
         }
       }},
      {"a skipped shell (contractions - 1 below 0) writes nothing",
       [&] {
         Basis b = aofix::make_basis({{1, 1, {1.0}, {{1.0}}}}, {0, 0, 0}, false);
         // Word 3 of a shell's inx entry is the number of contractions less one. The s function
         // would not vanish at this point, so the 0 found is eval's initial fill.
         b.inx[3] = -1;
         EXPECT_EQ(eval(b, 2, {0.1, 0, 0}).v[0], 0.0);
       }},
  };
  for (const auto& [name, check] : rows) {
    SCOPED_TRACE(name);
    check();
  }
}

// A g shell is harmless while it fails the shell test; reached, it stops
// with the routine's word. The set-up check refuses it before any point.
// AOGradList and AODer2List give bit for bit the lists of the dense routine
// followed by its sort: shells in ascending function order (built as they
// come) and in descending order (the dense path), near and far points,
// thresholds that keep all, some and none of the functions.
TEST_F(AoVal, ListsAreTheDenseRoutineThenTheSort) {
  const Basis up = aofix::make_basis(aofix::every_type(), {0, 0, 0, 0.1, -0.2, 1.4});
  Basis down = up;  // the same shells listed last to first
  // Each shell has 12 words in inx, copied as a block in reverse shell order. They hold the
  // shell's primitive range and function offset, so bas and prinorm stay as they are and functions
  // keep their numbers; expmin is indexed by shell and has to be reversed too.
  for (int s = 0; s < up.ncs; ++s)
    std::copy_n(up.inx.begin() + 12 * (up.ncs - 1 - s), 12, down.inx.begin() + 12 * s);
  std::reverse(down.expmin.begin(), down.expmin.end());
  std::vector<double> pts = some_points();
  // At x = 9 the cut-off bites in part: exponent 0.2 gives about 16, below 34.5, while 0.45 gives
  // about 36.5 and fails. At x = 30 even 0.2 gives about 179, so no shell is left.
  for (double far : {4.0, 9.0, 30.0}) pts.insert(pts.end(), {far, 0.3, -0.2});
  const int n = int(pts.size() / 3);
  const std::size_t m = std::size_t(up.ncf) * std::size_t(n);
  for (const Basis* b : {&up, const_cast<const Basis*>(&down)})
    for (int order = 1; order <= 2; ++order)
      for (double thr : {0.0, 1e-6, 0.05, 1e3}) {
        SCOPED_TRACE("order " + std::to_string(order) + " thr " + sci(thr) +
                     (b == &up ? " ascending" : " descending"));
        Vals d = eval(*b, order, pts);
        std::vector<int> iend(std::size_t(n) + 1), iao(m);
        std::vector<double> vmax(static_cast<std::size_t>(n));
        if (order == 1)
          xal::AOSortG(n, b->ncf, thr, d.v.data(), d.g.data(), iend.data(), iao.data(), d.v.data(),
                       d.g.data(), vmax.data());
        else
          xal::AOSortD2(n, b->ncf, thr, d.v.data(), d.g.data(), d.d2.data(), iend.data(),
                        iao.data(), d.v.data(), d.g.data(), d.d2.data(), vmax.data());
        // Filled with -7 instead of 0, so that an entry the list routine fails to write cannot
        // match by accident.
        Vals l{std::vector<double>(m, -7.0), std::vector<double>(3 * m, -7.0),
               std::vector<double>(6 * m, -7.0), {}};
        std::vector<int> lend(std::size_t(n) + 1, -1), lao(m, -1);
        std::vector<double> lmax(std::size_t(n), -7.0);
        const auto args = std::make_tuple(n, b->ncs, b->ncf, pts.data(), b->xnuc.data(),
                                          b->prinorm.data(), b->bas.data(), b->inx.data(), kCut,
                                          b->expmin.data(), thr, lend.data(), lao.data());
        if (order == 1)
          std::apply(xal::AOGradList, std::tuple_cat(args, std::make_tuple(l.v.data(), l.g.data(),
                                                                           lmax.data())));
        else
          std::apply(xal::AODer2List,
                     std::tuple_cat(args, std::make_tuple(l.v.data(), l.g.data(), l.d2.data(),
                                                          lmax.data())));
        // Fatal on a mismatch, since ne is taken from iend and bounds the comparisons that follow.
        ASSERT_EQ(lend, iend);
        const std::size_t ne = std::size_t(iend[std::size_t(n)]);
        // Threshold 0 still drops functions that are exactly 0, such as those of cut-off shells at
        // the far points, so ne stays below m but must exceed half of it.
        if (thr == 0.0) {
          EXPECT_GT(ne, m / 2);
        }
        if (thr == 1e3) {
          EXPECT_EQ(ne, 0u);
        }
        EXPECT_EQ(lmax, vmax);
        EXPECT_TRUE(std::equal(iao.begin(), iao.begin() + std::ptrdiff_t(ne), lao.begin()));
        const int w[3] = {1, 3, 6};
        for (int o = 0; o <= order; ++o)
          EXPECT_TRUE(std::equal(of(d, o).begin(), of(d, o).begin() + std::ptrdiff_t(w[o] * ne),
                                 of(l, o).begin()))
              << "order " << o;
      }
}

TEST_F(AoVal, GShellsStop) {
  // The g shell has 15 functions, 1 + 15 = 16 with the s. Its atom is 30 away along x, so near the
  // origin 4 * 900 = 3600 fails the shell test and the shell is not reached.
  Basis b = aofix::make_basis({{1, 1, {1.0}, {{1.0}}}, {8, 2, {4.0}, {{1.0}}}},
                              {0, 0, 0, 30.0, 0, 0}, false);
  ASSERT_EQ(b.ncf, 16);
  // Far from the g shell's atom: evaluated without complaint.
  EXPECT_GT(eval(b, 3, {0.1, 0, 0}).v[0], 0.0);
  const std::pair<int, const char*> words[] = {{0, "AOVal:"}, {1, "AOGrad:"}, {2, "AODer2:"},
                                               {3, "AODer2:"}};
  for (const auto& [order, word] : words) {
    // The second point lies 0.1 from the g shell's atom, where 4 * 0.01 = 0.04 is well within the
    // cut-off, so the shell is reached and the routine must stop.
    xaltest::expect_termination([&] { eval(b, order, {0.1, 0, 0, 29.9, 0, 0}); });
    EXPECT_EQ(xal::getchtrim("errm1"), std::string("** Error no. 1 in ") + word + " **");
    EXPECT_EQ(xal::getchtrim("errm2"), " g-functions and above not yet coded in DFT");
  }
  xaltest::expect_termination([&] { xal::DFTBasChk(b.ncs, b.inx.data(), "DFTMem"); });
  EXPECT_EQ(xal::getchtrim("errm1"), "** Error no. 1 in DFTMem **");
  EXPECT_EQ(xal::getchtrim("errm2"), " g-functions and above not yet coded in DFT");
  // Without the g shell, or with it skipped, the check passes.
  xal::DFTBasChk(1, b.inx.data(), "DFTMem");
  // Word 3 of the second shell's entry; -1 marks that shell as skipped.
  b.inx[12 + 3] = -1;
  xal::DFTBasChk(b.ncs, b.inx.data(), "DFTMem");
}

// The DFT memory set-up checks the basis before any grid point.
TEST_F(AoVal, GShellStopsTheDftSetUp) {
  const Basis b = aofix::make_basis({{1, 1, {1.0}, {{1.0}}}, {11, 1, {4.0}, {{1.0}}}},
                                    {0, 0, 0}, false);
  // DFTMem gets no basis among its arguments, so the tables have to be in the pool and their
  // positions and sizes under the keys before the call.
  xaltest::alloc_pool(200000);
  int ibas = 0, ictr = 0;
  xal::getmem(xal::PoolWord(b.bas.size()), ibas);
  std::copy(b.bas.begin(), b.bas.end(), xal::pool_doubles(ibas, b.bas.size()).begin());
  xal::getmem4(xal::PoolWord(b.inx.size()), ictr);
  std::copy(b.inx.begin(), b.inx.end(), xal::pool_start_ints(ictr, b.inx.size()).begin());
  const std::pair<std::string_view, int> keys[] = {
      {xal::key::ibas, ibas}, {xal::key::ictr, ictr}, {xal::key::nsh, 2}, {xal::key::ncs, 2},
      {xal::key::ncf, b.ncf}, {xal::key::nmo, 1},     {xal::key::na, 1},  {xal::key::ndum, 0}};
  for (const auto& [k, v] : keys) xal::setival(k, v);
  const int ian = 6;
  const double xc[3] = {0, 0, 0};
  xaltest::expect_termination([&] { xal::DFTMem(4, 0, 1, 10, 14, 50, &ian, xc); });
  EXPECT_EQ(xal::getchtrim("errm1"), "** Error no. 1 in DFTMem **");
  EXPECT_EQ(xal::getchtrim("errm2"), " g-functions and above not yet coded in DFT");
}

}  // namespace
