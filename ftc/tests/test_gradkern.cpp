// The grid kernels of the gradient on one x plane, against the functions
// evaluated directly (ftc_funcs.h):
//  Derivatives  every (type, component): the centre derivatives against
//               (2 alpha u P - dP/du) G (1e-13 relative, dP/du by a
//               five-point rule, exact for these polynomials) and against
//               central differences of phi in the centre (h = 1e-5, 1e-8)
//  Rows         the worked values: p z, p x on the centre's plane, d1 on
//               the z axis
//  Rectangle    values stored, only in the rectangle
//  Sums         the weighted functions against build_a_gridfunction, the
//               weighted derivatives against the single ones (1e-13), l
//               shells with their s-to-p ratio; accumulation
//  Refusals     type and component checks before anything is written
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
using ftctest::angular;
using ftctest::ncomp;
using ftctest::prim_value;

// A 9 x 8 plane at 2.75 points per bohr, the rectangle lines 2..7 by
// points 3..8, a primitive at C.
struct Plane {
  // Lines and points are counted from 1. The two sizes differ, so an index that swaps y and z
  // lands on another element instead of passing unnoticed.
  int npwy = 8, npwz = 9;
  double d = 2.75, yorg = -1.3, zorg = -1.6;
  double cx = 0.2, cy = -0.1, cz = 0.3, alpha = 1.3, coef = 0.8;
  int iy1 = 2, iy2 = 7, iz1 = 3, iz2 = 8;
  double y(int iy) const { return yorg + (iy - 1) / d; }
  double z(int iz) const { return zorg + (iz - 1) / d; }
  std::size_t at(int iz, int iy) const { return std::size_t((iy - 1) * npwz + iz - 1); }
  std::size_t n() const { return std::size_t(npwy * npwz); }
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
  // The contraction coefficient enters through the x factors alone; fy and fz are bare
  // exponentials. crat is the s-to-p ratio, which matters for type 3 only.
  FtcPrim prim(int type, double xpl, double crat = 1.0) const {
    const Gauss1d g = ftc_gauss1d(cx, xpl, alpha, 1.0, coef);
    return {type, crat, g.f, g.f1, g.f2, cx, cy, cz};
  }
  // N c exp(-alpha r^2) at the point.
  double gauss(double xpl, int iz, int iy) const {
    const double x = xpl - cx, yy = y(iy) - cy, zz = z(iz) - cz;
    return std::pow(2 * alpha / M_PI, 0.75) * coef * std::exp(-alpha * (x * x + yy * yy + zz * zz));
  }
  // The centre derivative along u by the closed form.
  double closed(int type, int c, int u, double xpl, int iz, int iy) const {
    // Displacement of the point from the centre. Moving the centre by +u moves this by -u, hence
    // the sign of the closed form: +2 alpha u P from the Gaussian and -dP from the polynomial.
    double r[3] = {xpl - cx, y(iy) - cy, z(iz) - cz};
    const double P = angular(type, c, r[0], r[1], r[2]);
    // Five-point rule: exact for polynomials of degree 4 and below.
    const double hh = 0.5;
    double v[4];
    const double o[4] = {-2, -1, 1, 2};
    for (int k = 0; k < 4; ++k) {
      // A fresh copy for each k, so that the offsets do not add up.
      double q[3] = {r[0], r[1], r[2]};
      q[u] += o[k] * hh;
      v[k] = angular(type, c, q[0], q[1], q[2]);
    }
    // Example for P = u^3 at u = 1: the values at 0, 0.5, 1.5 and 2 are 0, 0.125, 3.375 and 8, so
    // (0 - 1 + 27 - 8) / 6 = 3, which is 3 u^2.
    const double dP = (v[0] - 8 * v[1] + 8 * v[2] - v[3]) / (12 * hh);
    return (2 * alpha * r[u] * P - dP) * gauss(xpl, iz, iy);
  }
  // The centre derivative along u by central differences of phi.
  double central(int type, int c, int u, double xpl, int iz, int iy) const {
    // The truncation error goes as h^2, around 1e-10, and the rounding error as 1e-16 / h, around
    // 1e-11. Both leave room under the 1e-8 bound; a much smaller or larger h would not.
    const double h = 1e-5;
    double C[3] = {cx, cy, cz};
    const auto phi = [&](double s) {
      double D[3] = {C[0], C[1], C[2]};
      // The centre is shifted, not the point, so the difference has the sign of the kernel's
      // result without a further minus.
      D[u] += s;
      return prim_value(type, c, alpha, coef, xpl - D[0], y(iy) - D[1], z(iz) - D[2]);
    };
    return (phi(h) - phi(-h)) / (2 * h);
  }
};

