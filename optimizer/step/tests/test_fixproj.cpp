// Fixed coordinates, the translation/rotation projection, the block copy.
//   FixProj.Compaction      RmFIX: gradient and Hessian of the free
//                           coordinates; a flag without an entry; the count
//   FixProj.Expansion       ExpFIX with a dummy atom: zeros at fixed
//                           coordinates, the real atoms' mean step removed
//                           along the axes without a fixed real-atom
//                           coordinate (fixed steps stay 0)
//   FixProj.Zap             ZapFIX rows, columns and vector entries
//   FixProj.Projector       ProjTRO: P symmetric and idempotent, the rigid
//                           motions annihilated (five for a linear molecule),
//                           translations only for option 1, the coordinates
//                           untouched, P H P of a rotation-invariant model
//   FixProj.BlockCopy       CpyMAT and its refusal
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "optimizer/step/optstep.h"
#include "optimizer/intcoords/tests/intctest.h"
#include "tests/support/xaltest.h"

namespace {

using Vec = std::vector<double>;
class FixProj : public xaltest::FreshJob {};

Vec seq(int n, double base) {
  Vec v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) v[std::size_t(i)] = base + i;
  return v;
}

TEST_F(FixProj, Compaction) {
  // Two atoms, y of atom 1 and z of atom 2 fixed.
  const int ifix[] = {0, 1, 0, 0, 0, 1};
  const Vec g = seq(6, 1.0);
  Vec H(36);
  for (int j = 0; j < 6; ++j)
    for (int i = 0; i < 6; ++i) H[std::size_t(i + 6 * j)] = 10.0 * (i + 1) + (j + 1) + (i > j ? 0.5 : 0.0);
  Vec gr(4), hr(16, -1.0);
  xal::RmFIX(6, ifix, g.data(), H.data(), false, 4, gr.data(), hr.data());
  EXPECT_EQ(gr, (Vec{1, 3, 4, 5}));
  const int fr[] = {0, 2, 3, 4};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      // The element of the pair's upper triangle (row <= column), mirrored.
      const int r = std::min(fr[i], fr[j]), c = std::max(fr[i], fr[j]);
      EXPECT_EQ(hr[std::size_t(i + 4 * j)], H[std::size_t(r + 6 * c)]) << i << "," << j;
    }
  // Gradient only: the Hessian is not touched.
  Vec hr2(16, -1.0);
  xal::RmFIX(6, ifix, g.data(), H.data(), true, 4, gr.data(), hr2.data());
  EXPECT_EQ(hr2, Vec(16, -1.0));
  // A flag other than 0 or 1 has no entry in the full arrays either.
  const int odd[] = {0, 2, 1, 0};
  const Vec g3{7, 8, 9};
  Vec gr3(2);
  xal::RmFIX(4, odd, g3.data(), nullptr, true, 2, gr3.data(), nullptr);
  EXPECT_EQ(gr3, (Vec{7, 9}));
  // A count that is not the number of free flags stops the run.
  const std::string out = stop_output([&] { xal::RmFIX(6, ifix, g.data(), H.data(), false, 5, gr.data(), hr.data()); });
  EXPECT_NE(out.find("\n  ***ERROR*** Incorrect number of Fixed Coordinates in <RmFIX>"), std::string::npos) << out;
}

