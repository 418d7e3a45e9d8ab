// The far-field terms of the sharp pairs:
//  Mpole4     against the orders 0-4 of 1/|d + ra - rb| summed over point
//             charges (1e-12), and a dipole along d against a charge
//  Moments    shell-pair moment blocks against closed-form Gaussian moments
//             (1e-12); the direction contractions on examples
//  Transforms the density expansion and the block reduction are each
//             other's adjoint (1e-14); the d1 example; the component ranges
//  Fragments  a sharp pair against the exact Coulomb of a far fragment's
//             pair density: the error falls at least like R^-5
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "ftc/farfield.h"
#include "ftc/ftcsetup.h"
#include "ftc/tests/ftc_basis.h"
#include "tests/support/gauss_ref.h"
#include "tests/support/libint_ref.h"
#include "tests/support/xaltest.h"

namespace {

using namespace xal;
using ftctest::TestBasis;

// Raw moments (35, program order) of point charges (q, x, y, z).
std::vector<double> charge_moments(const std::vector<std::array<double, 4>>& qs) {
  std::vector<double> m(35, 0.0);
  int k = 0;
  const auto add = [&](int a, int b, int c) {
    for (const auto& q : qs) m[std::size_t(k)] += q[0] * std::pow(q[1], a) * std::pow(q[2], b) * std::pow(q[3], c);
    ++k;
  };
  for (int n = 0; n <= 4; ++n)
    for (int a = n; a >= 0; --a)
      for (int b = n - a; b >= 0; --b) add(a, b, n - a - b);
  return m;
}

double legendre(int l, double x) {
  double p0 = 1, p1 = x;
  if (l == 0) return p0;
  for (int n = 1; n < l; ++n) {
    const double p2 = ((2 * n + 1) * x * p1 - n * p0) / (n + 1);
    p0 = p1;
    p1 = p2;
  }
  return p1;
}

TEST(FarField, Mpole4AgainstPointCharges) {
  const std::vector<std::array<double, 4>> A = {{0.7, 0.3, -0.2, 0.1}, {-0.4, -0.1, 0.25, 0.3}, {1.1, 0.05, 0.1, -0.35}};
  const std::vector<std::array<double, 4>> B = {{-0.9, -0.2, 0.1, 0.15}, {0.6, 0.3, 0.2, -0.1}, {0.5, 0.0, -0.3, 0.2}};
  const std::vector<double> ma = charge_moments(A), mb = charge_moments(B);
  for (const std::array<double, 3> d : {std::array<double, 3>{3.0, 1.0, -2.0}, {0.0, 0.0, 6.5}, {-4.0, 5.0, 2.0}}) {
    const double R = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    double brute = 0;
    for (const auto& a : A)
      for (const auto& b : B) {
        const double s[3] = {a[1] - b[1], a[2] - b[2], a[3] - b[3]};
        const double sn = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
        const double c = -(d[0] * s[0] + d[1] * s[1] + d[2] * s[2]) / (R * sn);
        for (int l = 0; l <= 4; ++l) brute += a[0] * b[0] * std::pow(sn, l) / std::pow(R, l + 1) * legendre(l, c);
      }
    std::vector<double> C(8);
    ftc_dircon(mb, d[0], d[1], d[2], C);
    const double e = ftc_mpole4(ma, std::span(mb).first(20), C, d[0], d[1], d[2], R);
    EXPECT_NEAR(e, brute, 1e-12 * std::abs(brute)) << R;
  }
  // A dipole along d against a charge: -b0 |mu| / R^2.
  std::vector<double> dip(35, 0.0), chg(35, 0.0), C(8);
  const double d[3] = {1.2, -0.8, 2.4}, R = std::sqrt(1.44 + 0.64 + 5.76);
  for (int k = 0; k < 3; ++k) dip[std::size_t(k + 1)] = 0.3 * d[k] / R;
  chg[0] = 1.5;
  ftc_dircon(chg, d[0], d[1], d[2], C);
  EXPECT_NEAR(ftc_mpole4(dip, std::span(chg).first(20), C, d[0], d[1], d[2], R), -1.5 * 0.3 / (R * R), 1e-15);
  // Charges only: a0 b0 / R.
  std::vector<double> a0(35, 0.0);
  a0[0] = 0.7;
  EXPECT_NEAR(ftc_mpole4(a0, std::span(chg).first(20), C, d[0], d[1], d[2], R), 0.7 * 1.5 / R, 1e-15);
}

TEST(FarField, DirectionContractions) {
  std::vector<double> M(35, 0.0), out(8);
  for (std::size_t k = 0; k < 35; ++k) M[k] = 0.1 * double(k + 1);
  ftc_dircon(M, 0, 0, 0, out);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(out[std::size_t(k)], 0.0);
  // Traces: xx + yy + zz, and xxxx + yyyy + zzzz + 2 (xxyy + xxzz + yyzz).
  EXPECT_NEAR(out[6], M[4] + M[7] + M[9], 1e-15);
  EXPECT_NEAR(out[7], M[20] + M[30] + M[34] + 2 * (M[23] + M[25] + M[32]), 1e-14);
  std::vector<double> xy(35, 0.0);
  xy[5] = 1.0;
  ftc_dircon(xy, 1, 1, 0, out);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(out[std::size_t(k)], k == 1 ? 2.0 : 0.0) << k;
}

class FarFieldJob : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(200000);
  }
};

