/*
 * Evaluates real spherical harmonics for a direction and builds a radial quadrature rule. RealYlm
 * takes the angles from PolarAng and a Legendre table from LegendreP, then scales and combines
 * them into Y. GaussLeg works independently of the others. No state is kept between calls, and
 * callers supply output arrays of the full size.
 */
#include "properties/population/propquad.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace xal {

void PolarAng(double x, double y, double z, double& cost, double& phi) {
  const double d = std::sqrt(x * x + y * y + z * z);
  if (d > 1e-10)
    cost = z / d;
  else if (std::abs(z) > 1e-10)
    cost = z / std::abs(z);
  else
    cost = 1.0;
  // atan covers only the half plane x > 0, so pi is added for negative x: (-1, -1, 0) gives pi/4 +
  // pi = 5pi/4. On the z axis phi becomes -pi/2.
  if (std::abs(x) > 1e-10) {
    phi = std::atan(y / x);
    if (x < 0.0) phi += std::numbers::pi;
  } else {
    phi = y > 0.0 ? std::numbers::pi / 2 : -std::numbers::pi / 2;
  }
}

void LegendreP(int lmax, double* P, double x) {
  const int ld = lmax + 1;
  auto p = [&](int l, int m) -> double& { return P[l + m * ld]; };
  const double s = std::sqrt(std::max(0.0, 1.0 - x * x));
  p(0, 0) = 1.0;
  if (lmax >= 1) p(1, 0) = x;
  for (int m = 1; m <= lmax; ++m) {
    p(m, m) = -(2 * m - 1) * s * p(m - 1, m - 1);
    if (m < lmax) p(m + 1, m) = (2 * m + 1) * x * p(m, m);
  }
  for (int l = 2; l <= lmax; ++l)
    for (int m = 0; m <= l - 2; ++m)
      p(l, m) = ((2 * l - 1) * x * p(l - 1, m) - (l + m - 1) * p(l - 2, m)) / (l - m);
}

void RealYlm(double x, double y, double z, int lmax, double* Y) {
  double cost = 0.0, phi = 0.0;
  PolarAng(x, y, z, cost, phi);
  const int ld = lmax + 1;
  std::vector<double> P(std::size_t(ld) * ld);
  LegendreP(lmax, P.data(), cost);
  for (int l = 0; l <= lmax; ++l) {
    double c = std::sqrt(2.0 * l + 1.0) * 0.39894228040143265;
    for (int m = 0; m <= l; ++m) {
      double v = P[std::size_t(l + m * ld)] * c;
      if (m == 0) {
        Y[ylm_at(l, 0, lmax)] = v * 0.7071067811865475;
      } else {
        Y[ylm_at(l, m, lmax)] = v * std::cos(m * phi);
        Y[ylm_at(l, -m, lmax)] = v * std::sin(m * phi);
      }
      // Moves the norm from m to m + 1; stopping at m = l avoids a division by zero.
      if (m < l) c /= std::sqrt(double(l - m) * double(l + m + 1));
    }
  }
}

void GaussLeg(int n, double a, double b, double* r, double* W) {
  if (n <= 0) return;
  const double A = 0.5 * (a + b), H = 0.5 * (b - a);
  const int k = (n + 1) / 2;
  const double fourpi = 4.0 * std::numbers::pi;
  // Roots come in pairs, so half of them suffice. For n = 3 the second pass has lo = hi = 1, the
  // midpoint.
  for (int i = 1; i <= k; ++i) {
    double z = std::cos(std::numbers::pi * (i - 0.25) / (n + 0.5));
    double pp = 0.0;
    for (;;) {
      double p1 = 1.0, p2 = 0.0;
      for (int j = 1; j <= n; ++j) {
        const double p3 = p2;
        p2 = p1;
        p1 = ((2.0 * j - 1.0) * z * p2 - (j - 1.0) * p3) / j;
      }
      pp = n * (z * p1 - p2) / (z * z - 1.0);
      const double z1 = z;
      z = z1 - p1 / pp;
      if (std::abs(z - z1) <= 3e-14) break;
    }
    const int lo = i - 1, hi = n - i;
    r[lo] = A - H * z;
    r[hi] = A + H * z;
    const double g = 2.0 * H / ((1.0 - z * z) * pp * pp);
    W[lo] = g * fourpi * r[lo] * r[lo];
    W[hi] = g * fourpi * r[hi] * r[hi];
  }
}

}  // namespace xal