TEST_F(FixProj, Expansion) {
  // Two real atoms (y of atom 2 fixed) and one dummy atom (fixed).
  const int ifix[] = {0, 0, 0, 0, 1, 0, 1, 1, 1};
  const Vec dr{0.1, -0.2, 0.3, 0.05, 0.02}, gr{1, 2, 3, 4, 5};
  Vec d(9, 9.0), g(9, 9.0);
  xal::ExpFIX(2, 1, 9, ifix, dr.data(), gr.data(), d.data(), g.data());
  EXPECT_EQ(g, (Vec{1, 2, 3, 4, 0, 5, 0, 0, 0}));
  // Before the shift: (0.1, -0.2, 0.3), (0.05, 0, 0.02), dummy 0. The mean
  // of the real atoms goes along x (0.075) and z (0.16), not along y,
  // where atom 2 is fixed: its y step stays 0.
  const double mean[] = {0.075, 0.0, 0.16};
  const double raw[] = {0.1, -0.2, 0.3, 0.05, 0.0, 0.02, 0.0, 0.0, 0.0};
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(d[std::size_t(k)], raw[k] - mean[k % 3], 1e-15) << k;
  EXPECT_EQ(d[4], 0.0);
  // Only the dummy atom fixed: the real atoms' mean step goes on every
  // axis (their mean step 0), the dummy moves by minus that mean.
  const int fd[] = {0, 0, 0, 0, 0, 0, 1, 1, 1};
  const Vec dr6{0.1, -0.2, 0.3, 0.05, 0.4, 0.02};
  Vec d6(9), g6(9);
  xal::ExpFIX(2, 1, 9, fd, dr6.data(), dr6.data(), d6.data(), g6.data());
  const double m6[] = {0.075, 0.1, 0.16};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(d6[std::size_t(k)], dr6[std::size_t(k)] - m6[k % 3], 1e-15) << k;
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(d6[std::size_t(c)] + d6[std::size_t(3 + c)], 0.0, 1e-15);
    EXPECT_NEAR(d6[std::size_t(6 + c)], -m6[c], 1e-15);
  }
  // A whole atom fixed (no dummy atoms): the other atom's step as it came,
  // the fixed atom's step 0.
  const int f2[] = {0, 0, 0, 1, 1, 1};
  Vec d2(6), g2(6);
  const Vec dr2{0.3, 0.0, -0.6};
  xal::ExpFIX(2, 0, 6, f2, dr2.data(), dr2.data(), d2.data(), g2.data());
  EXPECT_EQ(d2, (Vec{0.3, 0.0, -0.6, 0.0, 0.0, 0.0}));
}

TEST_F(FixProj, Zap) {
  const int ifix[] = {0, 1, 0};
  Vec v1{1, 2, 3}, v2{4, 5, 6}, H(9, 1.0);
  xal::ZapFIX(3, ifix, v1.data(), v2.data(), H.data());
  EXPECT_EQ(v1, (Vec{1, 0, 3}));
  EXPECT_EQ(v2, (Vec{4, 0, 6}));
  EXPECT_EQ(H, (Vec{1, 0, 1, 0, 0, 0, 1, 0, 1}));
}

// The infinitesimal rigid motions of x (3n): translations along x, y, z
// and rotations about the centroid around x, y, z.
std::vector<Vec> rigid_motions(int n, const Vec& x) {
  double c[3] = {0, 0, 0};
  for (int a = 0; a < n; ++a)
    for (int k = 0; k < 3; ++k) c[k] += x[std::size_t(3 * a + k)] / n;
  std::vector<Vec> m(6, Vec(std::size_t(3 * n), 0.0));
  for (int a = 0; a < n; ++a) {
    const double r[3] = {x[std::size_t(3 * a)] - c[0], x[std::size_t(3 * a + 1)] - c[1], x[std::size_t(3 * a + 2)] - c[2]};
    for (int k = 0; k < 3; ++k) m[std::size_t(k)][std::size_t(3 * a + k)] = 1.0;
    // e_k x r
    m[3][std::size_t(3 * a + 1)] = -r[2], m[3][std::size_t(3 * a + 2)] = r[1];
    m[4][std::size_t(3 * a + 0)] = r[2], m[4][std::size_t(3 * a + 2)] = -r[0];
    m[5][std::size_t(3 * a + 0)] = -r[1], m[5][std::size_t(3 * a + 1)] = r[0];
  }
  return m;
}

double max_abs(const Vec& v) {
  double m = 0;
  for (double x : v) m = std::max(m, std::abs(x));
  return m;
}

Vec matvec(int n, const Vec& A, const Vec& v) {
  Vec y(std::size_t(n), 0.0);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) y[std::size_t(i)] += A[std::size_t(i + j * n)] * v[std::size_t(j)];
  return y;
}

