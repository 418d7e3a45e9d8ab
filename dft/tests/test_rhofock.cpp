// Batch densities and gradients against dense sums, and their screens.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "dft/rhofock.h"
#include "dft/tests/batch_ref.h"
#include "tests/support/kernel_forms.h"

namespace {

using dfttest::Batch;

constexpr double kTol = 1e-13;  // dense sums of O(1) terms, a few hundred of them

void expect_close(double got, double ref, const char* what, int k) {
  EXPECT_NEAR(got, ref, kTol * std::max(1.0, std::abs(ref))) << what << " point " << k + 1;
}

struct Fixture {
  std::mt19937 gen{20};
  Batch b;
  std::vector<double> da, db, d;
  Fixture(int npts, int ncf, double fill) {
    b = dfttest::random_batch(gen, npts, ncf, fill, {0, npts / 2});
    da = dfttest::random_packed(gen, ncf);
    db = dfttest::random_packed(gen, ncf);
    d.resize(da.size());
    for (std::size_t i = 0; i < d.size(); ++i) d[i] = da[i] + db[i];
  }
};

// Every kernel of the family against the dense sums on random lists, with
// empty points; the Fock-build kernels at thrsh 0 take every term. In each
// form of the gradient points' kernel (plain, avx2).
class BatchDensityForms : public xaltest::EachKernelForm<> {};
XAL_KERNEL_FORMS(BatchDensityForms, xal::KernelForm::plain, xal::KernelForm::avx2);

TEST_P(BatchDensityForms, KernelsMatchDenseSums) {
  for (const auto& [npts, ncf, fill] : {std::tuple{50, 12, 0.6}, {7, 30, 0.3}, {1, 5, 1.0}}) {
    Fixture f(npts, ncf, fill);
    const Batch& b = f.b;
    const auto dmax = dfttest::row_max(ncf, f.d);
    const auto dmaxu = dfttest::row_max(ncf, f.da, &f.db);
    std::vector<double> rho(npts), rho2(npts), ra(npts), rb(npts), ra2(npts), rb2(npts);
    std::vector<double> g(3 * npts), g2(3 * npts), ga(3 * npts), gb(3 * npts), ga2(3 * npts),
        gb2(3 * npts);
    xal::RhoPtC(npts, ncf, b.ipt.data(), f.d.data(), b.val.data(), b.idx.data(), rho.data());
    xal::RhoFockC(npts, ncf, 0.0, b.ipt.data(), f.d.data(), dmax.data(), b.val.data(),
                  b.idx.data(), b.vmax.data(), rho2.data());
    xal::RhoPtU(npts, ncf, b.ipt.data(), f.da.data(), f.db.data(), b.val.data(), b.idx.data(),
                ra.data(), rb.data());
    xal::RhoFockU(npts, ncf, 0.0, b.ipt.data(), f.da.data(), f.db.data(), dmaxu.data(),
                  b.val.data(), b.idx.data(), b.vmax.data(), ra2.data(), rb2.data());
    std::vector<double> rt(npts);
    for (int k = 0; k < npts; ++k) rt[k] = ra[k] + rb[k];
    // thrsh 0 passes every point, also the empty ones (|0| >= 0)
    xal::DRhoPtC(npts, ncf, 0.0, b.ipt.data(), f.d.data(), b.val.data(), b.grd.data(),
                 b.idx.data(), rho.data(), g.data());
    xal::DRhoFockC(npts, ncf, 0.0, b.ipt.data(), f.d.data(), dmax.data(), b.val.data(),
                   b.grd.data(), b.idx.data(), b.vmax.data(), rho.data(), g2.data());
    xal::DRhoPtU(npts, ncf, 0.0, b.ipt.data(), f.da.data(), f.db.data(), b.val.data(),
                 b.grd.data(), b.idx.data(), rt.data(), ga.data(), gb.data());
    xal::DRhoFockU(npts, ncf, 0.0, b.ipt.data(), f.da.data(), f.db.data(), dmaxu.data(),
                   b.val.data(), b.grd.data(), b.idx.data(), b.vmax.data(), rt.data(), ga2.data(),
                   gb2.data());
    for (int k = 0; k < npts; ++k) {
      const double r = dfttest::dense_rho(b, f.d, k);
      expect_close(rho[k], r, "RhoPtC", k);
      expect_close(rho2[k], r, "RhoFockC", k);
      expect_close(ra[k], dfttest::dense_rho(b, f.da, k), "RhoPtU alpha", k);
      expect_close(rb[k], dfttest::dense_rho(b, f.db, k), "RhoPtU beta", k);
      expect_close(ra2[k], ra[k], "RhoFockU alpha", k);
      expect_close(rb2[k], rb[k], "RhoFockU beta", k);
      for (int c = 0; c < 3; ++c) {
        const double gr = dfttest::dense_drho(b, f.d, k, c);
        expect_close(g[3 * k + c], gr, "DRhoPtC", k);
        expect_close(g2[3 * k + c], gr, "DRhoFockC", k);
        const double gra = 2 * dfttest::dense_drho(b, f.da, k, c);
        const double grb = 2 * dfttest::dense_drho(b, f.db, k, c);
        expect_close(ga[3 * k + c], gra, "DRhoPtU alpha", k);
        expect_close(gb[3 * k + c], grb, "DRhoPtU beta", k);
        expect_close(ga2[3 * k + c], gra, "DRhoFockU alpha", k);
        expect_close(gb2[3 * k + c], grb, "DRhoFockU beta", k);
      }
    }
    // the listed empty points
    EXPECT_EQ(rho[0], 0.0);
    EXPECT_EQ(g[0], 0.0);
    EXPECT_EQ(rho2[npts / 2], 0.0);
  }
}

// A closed-shell matrix split into equal alpha and beta halves: each
// spin's open-shell gradient is the closed-shell gradient.
TEST(BatchDensity, HalvedMatrixGivesClosedShellGradient) {
  Fixture f(20, 10, 0.5);
  const Batch& b = f.b;
  std::vector<double> half(f.d.size());
  for (std::size_t i = 0; i < half.size(); ++i) half[i] = 0.5 * f.d[i];
  std::vector<double> rho(20), g(60), ga(60), gb(60);
  xal::RhoPtC(20, 10, b.ipt.data(), f.d.data(), b.val.data(), b.idx.data(), rho.data());
  xal::DRhoPtC(20, 10, 1e-10, b.ipt.data(), f.d.data(), b.val.data(), b.grd.data(), b.idx.data(),
               rho.data(), g.data());
  xal::DRhoPtU(20, 10, 1e-10, b.ipt.data(), half.data(), half.data(), b.val.data(), b.grd.data(),
               b.idx.data(), rho.data(), ga.data(), gb.data());
  for (int i = 0; i < 60; ++i) {
    EXPECT_NEAR(ga[i], g[i], 1e-14 * std::max(1.0, std::abs(g[i])));
    EXPECT_EQ(ga[i], gb[i]);
  }
}

// One point, two functions: phi = (0.5, 0.25), D = [[1, 0.5], [0.5, 0.25]]
// (packed 1, 0.5, 0.25), vmax 0.5; every number is exact in binary. With
// DMmax (1, 0.5) the screen products are 0.25 and 0.0625; with (0.25, 4)
// they are 0.0625 and 0.5, so the second entry passes alone and still
// takes its pair with the first.
TEST(BatchDensity, ScreenEdges) {
  const std::vector<int> ipt = {0, 2}, idx = {1, 2};
  const std::vector<double> val = {0.5, 0.25}, vmax = {0.5};
  const std::vector<double> d = {1.0, 0.5, 0.25};
  const double pair = 0.25 * (2 * 0.5 * 0.5 + 0.25 * 0.25);  // second entry's terms
  struct Case {
    std::vector<double> dmax;
    double thrsh;
    double rho;  // expected
  } cases[] = {
      {{1.0, 0.5}, 0.0625, 0.25 + pair},  // product equal to thrsh: taken
      {{1.0, 0.5}, 0.0626, 0.25},         // second entry fails
      {{1.0, 0.5}, 0.25, 0.25},           // first at equality
      {{1.0, 0.5}, 0.2501, 0.0},          // both fail
      {{0.25, 4.0}, 0.1, pair},           // only the later entry passes
  };
  for (const Case& c : cases) {
    double rho = -1, ra = -1, rb = -1;
    xal::RhoFockC(1, 2, c.thrsh, ipt.data(), d.data(), c.dmax.data(), val.data(), idx.data(),
                  vmax.data(), &rho);
    xal::RhoFockU(1, 2, c.thrsh, ipt.data(), d.data(), d.data(), c.dmax.data(), val.data(),
                  idx.data(), vmax.data(), &ra, &rb);
    EXPECT_EQ(rho, c.rho) << "thrsh " << c.thrsh;
    EXPECT_EQ(ra, c.rho) << "thrsh " << c.thrsh;
    EXPECT_EQ(rb, c.rho) << "thrsh " << c.thrsh;
  }
}

// The point test of the gradient kernels: an exact zero below thrsh however
// large the derivatives; a negative density of magnitude thrsh counts.
TEST(BatchDensity, GradientPointTest) {
  const std::vector<int> ipt = {0, 1}, idx = {1};
  const std::vector<double> val = {0.5}, grd = {100, -200, 300}, vmax = {0.5};
  const std::vector<double> d = {1.0}, dmax = {1.0};
  const double thrsh = 0.25;
  struct Case {
    double rho;
    bool zero;
  } cases[] = {{0.2499, true}, {0.25, false}, {-0.25, false}, {-0.2499, true}, {0.0, true}};
  for (const Case& c : cases) {
    std::vector<double> g(3, 7.0), gp(3, 7.0), ga(3, 7.0), gb(3, 7.0), gpa(3, 7.0), gpb(3, 7.0);
    xal::DRhoFockC(1, 1, thrsh, ipt.data(), d.data(), dmax.data(), val.data(), grd.data(),
                   idx.data(), vmax.data(), &c.rho, g.data());
    xal::DRhoPtC(1, 1, thrsh, ipt.data(), d.data(), val.data(), grd.data(), idx.data(), &c.rho,
                 gp.data());
    xal::DRhoFockU(1, 1, thrsh, ipt.data(), d.data(), d.data(), dmax.data(), val.data(),
                   grd.data(), idx.data(), vmax.data(), &c.rho, ga.data(), gb.data());
    xal::DRhoPtU(1, 1, thrsh, ipt.data(), d.data(), d.data(), val.data(), grd.data(), idx.data(),
                 &c.rho, gpa.data(), gpb.data());
    for (int i = 0; i < 3; ++i) {
      const double want = c.zero ? 0.0 : 0.5 * grd[i];
      EXPECT_EQ(g[i], want) << "rho " << c.rho;
      EXPECT_EQ(gp[i], want) << "rho " << c.rho;
      EXPECT_EQ(ga[i], 2 * want) << "rho " << c.rho;
      EXPECT_EQ(gpb[i], 2 * want) << "rho " << c.rho;
    }
  }
}

// Orbital kernels against the dense orbital sums; points below thr keep
// what the caller left in g.
TEST(BatchDensity, OrbitalKernels) {
  std::mt19937 gen(7);
  const int npts = 30, ncf = 14, nrow = 4;
  const Batch b = dfttest::random_batch(gen, npts, ncf, 0.5, {3});
  const auto m = dfttest::uniform(gen, std::size_t(nrow) * ncf, -1, 1);
  std::vector<double> psi(nrow * npts, 9.0), rho(npts), w3(3 * nrow), g(3 * npts, -5.0);
  xal::DPhiPt(npts, 0, b.ipt.data(), nrow, m.data(), b.val.data(), b.idx.data(), psi.data(),
              rho.data());
  std::vector<double> sorted = rho;
  std::nth_element(sorted.begin(), sorted.begin() + npts / 2, sorted.end());
  const double thr = sorted[npts / 2];
  xal::DPhiGPt(npts, 0, thr, b.ipt.data(), nrow, m.data(), b.grd.data(), b.idx.data(),
               rho.data(), psi.data(), w3.data(), g.data());
  int below = 0;
  for (int k = 0; k < npts; ++k) {
    expect_close(rho[k], dfttest::dense_orb_rho(b, m, nrow, k), "DPhiPt", k);
    for (int c = 0; c < 3; ++c) {
      if (rho[k] < thr)
        EXPECT_EQ(g[3 * k + c], -5.0) << "point " << k + 1;
      else
        expect_close(g[3 * k + c], dfttest::dense_orb_grad(b, m, nrow, k, c), "DPhiGPt", k);
    }
    below += rho[k] < thr;
  }
  EXPECT_GT(below, 0);
  EXPECT_EQ(rho[3], 0.0);
}

}  // namespace
