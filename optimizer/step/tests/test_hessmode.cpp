// Hessian symmetrisation, mode selection and the negative count.
//   SymHESS*   against the dense operator form T HIN T^T of every operation,
//              averaged; one operation only cleans and mirrors; a Hessian
//              that already has the symmetry comes back unchanged; C3v
//              (rotations that are not symmetric matrices): the result
//              invariant under every operation
//   SelMODES*  the small block between the negative and the positive
//              eigenvalues, all small with n below 10 and with n = 10 (the
//              stop), modes orthogonal to the gradient, constraint modes
//   NumNEG     leading non-positive entries
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "framework/fatal.h"
#include "optimizer/intcoords/optimizer.h"
#include "tests/support/xaltest.h"

namespace {

class HessMode : public xaltest::FreshJob {};

// C2v of a bent triatomic in the yz plane: E, C2(z), sigma(xz), sigma(yz);
// atom 1 on the axis, atoms 2 and 3 exchanged by C2 and sigma(xz).
struct Group {
  int ntrans = 4;
  std::vector<double> ops;
  std::vector<int> neq;
};
Group c2v() {
  Group g;
  const double d[4][3] = {{1, 1, 1}, {-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}};
  for (auto& r : d) {
    const double m[9] = {r[0], 0, 0, 0, r[1], 0, 0, 0, r[2]};
    g.ops.insert(g.ops.end(), m, m + 9);
  }
  g.neq = {1, 2, 3, 1, 3, 2, 1, 3, 2, 1, 2, 3};
  return g;
}

std::vector<double> random_sym(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> H(std::size_t(n) * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) H[std::size_t(i + n * j)] = H[std::size_t(j + n * i)] = u(rng);
  return H;
}

// The operator form: HOUT = (1/ntrans) sum_k T_k HIN T_k^T with T_k
// holding R_k^T in the rows of atom a and the columns of its image.
std::vector<double> dense_average(int natoms, const Group& g, const std::vector<double>& hin) {
  const int n = 3 * natoms;
  std::vector<double> out(hin);
  for (int k = 1; k < g.ntrans; ++k) {
    std::vector<double> T(std::size_t(n) * n, 0.0);
    for (int a = 0; a < natoms; ++a) {
      const int b = g.neq[std::size_t(k * natoms + a)] - 1;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
          T[std::size_t(3 * a + i + n * (3 * b + j))] = g.ops[std::size_t(9 * k + j + 3 * i)];
    }
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) {
        double s = 0.0;
        for (int p = 0; p < n; ++p)
          for (int q = 0; q < n; ++q)
            s += T[std::size_t(r + n * p)] * hin[std::size_t(p + n * q)] * T[std::size_t(c + n * q)];
        out[std::size_t(r + n * c)] += s;
      }
  }
  for (double& x : out) x /= g.ntrans;
  return out;
}

TEST_F(HessMode, SymHESSEqualsTheOperatorAverage) {
  const Group g = c2v();
  const std::vector<double> hin = random_sym(9, 7);
  const std::vector<double> want = dense_average(3, g, hin);
  std::vector<double> T(81), U(81), hout(81);
  xal::SymHESS(3, g.ntrans, g.neq.data(), g.ops.data(), hin.data(), T.data(), U.data(), 1e-12,
               hout.data());
  for (int i = 0; i < 9; ++i)
    for (int j = 0; j < 9; ++j) {
      EXPECT_NEAR(hout[std::size_t(i + 9 * j)], want[std::size_t(i + 9 * j)], 1e-14) << i << " " << j;
      EXPECT_EQ(hout[std::size_t(i + 9 * j)], hout[std::size_t(j + 9 * i)]);
    }
  // The average has the symmetry: symmetrising again changes nothing.
  std::vector<double> again(81);
  xal::SymHESS(3, g.ntrans, g.neq.data(), g.ops.data(), hout.data(), T.data(), U.data(), 1e-12,
               again.data());
  for (std::size_t k = 0; k < 81; ++k) EXPECT_NEAR(again[k], hout[k], 1e-15);
}