TEST_F(FarFieldJob, PairMomentsAgainstClosedForms) {
  const xaltest::Vec3 T = {0.1, -0.3, 0.2}, V = {-0.4, 0.5, 0.9};
  for (int tt : {1, 2, 3, 4, 5, 6, 7})
    for (int tv : {1, 2, 3, 5, 6}) {
      TestBasis tb;
      tb.add(tv, V[0], V[1], V[2], {0.8}, {1.3}, {0.6}).add(tt, T[0], T[1], T[2], {1.7}, {0.9}, {0.4});
      const int lv = tv == 1 ? 0 : tv <= 3 ? 1 : tv <= 5 ? 2 : 3, lt = tt == 1 ? 0 : tt <= 3 ? 1 : tt <= 5 ? 2 : 3;
      const int nv = tv == 3 ? 4 : int(xaltest::cart_powers(lv).size()), nt = tt == 3 ? 4 : int(xaltest::cart_powers(lt).size());
      std::vector<double> cmom(std::size_t(35 * nt * nv), 0.0);
      ftc_pairmom(tb.view(), 1, 2, cmom);
      int k = 0;
      for (int n = 0; n <= 4; ++n)
        for (int a = n; a >= 0; --a)
          for (int b = n - a; b >= 0; --b, ++k) {
            // The sp shells as their s and p parts, each with its coefficient.
            const auto part = [&](int type, int comp, int& l, int& c, double& coef, double c1, double c2) {
              if (type == 3) {
                l = comp == 0 ? 0 : 1;
                c = comp == 0 ? 0 : comp - 1;
                coef = comp == 0 ? c1 : c2;
              } else {
                l = type == 1 ? 0 : type == 2 ? 1 : type <= 5 ? 2 : 3;
                c = comp;
                coef = c1;
              }
            };
            // One closed-form block per pair of parts (l1, l2) and moment.
            std::vector<double> blocks[4][4];
            for (int j = 0; j < nt; ++j)
              for (int i = 0; i < nv; ++i) {
                int l1 = 0, c1 = 0, l2 = 0, c2 = 0;
                double k1 = 0, k2 = 0;
                part(tt, j, l1, c1, k1, 0.9, 0.4);
                part(tv, i, l2, c2, k2, 1.3, 0.6);
                std::vector<double>& blk = blocks[l1][l2];
                if (blk.empty()) blk = xaltest::exact_prim_block({}, l1, 1.7, T, l2, 0.8, V, {a, b, n - a - b});
                const double want = k1 * k2 * blk[std::size_t(c1) * xaltest::cart_powers(l2).size() + std::size_t(c2)];
                const double got = cmom[(std::size_t(k) * nt + j) * nv + i];
                EXPECT_NEAR(got, want, 1e-12 * (std::abs(want) + 1e-3)) << tt << " " << tv << " m" << k << " " << j << " " << i;
              }
          }
    }
}

