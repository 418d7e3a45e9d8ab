// Diatomic overlaps of Slater orbitals.
//   SemOv.OneSOneS          1s-1s equal exponents against the closed form
//   SemOv.ClosedFormsAgree  closed forms (n = 1, 2) against the expansion
//   SemOv.BIntegrals        both B schemes on both sides of their interval
//                           ends, against a long-double series
//   SemOv.Expansion         the expansion against quadrature (mpmath fixture)
//   SemOv.RigidRotation     O' = R_A O R_B^T on s, p, d blocks
//   SemOv.AxisAndTilt       bonds along +z, -z and tilted by 1e-9 agree
//   SemOv.SignsAndEmpty     s on A with pz on B above A; empty shells
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "properties/semi/semovlap.h"
#include "properties/semi/semparm.h"
#include "tests/support/xaltest.h"

namespace {

using xal::SemLocalOv;
using xal::SemParSet;

class SemOv : public xaltest::FreshJob {};

TEST_F(SemOv, OneSOneS) {
  for (double z : {0.8, 1.3, 2.1})
    for (double r : {0.3, 0.74, 1.5, 4.0}) {
      const double zr = z * r * xal::physconst[1];
      const double want = std::exp(-zr) * (1 + zr + zr * zr / 3);
      SemLocalOv s;
      xal::semovsp(1, z, 0, r, 1, z, 0, s);
      EXPECT_NEAR(s.s[0][0][0], want, 1e-12) << "closed form, zeta " << z << " R " << r;
      EXPECT_NEAR(xal::semstoov(1, 1, 1, 1, 1, z, z, r), want, 1e-12) << "expansion, zeta " << z << " R " << r;
    }
}

TEST_F(SemOv, ClosedFormsAgree) {
  // Atoms of rows 1 and 2 in both orders and both of row 2 (the smaller
  // atomic number first or second), over distances and exponent ratios
  // that put |x| on both sides of 0.5, 1, 2 and 3.
  const int pairs[][2] = {{1, 1}, {1, 6}, {6, 1}, {6, 8}, {8, 6}, {7, 7}};
  for (const auto& p : pairs)
    for (double r : {0.3, 0.6, 1.1, 1.6, 2.5, 4.0, 8.0})
      for (double ratio : {0.5, 0.77, 1.0, 1.3, 2.0}) {
        const int za = p[0], zb = p[1];
        const int na = za == 1 ? 1 : 2, nb = zb == 1 ? 1 : 2;
        const double ea[2] = {1.6, 1.6 * 1.1}, eb[2] = {1.6 * ratio, 1.6 * ratio * 0.9};
        SemLocalOv s;
        xal::semovsp(za, ea[0], na > 1 ? ea[1] : 0, r, zb, eb[0], nb > 1 ? eb[1] : 0, s);
        for (int i = 1; i <= na; ++i)
          for (int j = 1; j <= nb; ++j)
            for (int mp1 = 1; mp1 <= std::min(i, j); ++mp1) {
              const double want = xal::semstoov(na, nb, i, j, mp1, ea[i - 1], eb[j - 1], r);
              const double got = s.s[i - 1][j - 1][mp1 - 1];
              EXPECT_NEAR(got, want, 1e-12) << za << "-" << zb << " R " << r << " ratio " << ratio
                                            << " shells " << i << "," << j << " m " << mp1 - 1;
            }
      }
}

// B_k(x) by its power series in long double, far beyond double precision
// for |x| <= 4.
long double b_ref(int k, long double x) {
  long double t = 1, s = 0;
  for (int j = 0; j <= 90; ++j) {
    if ((j + k) % 2 == 0) s += t * 2 / (j + k + 1);
    t *= -x / (j + 1);
  }
  return s;
}

TEST_F(SemOv, BIntegrals) {
  for (double edge : {0.5, 1.0, 2.0, 3.0})
    for (double sgn : {1.0, -1.0})
      for (double eps : {-1e-9, 1e-9}) {
        const double x = sgn * edge * (1 + eps);
        double bf[13];
        xal::sembfix(x, bf);
        for (int k = 0; k <= 12; ++k) {
          const double ref = double(b_ref(k, x));
          // The upward recursion just above |x| = 3 loses 2e-12 at k = 12.
          EXPECT_NEAR(bf[k], ref, 1e-11 * std::abs(ref)) << "sembfix x " << x << " k " << k;
        }
        // The closed forms use orders 2 to 4.
        for (int kmax : {2, 3, 4}) {
          double bi[5];
          xal::sembint(x, kmax, bi);
          for (int k = 0; k <= kmax; ++k) {
            EXPECT_NEAR(bi[k], bf[k], 1e-12 * std::abs(bf[k])) << "x " << x << " K " << kmax << " k " << k;
            EXPECT_NEAR(bi[k], double(b_ref(k, x)), 1e-12 * std::abs(bf[k])) << "x " << x << " k " << k;
          }
        }
      }
  // Near zero: the series to second order.
  for (double x : {1e-6, -1e-6, 3e-7, 0.0}) {
    double bf[13];
    xal::sembfix(x, bf);
    for (int k = 0; k <= 12; ++k) EXPECT_NEAR(bf[k], double(b_ref(k, x)), 1e-15) << "x " << x << " k " << k;
  }
  // Far: no overflow in the closed forms' scheme.
  double bi[5];
  xal::sembint(400, 4, bi);
  for (double v : bi) EXPECT_EQ(v, 0.0);
  double a[5];
  xal::semaint(2.5, 4, a);
  // A_k(x) = e^-x sum_j k!/(k-j)! / x^(j+1).
  EXPECT_NEAR(a[2], std::exp(-2.5) * (1 / 2.5 + 2 / 6.25 + 2 / 15.625), 1e-15);
}

TEST_F(SemOv, Expansion) {
  // The expansion keeps the method's rounded d constants, 1.73205 for
  // |m| = 1 and 1.224745 for |m| = 2, where the quadrature has sqrt(3)
  // and sqrt(1.5).
  std::ifstream in(xaltest::source_path("properties/semi/tests/data/stoov_ref.txt"));
  ASSERT_TRUE(in.good());
  std::string line;
  int cases = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    int na, la, nb, lb, m;
    double za, zb, r, want;
    s >> na >> la >> nb >> lb >> m >> za >> zb >> r >> want;
    double f = 1;
    for (int l : {la, lb}) {
      if (l == 2 && m == 1) f *= 1.73205 / std::sqrt(3.0);
      if (l == 2 && m == 2) f *= 1.224745 / std::sqrt(1.5);
    }
    EXPECT_NEAR(xal::semstoov(na, nb, la + 1, lb + 1, m + 1, za, zb, r), f * want, 1e-10) << line;
    ++cases;
  }
  EXPECT_GT(cases, 0);
}