class GradKernels : public xaltest::FreshJob {};

TEST_F(GradKernels, DerivativesOfEveryComponent) {
  const Plane s;
  const std::vector<double> fy = s.fy(), fz = s.fz();
  // Displacements 0, 0.37 and -0.81: terms with a factor x drop out on the first plane, and the
  // two signs tell odd powers of x from even ones.
  for (double xpl : {s.cx, s.cx + 0.37, s.cx - 0.81}) {
    for (int type = 1; type <= 7; ++type)
      for (int c = 1; c <= ncomp(type); ++c) {
        SCOPED_TRACE(testing::Message() << "type " << type << " component " << c << " x " << xpl);
        std::vector<double> dg(3 * s.n(), 0.0);
        make_gridfunction_derivatives(s.prim(type, xpl), c, s.rect(xpl), fy.data(), fz.data(), s.alpha, dg.data(),
                                      s.npwy);
        double big = 0, errc = 0, errd = 0;
        for (int u = 0; u < 3; ++u)
          for (int iy = s.iy1; iy <= s.iy2; ++iy)
            for (int iz = s.iz1; iz <= s.iz2; ++iz) {
              const double got = dg[std::size_t(u) * s.n() + s.at(iz, iy)];
              const double want = s.closed(type, c, u, xpl, iz, iy);
              // The scale is the largest value over the rectangle and the three directions, so a
              // point where the derivative passes through zero is not held to a relative error of
              // its own.
              big = std::max(big, std::abs(want));
              errc = std::max(errc, std::abs(got - want));
              errd = std::max(errd, std::abs(got - s.central(type, c, u, xpl, iz, iy)));
            }
        // Without this floor the bounds would be zero for a component such as x^2, whose
        // derivatives are all zero at x = 0. At the floor they are 1e-15 and 1e-10.
        big = std::max(big, 1e-2);  // some components vanish on the centre's plane
        EXPECT_LE(errc, 1e-13 * big);
        EXPECT_LE(errd, 1e-8 * big);
      }
  }
}

