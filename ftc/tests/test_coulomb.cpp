// The Coulomb potential of a grid density: Gaussian charges against their
// closed forms (self energy sqrt(p / 2 pi), pair energy erf(sqrt(mu) R)/R)
// on the set-up's grids, and the same convolution from FFTW's 3-D real
// transform of the whole padded box.
#include <fftw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "framework/pool.h"
#include "ftc/coulomb.h"
#include "ftc/ftcgrid.h"
#include "ftc/tests/fft_ref.h"
#include "ftc/tests/ftc_basis.h"
#include "tests/support/xaltest.h"

namespace {

using namespace xal;
using ftctest::TestBasis;

// Checks coulomb_on_grid in two ways: energies of Gaussian charges against closed forms, and raw
// output against a plain FFTW convolution with the same kernel. The energy tests let the set-up
// choose the grid and go through potential(), which divides by the number of padded points. The
// FFTW tests build small grids by hand with box_grid and compare the unnormalised values from
// ours() directly. Densities and potentials are stored with z fastest, then y, then x, over the
// density region only; the padding exists just inside the convolution.
class Coulomb : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(20000000);
  }
};

// A normalised Gaussian charge of exponent p at c on the density region.
std::vector<double> gaussian_charge(const FtcGrid& g, double p, const std::array<double, 3>& c) {
  // The factor (p/pi)^(3/2) makes the charge integrate to 1, which the closed forms of the
  // energies assume.
  std::vector<double> rho(std::size_t(g.npw()));
  const double h = 1.0 / g.griddens, norm = std::pow(p / M_PI, 1.5);
  for (int ix = 0; ix < g.npwx; ++ix)
    for (int iy = 0; iy < g.npwy; ++iy)
      for (int iz = 0; iz < g.npwz; ++iz) {
        const double dx = g.Lxmin + ix * h - c[0], dy = g.Lymin + iy * h - c[1], dz = g.Lzmin + iz * h - c[2];
        rho[std::size_t(iz + g.npwz * (iy + g.npwy * std::size_t(ix)))] = norm * std::exp(-p * (dx * dx + dy * dy + dz * dz));
      }
  return rho;
}

// The potential (scaled back by 1 / (Nx Ny Nz)) of rho.
std::vector<double> potential(const FtcGrid& g, const std::vector<double>& rho) {
  PoolMark mark;
  CoulombWork w = coulomb_work(g);
  // The transform works in place, so it gets a copy and the caller's rho can still be used in the
  // energy sum.
  std::vector<double> v = rho;
  coulomb_on_grid(g, v, w);
  const double scale = 1.0 / double(g.npwe());
  for (double& x : v) x *= scale;
  return v;
}

// The set-up's grid for the shells of tb at the SCF's final settings.
FtcGrid final_grid(const TestBasis& tb) {
  FtcGrid g;
  // The box has to be laid first, since ftc_gridsize takes its input from g alone.
  ftctest::lay_box(tb, g, 3.75, 7, 7);
  ftc_gridsize(g);
  return g;
}

// Summed in long double, so that rounding over the many grid points stays well below the tightest
// tolerances. b must be at least as long as a.
double dot(const std::vector<double>& a, const std::vector<double>& b) {
  long double s = 0;
  for (std::size_t i = 0; i < a.size(); ++i) s += (long double)a[i] * b[i];
  return double(s);
}