// ------------------------------------------------------------------ rotations

using Mat3 = std::array<std::array<double, 3>, 3>;

Mat3 rotation(double ax, double ay, double az, double angle) {
  const double n = std::sqrt(ax * ax + ay * ay + az * az);
  ax /= n, ay /= n, az /= n;
  const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
  return {{{t * ax * ax + c, t * ax * ay - s * az, t * ax * az + s * ay},
           {t * ax * ay + s * az, t * ay * ay + c, t * ay * az - s * ax},
           {t * ax * az - s * ay, t * ay * az + s * ax, t * az * az + c}}};
}

// The 9 x 9 orbital rotation D (D[i][j]: orbital j of the rotated frame in
// orbital i): 1 on s, Q on p (x, y, z), and on d the action of Q on the
// traceless quadratic forms r^T M r of d(x2-y2), d(xz), d(z2), d(yz),
// d(xy), whose matrices M are orthogonal with norm^2 3/2.
std::array<std::array<double, 9>, 9> orbital_rotation(const Mat3& Q) {
  std::array<std::array<double, 9>, 9> D{};
  D[0][0] = 1;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) D[1 + i][1 + j] = Q[i][j];
  const double h = std::sqrt(3.0) / 2;
  const Mat3 M[5] = {{{{h, 0, 0}, {0, -h, 0}, {0, 0, 0}}},
                     {{{0, 0, h}, {0, 0, 0}, {h, 0, 0}}},
                     {{{-0.5, 0, 0}, {0, -0.5, 0}, {0, 0, 1}}},
                     {{{0, 0, 0}, {0, 0, h}, {0, h, 0}}},
                     {{{0, h, 0}, {h, 0, 0}, {0, 0, 0}}}};
  for (int j = 0; j < 5; ++j) {
    Mat3 R{};  // Q M_j Q^T
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b)
        for (int c = 0; c < 3; ++c)
          for (int d = 0; d < 3; ++d) R[a][d] += Q[a][b] * M[j][b][c] * Q[d][c];
    for (int i = 0; i < 5; ++i) {
      double s = 0;
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) s += M[i][a][b] * R[a][b];
      D[4 + i][4 + j] = s / 1.5;
    }
  }
  return D;
}

