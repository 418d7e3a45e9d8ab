// A model surface for the loop modules: the "scf " card of the deck is
// replaced by a polynomial in the displacements from a reference geometry,
// quadratic plus cubic, invariant under a point group given by its diagonal
// operations, with a dipole that is linear plus quadratic and transforms as
// a vector; it writes $energy, $dipole and .grad as the SCF and FORCE
// cards would. Central differences of its gradient and dipole are exact.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "framework/units.h"
#include "jobfiles/control.h"
#include "jobfiles/coordfile.h"
#include "jobfiles/derivfiles.h"
#include "jobfiles/resultsec.h"
#include "tests/support/jobdeck.h"

namespace modelsurf {

using jobdeck::read_coord;
using jobdeck::write_results;

// The diagonal operations of C2v (C2 on z, planes xz and yz) and of D2h.
const std::vector<std::array<double, 3>> kC2v = {{1, 1, 1}, {-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}};
const std::vector<std::array<double, 3>> kD2h = {{1, 1, 1},    {-1, -1, 1}, {-1, 1, -1}, {1, -1, -1},
                                                 {-1, -1, -1}, {1, 1, -1},  {1, -1, 1},  {-1, 1, 1}};

struct Surface {
  int N = 0, n = 0;
  std::vector<double> x0;                   // reference geometry (3N)
  std::vector<std::vector<double>> T;       // n x n permutation-rotation per operation
  std::vector<std::array<double, 3>> R;     // the diagonal operations
  std::vector<double> K;                    // n x n, invariant
  std::vector<double> C;                    // n^3 random cubic coefficients
  std::vector<double> A, B;                 // dipole: 3 x n, 3 x n x n
  std::array<double, 3> mu0{0.1, -0.2, 0.3};
  // Field terms (nump): energy -mu(F).F, dipole and forces polynomial in F.
  double alpha0[9] = {};                    // polarizability at F = 0
  double gamma = 0.0;                       // alpha(F) = alpha0 + gamma F^2 / 6 along each axis
  std::vector<double> Pd;                   // n x 3: derivative of the forces by F (dipole derivatives)
  std::vector<double> Qd;                   // n x 6: second derivative by F (polarizability derivatives)
};

// The image table of the operations at x0 (atoms of one kind assumed where
// the positions match).
inline std::vector<int> images_of(const std::vector<double>& x0, const std::array<double, 3>& r) {
  const int N = int(x0.size() / 3);
  std::vector<int> img(std::size_t(N), -1);
  for (int a = 0; a < N; ++a)
    for (int b = 0; b < N; ++b) {
      bool same = true;
      for (int c = 0; c < 3; ++c) same = same && std::abs(r[c] * x0[3 * a + c] - x0[3 * b + c]) < 1e-8;
      if (same) img[std::size_t(a)] = b;
    }
  return img;
}

// Builds the surface over the group of diagonal operations `ops` (the
// identity included), which must be symmetries of x0.
inline Surface make(const std::vector<double>& x0, const std::vector<std::array<double, 3>>& ops,
                    unsigned seed) {
  Surface s;
  s.x0 = x0;
  s.n = int(x0.size());
  s.N = s.n / 3;
  s.R = ops;
  const int n = s.n;
  for (const auto& r : ops) {
    const std::vector<int> img = images_of(x0, r);
    std::vector<double> T(std::size_t(n) * n, 0.0);
    for (int a = 0; a < s.N; ++a) {
      EXPECT_GE(img[std::size_t(a)], 0) << "operation is no symmetry of the geometry";
      for (int c = 0; c < 3; ++c) T[std::size_t((3 * img[std::size_t(a)] + c) * n + 3 * a + c)] = r[c];
    }
    s.T.push_back(T);  // row-major: (T u)_p = sum_q T[p n + q] u_q
  }
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> K0(std::size_t(n) * n);
  for (int p = 0; p < n; ++p)
    for (int q = 0; q <= p; ++q) K0[std::size_t(p * n + q)] = K0[std::size_t(q * n + p)] = 0.3 * u(rng) + (p == q ? 1.5 : 0.0);
  s.K.assign(std::size_t(n) * n, 0.0);
  for (const auto& T : s.T)  // K = mean T^T K0 T
    for (int p = 0; p < n; ++p)
      for (int q = 0; q < n; ++q) {
        double v = 0.0;
        for (int i = 0; i < n; ++i)
          for (int j = 0; j < n; ++j) v += T[std::size_t(i * n + p)] * K0[std::size_t(i * n + j)] * T[std::size_t(j * n + q)];
        s.K[std::size_t(p * n + q)] += v / double(s.T.size());
      }
  s.C.resize(std::size_t(n) * n * n);
  for (double& c : s.C) c = 0.05 * u(rng);
  s.A.resize(3 * std::size_t(n));
  for (double& a : s.A) a = 0.4 * u(rng);
  s.B.resize(3 * std::size_t(n) * n);
  for (double& b : s.B) b = 0.05 * u(rng);
  return s;
}

inline std::vector<double> apply(const std::vector<double>& T, const std::vector<double>& v, int n) {
  std::vector<double> w(std::size_t(n), 0.0);
  for (int p = 0; p < n; ++p)
    for (int q = 0; q < n; ++q) w[std::size_t(p)] += T[std::size_t(p * n + q)] * v[std::size_t(q)];
  return w;
}

// Energy, gradient and dipole at displacement u from x0.
inline void evaluate(const Surface& s, const std::vector<double>& u, double& E, std::vector<double>& g,
                     double mu[3]) {
  const int n = s.n;
  g.assign(std::size_t(n), 0.0);
  E = 0.0;
  for (int p = 0; p < n; ++p)
    for (int q = 0; q < n; ++q) {
      E += 0.5 * u[std::size_t(p)] * s.K[std::size_t(p * n + q)] * u[std::size_t(q)];
      g[std::size_t(p)] += s.K[std::size_t(p * n + q)] * u[std::size_t(q)];
    }
  for (int c = 0; c < 3; ++c) mu[c] = 0.0;
  const double w = 1.0 / double(s.T.size());
  for (std::size_t o = 0; o < s.T.size(); ++o) {
    const std::vector<double> v = apply(s.T[o], u, n);
    std::vector<double> dv(std::size_t(n), 0.0);  // gradient of the cubic at v
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        for (int k = 0; k < n; ++k) {
          const double c = s.C[std::size_t((i * n + j) * n + k)] * w;
          E += c * v[std::size_t(i)] * v[std::size_t(j)] * v[std::size_t(k)];
          dv[std::size_t(i)] += c * v[std::size_t(j)] * v[std::size_t(k)];
          dv[std::size_t(j)] += c * v[std::size_t(i)] * v[std::size_t(k)];
          dv[std::size_t(k)] += c * v[std::size_t(i)] * v[std::size_t(j)];
        }
    for (int p = 0; p < n; ++p)  // g += T^T dv
      for (int q = 0; q < n; ++q) g[std::size_t(p)] += s.T[o][std::size_t(q * n + p)] * dv[std::size_t(q)];
    // mu += R^T m(T u), m(v) = mu0 + A v + B(v, v)
    double m[3];
    for (int c = 0; c < 3; ++c) {
      m[c] = s.mu0[std::size_t(c)];
      for (int i = 0; i < n; ++i) {
        m[c] += s.A[std::size_t(c * n + i)] * v[std::size_t(i)];
        for (int j = 0; j < n; ++j)
          m[c] += s.B[std::size_t((c * n + i) * n + j)] * v[std::size_t(i)] * v[std::size_t(j)];
      }
      mu[c] += w * s.R[o][std::size_t(c)] * m[c];
    }
  }
}

// The analytic Hessian and dipole derivatives at x0 (by columns as the
// program's arrays: H(j, i) at [i n + j], D(j, c) at [c n + j]).
inline void derivatives(const Surface& s, std::vector<double>& H, std::vector<double>& D) {
  const int n = s.n;
  H.assign(std::size_t(n) * n, 0.0);
  for (int p = 0; p < n; ++p)
    for (int q = 0; q < n; ++q) H[std::size_t(q * n + p)] = s.K[std::size_t(p * n + q)];
  D.assign(3 * std::size_t(n), 0.0);
  const double w = 1.0 / double(s.T.size());
  for (std::size_t o = 0; o < s.T.size(); ++o)
    for (int c = 0; c < 3; ++c)
      for (int j = 0; j < n; ++j) {
        double v = 0.0;  // d mu_c / d u_j = sum_i R_c A(c, i) T(i, j)
        for (int i = 0; i < n; ++i) v += s.A[std::size_t(c * n + i)] * s.T[o][std::size_t(i * n + j)];
        D[std::size_t(c * n + j)] += w * s.R[o][std::size_t(c)] * v;
      }
}

}  // namespace modelsurf