TEST_F(Coulomb, SelfEnergyOfAGaussianCharge) {
  // Shell exponent alpha, charge exponent p = 2 alpha, centred off the grid.
  struct Case {
    double alpha, rel;
  };
  // At the grid's highest wave number, pi 3.75 = 11.8, the transform exp(-k^2/4p) of the charge
  // has fallen to about 3e-10 for alpha 0.79 (p = 1.58) but only to 4e-3 for alpha 3.13 (p =
  // 6.26). The steepest charge therefore gets the wider tolerance.
  for (const Case& c : {Case{0.3, 1e-10}, Case{0.79, 1e-10}, Case{3.13, 1e-6}}) {
    PoolMark mark;
    TestBasis tb;
    const std::array<double, 3> at = {0.123, -0.217, 0.311};
    tb.add(1, at[0], at[1], at[2], {c.alpha});
    const FtcGrid g = final_grid(tb);
    // coulomb_on_grid refuses an odd length along x, so the set-up has to deliver an even one.
    EXPECT_EQ(g.npwxe % 2, 0);
    // The product of two s functions of exponent alpha on one centre has exponent 2 alpha.
    const double p = 2 * c.alpha, h = 1.0 / g.griddens;
    const auto rho = gaussian_charge(g, p, at);
    // Half the integral of density times potential, with h^3 as the volume of a grid point. For
    // alpha 0.3, p is 0.6 and the reference 0.3090.
    const double e = 0.5 * h * h * h * dot(rho, potential(g, rho));
    const double ref = std::sqrt(p / (2 * M_PI));
    EXPECT_NEAR(e / ref, 1.0, c.rel) << "alpha " << c.alpha << " grid " << g.npwxe << "x" << g.npwye << "x" << g.npwze;
  }
}

TEST_F(Coulomb, PairEnergyOfTwoGaussianCharges) {
  TestBasis tb;
  const std::array<double, 3> a = {0.11, 0.07, -0.13}, b = {a[0] + 2.4, a[1] + 3.2, a[2]};  // 4 bohr apart
  tb.add(1, a[0], a[1], a[2], {0.79}).add(1, b[0], b[1], b[2], {0.3});
  const FtcGrid g = final_grid(tb);
  // The charge exponents are twice the shell exponents 0.79 and 0.3 for which the box was laid. mu
  // is about 0.435, which puts the energy some 5e-5 below the point-charge value 1/4, far more
  // than the tolerance.
  const double p1 = 1.58, p2 = 0.6, mu = p1 * p2 / (p1 + p2), h = 1.0 / g.griddens;
  const auto rho1 = gaussian_charge(g, p1, a), rho2 = gaussian_charge(g, p2, b);
  // No factor 1/2 here: the energy is between two different charges, and the pair is counted once.
  const double e12 = h * h * h * dot(rho1, potential(g, rho2));
  EXPECT_NEAR(e12, std::erf(std::sqrt(mu) * 4.0) / 4.0, 1e-12);
}

// ------------------------------------------------ against FFTW in 3-D

struct Box {
  // D is the extent of the density region in points, N that of the padded box around it.
  int Dx, Dy, Dz, Nx, Ny, Nz;
};

// Fills the sizes directly, without the set-up. At 2 points per unit length the edges are N/2, and
// R becomes the radius at which the kernel is cut off.
FtcGrid box_grid(const Box& b, double R) {
  FtcGrid g;
  g.griddens = 2.0;
  g.npwx = b.Dx, g.npwy = b.Dy, g.npwz = b.Dz;
  g.npwxe = b.Nx, g.npwye = b.Ny, g.npwze = b.Nz;
  g.PLDmax = R;
  g.Lxe = b.Nx / 2.0, g.Lye = b.Ny / 2.0, g.Lze = b.Nz / 2.0;
  return g;
}