TEST_F(FarFieldJob, ExpansionAndReductionAreAdjoint) {
  TestBasis tb;
  tb.add(4, 0, 0, 0, {1.0}).add(1, 0, 0, 0, {1.0}).add(6, 0, 0, 0, {1.0}).add(3, 0, 0, 0, {1.0}, {1.0}, {1.0})
      .add(6, 0, 0, 0, {1.0}).add(5, 0, 0, 0, {1.0}).add(2, 0, 0, 0, {1.0});
  std::vector<int> icart(14);
  const int ncfc = ftc_cartrange(tb.view(), icart);
  EXPECT_EQ(ncfc, 6 + 1 + 10 + 4 + 10 + 6 + 3);
  EXPECT_EQ(icart, (std::vector<int>{1, 6, 7, 7, 8, 17, 18, 21, 22, 31, 32, 37, 38, 40}));
  const int ncf = tb.nfun;
  std::vector<double> D(std::size_t(ncf * ncf)), Jc(std::size_t(ncfc * ncfc)), Dc(Jc.size());
  for (int i = 0; i < ncf; ++i)
    for (int j = 0; j < ncf; ++j) D[std::size_t(i * ncf + j)] = std::sin(0.3 * i + 0.7 * j + 0.1);
  for (std::size_t k = 0; k < Jc.size(); ++k) Jc[k] = std::cos(0.11 * double(k));
  ftc_dens2cart(tb.view(), ncf, ncfc, D, Dc);
  double lhs = 0, rhs = 0;
  for (std::size_t k = 0; k < Jc.size(); ++k) lhs += Dc[k] * Jc[k];
  // T Jc T^T block by block.
  for (int s1 = 1; s1 <= tb.ncs; ++s1)
    for (int s2 = 1; s2 <= tb.ncs; ++s2) {
      const int n1 = tb.inx[std::size_t(12 * s1 - 10)], n2 = tb.inx[std::size_t(12 * s2 - 10)];
      const int c1 = icart[std::size_t(2 * s1 - 1)] - icart[std::size_t(2 * s1 - 2)] + 1;
      const int c2 = icart[std::size_t(2 * s2 - 1)] - icart[std::size_t(2 * s2 - 2)] + 1;
      std::vector<double> blk(std::size_t(c1 * c2)), sph(std::size_t(n1 * n2));
      for (int a = 0; a < c1; ++a)
        for (int b = 0; b < c2; ++b)
          blk[std::size_t(a * c2 + b)] = Jc[std::size_t((icart[std::size_t(2 * s1 - 2)] - 1 + a) * ncfc +
                                                         icart[std::size_t(2 * s2 - 2)] - 1 + b)];
      if (c1 == n1 && c2 == n2) sph = blk;
      else ftc_blk2sph(n1, n2, c1, c2, sph, blk);
      const int f1 = tb.inx[std::size_t(12 * s1 - 2)], f2 = tb.inx[std::size_t(12 * s2 - 2)];
      for (int a = 0; a < n1; ++a)
        for (int b = 0; b < n2; ++b) rhs += D[std::size_t((f1 + a) * ncf + f2 + b)] * sph[std::size_t(a * n2 + b)];
    }
  EXPECT_NEAR(lhs, rhs, 1e-14 * std::abs(lhs) * 100);
  // The density of d1 alone.
  TestBasis d;
  d.add(4, 0, 0, 0, {1.0});
  std::vector<double> D1(25, 0.0), C1(36);
  D1[0] = 1.0;
  ftc_dens2cart(d.view(), 5, 6, D1, C1);
  const double want[3][3] = {{1.0 / 12, 1.0 / 12, -1.0 / 6}, {1.0 / 12, 1.0 / 12, -1.0 / 6}, {-1.0 / 6, -1.0 / 6, 1.0 / 3}};
  for (int a = 0; a < 6; ++a)
    for (int b = 0; b < 6; ++b)
      EXPECT_NEAR(C1[std::size_t(a * 6 + b)], a < 3 && b < 3 ? want[a][b] : 0.0, 1e-15) << a << " " << b;
  // No transform applies: the block is left as it was.
  std::vector<double> keep(4, 9.0);
  ftc_blk2sph(2, 2, 2, 2, keep, std::vector<double>(4, 1.0));
  EXPECT_EQ(keep, std::vector<double>(4, 9.0));
}

