// Grid functions and pair kernels on one x plane, against the functions
// evaluated directly at the grid points (ftc_funcs.h):
//  Components   every type and component, planes through and off the
//               centre: build_a_gridfunction, ftc_pairdens, ftc_pairpot and
//               make_gridfunctions_dpf within 1e-13 relative
//  Values       the polynomial values the kernels give at chosen points
//  Rectangles   empty ranges, untouched elements, repeated calls, the
//               record offset
//  Norms        the spherical d and f functions share one norm
//  Refusals     type and component checks, also on empty rectangles
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/depot.h"
#include "ftc/gridfun.h"
#include "ftc/gridline.h"
#include "ftc/tests/ftc_funcs.h"
#include "tests/support/xaltest.h"

namespace {

using namespace xal;
using ftctest::ncomp;
using ftctest::prim_value;

// A 9 x 8 plane at 2.75 points per bohr, the rectangle lines 2..7 by points
// 3..8, a primitive at C.
struct PlaneCase {
  int npwy = 8, npwz = 9;
  double d = 2.75, yorg = -1.3, zorg = -1.6;
  double cx = 0.2, cy = -0.1, cz = 0.3, alpha = 1.3, coef = 0.8;
  int iy1 = 2, iy2 = 7, iz1 = 3, iz2 = 8;
  double y(int iy) const { return yorg + (iy - 1) / d; }
  double z(int iz) const { return zorg + (iz - 1) / d; }
  std::size_t at(int iz, int iy) const { return std::size_t((iy - 1) * npwz + iz - 1); }
  FtcRect rect(double xpl) const { return {iy1, iy2, iz1, iz2, xpl, yorg, zorg, npwz, d}; }
  std::vector<double> fy() const {
    std::vector<double> v;
    for (int iy = iy1; iy <= iy2; ++iy) v.push_back(std::exp(-alpha * std::pow(y(iy) - cy, 2)));
    return v;
  }
  std::vector<double> fz() const {
    std::vector<double> v;
    for (int iz = iz1; iz <= iz2; ++iz) v.push_back(std::exp(-alpha * std::pow(z(iz) - cz, 2)));
    return v;
  }
  FtcPrim prim(int type, double xpl, double q1, double crat = 1.0) const {
    const Gauss1d g = ftc_gauss1d(cx, xpl, alpha, q1, coef);
    return {type, crat, g.f, g.f1, g.f2, cx, cy, cz};
  }
  // The function directly (scaled by q1).
  double phi(int type, int c, double xpl, int iz, int iy, double q1, double crat = 1.0) const {
    return q1 * prim_value(type, c, alpha, coef, xpl - cx, y(iy) - cy, z(iz) - cz, crat);
  }
};

// Smooth plane values standing for a grid function and a potential.
double gfval(int iz, int iy) { return 0.3 + 0.1 * std::sin(iz + 2.0 * iy); }
double potval(int iz, int iy) { return 1.1 + 0.2 * std::cos(0.7 * iz - iy); }

class GridFun : public xaltest::FreshJob {};

TEST_F(GridFun, ComponentsOnPlanesThroughAndOffTheCentre) {
  const PlaneCase s;
  const std::vector<double> fy = s.fy(), fz = s.fz();
  std::vector<double> gf(std::size_t(s.npwy * s.npwz)), pot(gf.size());
  for (int iy = 1; iy <= s.npwy; ++iy)
    for (int iz = 1; iz <= s.npwz; ++iz) {
      gf[s.at(iz, iy)] = gfval(iz, iy);
      pot[s.at(iz, iy)] = potval(iz, iy);
    }
  // A record of 6 rows by 8 z points from z index 2 (iz0 1); the kernel
  // reads its rows 2..7 as the plane's lines.
  const int nzr = 8, iz0 = 1;
  std::vector<int> rec(std::size_t(nzr * s.npwy));
  for (std::size_t k = 0; k < rec.size(); ++k) rec[k] = int(1000003 * (k % 7) - 2999999);
  const auto q = [&](int iz, int iy) { return double(rec[std::size_t((iy - 1) * nzr + iz - iz0 - 1)]); };
  for (int type = 1; type <= 7; ++type)
    for (double xpl : {s.cx, s.cx + 0.45}) {
      const int n = ncomp(type);
      const double crat = 0.7;
      std::vector<double> dcoef(static_cast<std::size_t>(n));
      for (int c = 0; c < n; ++c) dcoef[std::size_t(c)] = 0.5 - 0.13 * c;
      // One component at a time into the plane; elements outside stay.
      for (int c = 1; c <= n; ++c) {
        std::vector<double> pl(gf.size(), 7.0);
        build_a_gridfunction(s.prim(type, xpl, 1.0), c, s.rect(xpl), fy.data(), fz.data(), pl.data());
        double scale = 0;
        for (int iy = s.iy1; iy <= s.iy2; ++iy)
          for (int iz = s.iz1; iz <= s.iz2; ++iz) scale = std::max(scale, std::abs(s.phi(type, c, xpl, iz, iy, 1.0)));
        for (int iy = 1; iy <= s.npwy; ++iy)
          for (int iz = 1; iz <= s.npwz; ++iz) {
            const bool in = iy >= s.iy1 && iy <= s.iy2 && iz >= s.iz1 && iz <= s.iz2;
            if (in)
              EXPECT_NEAR(pl[s.at(iz, iy)], s.phi(type, c, xpl, iz, iy, 1.0), 1e-13 * scale + 1e-300)
                  << type << " " << c << " " << iz << " " << iy;
            else
              EXPECT_EQ(pl[s.at(iz, iy)], 7.0);
          }
      }
      // The pair kernels with the partner factor 2 and crat for an l shell.
      const FtcPrim p = s.prim(type, xpl, 2.0, crat);
      std::vector<double> rho(gf.size(), 0.25), vint(std::size_t(n), 9.0);
      ftc_pairdens(p, s.rect(xpl), fy.data(), fz.data(), rho.data(), gf.data(), dcoef.data());
      ftc_pairpot(p, s.rect(xpl), fy.data(), fz.data(), gf.data(), pot.data(), vint.data());
      std::vector<double> rhom(gf.size(), 0.0), vm(std::size_t(n), 9.0);
      make_gridfunctions_dpf(p, s.rect(xpl), fy.data(), fz.data(), rhom.data(), rec.data(), nzr, iz0,
                             pot.data(), dcoef.data(), vm.data());
      std::vector<double> vref(static_cast<std::size_t>(n)), vabs(static_cast<std::size_t>(n)), mref(static_cast<std::size_t>(n)), mabs(static_cast<std::size_t>(n));
      for (int iy = 1; iy <= s.npwy; ++iy)
        for (int iz = 1; iz <= s.npwz; ++iz) {
          const bool in = iy >= s.iy1 && iy <= s.iy2 && iz >= s.iz1 && iz <= s.iz2;
          double r = 0.0, ra = 0.0, rm = 0.0, rma = 0.0;
          for (int c = 1; in && c <= n; ++c) {
            const double v = s.phi(type, c, xpl, iz, iy, 2.0, crat);
            const double g = gf[s.at(iz, iy)], u = pot[s.at(iz, iy)], w = dcoef[std::size_t(c - 1)];
            r += g * w * v;
            ra += std::abs(g * w * v);
            rm += w * v * q(iz, iy);
            rma += std::abs(w * v * q(iz, iy));
            vref[std::size_t(c - 1)] += g * u * v;
            vabs[std::size_t(c - 1)] += std::abs(g * u * v);
            mref[std::size_t(c - 1)] += u * v * q(iz, iy);
            mabs[std::size_t(c - 1)] += std::abs(u * v * q(iz, iy));
          }
          EXPECT_NEAR(rho[s.at(iz, iy)], 0.25 + r, 1e-13 * ra + 1e-16) << type << " " << iz << " " << iy;
          EXPECT_NEAR(rhom[s.at(iz, iy)], rm, 1e-13 * rma + 1e-300) << type << " " << iz << " " << iy;
        }
      for (int c = 0; c < n; ++c) {
        EXPECT_NEAR(vint[std::size_t(c)], vref[std::size_t(c)], 1e-13 * vabs[std::size_t(c)] + 1e-300)
            << type << " " << c + 1;
        EXPECT_NEAR(vm[std::size_t(c)], mref[std::size_t(c)], 1e-13 * mabs[std::size_t(c)] + 1e-300)
            << type << " " << c + 1;
      }
    }
}

// One point at a chosen displacement, every factor 1: the kernels return
// the bare polynomials.
std::vector<double> poly_at(int type, double dx, double dy, double dz, double crat = 1.0) {
  const int n = ncomp(type);
  const FtcPrim p{type, crat, 1.0, dx, dx * dx, 0.0, 0.0, 0.0};
  const FtcRect r{1, 1, 1, 1, dx, dy, dz, 1, 1.0};
  const double one = 1.0;
  std::vector<double> v(static_cast<std::size_t>(n));
  ftc_pairpot(p, r, &one, &one, &one, &one, v.data());
  std::vector<double> w(static_cast<std::size_t>(n));
  const int q = 1;
  make_gridfunctions_dpf(p, r, &one, &one, std::vector<double>(1).data(), &q, 1, 0, &one,
                         std::vector<double>(static_cast<std::size_t>(n)).data(), w.data());
  for (int c = 0; c < n; ++c) EXPECT_NEAR(v[std::size_t(c)], w[std::size_t(c)], 1e-15);
  return v;
}

TEST_F(GridFun, PolynomialValuesAtChosenPoints) {
  const double r3 = 3.4641016151377544;
  struct Case {
    int type;
    double x, y, z;
    std::vector<double> want;
  };
  const std::vector<Case> cases = {
      {4, 1, 0, 0, {-1 / r3, 0.5, 0, 0, 0}},
      {6, 1, 1, 1, {2, 2, 2, 2, 2, 2, 6.324555320336759}},
      {5, 1, 2, 3, {1, 4, 9, 2, 3, 6}},
      {7, 1, 2, 3, {1, 2, 3, 4, 6, 9, 8, 12, 18, 27}},
      {2, 0, 0, 0, {0, 0, 0}},
      {3, 0, 0, 0, {0.7, 0, 0, 0}},  // at the centre only the s function, weighted by crat
      {1, 0, 0, 0, {1}},
  };
  for (const Case& c : cases) {
    const std::vector<double> v = poly_at(c.type, c.x, c.y, c.z, 0.7);
    for (std::size_t k = 0; k < c.want.size(); ++k) EXPECT_NEAR(v[k], c.want[k], 1e-14) << c.type << " " << k + 1;
  }
  // crat is read for l shells only.
  EXPECT_EQ(poly_at(1, 0.3, 0.2, 0.1, 5.0)[0], poly_at(1, 0.3, 0.2, 0.1, 1.0)[0]);
  // build_a_gridfunction at the centre: only s and the s part of l.
  const double one = 1.0;
  for (int type = 1; type <= 7; ++type)
    for (int c = 1; c <= ncomp(type); ++c) {
      double v = 5.0;
      build_a_gridfunction({type, 1.0, 1.0, 0.0, 0.0, 0, 0, 0}, c, {1, 1, 1, 1, 0, 0, 0, 1, 1.0}, &one, &one, &v);
      EXPECT_EQ(v, type == 1 || (type == 3 && c == 1) ? 1.0 : 0.0) << type << " " << c;
    }
}

TEST_F(GridFun, EmptyRectanglesRepeatedCallsAndTheRecordOffset) {
  const PlaneCase s;
  const std::vector<double> fy = s.fy(), fz = s.fz();
  std::vector<double> gf(72, 1.0), pot(72, 1.0), rho(72, 0.5);
  const std::vector<double> dcoef(10, 1.0);
  std::vector<int> rec(72, 3);
  for (int type = 1; type <= 7; ++type) {
    const FtcPrim p = s.prim(type, s.cx + 0.3, 1.0, 0.4);
    for (FtcRect r : {FtcRect{3, 2, 1, 5, 0.5, s.yorg, s.zorg, 9, 2.75}, FtcRect{2, 4, 5, 4, 0.5, s.yorg, s.zorg, 9, 2.75}}) {
      std::vector<double> pl(72, 7.0), v(11, 3.0), w(11, 3.0);
      build_a_gridfunction(p, 1, r, fy.data(), fz.data(), pl.data());
      ftc_pairdens(p, r, fy.data(), fz.data(), rho.data(), gf.data(), dcoef.data());
      ftc_pairpot(p, r, fy.data(), fz.data(), gf.data(), pot.data(), v.data());
      make_gridfunctions_dpf(p, r, fy.data(), fz.data(), rho.data(), rec.data(), 9, 0, pot.data(),
                             dcoef.data(), w.data());
      for (double x : pl) EXPECT_EQ(x, 7.0);
      for (double x : rho) EXPECT_EQ(x, 0.5);
      for (int c = 0; c < ncomp(type); ++c) {
        EXPECT_EQ(v[std::size_t(c)], 0.0);
        EXPECT_EQ(w[std::size_t(c)], 0.0);
      }
      EXPECT_EQ(v[std::size_t(ncomp(type))], 3.0);  // only n results are stored
    }
    // Two calls: the density changes twice as much, the sums stay.
    std::vector<double> a(72, 0.0), v1(10), v2(10);
    const FtcRect r = s.rect(0.5);
    make_gridfunctions_dpf(p, r, fy.data(), fz.data(), a.data(), rec.data(), 9, 0, pot.data(), dcoef.data(), v1.data());
    std::vector<double> once = a;
    make_gridfunctions_dpf(p, r, fy.data(), fz.data(), a.data(), rec.data(), 9, 0, pot.data(), dcoef.data(), v2.data());
    for (std::size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], 2 * once[k], 1e-15 * std::abs(once[k]));
    for (int c = 0; c < ncomp(type); ++c) EXPECT_EQ(v1[std::size_t(c)], v2[std::size_t(c)]);
    // A record of zeros changes nothing and sums to zero.
    std::vector<int> zero(72, 0);
    std::vector<double> b(72, 0.0), v3(10, 1.0);
    make_gridfunctions_dpf(p, r, fy.data(), fz.data(), b.data(), zero.data(), 9, 0, pot.data(), dcoef.data(), v3.data());
    for (double x : b) EXPECT_EQ(x, 0.0);
    for (int c = 0; c < ncomp(type); ++c) EXPECT_EQ(v3[std::size_t(c)], 0.0);
  }
  // The record's element for point i is at i - iz0: a record starting at
  // z index 5 serves point 5 from its first element.
  const FtcPrim p{1, 1.0, 1.0, 0, 0, 0, 0, 0};
  const double one = 1.0;
  std::vector<double> rr(9, 0.0);
  const int r5[2] = {11, 13};
  double v = 0;
  make_gridfunctions_dpf(p, {1, 1, 5, 5, 0, 0, 0, 9, 1e30}, &one, &one, rr.data(), r5, 2, 4, std::vector<double>(9, 1.0).data(),
                         &one, &v);
  EXPECT_EQ(rr[4], 11.0);
  EXPECT_EQ(v, 11.0);
}