// A parameter set with d exponents for Cl and Br, so that d blocks appear.
SemParSet with_d_shells() {
  SemParSet p;
  xal::semload("pm3", p);
  p.zeta.d[16] = 1.25;
  p.zeta.d[34] = 1.4;
  return p;
}

TEST_F(SemOv, RigidRotation) {
  const SemParSet par = with_d_shells();
  const int pairs[][2] = {{6, 8}, {1, 6}, {17, 1}, {17, 35}, {35, 6}, {1, 1}};
  const double xa[3] = {0.3, -0.2, 0.1}, xb[3] = {1.1, 0.7, -0.9};
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int trial = 0; trial < 4; ++trial) {
    const Mat3 Q = rotation(u(rng), u(rng), u(rng), 3 * u(rng));
    const auto D = orbital_rotation(Q);
    double ya[3] = {}, yb[3] = {};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) ya[i] += Q[i][j] * xa[j], yb[i] += Q[i][j] * xb[j];
    for (const auto& p : pairs) {
      double o[81], orot[81];
      xal::semovlap(par, p[0], p[1], xa, xb, o);
      xal::semovlap(par, p[0], p[1], ya, yb, orot);
      for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j) {
          double want = 0;  // (D O D^T)(i, j)
          for (int k = 0; k < 9; ++k)
            for (int l = 0; l < 9; ++l) want += D[i][k] * o[k + 9 * l] * D[j][l];
          EXPECT_NEAR(orot[i + 9 * j], want, 1e-12) << p[0] << "-" << p[1] << " trial " << trial << " (" << i
                                                    << "," << j << ")";
        }
    }
  }
}

TEST_F(SemOv, AxisAndTilt) {
  // On the z axis the frame has its own branch; a tilt of 1e-9 gives the
  // general one, and the blocks agree to that order.
  const SemParSet par = with_d_shells();
  const int pairs[][2] = {{6, 8}, {17, 35}, {1, 17}};
  for (double dir : {1.0, -1.0})
    for (const auto& p : pairs) {
      const double r = 1.7;
      const double xa[3] = {0.2, 0.1, -0.3};
      const double xb[3] = {xa[0], xa[1], xa[2] + dir * r};
      const double t = 1e-9;
      const double xt[3] = {xa[0] + r * std::sin(t) * 0.6, xa[1] + r * std::sin(t) * 0.8, xa[2] + dir * r * std::cos(t)};
      double o[81], ot[81];
      xal::semovlap(par, p[0], p[1], xa, xb, o);
      xal::semovlap(par, p[0], p[1], xa, xt, ot);
      for (int k = 0; k < 81; ++k) EXPECT_NEAR(o[k], ot[k], 1e-9) << p[0] << "-" << p[1] << " dir " << dir << " " << k;
      // On the axis the block is diagonal in sigma, pi and delta: s and
      // pz do not mix with px and py.
      EXPECT_EQ(o[0 + 9 * 1], 0.0);
      EXPECT_EQ(o[3 + 9 * 2], 0.0);
    }
}

TEST_F(SemOv, SignsAndEmpty) {
  SemParSet par;
  xal::semload("pm3", par);
  // s on A (H), pz on B (C) above A: O(1, 4) = -S(1, 2, 1).
  const double xa[3] = {0, 0, 0}, xb[3] = {0, 0, 1.1};
  double o[81];
  xal::semovlap(par, 1, 6, xa, xb, o);
  SemLocalOv s;
  xal::semovsp(1, par.zeta.s[0], 0, 1.1, 6, par.zeta.s[5], par.zeta.p[5], s);
  EXPECT_GT(s.s[0][1][0], 0.0);
  EXPECT_NEAR(o[0 + 9 * 3], -s.s[0][1][0], 1e-15);
  // B below A: the sign turns.
  const double xc[3] = {0, 0, -1.1};
  xal::semovlap(par, 1, 6, xa, xc, o);
  EXPECT_NEAR(o[0 + 9 * 3], s.s[0][1][0], 1e-15);
  // A second-row atom without a d exponent has zero d rows and columns;
  // an atom of principal quantum number 0 (He) gives a zero block.
  xal::semovlap(par, 17, 16, xa, xb, o);
  for (int i = 0; i < 9; ++i)
    for (int j = 0; j < 9; ++j)
      if (i >= 4 || j >= 4) {
        EXPECT_EQ(o[i + 9 * j], 0.0) << i << "," << j;
      }
  EXPECT_NE(o[0], 0.0);
  xal::semovlap(par, 2, 6, xa, xb, o);
  for (double v : o) EXPECT_EQ(v, 0.0);
}

}  // namespace