// C3v of a pyramidal AB3: the rotations are not symmetric matrices, so a
// transposed operation or an image paired with the inverse operation shows.
// Ops by columns; the image of atom a under R is the atom at R x_a.
Group c3v(std::vector<double>& x) {
  const double c = std::cos(2.0 * M_PI / 3.0), s = std::sin(2.0 * M_PI / 3.0);
  x = {0.0, 0.0, 0.3, 1.0, 0.0, -0.1, c, s, -0.1, c, -s, -0.1};
  Group g;
  g.ntrans = 6;
  auto rot = [](double cs, double sn) { return std::vector<double>{cs, sn, 0, -sn, cs, 0, 0, 0, 1}; };
  auto mir = [](double phi) {  // the plane through z at angle phi from x
    const double c2 = std::cos(2 * phi), s2 = std::sin(2 * phi);
    return std::vector<double>{c2, s2, 0, s2, -c2, 0, 0, 0, 1};
  };
  for (const auto& R : {rot(1, 0), rot(c, s), rot(c, -s), mir(0.0), mir(M_PI / 3), mir(2 * M_PI / 3)}) {
    g.ops.insert(g.ops.end(), R.begin(), R.end());
    for (int a = 0; a < 4; ++a) {
      double y[3] = {0, 0, 0};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) y[i] += R[std::size_t(i + 3 * j)] * x[std::size_t(3 * a + j)];
      int img = 0;
      for (int b = 0; b < 4; ++b)
        if (std::hypot(y[0] - x[std::size_t(3 * b)], y[1] - x[std::size_t(3 * b + 1)],
                       y[2] - x[std::size_t(3 * b + 2)]) < 1e-12)
          img = b + 1;
      g.neq.push_back(img);
    }
  }
  return g;
}

TEST_F(HessMode, SymHESSInvariantUnderRotationsOfC3v) {
  std::vector<double> x;
  const Group g = c3v(x);
  for (int v : g.neq) ASSERT_GT(v, 0);
  const int n = 12;
  std::vector<double> T(144), U(144), h(144), again(144);
  const std::vector<double> hin = random_sym(n, 11);
  xal::SymHESS(4, g.ntrans, g.neq.data(), g.ops.data(), hin.data(), T.data(), U.data(), 1e-14, h.data());
  // H(a, d) = R^T H(img a, img d) R for every operation.
  for (int k = 0; k < g.ntrans; ++k) {
    const double* R = g.ops.data() + 9 * k;
    for (int a = 0; a < 4; ++a)
      for (int d = 0; d < 4; ++d) {
        const int ia = g.neq[std::size_t(4 * k + a)] - 1, id = g.neq[std::size_t(4 * k + d)] - 1;
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) {
            double t = 0.0;
            for (int p = 0; p < 3; ++p)
              for (int q = 0; q < 3; ++q)
                t += R[p + 3 * i] * h[std::size_t(3 * ia + p + n * (3 * id + q))] * R[q + 3 * j];
            EXPECT_NEAR(t, h[std::size_t(3 * a + i + n * (3 * d + j))], 1e-12) << "op " << k;
          }
      }
  }
  xal::SymHESS(4, g.ntrans, g.neq.data(), g.ops.data(), h.data(), T.data(), U.data(), 1e-14, again.data());
  for (std::size_t k = 0; k < h.size(); ++k) EXPECT_NEAR(again[k], h[k], 1e-12);
  // The Hessian of a pair potential sum_ij (r_ij - 1)^2 at this geometry
  // already has the symmetry and comes back as it was.
  std::vector<double> hp(144, 0.0), out(144);
  for (int a = 0; a < 4; ++a)
    for (int b = a + 1; b < 4; ++b) {
      double e[3], r = 0.0;
      for (int i = 0; i < 3; ++i) r += std::pow(e[i] = x[std::size_t(3 * a + i)] - x[std::size_t(3 * b + i)], 2);
      r = std::sqrt(r);
      for (double& v : e) v /= r;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          // d2/dx_i dx_j of (r - 1)^2 = 2 e_i e_j + 2 (r - 1) (delta_ij - e_i e_j) / r
          const double blk = 2 * e[i] * e[j] + 2 * (r - 1) * ((i == j) - e[i] * e[j]) / r;
          hp[std::size_t(3 * a + i + n * (3 * a + j))] += blk;
          hp[std::size_t(3 * b + i + n * (3 * b + j))] += blk;
          hp[std::size_t(3 * a + i + n * (3 * b + j))] -= blk;
          hp[std::size_t(3 * b + i + n * (3 * a + j))] -= blk;
        }
    }
  xal::SymHESS(4, g.ntrans, g.neq.data(), g.ops.data(), hp.data(), T.data(), U.data(), 1e-14, out.data());
  for (std::size_t k = 0; k < hp.size(); ++k) EXPECT_NEAR(out[k], hp[k], 1e-12) << k;
}