// FFTW's real transform of the whole padded box, the kernel (without the
// k = 0 term when `origin` is false), the inverse; the region cut out.
std::vector<double> fftw_convolution(const FtcGrid& g, const std::vector<double>& rho, bool origin) {
  const int Nx = g.npwxe, Ny = g.npwye, Nz = g.npwze, Nzh = Nz / 2 + 1;
  // The same offsets place the density and cut the result out, so their rounding (24 and 9 give 7)
  // does not affect the values.
  const int ox = (Nx - g.npwx) / 2, oy = (Ny - g.npwy) / 2, oz = (Nz - g.npwz) / 2;
  std::vector<double> box(std::size_t(Nx) * Ny * Nz, 0.0), out(box.size());
  std::vector<fftw_complex> spec(std::size_t(Nx) * Ny * Nzh);
  auto at = [&](int x, int y, int z) { return std::size_t(z + Nz * (y + std::size_t(Ny) * x)); };
  for (int x = 0; x < g.npwx; ++x)
    for (int y = 0; y < g.npwy; ++y)
      for (int z = 0; z < g.npwz; ++z)
        box[at(x + ox, y + oy, z + oz)] = rho[std::size_t(z + g.npwz * (y + g.npwy * std::size_t(x)))];
  fftw_plan f = fftw_plan_dft_r2c_3d(Nx, Ny, Nz, box.data(), spec.data(), FFTW_ESTIMATE);
  fftw_execute(f);
  fftw_destroy_plan(f);
  const long double pi = 3.141592653589793238462643383279502884L, R = g.PLDmax;
  // Wraps the upper half to negative frequencies: for n = 24, index 13 becomes -11. The sign
  // chosen at n/2 is immaterial, as only squares are used.
  auto freq = [](int i, int n) { return i <= n / 2 ? i : i - n; };
  for (int x = 0; x < Nx; ++x)
    for (int y = 0; y < Ny; ++y)
      for (int z = 0; z < Nzh; ++z) {
        const long double kx = 2 * pi * freq(x, Nx) / g.Lxe, ky = 2 * pi * freq(y, Ny) / g.Lye, kz = 2 * pi * z / g.Lze;
        const long double k2 = kx * kx + ky * ky + kz * kz;
        // The transform of 1/r cut off at R. At k = 0 the quotient is 0/0, so its limit is written
        // out: 1 - cos(kR) tends to k^2 R^2/2, which gives 2 pi R^2.
        const long double K = k2 == 0 ? (origin ? 2 * pi * R * R : 0) : 4 * pi * (1 - std::cos(std::sqrt(k2) * R)) / k2;
        fftw_complex& c = spec[std::size_t(z + Nzh * (y + std::size_t(Ny) * x))];
        c[0] = double(c[0] * K);
        c[1] = double(c[1] * K);
      }
  // The inverse may overwrite spec, which is not read again. Its output keeps the factor Nx Ny Nz,
  // as the values from ours() do.
  fftw_plan b = fftw_plan_dft_c2r_3d(Nx, Ny, Nz, spec.data(), out.data(), FFTW_ESTIMATE);
  fftw_execute(b);
  fftw_destroy_plan(b);
  std::vector<double> v(rho.size());
  for (int x = 0; x < g.npwx; ++x)
    for (int y = 0; y < g.npwy; ++y)
      for (int z = 0; z < g.npwz; ++z)
        v[std::size_t(z + g.npwz * (y + g.npwy * std::size_t(x)))] = out[at(x + ox, y + oy, z + oz)];
  return v;
}

std::vector<double> ours(const FtcGrid& g, const std::vector<double>& rho, bool dirty_work = false) {
  PoolMark mark;
  CoulombWork w = coulomb_work(g);
  if (dirty_work) {
    // Work that the routine fills itself may hold anything.
    for (auto* a : {&w.cplane, &w.ak2y, &w.ak2z}) std::fill(a->begin(), a->end(), std::numeric_limits<double>::quiet_NaN());
  }
  std::vector<double> v = rho;
  coulomb_on_grid(g, v, w);
  return v;
}

double max_abs(const std::vector<double>& v) {
  double m = 0;
  for (double x : v) m = std::max(m, std::abs(x));
  return m;
}

const std::vector<Box>& boxes() {
  static const std::vector<Box> b = {
      {9, 10, 12, 24, 20, 30}, {7, 9, 11, 16, 18, 20}, {10, 9, 8, 20, 18, 16}, {1, 4, 5, 2, 8, 10}, {2, 3, 3, 2, 6, 6}};
  return b;
}