TEST_F(GradKernels, WorkedRows) {
  const Plane s;
  const std::vector<double> fy = s.fy(), fz = s.fz();
  const double a2 = 2 * s.alpha;
  const auto run = [&](int type, int c, double xpl) {
    std::vector<double> dg(3 * s.n(), 0.0);
    make_gridfunction_derivatives(s.prim(type, xpl), c, s.rect(xpl), fy.data(), fz.data(), s.alpha, dg.data(), s.npwy);
    return dg;
  };
  const double xoff = s.cx + 0.4;
  // p z: (2a x z, 2a y z, 2a z^2 - 1) G.
  const std::vector<double> pz = run(2, 3, xoff);
  // p x on the centre's plane: -G, 0, 0.
  const std::vector<double> px = run(2, 1, s.cx);
  for (int iy = s.iy1; iy <= s.iy2; ++iy)
    for (int iz = s.iz1; iz <= s.iz2; ++iz) {
      const double x = xoff - s.cx, y = s.y(iy) - s.cy, z = s.z(iz) - s.cz, G = s.gauss(xoff, iz, iy);
      const double want[3] = {a2 * x * z * G, a2 * y * z * G, (a2 * z * z - 1) * G};
      for (int u = 0; u < 3; ++u)
        EXPECT_NEAR(pz[std::size_t(u) * s.n() + s.at(iz, iy)], want[u], 1e-14);
      // px was computed on the plane through the centre, so it needs its own Gaussian; G above
      // belongs to the plane at xoff.
      const double G0 = s.gauss(s.cx, iz, iy);
      EXPECT_NEAR(px[s.at(iz, iy)], -G0, 1e-15);
      EXPECT_NEAR(px[s.n() + s.at(iz, iy)], 2 * s.alpha * 0 * G0 + a2 * 0.0, 1e-15);
      EXPECT_NEAR(px[2 * s.n() + s.at(iz, iy)], 0.0, 1e-15);
    }
  // d1 on the z axis through the centre: 0, 0, z (4a z^2 - 4) G / sqrt 12.
  Plane axis = s;
  axis.cy = axis.y(4);
  const std::vector<double> fya = axis.fy();
  std::vector<double> dg(3 * s.n(), 0.0);
  make_gridfunction_derivatives(axis.prim(4, axis.cx), 1, axis.rect(axis.cx), fya.data(), fz.data(), axis.alpha,
                                dg.data(), axis.npwy);
  for (int iz = s.iz1; iz <= s.iz2; ++iz) {
    const double z = s.z(iz) - s.cz, G = axis.gauss(axis.cx, iz, 4);
    EXPECT_NEAR(dg[axis.at(iz, 4)], 0.0, 1e-15);
    EXPECT_NEAR(dg[s.n() + axis.at(iz, 4)], 0.0, 1e-15);
    // From P = (2z^2 - x^2 - y^2) / sqrt 12. At point 8, z is about 0.645, so the factor in front
    // of G is 0.645 * (5.2 * 0.417 - 4) / 3.464, about -0.34.
    EXPECT_NEAR(dg[2 * s.n() + axis.at(iz, 4)], z * (4 * axis.alpha * z * z - 4) * G / std::sqrt(12.0), 1e-14);
  }
}

TEST_F(GradKernels, StoredOnlyInTheRectangle) {
  const Plane s;
  const std::vector<double> fy = s.fy(), fz = s.fz();
  const double xpl = s.cx + 0.2;
  // The fill value 7 marks untouched elements. It also separates storing from adding: if the
  // kernel added, the second call would make twice differ from once.
  std::vector<double> once(3 * s.n(), 7.0), twice(3 * s.n(), 7.0);
  make_gridfunction_derivatives(s.prim(5, xpl), 4, s.rect(xpl), fy.data(), fz.data(), s.alpha, once.data(), s.npwy);
  for (int k = 0; k < 2; ++k)
    make_gridfunction_derivatives(s.prim(5, xpl), 4, s.rect(xpl), fy.data(), fz.data(), s.alpha, twice.data(),
                                  s.npwy);
  EXPECT_EQ(once, twice);
  for (int u = 0; u < 3; ++u)
    for (int iy = 1; iy <= s.npwy; ++iy)
      for (int iz = 1; iz <= s.npwz; ++iz) {
        const bool in = iy >= s.iy1 && iy <= s.iy2 && iz >= s.iz1 && iz <= s.iz2;
        const double v = once[std::size_t(u) * s.n() + s.at(iz, iy)];
        if (!in) { EXPECT_EQ(v, 7.0); }
      }
  // One point: three numbers; an empty rectangle: none.
  std::vector<double> one(3 * s.n(), 7.0);
  FtcRect r = s.rect(xpl);
  // The upper limits move down to the lower ones, so the first elements of fy and fz still belong
  // to the remaining point.
  r.iy2 = r.iy1;
  r.iz2 = r.iz1;
  make_gridfunction_derivatives(s.prim(1, xpl), 1, r, fy.data(), fz.data(), s.alpha, one.data(), s.npwy);
  int changed = 0;
  // Counts the elements that differ from the fill. The point is off the centre in x, y and z, so
  // none of the three s derivatives is zero.
  for (double v : one) changed += v != 7.0;
  EXPECT_EQ(changed, 3);
  // Only the y range is empty now; the z range still holds one point. One empty range must be
  // enough to prevent a write.
  r.iy2 = r.iy1 - 1;
  std::vector<double> none(3 * s.n(), 7.0);
  make_gridfunction_derivatives(s.prim(1, xpl), 1, r, fy.data(), fz.data(), s.alpha, none.data(), s.npwy);
  for (double v : none) EXPECT_EQ(v, 7.0);
}