TEST_F(HessMode, SymHESSOneOperationCleansAndMirrorsTheLowerTriangle) {
  // One atom, by columns: (2,1) = 1e-7 is cleaned, (3,1) = 2 replaces (1,3) = -4.
  const double hin[9] = {5.0, 1.0e-7, 2.0, 7.0, 3.0, 0.0, -4.0, 0.0, 1.0};
  const double want[9] = {5.0, 0.0, 2.0, 0.0, 3.0, 0.0, 2.0, 0.0, 1.0};
  const double E[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const int neq[1] = {1};
  double out[9];
  xal::SymHESS(1, 1, neq, E, hin, nullptr, nullptr, 1e-6, out);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(out[k], want[k]) << k;
}

struct SelCase {
  const char* name;
  std::vector<double> B;
  std::vector<double> kept;
};

TEST_F(HessMode, SelMODESDropsTheSmallBlock) {
  const SelCase cases[] = {
      {"six small after one negative", {-0.5, -1e-9, 1e-10, -2e-10, 0.0, 3e-9, 5e-9, 0.1, 0.2, 0.3, 0.4},
       {-0.5, 0.1, 0.2, 0.3, 0.4}},
      {"none small", {-0.2, 0.1, 0.3}, {-0.2, 0.1, 0.3}},
      {"all small below ten", {-1e-9, 0.0, 1e-9, 2e-9, 3e-9, 4e-9}, {}},
      {"small block at the end", {-3.0, -1e-9, 1e-9}, {-3.0}},
  };
  for (const SelCase& c : cases) {
    const int n = int(c.B.size());
    std::vector<double> B = c.B, V(std::size_t(n) * n);
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) V[std::size_t(i + n * j)] = 100.0 * j + i;  // column j tagged
    int nconx = 0, ns = -1;
    xal::SelMODES(n, 0, 0, V.data(), B.data(), false, nullptr, 1e-8, nconx, ns);
    ASSERT_EQ(ns, int(c.kept.size())) << c.name;
    for (int k = 0; k < ns; ++k) {
      EXPECT_EQ(B[std::size_t(k)], c.kept[std::size_t(k)]) << c.name;
      // The column moved with its eigenvalue.
      int src = 0;
      while (c.B[std::size_t(src)] != c.kept[std::size_t(k)]) ++src;
      EXPECT_EQ(V[std::size_t(n * k)], 100.0 * src) << c.name;
    }
  }
  EXPECT_EQ(output(), "");  // print level 0: nothing printed
}

TEST_F(HessMode, SelMODESAllSmallWithTenModesStops) {
  std::vector<double> B(10, 1e-12), V(100, 0.0);
  int nconx = 0, ns = 0;
  const auto t = xaltest::expect_termination(
      [&] { xal::SelMODES(10, 0, 0, V.data(), B.data(), false, nullptr, 1e-8, nconx, ns); });
  EXPECT_EQ(t.status, 9);
  EXPECT_NE(output().find("  ***ERROR*** Hessian Appears to have all zero or negative eigenvalues"),
            std::string::npos);
}

TEST_F(HessMode, SelMODESDropsModesWithoutGradient) {
  // Unit eigenvectors; the gradient has no component along modes 2 and 3
  // (neighbours, both dropped) nor along mode 5, a negative mode that
  // reaches the constraint coordinate 5.
  const int n = 5;
  std::vector<double> B = {-2.0, 0.5, 1.0, 2.0, 3.0}, V(25, 0.0);
  for (int i = 0; i < 4; ++i) V[std::size_t(i + n * (i + 1))] = 1.0;  // modes 2..5 on coordinates 1..4
  V[std::size_t(4 + n * 0)] = 1.0;                                    // mode 1 on coordinate 5
  const double G[5] = {0.0, 0.0, 0.7, 0.4, 9.0};
  int nconx = 0, ns = 0;
  xal::SelMODES(n, 1, 2, V.data(), B.data(), true, G, 1e-6, nconx, ns);
  EXPECT_EQ(ns, 2);
  EXPECT_EQ(B[0], 2.0);
  EXPECT_EQ(B[1], 3.0);
  EXPECT_EQ(nconx, 0);  // the negative mode was the constraint mode
  const std::string out = output();
  EXPECT_NE(out.find("  2 Hessian modes will be used to form the next step"), std::string::npos);
  EXPECT_NE(out.find("  Hessian Eigenvalues:\n     2.000000     3.000000\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  1 constraint modes removed due to symmetry"), std::string::npos);
}

TEST_F(HessMode, NumNEGCountsLeadingNonPositive) {
  const double B[4] = {-1.0, 0.0, 2.0, -3.0};
  int neg = -1;
  xal::NumNEG(4, B, neg);
  EXPECT_EQ(neg, 2);
  xal::NumNEG(2, B, neg);
  EXPECT_EQ(neg, 2);
  xal::NumNEG(0, B, neg);
  EXPECT_EQ(neg, 0);
}

}  // namespace
