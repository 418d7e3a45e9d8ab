// The exchange-correlation part of the CPHF first-order Fock matrices
// (DFTCphfC/U with CphfXCC/U) on water in a small basis:
//  Response   F1 of each active perturbation against the central difference
//             in lambda (1e-4) of the landed Fock driver's Vxc[P + lambda
//             D1_k] on the same grid files (thrsh 1e-14), 1e-7 of max |F1|,
//             ids 2, 3, 9, 18, 20, 24, s = 3, a = 2; the inactive columns
//             of F1 untouched (and those of D1 NaN, so never read); open
//             shell per spin, a pure alpha perturbation changing F1 beta,
//             equal spins giving the closed-shell F1 (1e-10)
//  Contract   one function with a local kernel: the closed forms; a = 0 and
//             an empty batch touch nothing
//  Driver     new-grid flag set and clear give the same F1, batches of NB,
//             NB and 1 points the one batch's F1, a missing grid file stops,
//             the threshold line at print level 2 only, no point kept
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "dft/cphfxc.h"
#include "dft/gridfile.h"
#include "dft/tests/dens_fixture.h"
#include "dft/tests/xc_harness.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/units.h"
#include "tests/support/xaltest.h"

namespace {

using namespace dftfix;

constexpr int kS = 3, kA = 2, kL = 3 * kS, kNk = 3 * kA;

class CphfXc : public xch::WaterJob {
 protected:
  // Perturbation-column D1 (L per pair): the active columns changes within
  // the span of the orbitals of density d, the others NaN; one orbital set
  // per density.
  Vec columns(std::mt19937& gen, int nocc, double scale, std::vector<Vec>& cols) {
    const int ntri = int(h.ntri());
    Vec d1(std::size_t(kL * ntri), std::numeric_limits<double>::quiet_NaN());
    const Vec c = orbitals(gen, h.ncf(), nocc);
    std::uniform_real_distribution<double> u(-0.5, 0.5);
    cols.clear();
    for (int k = 0; k < kNk; ++k) {
      Vec m(std::size_t(nocc * nocc));
      for (int i = 0; i < nocc; ++i)
        for (int j = 0; j <= i; ++j) m[std::size_t(i * nocc + j)] = m[std::size_t(j * nocc + i)] = u(gen);
      cols.push_back(packed(h.ncf(), nocc, c, m));
      for (int p = 0; p < ntri; ++p) d1[std::size_t(kL * p + k)] = cols.back()[std::size_t(p)];
    }
    Vec mm(std::size_t(nocc * nocc), 0.0);
    for (int i = 0; i < nocc; ++i) mm[std::size_t(i * nocc + i)] = scale;
    density_ = packed(h.ncf(), nocc, c, mm);
    return d1;
  }
  Vec sentinel() const { return Vec(kL * h.ntri(), 0.125); }
  // Column k of F1.
  Vec column(const Vec& f1, int k) const {
    Vec c(h.ntri());
    for (std::size_t p = 0; p < c.size(); ++p) c[p] = f1[kL * p + std::size_t(k)];
    return c;
  }
  void expect_inactive_untouched(const Vec& f1) {
    for (std::size_t p = 0; p < h.ntri(); ++p)
      for (int k = kNk; k < kL; ++k) EXPECT_EQ(f1[kL * p + std::size_t(k)], 0.125);
  }
  Vec density_;
};

const int kIds[] = {2, 3, 9, 18, 20, 24};

TEST_F(CphfXc, ClosedShellResponseOfVxc) {
  const double lam = 1.0e-4;
  for (int id : kIds) {
    SCOPED_TRACE("id " + std::to_string(id));
    std::mt19937 gen(31 + id);
    std::vector<Vec> cols;
    const Vec d1 = columns(gen, 4, 2.0, cols);
    const Vec p = density_;
    Vec f1 = sentinel();
    for (std::size_t q = 0; q < h.ntri(); ++q)
      for (int k = 0; k < kNk; ++k) f1[kL * q + std::size_t(k)] = 0.0;
    h.cphf(id, true, p, {}, {kS, kA, 1, &d1, nullptr, &f1, nullptr});
    expect_inactive_untouched(f1);
    const auto all = h.all_atoms();
    for (int k = 0; k < kNk; ++k) {
      const Vec fp = h.fock(id, true, axpy(p, lam, cols[std::size_t(k)]), {}, all, false).fa;
      const Vec fm = h.fock(id, true, axpy(p, -lam, cols[std::size_t(k)]), {}, all, false).fa;
      const Vec an = column(f1, k);
      double m = 0.0, dev = 0.0;
      for (std::size_t q = 0; q < an.size(); ++q) {
        m = std::max(m, std::abs(an[q]));
        dev = std::max(dev, std::abs(an[q] - (fp[q] - fm[q]) / (2 * lam)));
      }
      EXPECT_LE(dev, 1e-7 * m) << "column " << k;
      RecordProperty("rel_" + std::to_string(id) + "_" + std::to_string(k), sci(dev / m));
    }
  }
}

TEST_F(CphfXc, OpenShellResponseOfVxc) {
  const double lam = 1.0e-4;
  for (int id : kIds) {
    SCOPED_TRACE("id " + std::to_string(id));
    std::mt19937 gen(7 + id);
    std::vector<Vec> ca, cb;
    const Vec d1a = columns(gen, 4, 1.0, ca);
    const Vec pa = density_;
    const Vec d1b = columns(gen, 3, 1.0, cb);
    const Vec pb = density_;
    Vec f1a = sentinel(), f1b = sentinel();
    for (Vec* f : {&f1a, &f1b})
      for (std::size_t q = 0; q < h.ntri(); ++q)
        for (int k = 0; k < kNk; ++k) (*f)[kL * q + std::size_t(k)] = 0.0;
    h.cphf(id, false, pa, pb, {kS, kA, 1, &d1a, &d1b, &f1a, &f1b});
    expect_inactive_untouched(f1a);
    expect_inactive_untouched(f1b);
    const auto all = h.all_atoms();
    for (int k = 0; k < kNk; ++k) {
      const auto fp = h.fock(id, false, axpy(pa, lam, ca[std::size_t(k)]), axpy(pb, lam, cb[std::size_t(k)]), all, false);
      const auto fm = h.fock(id, false, axpy(pa, -lam, ca[std::size_t(k)]), axpy(pb, -lam, cb[std::size_t(k)]), all, false);
      for (int spin = 0; spin < 2; ++spin) {
        const Vec an = column(spin == 0 ? f1a : f1b, k);
        const Vec& p = spin == 0 ? fp.fa : fp.fb;
        const Vec& m = spin == 0 ? fm.fa : fm.fb;
        double big = 0.0, dev = 0.0;
        for (std::size_t q = 0; q < an.size(); ++q) {
          big = std::max(big, std::abs(an[q]));
          dev = std::max(dev, std::abs(an[q] - (p[q] - m[q]) / (2 * lam)));
        }
        EXPECT_LE(dev, 1e-7 * big) << "column " << k << " spin " << spin;
      }
    }
  }
}

// D1 beta = 0 still changes F1 beta (the alpha-beta kernel); equal spins
// and halves of D1 give the closed-shell F1 in both spins. The open-shell
// density screen leaves the kernel out, the closed-shell one folds it in,
// so at a working thrsh the shells differ by their screens (up to 2.4e-7 of
// max |F1| at 1e-14, 1.5e-10 at 1e-18); at 1e-22 what is left is the
// identity (measured 3.8e-13 for SVWN, 6.3e-12 for B3LYP, where the
// kernels' own LYP cut-offs differ).
TEST_F(CphfXc, SpinCouplingAndEqualSpins) {
  h.thrsh = 1e-22;
  for (int id : {2, 3, 20}) {
    SCOPED_TRACE("id " + std::to_string(id));
    std::mt19937 gen(3 + id);
    std::vector<Vec> cols;
    const Vec d1 = columns(gen, 4, 2.0, cols);
    const Vec p = density_;
    Vec fc(kL * h.ntri(), 0.0);
    h.cphf(id, true, p, {}, {kS, kA, 1, &d1, nullptr, &fc, nullptr});
    Vec half = p, d1h = d1;
    for (double& x : half) x *= 0.5;
    for (double& x : d1h) x *= 0.5;
    Vec fa(kL * h.ntri(), 0.0), fb(kL * h.ntri(), 0.0);
    h.cphf(id, false, half, half, {kS, kA, 0, &d1h, &d1h, &fa, &fb});
    double m = 0.0;
    for (double x : fc) m = std::max(m, std::abs(x));
    for (std::size_t q = 0; q < h.ntri(); ++q)
      for (int k = 0; k < kNk; ++k) {
        const std::size_t at = kL * q + std::size_t(k);
        EXPECT_NEAR(fa[at], fc[at], 1e-10 * m);
        EXPECT_NEAR(fb[at], fc[at], 1e-10 * m);
      }
    Vec zero(d1.size(), 0.0), ga(kL * h.ntri(), 0.0), gb(kL * h.ntri(), 0.0);
    h.cphf(id, false, half, half, {kS, kA, 0, &d1h, &zero, &ga, &gb});
    double mb = 0.0;
    for (double x : gb) mb = std::max(mb, std::abs(x));
    EXPECT_GT(mb, 1e-3 * m);
  }
}

// One spin only (P beta = 0, as an H atom has): the Slater second
// derivative of the empty spin has no finite value and is taken as 0, so
// F1 stays finite.
TEST_F(CphfXc, OneSpinStaysFinite) {
  for (int id : {1, 2, 20}) {
    SCOPED_TRACE("id " + std::to_string(id));
    std::mt19937 gen(9);
    std::vector<Vec> cols;
    const Vec d1 = columns(gen, 3, 1.0, cols);
    const Vec pa = density_, zero(pa.size(), 0.0), d1b(d1.size(), 0.0);
    Vec fa(kL * h.ntri(), 0.0), fb(kL * h.ntri(), 0.0);
    h.cphf(id, false, pa, zero, {kS, kA, 1, &d1, &d1b, &fa, &fb});
    double m = 0.0;
    for (std::size_t q = 0; q < h.ntri(); ++q)
      for (int k = 0; k < kNk; ++k) {
        EXPECT_TRUE(std::isfinite(fa[kL * q + std::size_t(k)]));
        EXPECT_TRUE(std::isfinite(fb[kL * q + std::size_t(k)]));
        m = std::max(m, std::abs(fa[kL * q + std::size_t(k)]));
      }
    EXPECT_GT(m, 0.0);
  }
}

// One function, one point, a local kernel: rho1(k) = w f D1(k) phi^2 / 2 and
// F1(k) += rho1(k) phi^2 (closed shell); open shell with the full first-
// order densities and the alpha-beta coupling. a = 0 and nq = 0 add
// nothing.
TEST_F(CphfXc, OneFunctionClosedForms) {
  const int ipt[2] = {0, 1}, idx[1] = {1}, keep[1] = {1};
  const double w[1] = {0.7}, phi[1] = {0.9}, vmax[1] = {0.9};
  double raa[1] = {-2.0}, rbb[1] = {-1.5}, rab[1] = {0.4}, zero[1] = {0.0};
  xal::KernArraysC kc{zero, raa, zero, zero, zero, zero, zero, zero, zero, zero, zero, zero};
  xal::KernArraysU ku{zero, zero, raa, rbb, rab, zero, zero, zero, zero, zero,
                      zero, zero, zero, zero, zero, zero, zero, zero, zero, zero};
  const double d1[3] = {0.3, -0.2, 0.5}, d1b[3] = {0.1, 0.05, -0.4}, dhat[1] = {0.5};
  const double p4 = std::pow(phi[0], 4);
  std::vector<double> work(19 * 3), f1(3, 0.0);
  xal::CphfXCC(2, 1, ipt, 1, 1, 1e-14, w, kc, d1, dhat, nullptr, phi, nullptr, idx, vmax, keep,
               work.data(), f1.data());
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(f1[std::size_t(k)], 0.5 * w[0] * raa[0] * d1[k] * p4, 1e-15);
  std::vector<double> fa(3, 0.0), fb(3, 0.0);
  xal::CphfXCU(2, 1, ipt, 1, 1, 1e-14, w, ku, d1, d1b, dhat, nullptr, nullptr, phi, nullptr, idx,
               vmax, keep, work.data(), fa.data(), fb.data());
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(fa[std::size_t(k)], w[0] * (raa[0] * d1[k] + rab[0] * d1b[k]) * p4, 1e-15);
    EXPECT_NEAR(fb[std::size_t(k)], w[0] * (rab[0] * d1[k] + rbb[0] * d1b[k]) * p4, 1e-15);
  }
  const std::vector<double> before = f1;
  xal::CphfXCC(2, 1, ipt, 1, 0, 1e-14, w, kc, d1, dhat, nullptr, phi, nullptr, idx, vmax, keep,
               nullptr, f1.data());
  xal::CphfXCC(9, 0, ipt, 1, 1, 1e-14, w, kc, d1, dhat, nullptr, phi, nullptr, idx, vmax, keep,
               nullptr, f1.data());
  xal::CphfXCU(2, 1, ipt, 1, 0, 1e-14, w, ku, d1, d1b, dhat, nullptr, nullptr, phi, nullptr, idx,
               vmax, keep, nullptr, f1.data(), f1.data());
  EXPECT_EQ(f1, before);
}

