// The smooth density and the Coulomb-matrix sums of the non-sharp pairs on
// one plane:
//  Sums     every shell type, several primitives and l shells on a set-up
//           grid: the density and the matrix sums against the functions
//           evaluated directly (1e-13 relative), and the two routines as
//           each other's adjoint
//  Rules    hand-made ranges: a shell two lines wide on a plane takes part
//           in the sums but not in the density; boxes meeting in one line
//           add nothing; sharp shells and planes no shell reaches change
//           nothing
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ftc/diffpair.h"
#include "ftc/gridline.h"
#include "ftc/tests/ftc_funcs.h"
#include "tests/support/xaltest.h"

namespace {

using namespace xal;
using ftctest::TestBasis;

std::size_t packed(int a, int b) {
  const int hi = std::max(a, b), lo = std::min(a, b);
  return std::size_t(hi * (hi - 1) / 2 + lo - 1);
}

// The factor tables of the non-sharp shells and the tables' view.
struct Tables {
  std::vector<double> fy, fz;
  std::vector<PoolWord> oy, oz;
  FtcPlaneTables t;
  Tables(const TestBasis& tb, const FtcGrid& g, const std::vector<int>& list) {
    const ListBox box = ftc_listbox(list, tb.view(), g.IGRIDRANGES);
    fy.resize(std::size_t(box.nfytab));
    fz.resize(std::size_t(box.nfztab));
    oy.resize(std::size_t(box.nprimx));
    oz.resize(std::size_t(box.nprimx));
    ftc_yzfactors(list, tb.view(), g.IGRIDRANGES, g, fy, fz, oy, oz);
    t = {tb.view(), &g, fy, fz, oy, oz};
  }
};

class DiffPair : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(400000);
  }
};

TEST_F(DiffPair, DensityAndSumsAgainstTheFunctions) {
  TestBasis tb;
  const double A[3] = {0, 0, -0.22}, B[3] = {0, 1.43, 0.89}, C[3] = {0.1, -1.43, 0.89};
  tb.add(1, A[0], A[1], A[2], {0.9, 0.3}, {0.6, 0.5})
      .add(3, A[0], A[1], A[2], {0.55, 0.21}, {0.4, 0.7}, {0.9, 0.3})
      .add(2, B[0], B[1], B[2], {0.6})
      .add(4, B[0], B[1], B[2], {0.7}, {1.3})
      .add(5, C[0], C[1], C[2], {0.45})
      .add(6, C[0], C[1], C[2], {0.5}, {0.8})
      .add(7, A[0], A[1], A[2], {0.48})
      .add(1, B[0], B[1], B[2], {7.0});  // sharp: never on the plane
  FtcGrid g = ftctest::classify(tb, 6);
  ASSERT_EQ(g.ncspl, 1);
  ftctest::lay_box(tb, g, 2.0, 2, 2);
  std::vector<int> list(g.ICSNOSHARP.view().begin(), g.ICSNOSHARP.view().end());
  const Tables tab(tb, g, list);
  const int ncf = tb.nfun, ny = g.npwy, nz = g.npwz;
  std::vector<double> dens(std::size_t(ncf * (ncf + 1) / 2));
  for (std::size_t k = 0; k < dens.size(); ++k) dens[k] = 0.3 * std::sin(1.7 * double(k) + 0.2);
  const double h = 1.0 / g.griddens;
  const auto pot = [&](int iz, int iy) { return 0.8 + 0.3 * std::cos(0.4 * iz + 0.9 * iy); };
  const PoolArray<int>& R = g.IGRIDRANGES;
  for (int ix : {g.npwx / 2, g.npwx / 2 + 3}) {
    const double x = g.Lxmin + (ix - 1) * h;
    std::vector<double> w1(std::size_t(ny * nz)), w2(w1.size()), rho(w1.size()), potpl(w1.size());
    for (int iy = 1; iy <= ny; ++iy)
      for (int iz = 1; iz <= nz; ++iz) potpl[std::size_t((iy - 1) * nz + iz - 1)] = pot(iz, iy);
    std::vector<double> fock(dens.size());
    ftc_diffdens(tab.t, w1, w2, dens, x, rho, ix, 1, ny);
    ftc_diffpot(tab.t, w1, w2, x, potpl, ix, 1, ny, fock);
    // The reference: every pair of non-sharp shells on its common rectangle.
    std::vector<double> rref(rho.size()), rabs(rho.size()), fref(dens.size()), fabs_(dens.size());
    const auto rows = [&](int s, int& lo, int& hi) {
      lo = R(3, s);
      hi = R(4, s);
      ftc_sphclip(lo, hi, R(1, s), ix);
      return hi - lo != 1 && lo < ny && hi > 1;
    };
    for (int i = 1; i <= tb.ncs; ++i)
      for (int j = 1; j <= i; ++j) {
        int ai = 0, bi = 0, aj = 0, bj = 0;
        if (g.ISHARPNESS(i) == 3 || g.ISHARPNESS(j) == 3) continue;
        if (ix < R(1, i) || ix > R(2, i) || ix < R(1, j) || ix > R(2, j)) continue;
        if (!rows(i, ai, bi) || !rows(j, aj, bj)) continue;
        const int y1 = std::max({ai, aj, 1}), y2 = std::min({bi, bj, ny});
        const int z1 = std::max(R(5, i), R(5, j)), z2 = std::min(R(6, i), R(6, j));
        if (y1 >= y2 || z1 >= z2) continue;
        const double f = i == j ? 1.0 : 2.0;
        for (int iy = y1; iy <= y2; ++iy)
          for (int iz = z1; iz <= z2; ++iz) {
            const double y = g.Lymin + (iy - 1) * h, z = g.Lzmin + (iz - 1) * h;
            const std::size_t at = std::size_t((iy - 1) * nz + iz - 1);
            for (int mu = tb.inx[std::size_t(12 * i - 2)] + 1; mu <= tb.inx[std::size_t(12 * i - 3)]; ++mu)
              for (int nu = tb.inx[std::size_t(12 * j - 2)] + 1; nu <= tb.inx[std::size_t(12 * j - 3)]; ++nu) {
                const double pp = f * ftctest::basis_value(tb, mu, x, y, z) * ftctest::basis_value(tb, nu, x, y, z);
                rref[at] += dens[packed(mu, nu)] * pp;
                rabs[at] += std::abs(dens[packed(mu, nu)] * pp);
                fref[packed(mu, nu)] += pot(iz, iy) * pp;
                fabs_[packed(mu, nu)] += std::abs(pot(iz, iy) * pp);
              }
          }
      }
    double dot = 0, dotabs = 0, tr = 0;
    for (std::size_t k = 0; k < rho.size(); ++k) {
      EXPECT_NEAR(rho[k], rref[k], 1e-13 * rabs[k] + 1e-300) << ix << " " << k;
      dot += rho[k] * potpl[k];
      dotabs += std::abs(rabs[k] * potpl[k]);
    }
    for (std::size_t k = 0; k < fock.size(); ++k) {
      EXPECT_NEAR(fock[k], fref[k], 1e-13 * fabs_[k] + 1e-300) << ix << " " << k;
      tr += dens[k] * fock[k];
    }
    EXPECT_NEAR(dot, tr, 1e-13 * dotabs);
    EXPECT_GT(dotabs, 1e-3);  // the planes hold real work
  }
}