TEST_F(Coulomb, SameConvolutionAsAThreeDimensionalFftw) {
  for (const Box& b : boxes()) {
    const FtcGrid g = box_grid(b, 2.5);
    const auto rho = ffttest::random_values(std::size_t(g.npw()), std::uint32_t(b.Dx * 100 + b.Nz));
    const auto ref = fftw_convolution(g, rho, true);
    const auto got = ours(g, rho);
    EXPECT_LE(ffttest::max_diff(got, ref), 1e-12 * max_abs(ref)) << b.Dx << "x" << b.Dy << "x" << b.Dz << " in " << b.Nx;
    // The k = 0 term adds 2 pi R^2 times the sum of the density everywhere.
    const auto ref0 = fftw_convolution(g, rho, false);
    long double sum = 0;
    for (double x : rho) sum += x;
    std::vector<double> diff(got.size());
    for (std::size_t i = 0; i < got.size(); ++i) diff[i] = got[i] - ref0[i];
    // The k = 0 coefficient is the plain sum of rho, and without normalisation it reaches each
    // point undivided.
    const double k0 = double(2 * M_PI * 2.5 * 2.5 * sum);
    for (double d : diff) EXPECT_NEAR(d, k0, 1e-12 * max_abs(ref)) << b.Nx;
    // Work the routine fills itself never reaches the result.
    const auto dirty = ours(g, rho, true);
    // Compared bit by bit, since the same operations on the same input must give identical
    // doubles.
    EXPECT_EQ(0, std::memcmp(dirty.data(), got.data(), got.size() * sizeof(double)));
  }
}

TEST_F(Coulomb, ZeroDensityAndOnePointDensity) {
  const FtcGrid g = box_grid({9, 10, 12, 24, 20, 30}, 3.0);
  const std::vector<double> zero(std::size_t(g.npw()), 0.0);
  EXPECT_EQ(ours(g, zero), zero);
  // A density at one grid point gives a response even about that point.
  std::vector<double> rho = zero;
  const int px = 4, py = 5, pz = 6;
  auto at = [&](int x, int y, int z) { return std::size_t(z + g.npwz * (y + g.npwy * std::size_t(x))); };
  rho[at(px, py, pz)] = 1.0;
  const auto v = ours(g, rho);
  const double tol = 1e-13 * max_abs(v);
  // The kernel depends on k^2 only, so points mirrored through the source must agree. With the
  // source at (4, 5, 6) in a 9 x 10 x 12 region these ranges stay inside; the bounds check matters
  // if the sizes are changed.
  for (int dx = -4; dx <= 4; ++dx)
    for (int dy = -4; dy <= 4; ++dy)
      for (int dz = -5; dz <= 5; ++dz) {
        const int x1 = px + dx, y1 = py + dy, z1 = pz + dz, x2 = px - dx, y2 = py - dy, z2 = pz - dz;
        if (std::min({x1, x2, y1, y2, z1, z2}) < 0 || std::max(x1, x2) >= g.npwx || std::max(y1, y2) >= g.npwy ||
            std::max(z1, z2) >= g.npwz)
          continue;
        EXPECT_NEAR(v[at(x1, y1, z1)], v[at(x2, y2, z2)], tol) << dx << " " << dy << " " << dz;
      }
}

TEST_F(Coulomb, RefusesAnOddLengthAlongX) {
  // Only the x length, 9, is odd, so y and z cannot be what is refused. The work is taken outside
  // the checked call, which leaves coulomb_on_grid as the one place where the termination may
  // happen.
  const FtcGrid g = box_grid({3, 4, 4, 9, 8, 8}, 1.0);
  std::vector<double> rho(std::size_t(g.npw()), 1.0);
  PoolMark mark;
  CoulombWork w = coulomb_work(g);
  xaltest::expect_termination([&] { coulomb_on_grid(g, rho, w); });
}

}  // namespace