// The driver: the grid files of every atom are written and read back with
// the same F1; batch sizes of NB, NB and 1 points against one batch; no
// point kept (a zero density) adds nothing; print levels; a missing file.
TEST_F(CphfXc, DriverFilesBatchesAndPrints) {
  std::mt19937 gen(5);
  std::vector<Vec> cols;
  const Vec d1 = columns(gen, 4, 2.0, cols);
  const Vec p = density_;
  Vec f0(kL * h.ntri(), 0.0), f1 = f0, f2 = f0;
  h.cphf(20, true, p, {}, {kS, kA, 1, &d1, nullptr, &f0, nullptr});
  for (const char* n : {"job.grid.001", "job.grid.002", "job.grid.003"})
    EXPECT_TRUE(std::filesystem::exists(dir / n)) << n;
  h.cphf(20, true, p, {}, {kS, kA, 0, &d1, nullptr, &f1, nullptr});
  EXPECT_EQ(f1, f0);
  // Atom 1's grid: batches of (n-1)/2, (n-1)/2 and 1 points, and one batch.
  gridfix::Molecule m(kWater, {8, 1, 1});
  const int npts = m.grid(1, h.nrad, h.lang, 1.0);
  ASSERT_EQ(npts % 2, 0);
  std::vector<double> xg(3 * std::size_t(npts - 1)), wg(std::size_t(npts - 1));
  std::copy_n(m.xg.begin(), xg.size(), xg.begin());
  std::copy_n(m.wg.begin(), wg.size(), wg.begin());
  for (int atom = 1; atom <= 3; ++atom) xal::WrGRID(xal::AtomFileName("grid", atom), npts - 1, xg.data(), wg.data());
  Vec fa = f0, fb = f0;
  std::fill(fa.begin(), fa.end(), 0.0);
  std::fill(fb.begin(), fb.end(), 0.0);
  h.nbatch = (npts - 2) / 2;
  h.cphf(20, true, p, {}, {kS, kA, 0, &d1, nullptr, &fa, nullptr});
  h.nbatch = npts;
  h.cphf(20, true, p, {}, {kS, kA, 0, &d1, nullptr, &fb, nullptr});
  double big = 0.0;
  for (double x : fb) big = std::max(big, std::abs(x));
  ASSERT_GT(big, 0.0);
  for (std::size_t i = 0; i < fa.size(); ++i) EXPECT_NEAR(fa[i], fb[i], 1e-13 * big);
  h.nbatch = 50;
  // Nothing kept: F1 stays 0.
  Vec none = f0;
  std::fill(none.begin(), none.end(), 0.0);
  h.cphf(20, true, Vec(p.size(), 0.0), {}, {kS, kA, 0, &d1, nullptr, &none, nullptr});
  for (double x : none) EXPECT_EQ(x, 0.0);
  // The threshold line at print level 2, not at 1 (thrsh 1e-12: thint 1e-7).
  h.thrsh = 1.0e-12;
  const std::string line = " ** DFT thresholds  thrsh: 1.0E-12 thint: 1.0E-07";
  for (int lev : {1, 2}) {
    h.iprint = lev;
    const std::size_t before = output().size();
    h.cphf(2, true, p, {}, {kS, kA, 0, &d1, nullptr, &f2, nullptr});
    const std::string o = output().substr(before);
    EXPECT_EQ(o.find(line) != std::string::npos, lev == 2) << o;
  }
  // A grid file that is not there stops the job.
  std::filesystem::remove(dir / "job.grid.002");
  const auto t = xaltest::expect_termination(
      [&] { h.cphf(2, true, p, {}, {kS, kA, 0, &d1, nullptr, &f2, nullptr}); });
  EXPECT_NE(output().find("Error Reading Grid file"), std::string::npos);
}

}  // namespace