TEST_F(GridFun, SphericalComponentsShareOneNorm) {
  // Sums of squared values over a fine cube around the centre.
  const int n = 81;  // +-4 bohr: the squares fall to 1e-14 at the faces
  const double d = 10.0, alpha = 1.0;
  const auto norm = [&](int type, int c) {
    double sum = 0.0;
    std::vector<double> fy(n), fz(n), pl(std::size_t(n * n));
    const double org = -(n - 1) / (2 * d);
    for (int k = 0; k < n; ++k) fy[std::size_t(k)] = fz[std::size_t(k)] = std::exp(-alpha * std::pow(org + k / d, 2));
    for (int ix = 0; ix < n; ++ix) {
      const double x = org + ix / d;
      const Gauss1d g = ftc_gauss1d(0, x, alpha, 1, 1);
      build_a_gridfunction({type, 1, g.f, g.f1, g.f2, 0, 0, 0}, c, {1, n, 1, n, x, org, org, n, d}, fy.data(),
                           fz.data(), pl.data());
      for (double v : pl) sum += v * v;
    }
    return sum / (d * d * d);
  };
  const double xy = norm(5, 4);
  for (int c = 1; c <= 5; ++c) EXPECT_NEAR(norm(4, c), xy, 1e-9 * xy) << c;
  const double f7 = norm(6, 7);
  for (int c = 1; c <= 6; ++c) EXPECT_NEAR(norm(6, c), f7, 1e-9 * f7) << c;
  EXPECT_NEAR(norm(1, 1), 1.0, 1e-9);  // a normalised s function
}