// Hand-made ranges on a 12 x 10 plane grid at 2 points per bohr: shells 1
// and 2 meet in one line (7) on plane 6; shell 3 is two lines wide there;
// shell 4 is sharp.
TEST_F(DiffPair, PlaneRules) {
  TestBasis tb;
  tb.add(1, 0, -0.5, 0, {0.5}).add(1, 0, 1.5, 0, {0.5}).add(1, 0, 0.5, 0, {0.6}).add(1, 0, 0, 0, {9.0});
  FtcGrid g;
  g.ncs = 4;
  g.griddens = 2.0;
  g.Lxmin = g.Lymin = g.Lzmin = -3.0;
  g.npwx = 12;
  g.npwy = 12;
  g.npwz = 10;
  g.ISHARPNESS.take(4);
  g.IGRIDRANGES.take(6, 4);
  const int r[4][6] = {{4, 8, 3, 7, 2, 6}, {4, 8, 7, 11, 2, 6}, {5, 6, 5, 6, 2, 6}, {1, 12, 1, 12, 1, 10}};
  for (int s = 1; s <= 4; ++s) {
    g.ISHARPNESS(s) = s == 4 ? 3 : 1;
    for (int w = 1; w <= 6; ++w) g.IGRIDRANGES(w, s) = r[s - 1][w - 1];
  }
  const Tables tab(tb, g, {1, 2, 3});
  std::vector<double> w1(120), w2(120), rho(120, 0.0), potpl(120, 1.0), fock(10, 0.0);
  std::vector<double> dens(10, 0.0);
  dens[packed(3, 3)] = 1.0;
  dens[packed(1, 3)] = 1.0;
  dens[packed(3, 4)] = 1.0;
  const double x = g.Lxmin + 5 * 0.5;  // plane 6
  ftc_diffdens(tab.t, w1, w2, dens, x, rho, 6, 1, 12);
  for (double v : rho) EXPECT_EQ(v, 0.0);  // shell 3 takes no part in the density
  ftc_diffpot(tab.t, w1, w2, x, potpl, 6, 1, 12, fock);
  EXPECT_GT(fock[packed(3, 3)], 0.0);  // but in the sums
  EXPECT_GT(fock[packed(1, 3)], 0.0);
  EXPECT_GT(fock[packed(1, 1)], 0.0);
  EXPECT_GT(fock[packed(2, 2)], 0.0);
  EXPECT_EQ(fock[packed(1, 2)], 0.0);  // one common line
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(fock[packed(k, 4)], 0.0);
  // A plane no non-sharp shell reaches.
  std::vector<double> f2(10, 0.5), rho2(120, 0.25);
  std::fill(dens.begin(), dens.end(), 1.0);
  ftc_diffdens(tab.t, w1, w2, dens, x + 3.0, rho2, 12, 1, 12);
  ftc_diffpot(tab.t, w1, w2, x + 3.0, potpl, 12, 1, 12, f2);
  for (double v : rho2) EXPECT_EQ(v, 0.25);
  for (double v : f2) EXPECT_EQ(v, 0.5);
}

}  // namespace
