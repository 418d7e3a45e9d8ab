// Small kernels of the frequency module.
//   MassWeight*  MassWtV flag 1 then -1 gives the vector back, other flags
//                change nothing; MassWtH by 1/sqrt(mI mJ)
//   Projection*  ProjTRF on random symmetric matrices: exactly six (linear:
//                five) eigenvalues below 1e-10, the coordinates unchanged;
//                a Hessian without translations and rotations unchanged;
//                one atom; the prints by level
//   Intensity*   the 20.107 edge cases (orthogonal mode, isotropic and
//                purely anisotropic change, zeros, scaling by s) and the
//                rotational-strength factor against its closed form
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/linalg.h"
#include "tests/support/xaltest.h"
#include "vibrations/vibrations.h"

namespace {

class VibKern : public xaltest::FreshJob {};

std::vector<double> random_vec(std::size_t n, unsigned seed, double lo = -1.0, double hi = 1.0) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(lo, hi);
  std::vector<double> v(n);
  for (double& x : v) x = u(rng);
  return v;
}

std::vector<double> random_sym(int n, unsigned seed) {
  std::vector<double> r = random_vec(std::size_t(n) * n, seed), H(std::size_t(n) * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) H[std::size_t(i + n * j)] = r[std::size_t(std::min(i, j) + n * std::max(i, j))];
  return H;
}

std::vector<double> eigenvalues(std::vector<double> H, int n) {
  std::vector<double> E(static_cast<std::size_t>(n)), W(std::size_t(n) * n + 48);
  int info = 0;
  xal::eigsym(H.data(), n, W.data(), W.data(), E.data(), info);
  EXPECT_EQ(info, 0);
  return E;
}

int count_small(const std::vector<double>& E, double tol) {
  int k = 0;
  for (double e : E) k += std::abs(e) < tol ? 1 : 0;
  return k;
}

TEST_F(VibKern, MassWeightRoundTripAndOtherFlags) {
  const double m[3] = {15.9994, 1.00794, 2.014};
  const std::vector<double> v0 = random_vec(9, 3);
  std::vector<double> v = v0;
  xal::MassWtV(1, 3, m, v.data());
  EXPECT_NEAR(v[4], v0[4] * std::sqrt(m[1]), 1e-15);
  xal::MassWtV(-1, 3, m, v.data());
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(v[i], v0[i], 1e-15);
  for (int flag : {0, 2, -2}) {
    std::vector<double> w = v0;
    xal::MassWtV(flag, 3, m, w.data());
    EXPECT_EQ(w, v0) << flag;
  }
  // MassWtH: element of atoms I, J divided by sqrt(mI mJ); equal masses m
  // divide a diagonal Hessian by m.
  std::vector<double> H = random_sym(9, 5), H0 = H;
  xal::MassWtH(3, m, H.data());
  for (int i = 0; i < 9; ++i)
    for (int j = 0; j < 9; ++j)
      EXPECT_NEAR(H[std::size_t(i + 9 * j)], H0[std::size_t(i + 9 * j)] / std::sqrt(m[i / 3] * m[j / 3]),
                  1e-15);
  const double me[2] = {4.0, 4.0};
  std::vector<double> D(36, 0.0);
  for (int i = 0; i < 6; ++i) D[std::size_t(7 * i)] = 2.0 + i;
  xal::MassWtH(2, me, D.data());
  for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(D[std::size_t(7 * i)], (2.0 + i) / 4.0);
}

struct ProjCase {
  const char* name;
  std::vector<double> xyz;
  std::vector<double> masses;
  int zeros;  // eigenvalues the projection leaves at zero
};

TEST_F(VibKern, ProjectionLeavesTheRigidMotionsAtZero) {
  const ProjCase cases[] = {
      {"bent, off centre", {0.3, -0.2, 1.1, 0.3, 1.6, 2.0, 0.1, -1.5, 2.2}, {15.9994, 1.00794, 1.00794}, 6},
      {"pyramid", {0.0, 0.0, 0.5, 1.8, 0.0, -0.2, -0.9, 1.5, -0.2, -0.9, -1.5, -0.3},
       {14.00674, 1.00794, 1.00794, 2.014}, 6},
      {"linear on z", {0.0, 0.0, 0.0, 0.0, 0.0, 2.2, 0.0, 0.0, -2.2}, {12.01115, 15.9994, 15.9994}, 5},
      {"linear, tilted", {1.0, 1.0, 1.0, 2.0, 3.0, 4.0, 3.0, 5.0, 7.0}, {1.00794, 12.01115, 14.00674}, 5},
  };
  for (const ProjCase& c : cases) {
    const int N = int(c.masses.size()), n = 3 * N;
    std::vector<double> H = random_sym(n, 11), xyz = c.xyz;
    std::vector<double> A(std::size_t(n) * n), B(std::max<std::size_t>(std::size_t(n) * n, 6u * n));
    xal::ProjTRF(N, 0, xyz.data(), c.masses.data(), A.data(), B.data(), H.data());
    for (int i = 0; i < n; ++i) EXPECT_NEAR(xyz[std::size_t(i)], c.xyz[std::size_t(i)], 1e-14) << c.name;
    const std::vector<double> E = eigenvalues(H, n);
    EXPECT_EQ(count_small(E, 1e-10), c.zeros) << c.name;
    // Projected twice: the rigid motions are gone, nothing else changes.
    std::vector<double> H2 = H;
    xal::ProjTRF(N, 0, xyz.data(), c.masses.data(), A.data(), B.data(), H2.data());
    for (std::size_t k = 0; k < H.size(); ++k) EXPECT_NEAR(H2[k], H[k], 1e-13) << c.name;
  }
  EXPECT_EQ(output(), "");  // print level 0
}

