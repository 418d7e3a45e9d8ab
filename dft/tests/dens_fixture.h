// Water in a small basis of s, p and d shells, and random densities of a
// few orbitals with changes within their span, for the tests of the
// exchange-correlation builds and derivatives. Packed matrices are lower
// triangles by rows, 0-based (i, j) at i(i+1)/2 + j.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "dft/tests/ao_fixture.h"

namespace dftfix {

using Vec = std::vector<double>;

// Water in bohr with a small basis of s, p and d shells.
inline const Vec kWater = {0.0, 0.0, -0.12, 0.0, 1.43, 0.98, 0.0, -1.43, 0.98};

inline std::vector<aofix::Shell> water_shells() {
  return {
      {1, 1, {130.7, 23.81, 6.44}, {{0.154, 0.535, 0.445}}},
      {1, 1, {5.03, 1.17, 0.38}, {{-0.1, 0.4, 0.7}}},
      {2, 1, {5.03, 1.17, 0.38}, {{0.156, 0.608, 0.392}}},
      {5, 1, {0.8}, {{1.0}}},
      {1, 2, {3.42, 0.62, 0.17}, {{0.154, 0.535, 0.445}}},
      {2, 2, {0.75}, {{1.0}}},
      {1, 3, {3.42, 0.62, 0.17}, {{0.154, 0.535, 0.445}}},
      {2, 3, {0.75}, {{1.0}}},
  };
}

inline int tri(int i, int j) { return i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i; }  // 0-based

// Packed D = C M C^T over nocc random orbitals C; M = scale I gives a
// density (rho >= 0), a symmetric M a change bounded by |M| rho.
inline Vec orbitals(std::mt19937& gen, int ncf, int nocc) {
  std::uniform_real_distribution<double> u(-0.6, 0.6);
  Vec c(std::size_t(ncf * nocc));
  for (double& x : c) x = u(gen);
  return c;
}
inline Vec packed(int ncf, int nocc, const Vec& c, const Vec& m) {
  Vec d(std::size_t(ncf * (ncf + 1) / 2), 0.0);
  for (int i = 0; i < ncf; ++i)
    for (int j = 0; j <= i; ++j) {
      double s = 0.0;
      for (int k = 0; k < nocc; ++k)
        for (int l = 0; l < nocc; ++l)
          s += c[std::size_t(i * nocc + k)] * m[std::size_t(k * nocc + l)] * c[std::size_t(j * nocc + l)];
      d[std::size_t(tri(i, j))] = s;
    }
  return d;
}
inline Vec random_density(std::mt19937& gen, int ncf, int nocc, double scale) {
  Vec m(std::size_t(nocc * nocc), 0.0);
  for (int k = 0; k < nocc; ++k) m[std::size_t(k * nocc + k)] = scale;
  return packed(ncf, nocc, orbitals(gen, ncf, nocc), m);
}
// A density of nocc orbitals and a change of it within their span.
struct DensityPair {
  Vec d, x;
};
inline DensityPair density_and_change(std::mt19937& gen, int ncf, int nocc, double scale) {
  const Vec c = orbitals(gen, ncf, nocc);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  Vec m(std::size_t(nocc * nocc), 0.0), x(m.size());
  for (int k = 0; k < nocc; ++k) {
    m[std::size_t(k * nocc + k)] = scale;
    for (int l = 0; l <= k; ++l) x[std::size_t(k * nocc + l)] = x[std::size_t(l * nocc + k)] = u(gen);
  }
  return {packed(ncf, nocc, c, m), packed(ncf, nocc, c, x)};
}

inline Vec axpy(const Vec& x, double a, const Vec& y) {
  Vec r = x;
  for (std::size_t i = 0; i < r.size(); ++i) r[i] += a * y[i];
  return r;
}

// sum_ij A_ij B_ij over the full symmetric matrices.
inline double full_dot(int ncf, const Vec& a, const Vec& b) {
  double s = 0.0;
  for (int i = 0; i < ncf; ++i)
    for (int j = 0; j <= i; ++j) s += (i == j ? 1.0 : 2.0) * a[std::size_t(tri(i, j))] * b[std::size_t(tri(i, j))];
  return s;
}

inline double max_rel(const Vec& a, const Vec& b) {
  double m = 0.0, s = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    m = std::max(m, std::abs(a[i] - b[i]));
    s = std::max(s, std::abs(b[i]));
  }
  return m / s;
}

inline std::string sci(double x) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2e", x);
  return b;
}

}  // namespace dftfix