TEST_F(GradKernels, WeightedSumsAgainstTheSingleFunctions) {
  const Plane s;
  const std::vector<double> fy = s.fy(), fz = s.fz();
  for (double xpl : {s.cx, s.cx + 0.53}) {
    for (int type = 1; type <= 7; ++type) {
      SCOPED_TRACE(testing::Message() << "type " << type << " x " << xpl);
      const int n = ncomp(type);
      std::vector<double> a(static_cast<std::size_t>(n));
      // Weights 0.7, 0.47, 0.24, 0.01, -0.22 and so on: distinct and never zero, so a lost or
      // exchanged component changes the sum.
      for (int c = 0; c < n; ++c) a[std::size_t(c)] = 0.7 - 0.23 * c;
      for (double rho : {1.0, 0.45, 0.0}) {
        // The ratio is varied for l shells only. With 0 the s part drops out and the three p
        // functions remain.
        if (rho != 1.0 && type != 3) continue;
        // The weighted functions, added twice onto a base.
        std::vector<double> w(s.n(), 0.5), want(s.n(), 0.0), one(s.n());
        for (int k = 0; k < 2; ++k)
          make_gridfunction_for_derivatives(s.prim(type, xpl, rho), s.rect(xpl), fy.data(), fz.data(), w.data(), a.data());
        for (int c = 1; c <= n; ++c) {
          build_a_gridfunction(s.prim(type, xpl), c, s.rect(xpl), fy.data(), fz.data(), one.data());
          // The single functions are made with ratio 1, and the ratio is applied here to the s
          // component alone. For 0.45 the weights become 0.315, 0.47, 0.24 and 0.01.
          const double wc = a[std::size_t(c - 1)] * (type == 3 && c == 1 ? rho : 1.0);
          for (int iy = s.iy1; iy <= s.iy2; ++iy)
            for (int iz = s.iz1; iz <= s.iz2; ++iz) want[s.at(iz, iy)] += wc * one[s.at(iz, iy)];
        }
        double big = 0, err = 0;
        for (int iy = 1; iy <= s.npwy; ++iy)
          for (int iz = 1; iz <= s.npwz; ++iz) {
            const bool in = iy >= s.iy1 && iy <= s.iy2 && iz >= s.iz1 && iz <= s.iz2;
            const double got = w[s.at(iz, iy)];
            if (!in) {
              EXPECT_EQ(got, 0.5);
              continue;
            }
            big = std::max(big, std::abs(want[s.at(iz, iy)]));
            // Two calls onto a base of 0.5 must give 0.5 + 2 * want; a kernel that stored its
            // values would fail here.
            err = std::max(err, std::abs(got - 0.5 - 2 * want[s.at(iz, iy)]));
          }
        EXPECT_LE(err, 2e-13 * big);
        // The weighted derivatives (three a point) against the single ones.
        std::vector<double> gd(3 * s.n(), 0.25), dg(3 * s.n());
        make_gridfunction_derivatives_together(s.prim(type, xpl, rho), s.rect(xpl), fy.data(), fz.data(), s.alpha,
                                               gd.data(), a.data());
        std::vector<double> wantd(3 * s.n(), 0.0);
        for (int c = 1; c <= n; ++c) {
          make_gridfunction_derivatives(s.prim(type, xpl), c, s.rect(xpl), fy.data(), fz.data(), s.alpha, dg.data(),
                                        s.npwy);
          const double wc = a[std::size_t(c - 1)] * (type == 3 && c == 1 ? rho : 1.0);
          for (int u = 0; u < 3; ++u)
            for (int iy = s.iy1; iy <= s.iy2; ++iy)
              for (int iz = s.iz1; iz <= s.iz2; ++iz)
                wantd[3 * s.at(iz, iy) + std::size_t(u)] += wc * dg[std::size_t(u) * s.n() + s.at(iz, iy)];
        }
        big = err = 0;
        for (int iy = 1; iy <= s.npwy; ++iy)
          for (int iz = 1; iz <= s.npwz; ++iz)
            for (int u = 0; u < 3; ++u) {
              const std::size_t q = 3 * s.at(iz, iy) + std::size_t(u);
              const bool in = iy >= s.iy1 && iy <= s.iy2 && iz >= s.iz1 && iz <= s.iz2;
              if (!in) {
                EXPECT_EQ(gd[q], 0.25);
                continue;
              }
              big = std::max(big, std::abs(wantd[q]));
              // One call this time, so the base of 0.25 and a single sum are taken off.
              err = std::max(err, std::abs(gd[q] - 0.25 - wantd[q]));
            }
        EXPECT_LE(err, 1e-13 * big);
      }
    }
  }
}