TEST_F(VibKern, ProjectionOfOneAtomAndThePrints) {
  std::vector<double> xyz = {0.4, -0.1, 0.2}, H = random_sym(3, 2), A(9), B(48);
  const double m[1] = {4.0026};
  xal::ProjTRF(1, 2, xyz.data(), m, A.data(), B.data(), H.data());
  for (double h : H) EXPECT_NEAR(h, 0.0, 1e-15);
  EXPECT_EQ(output(), "\n Translations and Rotations Projected Out of Hessian\n");
  xal::ProjTRF(1, 1, xyz.data(), m, A.data(), B.data(), H.data());
  EXPECT_EQ(output(), "\n Translations and Rotations Projected Out of Hessian\n");
  xal::ProjTRF(1, 6, xyz.data(), m, A.data(), B.data(), H.data());
  const std::string out = output();
  EXPECT_NE(out.find(" Vectors for Translations and Rotations"), std::string::npos);
  EXPECT_NE(out.find(" The Projection Matrix"), std::string::npos);
}

TEST_F(VibKern, IntensityEdgeCases) {
  const int n = 6;
  // Dipole derivatives along coordinates 1..3 only; v lives on 4..6.
  std::vector<double> D(3 * n, 0.0), v(n, 0.0);
  for (int c = 0; c < 3; ++c) D[std::size_t(c * n + c)] = 1.0 + c;
  v[3] = 0.3, v[4] = -0.2, v[5] = 0.1;
  double dmu[3], ir = -1.0;
  xal::IRInt(n, v.data(), D.data(), dmu, ir);
  EXPECT_EQ(ir, 0.0);
  EXPECT_EQ(dmu[0], 0.0);
  EXPECT_EQ(dmu[1], 0.0);
  EXPECT_EQ(dmu[2], 0.0);
  // A mode along coordinate 2: dmu = (0, 2 v2, 0).
  std::vector<double> u(n, 0.0);
  u[1] = 0.5;
  xal::IRInt(n, u.data(), D.data(), dmu, ir);
  EXPECT_DOUBLE_EQ(dmu[1], 1.0);
  EXPECT_DOUBLE_EQ(ir, 975.12);

  // Polarizability derivatives P(n, 6) = xx, xy, yy, xz, yz, zz.
  auto raman = [&](const std::vector<double>& a6, double s, double& act, double& dep) {
    std::vector<double> P(6 * n, 0.0), w(n, 0.0);
    for (int q = 0; q < 6; ++q) P[std::size_t(q * n)] = a6[std::size_t(q)];
    w[0] = s;
    xal::RamanInt(n, w.data(), P.data(), act, dep);
  };
  double act, dep;
  raman({0.4, 0, 0.4, 0, 0, 0.4}, 1.0, act, dep);  // isotropic
  EXPECT_EQ(dep, 0.0);
  EXPECT_NEAR(act, 0.078415936 * 45.0 * 0.16, 1e-15);
  raman({1.0, 0, -1.0, 0, 0, 0}, 1.0, act, dep);  // mean 0: purely anisotropic
  EXPECT_DOUBLE_EQ(dep, 0.75);
  raman({0, 0, 0, 0, 0, 0}, 1.0, act, dep);
  EXPECT_EQ(act, 0.0);
  EXPECT_EQ(dep, 0.0);
  // Scaling the mode by s scales the activity and the IR intensity by s^2,
  // not the depolarisation ratio.
  double act1, dep1, act3, dep3;
  const std::vector<double> a6 = {0.7, 0.2, -0.1, 0.05, 0.3, 0.4};
  raman(a6, 1.0, act1, dep1);
  raman(a6, 3.0, act3, dep3);
  EXPECT_NEAR(act3, 9.0 * act1, 1e-13);
  EXPECT_NEAR(dep3, dep1, 1e-15);
  double ir1, ir3;
  std::vector<double> Dr = random_vec(3 * n, 4), v1 = random_vec(n, 5), v3 = v1;
  for (double& x : v3) x *= 3.0;
  xal::IRInt(n, v1.data(), Dr.data(), dmu, ir1);
  xal::IRInt(n, v3.data(), Dr.data(), dmu, ir3);
  EXPECT_NEAR(ir3, 9.0 * ir1, 1e-11);
}

TEST_F(VibKern, RotationalStrengthFactor) {
  // G = hbar^3 1e59 / (c amu me) with the program's constants (cgs c).
  const double G = std::pow(1.05457266e-34, 3) * 1e59 / (2.99792458e10 * 1.6605402e-27 * 9.1093897e-31);
  EXPECT_NEAR(G, 2586.248, 5e-4);
  const int n = 3;
  const double v[3] = {1.0, 2.0, -1.0};
  const double D[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};     // P = v
  const double A[9] = {0, 1, 0, 0, 0, 1, 2, 0, 0};     // M = (v2, v3, 2 v1)
  double R = 0.0;
  xal::RotStr(n, v, D, A, R);
  const double P[3] = {1.0, 2.0, -1.0};
  const double M[3] = {v[1], v[2], 2.0 * v[0]};
  EXPECT_NEAR(R, G * (P[0] * M[0] + P[1] * M[1] + P[2] * M[2]), 1e-9);
}

}  // namespace