TEST_F(GridFun, RefusalsComeBeforeTheRangeTest) {
  const double one = 1.0;
  double pl = 0.0, v[10];
  const FtcRect empty{2, 1, 2, 1, 0, 0, 0, 1, 1.0};
  struct Case {
    int type, comp;
  };
  for (const Case c : {Case{8, 1}, Case{0, 1}, Case{2, 4}, Case{2, 0}, Case{7, 11}, Case{4, 0}}) {
    for (const FtcRect& r : {empty, FtcRect{1, 1, 1, 1, 0, 0, 0, 1, 1.0}}) {
      xaltest::expect_termination([&] { build_a_gridfunction({c.type, 1, 1, 0, 0, 0, 0, 0}, c.comp, r, &one, &one, &pl); });
      EXPECT_EQ(getchtrim("errm1"), "** Error no. 1 in build_a_gridfunction **");
      EXPECT_EQ(getchtrim("errm2"), "  FTC: Can only handle S, P, D and F functions");
      EXPECT_EQ(pl, 0.0);
    }
  }
  // Type 1 with any component number is the s function.
  for (int c : {0, 99}) {
    build_a_gridfunction({1, 1, 2.5, 0, 0, 0, 0, 0}, c, {1, 1, 1, 1, 0, 0, 0, 1, 1.0}, &one, &one, &pl);
    EXPECT_EQ(pl, 2.5);
  }
  pl = 0.0;
  for (int type : {0, 8}) {
    const FtcPrim p{type, 1, 1, 0, 0, 0, 0, 0};
    xaltest::expect_termination([&] { ftc_pairdens(p, empty, &one, &one, &pl, &one, &one); });
    EXPECT_EQ(getchtrim("errm1"), "** Error no. 1 in ftc_pairdens **");
    EXPECT_EQ(getchtrim("errm2"), "  FTC: Can handle only S, P, D and F Shells");
    xaltest::expect_termination([&] { ftc_pairpot(p, empty, &one, &one, &one, &one, v); });
    EXPECT_EQ(getchtrim("errm1"), "** Error no. 1 in ftc_pairpot **");
    const int q = 1;
    xaltest::expect_termination(
        [&] { make_gridfunctions_dpf(p, empty, &one, &one, &pl, &q, 1, 0, &one, &one, v); });
    EXPECT_EQ(getchtrim("errm1"), "** Error no. 1 in make_gridfunctions_dpf **");
    EXPECT_EQ(getchtrim("errm2"), "  FTC: Can only handle S, P, D and F functions");
    EXPECT_EQ(pl, 0.0);
  }
}

}  // namespace