TEST_F(GradKernels, Refusals) {
  const double one = 1.0;
  // Room for the three derivatives of one point. The refused calls share it, so the single check
  // for zeros after them covers every one.
  double pl[3] = {};
  const FtcRect r{1, 1, 1, 1, 0, 0, 0, 1, 1.0};
  struct Case {
    int type, comp;
  };
  // Types just outside 1 to 7, then components just outside the range of their type: p has 3 and
  // type 7 has 10.
  for (const Case c : {Case{8, 1}, Case{0, 1}, Case{2, 4}, Case{2, 0}, Case{7, 11}}) {
    xaltest::expect_termination([&] {
      make_gridfunction_derivatives({c.type, 1, 1, 0, 0, 0, 0, 0}, c.comp, r, &one, &one, 1.0, pl, 1);
    });
    EXPECT_EQ(getchtrim("errm1"), "** Error no. 1 in make_gridfunction_derivatives **");
    EXPECT_EQ(getchtrim("errm2"), "  FTC: Can only handle S, P, D and F functions");
  }
  // These two kernels take weights for the whole shell and no component number, so only the type
  // can be refused.
  for (int type : {0, 8}) {
    const FtcPrim p{type, 1, 1, 0, 0, 0, 0, 0};
    xaltest::expect_termination([&] { make_gridfunction_for_derivatives(p, r, &one, &one, pl, &one); });
    EXPECT_EQ(getchtrim("errm1"), "** Error no. 1 in make_gridfunction_for_derivatives **");
    EXPECT_EQ(getchtrim("errm2"), "  FTC: Can only handle S, P, D and F functions");
    xaltest::expect_termination([&] { make_gridfunction_derivatives_together(p, r, &one, &one, 1.0, pl, &one); });
    EXPECT_EQ(getchtrim("errm1"), "** Error no. 1 in make_gridfunction_derivatives_together **");
    EXPECT_EQ(getchtrim("errm2"), "  FTC: Can only handle S, P, D and F functions");
  }
  for (double v : pl) EXPECT_EQ(v, 0.0);
  // Type 1 with any component number is the s function.
  double a[3] = {}, b[3] = {};
  // f1 is 0 here, so a nonzero x derivative must come from the displacement 0 - 0.5. The closed
  // form gives 2 * 1 * (-0.5) * 2.5 = -2.5.
  make_gridfunction_derivatives({1, 1, 2.5, 0, 0, 0.5, 0, 0}, 0, r, &one, &one, 1.0, a, 1);
  make_gridfunction_derivatives({1, 1, 2.5, 0, 0, 0.5, 0, 0}, 99, r, &one, &one, 1.0, b, 1);
  EXPECT_EQ(a[0], b[0]);
  // Rules out that the two results agree only because neither call wrote anything.
  EXPECT_NE(a[0], 0.0);
}

}  // namespace
