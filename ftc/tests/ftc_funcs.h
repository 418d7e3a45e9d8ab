// Direct values of the FTC shell functions for the tests: component c
// (from 1) of a type code at a displacement (x, y, z) from the centre,
// written out from the component definitions, and a normalised primitive
// N c P(r - C) exp(-alpha |r - C|^2), N = (2 alpha/pi)^(3/4).
#pragma once
#include <cmath>

namespace ftctest {

inline int ncomp(int type) {
  const int n[7] = {1, 3, 4, 5, 6, 7, 10};
  return n[type - 1];
}

// The angular part; the s function of an l shell is weighted by crat.
inline double angular(int type, int c, double x, double y, double z, double crat = 1.0) {
  const double r3 = std::sqrt(3.0), r10 = std::sqrt(10.0);
  switch (type) {
    case 1: return 1.0;
    case 2: return c == 1 ? x : c == 2 ? y : z;
    case 3: return c == 1 ? crat : c == 2 ? x : c == 3 ? y : z;
    case 4: {
      const double v[5] = {(2 * z * z - x * x - y * y) / (2 * r3), (x * x - y * y) / 2, x * y, x * z, y * z};
      return v[c - 1];
    }
    case 5: {
      const double v[6] = {x * x, y * y, z * z, x * y, x * z, y * z};
      return v[c - 1];
    }
    case 6: {
      const double v[7] = {y * (4 * x * x - y * y - z * z), z * (4 * x * x - y * y - z * z),
                           x * (4 * y * y - x * x - z * z), z * (4 * y * y - x * x - z * z),
                           x * (4 * z * z - x * x - y * y), y * (4 * z * z - x * x - y * y),
                           2 * r10 * x * y * z};
      return v[c - 1];
    }
    default: {
      const double v[10] = {x * x * x, x * x * y, x * x * z, x * y * y, x * y * z,
                            x * z * z, y * y * y, y * y * z, y * z * z, z * z * z};
      return v[c - 1];
    }
  }
}

inline double prim_value(int type, int c, double alpha, double coef, double x, double y, double z,
                         double crat = 1.0) {
  const double n = std::pow(2 * alpha / M_PI, 0.75);
  return n * coef * angular(type, c, x, y, z, crat) * std::exp(-alpha * (x * x + y * y + z * z));
}

}  // namespace ftctest

#include "ftc/tests/ftc_basis.h"

namespace ftctest {

// Contracted basis function mu (from 1) of a test basis at (x, y, z): the
// primitives' terms with their stored coefficients (the p coefficient for
// the p functions of an l shell).
inline double basis_value(const TestBasis& tb, int mu, double x, double y, double z) {
  for (int s = 1; s <= tb.ncs; ++s) {
    const int* w = &tb.inx[std::size_t(12 * (s - 1))];
    if (mu <= w[10] || mu > w[9]) continue;
    const int type = w[11], c = mu - w[10];
    double v = 0.0;
    for (int p = w[0] + 1; p <= w[4]; ++p) {
      const double* b = &tb.basdat[std::size_t(13 * (p - 1))];
      const double coef = type == 3 && c > 1 ? b[2] : b[1];
      v += prim_value(type, c, b[0], coef, x - b[10], y - b[11], z - b[12]);
    }
    return v;
  }
  return 0.0;
}

}  // namespace ftctest
