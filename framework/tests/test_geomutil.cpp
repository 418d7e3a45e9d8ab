// Internal-coordinate primitives and vector/array helpers.
//  Rows: bond, angle and torsion derivative rows against central finite
//    differences (h = 1e-5 bohr) of the quantity each row holds: -dq/dx for
//    bonds and angles, sgn(tau) d(cos tau)/dx for torsions.
//  Values: torsion sign on chiral fixtures against an atan2 formula, the
//    linear, cis and trans cases, out-of-plane angles.
//  Helpers: s2, vdifnrm, vcrossn, prmat6, array files, wrconvd.
#include <cmath>
#include <functional>
#include <numbers>

#include "framework/depot.h"
#include "framework/geomutil.h"
#include "framework/units.h"
#include "tests/support/refgeom.h"
#include "tests/support/xaltest.h"

namespace {

using namespace xal;
using Geom = xaltest::FreshJob;

constexpr double kH = 1e-5;     // finite-difference step, bohr
constexpr double kTol = 1e-7;   // central differences err by O(h^2) here
constexpr int kNat = 5;

// Five atoms in general position (no three collinear, no four coplanar).
const double kXyz[3 * kNat] = {0.1, 0.2, -0.3, 1.5, 0.1, 0.2, 2.0, 1.4, -0.1,
                               3.2, 1.6, 0.9, -0.7, 1.1, 0.6};

// Central differences of f over all 3 nat coordinates.
std::vector<double> fd(const std::function<double(const double*)>& f) {
  std::vector<double> x(kXyz, kXyz + 3 * kNat), g(3 * kNat);
  for (int m = 0; m < 3 * kNat; ++m) {
    const double x0 = x[m];
    x[m] = x0 + kH;
    const double fp = f(x.data());
    x[m] = x0 - kH;
    const double fm = f(x.data());
    x[m] = x0;
    g[m] = (fp - fm) / (2 * kH);
  }
  return g;
}

void expect_rows(const double* b, const std::vector<double>& want, const char* what) {
  for (int m = 0; m < 3 * kNat; ++m)
    EXPECT_NEAR(b[m], want[m], kTol) << what << ": atom " << m / 3 + 1 << " component " << m % 3;
}

// Torsion i-j-k-l (atoms 1-based) from the reference atan2 formula,
// positive when u1.(u2 x u3) > 0.
double torsion_ref(const double* x, int i, int j, int k, int l) {
  return xaltest::torsion(x + 3 * (i - 1), x + 3 * (j - 1), x + 3 * (k - 1), x + 3 * (l - 1));
}

TEST_F(Geom, BondRows) {
  double r = 0;
  std::vector<double> b(3 * kNat, 7.0);
  bondlen(kNat, 2, 4, kXyz, r, false, b.data());
  EXPECT_EQ(b, std::vector<double>(3 * kNat, 7.0)) << "no derivative asked";
  bondlen(kNat, 2, 4, kXyz, r, true, b.data());
  EXPECT_NEAR(r, std::hypot(1.7, 1.5, 0.7), 1e-15);
  auto want = fd([](const double* x) {
    double q, bb[15];
    bondlen(kNat, 2, 4, x, q, false, bb);
    return -q;
  });
  // Only the six elements of atoms 2 and 4 are written.
  for (int a : {0, 2, 4})
    for (int m = 0; m < 3; ++m) want[3 * a + m] = 7.0;
  expect_rows(b.data(), want, "bond 2-4");
}

TEST_F(Geom, AngleRows) {
  const int t[][3] = {{1, 2, 3}, {5, 1, 4}, {3, 4, 2}};
  for (const auto& a : t) {
    double th = 0;
    std::vector<double> b(3 * kNat, 7.0);
    bangle(kNat, a[0], a[1], a[2], kXyz, th, true, b.data());
    const auto want = fd([&](const double* x) {
      double q;
      bangle(kNat, a[0], a[1], a[2], x, q, false, nullptr);
      return -q;
    });
    expect_rows(b.data(), want, "angle");
  }
  // Collinear: pi, and no row even with deriv.
  const double line[9] = {0, 0, 0, 1, 1, 1, 3, 3, 3};
  double th = 0, b[9] = {5, 5, 5, 5, 5, 5, 5, 5, 5};
  bangle(3, 1, 2, 3, line, th, true, b);
  EXPECT_EQ(th, std::numbers::pi);
  EXPECT_EQ(b[0], 5.0);
  bangle(3, 2, 1, 3, line, th, true, b);
  EXPECT_EQ(th, 0.0);
  EXPECT_EQ(b[4], 5.0);
}

TEST_F(Geom, TorsionRowsAndSign) {
  const int t[][4] = {{1, 2, 3, 4}, {4, 3, 2, 1}, {5, 1, 2, 3}, {2, 1, 5, 4}, {3, 2, 1, 5}};
  for (const auto& a : t) {
    double tau = 0;
    std::vector<double> b(3 * kNat, 7.0);
    dihedr(kNat, a[0], a[1], a[2], a[3], kXyz, tau, true, b.data());
    EXPECT_NEAR(tau, torsion_ref(kXyz, a[0], a[1], a[2], a[3]), 1e-12);
    const double g = tau < 0 ? -1.0 : 1.0;
    const auto want = fd([&](const double* x) {
      double q;
      dihedr(kNat, a[0], a[1], a[2], a[3], x, q, false, nullptr);
      return g * std::cos(q);
    });
    expect_rows(b.data(), want, "torsion");
  }
  // The mirror image has the opposite torsion.
  std::vector<double> mirror(kXyz, kXyz + 3 * kNat);
  for (int a = 0; a < kNat; ++a) mirror[3 * a + 2] = -mirror[3 * a + 2];
  double t1, t2;
  dihedr(kNat, 1, 2, 3, 4, kXyz, t1, false, nullptr);
  dihedr(kNat, 1, 2, 3, 4, mirror.data(), t2, false, nullptr);
  EXPECT_NEAR(t1, -t2, 1e-12);
}

TEST_F(Geom, TorsionSpecialArrangements) {
  // i, j, k, l with j-k along z: cis, trans, 90 degrees, linear.
  struct Row {
    const char* name;
    double l[3];
    double tau;
  } const rows[] = {
      {"cis", {1.0, 0.0, 1.0}, 0.0},
      {"trans", {-1.0, 0.0, 1.0}, -std::numbers::pi},
      {"plus90", {0.0, 1.0, 1.0}, std::numbers::pi / 2},
      {"minus90", {0.0, -1.0, 1.0}, -std::numbers::pi / 2},
  };
  for (const auto& r : rows) {
    const double x[12] = {1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0, r.l[0], r.l[1], r.l[2]};
    double tau = 9, b[12];
    dihedr(4, 1, 2, 3, 4, x, tau, true, b);
    EXPECT_NEAR(tau, r.tau, 1e-12) << r.name;
    if (std::abs(std::abs(r.tau) - std::numbers::pi / 2) < 1e-9) {
      // At 90 degrees the row is -dtau/dx itself: atom 4 moves along -x for +90.
      EXPECT_NEAR(b[9], r.tau > 0 ? 1.0 : -1.0, 1e-12) << r.name;
    } else {
      for (double v : b) EXPECT_NEAR(v, 0.0, 1e-12) << r.name << ": rows vanish at 0 and pi";
    }
  }
  // A small positive torsion whose w3.u2 (= sin(eps) here) is below 1e-6
  // comes out negative.
  const double eps = 5e-7;
  const double small[12] = {1, 0, 0, 0, 0, 0, 0, 0, 1, std::cos(eps), std::sin(eps), 1};
  double ts = 9;
  dihedr(4, 1, 2, 3, 4, small, ts, false, nullptr);
  EXPECT_NEAR(ts, -eps, 1e-9) << "sign flipped below the threshold";
  EXPECT_GT(torsion_ref(small, 1, 2, 3, 4), 0.0);
  const double lin[12] = {0, 0, -1, 0, 0, 0, 0, 0, 1, 1, 0, 1};
  double tau = 9, b[12] = {3};
  dihedr(4, 1, 2, 3, 4, lin, tau, true, b);
  EXPECT_EQ(tau, 0.0);
  EXPECT_EQ(b[0], 3.0) << "linear i-j-k: no row";
}

TEST_F(Geom, OutOfPlane) {
  // Centre c = 1 at the origin, j and k in the xy plane.
  double g = 9;
  const double pyr[12] = {0, 0, 0, 1, 0, 0.5, -0.5, 0.8, 0.0, -0.5, -0.8, 0.0};
  // Plane normal e2 x e3 with e2 ~ (-0.5, 0.8, 0), e3 ~ (-0.5, -0.8, 0) is +z.
  oopangle(4, 2, 3, 4, 1, pyr, g);
  EXPECT_NEAR(g, std::asin(0.5 / std::sqrt(1.25)), 1e-12);
  oopangle(4, 2, 4, 3, 1, pyr, g);
  EXPECT_NEAR(g, -std::asin(0.5 / std::sqrt(1.25)), 1e-12) << "the other side of the normal";
  const double flat[12] = {0, 0, 0, 1, 0, 0, -0.5, 0.8, 0.0, -0.5, -0.8, 0.0};
  oopangle(4, 2, 3, 4, 1, flat, g);
  EXPECT_EQ(g, 0.0);
  const double up[12] = {0, 0, 0, 0, 0, 1, -0.5, 0.8, 0.0, -0.5, -0.8, 0.0};
  oopangle(4, 2, 3, 4, 1, up, g);
  EXPECT_EQ(g, 0.0) << "a bond along the normal gives 0";
}

TEST_F(Geom, VectorHelpers) {
  EXPECT_EQ(s2(1.000005), 0.0);
  EXPECT_EQ(output(), "") << "no warning within 1.00001";
  EXPECT_EQ(s2(-1.0001), 0.0);
  EXPECT_NE(output().find("function s2\n ARGUMENT OF FUNCTION s2 IS greater than 1.000001"),
            std::string::npos)
      << output();
  EXPECT_NEAR(s2(-0.6), 0.8, 1e-15);
  const double p[3] = {1, 2, 3};
  double u[3] = {9, 9, 9}, r = 9;
  vdifnrm(u, r, p, p);
  EXPECT_EQ(r, 0.0);
  EXPECT_EQ(u[0] + u[1] + u[2], 0.0);
  const double q[3] = {1, 2, 5};
  vdifnrm(u, r, q, p);
  EXPECT_EQ(r, 2.0);
  EXPECT_EQ(u[2], 1.0);
  const double a[3] = {1, 2, 3}, b[3] = {2, 4, 6};
  double c[3] = {9, 9, 9};
  vcrossn(a, b, c);
  EXPECT_EQ(c[0] + c[1] + c[2], 0.0);
  const double e1[3] = {2, 0, 0}, e2[3] = {0, 3, 0};
  vcrossn(e1, e2, c);
  EXPECT_EQ(c[2], 1.0);
  EXPECT_EQ(vdot(0, a, b), 0.0);
  double x[2] = {1e-5, 0};
  bool ok = true;
  vnormd(x, 2, ok, 1e-8);
  EXPECT_FALSE(ok);
  EXPECT_EQ(x[0], 0.0);
}

TEST_F(Geom, PrintsAndFiles) {
  std::vector<double> A(2 * 7);
  for (int m = 0; m < 14; ++m) A[m] = m + 0.5;  // 2 rows, 7 columns
  prmat6(7, 2, 7, A.data());
  EXPECT_EQ(output(),
            "\n\n"
            "     0.500000    2.500000    4.500000    6.500000    8.500000   10.500000\n"
            "     1.500000    3.500000    5.500000    7.500000    9.500000   11.500000\n"
            "\n\n"
            "    12.500000\n"
            "    13.500000\n");

  setchval("jobname", "job");
  const double v[3] = {1.5, -2.0, 1e300};
  wrextfil(3, "grd ", v);
  io::OpenSpec spec;
  spec.status = io::Status::Old;
  spec.form = io::Form::Unformatted;
  ASSERT_EQ(io::open(20, "job.grd", spec), 0);
  double back[3] = {};
  rdarr(20, 3, back);
  io::close(20);
  for (int m = 0; m < 3; ++m) EXPECT_EQ(back[m], v[m]);
  wrconvd(5);
  EXPECT_EQ(read_file("converged"), "     5\n");
}

}  // namespace