TEST_F(FixProj, Projector) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-2, 2);
  struct Case {
    const char* what;
    int n;
    bool linear;
    int iproj;
  };
  const Case cases[] = {{"five atoms", 5, false, 2},
                        {"a linear molecule", 4, true, 2},
                        {"translations only", 5, false, 1},
                        {"no projection", 3, false, 0}};
  for (const Case& c : cases) {
    const int n3 = 3 * c.n;
    Vec x(static_cast<std::size_t>(n3));
    for (int a = 0; a < c.n; ++a)
      for (int k = 0; k < 3; ++k)
        x[std::size_t(3 * a + k)] = c.linear ? (k == 2 ? 1.3 * a : 0.0) + (k == 0 ? 0.4 : 0.0) : u(rng);
    const Vec x0 = x;
    Vec H(static_cast<std::size_t>(n3 * n3));
    for (int j = 0; j < n3; ++j)
      for (int i = 0; i <= j; ++i) H[std::size_t(i + j * n3)] = H[std::size_t(j + i * n3)] = u(rng);
    Vec P(static_cast<std::size_t>(n3 * n3)), W(std::size_t(n3 * std::max(n3, 6)));
    xal::ProjTRO(c.n, x.data(), c.iproj, 0, P.data(), W.data(), H.data());
    EXPECT_EQ(x, x0) << c.what << ": coordinates untouched";
    double asym = 0, idem = 0;
    for (int i = 0; i < n3; ++i)
      for (int j = 0; j < n3; ++j) {
        asym = std::max(asym, std::abs(P[std::size_t(i + j * n3)] - P[std::size_t(j + i * n3)]));
        double s = 0;
        for (int k = 0; k < n3; ++k) s += P[std::size_t(i + k * n3)] * P[std::size_t(k + j * n3)];
        idem = std::max(idem, std::abs(s - P[std::size_t(i + j * n3)]));
      }
    EXPECT_LT(asym, 1e-12) << c.what;
    EXPECT_LT(idem, 1e-12) << c.what;
    const auto m = rigid_motions(c.n, x0);
    const int nk = c.iproj == 2 ? 6 : c.iproj == 1 ? 3 : 0;
    for (int k = 0; k < 6; ++k) {
      const double pm = max_abs(matvec(n3, P, m[std::size_t(k)]));
      const double hm = max_abs(matvec(n3, H, m[std::size_t(k)]));
      if (k < nk) {
        EXPECT_LT(pm, 1e-10) << c.what << " motion " << k;
        EXPECT_LT(hm, 1e-10) << c.what << " motion " << k;
      } else {
        EXPECT_GT(pm, 0.1) << c.what << " motion " << k << " kept";
      }
    }
  }
  EXPECT_EQ(output().find("Translations"), std::string::npos) << "print level 0";
}

TEST_F(FixProj, ProjectionKeepsARotationInvariantHessianAtItsMinimum) {
  // E = sum over pairs (r_ab - r0_ab)^2 / 2 at its minimum: H = sum of
  // u u^T blocks, which no rigid motion changes.
  const int n = 4, n3 = 12;
  const Vec x{0.0, 0.0, 0.0, 1.8, 0.1, -0.2, -0.5, 1.6, 0.3, 0.2, -0.4, 1.7};
  Vec H(std::size_t(n3 * n3), 0.0);
  for (int a = 0; a < n; ++a)
    for (int b = a + 1; b < n; ++b) {
      double u[3], r = 0;
      for (int k = 0; k < 3; ++k) u[k] = x[std::size_t(3 * a + k)] - x[std::size_t(3 * b + k)], r += u[k] * u[k];
      for (double& e : u) e /= std::sqrt(r);
      for (int p = 0; p < 3; ++p)
        for (int q = 0; q < 3; ++q) {
          const double h = u[p] * u[q];
          H[std::size_t(3 * a + p + n3 * (3 * a + q))] += h;
          H[std::size_t(3 * b + p + n3 * (3 * b + q))] += h;
          H[std::size_t(3 * a + p + n3 * (3 * b + q))] -= h;
          H[std::size_t(3 * b + p + n3 * (3 * a + q))] -= h;
        }
    }
  Vec P(std::size_t(n3 * n3)), W(std::size_t(n3 * n3)), PHP = H;
  xal::ProjTRO(n, x.data(), 2, 2, P.data(), W.data(), PHP.data());
  for (std::size_t k = 0; k < H.size(); ++k) EXPECT_NEAR(PHP[k], H[k], 1e-8);
  EXPECT_EQ(output(), "\n Translations and Rotations Projected Out of Hessian\n");
}

TEST_F(FixProj, BlockCopy) {
  const Vec A{1, 2, 3, 4, 5, 6, 7, 8, 9};  // 3 x 3
  Vec B(8, 0.0);                            // leading dimension 4, two columns used
  xal::CpyMAT(2, 3, 4, A.data(), B.data());
  EXPECT_EQ(B, (Vec{1, 2, 0, 0, 4, 5, 0, 0}));
  xal::CpyMAT(0, 3, 4, A.data(), B.data());
  const std::string out = stop_output([&] { xal::CpyMAT(4, 3, 4, A.data(), B.data()); });
  EXPECT_EQ(out, "\n  ***ERROR*** Matrix block too big to copy in CpyMAT\n");
}

}  // namespace