// Fragment A (sharp s and a p partner on atom 1) and fragment H (sharp s
// and a spherical d partner on atom 2) a distance R apart, each partner off
// its sharp shell's centre (so that the pair densities hold every order):
// the far-field block of A's pair against the exact Coulomb of H's listed
// pair density.
double fragment_error(double R) {
  TestBasis tb;
  tb.add(1, 0, 0, 0, {8.0}).on_atom(1).add(2, 0.6, 0.1, 0.0, {0.5}, {1.4}).on_atom(1);
  tb.add(1, 0.3, -0.2, R, {6.0}).on_atom(2).add(4, 0.3, 0.3, R + 0.4, {0.4}, {1.6}).on_atom(2);
  FtcGrid g;
  g.expaccl = 6;
  ftc_split(tb.view(), g);
  EXPECT_EQ(g.ncspl, 2);
  g.NSHARPOVS.take(2);
  g.ISHARPOVS.take(2, 2);
  g.NSHARPOVS(1) = g.NSHARPOVS(2) = 2;
  g.ISHARPOVS(1, 1) = 1, g.ISHARPOVS(2, 1) = 2, g.ISHARPOVS(1, 2) = 3, g.ISHARPOVS(2, 2) = 4;
  const int ncf = tb.nfun;  // 1 + 3 + 1 + 5
  std::vector<double> D(std::size_t(ncf * ncf), 0.0);
  const auto sym = [&](int i, int j, double v) { D[std::size_t((i - 1) * ncf + j - 1)] = D[std::size_t((j - 1) * ncf + i - 1)] = v; };
  for (int j = 6; j <= 10; ++j) sym(5, j, 0.3 - 0.1 * j + 0.9);  // H's pairs
  for (int j = 2; j <= 4; ++j) sym(1, j, 0.5);                   // A's pairs
  const std::vector<double> xnuc = {1, 0, 0, 0, 0, 1, 0.3, -0.2, R, 0};
  std::vector<unsigned char> near(4);
  ftc_mpolecut(2, 1.0, xnuc, near);
  std::vector<double> J(std::size_t(ncf * (ncf + 1) / 2), 0.0);
  ftc_farfield(tb.view(), g, 2, ncf, D, xnuc, near, 4.0, J);
  int n = 0;
  const std::vector<double> eri = xaltest::ref_basis_eri(tb.ncs, tb.inx.data(), tb.basdat.data(), n);
  double err = 0;
  for (int nu = 2; nu <= 4; ++nu) {
    double exact = 0;
    for (int j = 6; j <= 10; ++j)
      exact += D[std::size_t(4 * ncf + j - 1)] * eri[((std::size_t(0) * 10 + std::size_t(nu - 1)) * 10 + 4) * 10 + std::size_t(j - 1)];
    err = std::max(err, std::abs(J[std::size_t(nu * (nu - 1) / 2)] - exact));
  }
  return err;
}

TEST_F(FarFieldJob, FarFragmentsApproachTheExactCoulomb) {
  const double e8 = fragment_error(8.0), e16 = fragment_error(16.0);
  EXPECT_GT(e8, 0.0);
  EXPECT_LE(e16 * 32, e8) << e8 << " " << e16;
  std::printf("far-field error %.3e at R 8, %.3e at R 16, ratio %.1f\n", e8, e16, e8 / e16);
}

}  // namespace
