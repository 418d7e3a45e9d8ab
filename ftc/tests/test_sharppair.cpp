// The pairs of one sharp-grid record with the sharp shell's partners, on a
// hand-made 16^3 grid at 2 points per bohr: against the decoded record
// times the (switched) partner functions evaluated directly (1e-12), for
// the switching widths 4 and 10 and without switching; partners numbered
// below and above the sharp function; a zero or negative scale; windows of
// one line or one point; a plane outside the outer box; the switching
// factors of the y and z tables.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ftc/gridline.h"
#include "ftc/sharppair.h"
#include "ftc/tests/ftc_funcs.h"
#include "tests/support/xaltest.h"

namespace {

using namespace xal;
using ftctest::TestBasis;

std::size_t pk(int a, int b) {
  const int hi = std::max(a, b), lo = std::min(a, b);
  return std::size_t(hi * (hi - 1) / 2 + lo - 1);
}

// The edge factor at distance t (lines) outside the inner box, width w.
double edge(double t, double w) {
  const double u = 1 - t / w;  // 1 at the inner face, 0 at the outer
  return 20 * std::pow(u, 3) - 45 * std::pow(u, 4) + 36 * std::pow(u, 5) - 10 * std::pow(u, 6);
}
double factor(int i, int lo, int hi, double w) { return i < lo ? edge(lo - i, w) : i > hi ? edge(i - hi, w) : 1.0; }

// Shells: 1 s (partner, function 1), 2 p sharp (functions 2-4), 3 d6
// (partner, 5-10), 4 s missed by plane 8 (one line), 5 s one z point wide.
struct Fixture {
  TestBasis tb;
  FtcGrid g;
  std::vector<double> fy, fz;
  std::vector<PoolWord> oy, oz;
  FtcPlaneTables t;
  const int ranges[5][6] = {{3, 13, 3, 13, 3, 13}, {2, 14, 2, 14, 2, 14}, {4, 12, 4, 12, 4, 12},
                            {2, 8, 2, 4, 2, 4}, {3, 13, 3, 13, 7, 7}};
  Fixture(int icorecut, double w) {
    tb.add(1, 0.1, -0.2, 0.3, {0.4, 0.9}, {0.7, 0.3})
        .add(2, 0.0, 0.0, 0.0, {9.0}, {6.0})
        .add(5, -0.3, 0.2, 0.1, {0.6}, {2.4})
        .add(1, 0.0, 0.0, 0.0, {0.5})
        .add(1, 0.0, 0.0, 0.0, {0.5});
    g.ncs = 5;
    g.griddens = 2.0;
    g.Lxmin = g.Lymin = g.Lzmin = -4.0;
    g.npwx = g.npwy = g.npwz = 16;
    g.icorecut = icorecut;
    g.switching.set(w);
    g.ISHARPNESS.take(5);
    g.IGRIDRANGES.take(6, 5);
    g.IGRIDRANGES2.take(6, 5);
    for (int s = 1; s <= 5; ++s) {
      g.ISHARPNESS(s) = s == 2 ? 3 : 1;
      for (int k = 1; k <= 6; ++k) g.IGRIDRANGES(k, s) = g.IGRIDRANGES2(k, s) = ranges[s - 1][k - 1];
    }
    g.ncspl = 1;
    g.ICSSHARPS.take(1);
    g.ICSSHARPS(1) = 2;
    g.maxsharpovs = 5;
    g.NSHARPOVS.take(1);
    g.NSHARPOVS(1) = 5;
    g.ISHARPOVS.take(5, 1);
    for (int k = 1; k <= 5; ++k) g.ISHARPOVS(k, 1) = k;
    g.ISHARPGRIDRANGE1.take(6, 1);
    g.ISHARPGRIDRANGE2.take(6, 1);
    for (int k = 1; k <= 6; ++k) {
      g.ISHARPGRIDRANGE1(k, 1) = k % 2 ? 6 : 10;
      g.ISHARPGRIDRANGE2(k, 1) = k % 2 ? std::max(2, 6 - int(w)) : std::min(14, 10 + int(w));
    }
    const std::vector<int> list = {1, 3, 4, 5};
    const ListBox box = ftc_listbox(list, tb.view(), g.IGRIDRANGES);
    fy.resize(std::size_t(box.nfytab));
    fz.resize(std::size_t(box.nfztab));
    oy.resize(std::size_t(box.nprimx));
    oz.resize(std::size_t(box.nprimx));
    ftc_yzfactors(list, tb.view(), g.IGRIDRANGES, g, fy, fz, oy, oz);
    t = {tb.view(), &g, fy, fz, oy, oz};
  }
  double coord(int i) const { return -4.0 + (i - 1) * 0.5; }
};

class SharpPair : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(100000);
  }
};

TEST_F(SharpPair, RecordPairsAgainstTheFunctions) {
  struct Case {
    int icorecut;
    double w, rscale;
    int ifun;
  };
  for (const Case c : {Case{1, 4, 3.5e8, 3}, Case{1, 10, 2.0e9, 2}, Case{0, 4, 7.0e8, 4}, Case{1, 4, 0.0, 3},
                       Case{1, 4, -1.0, 3}}) {
    SCOPED_TRACE(c.icorecut * 100 + c.w);
    Fixture f(c.icorecut, c.w);
    const FtcGrid& g = f.g;
    // The record box of the sharp shell (icorecut 1: cut to the outer box).
    int box[6];
    for (int k = 1; k <= 6; ++k) {
      box[k - 1] = g.IGRIDRANGES2(k, 2);
      if (c.icorecut == 1)
        box[k - 1] = k % 2 ? std::max(box[k - 1], g.ISHARPGRIDRANGE2(k, 1)) : std::min(box[k - 1], g.ISHARPGRIDRANGE2(k, 1));
    }
    const int nyr = box[3] - box[2] + 1, nzr = box[5] - box[4] + 1, ix = 8;
    std::vector<int> rec(std::size_t(nyr * nzr));
    for (std::size_t k = 0; k < rec.size(); ++k) rec[k] = int((k * 7919) % 2001) * 1000000 - 1000000000;
    FtcSharpRecord r;
    r.sgrec = rec;
    r.nyr = nyr;
    r.nzr = nzr;
    r.iy1r = box[2];
    r.iy2r = box[3];
    r.iz1r = box[4];
    r.ix = ix;
    r.xpl = f.coord(ix);
    r.yrec = f.coord(box[2]);
    r.isharp = 1;
    r.ifun = c.ifun;
    r.rscale = c.rscale;
    const int ncf = f.tb.nfun;
    std::vector<double> dens(std::size_t(ncf * (ncf + 1) / 2));
    for (std::size_t k = 0; k < dens.size(); ++k) dens[k] = std::sin(0.37 * double(k) + 0.1);
    std::vector<double> rho(256, 0.5), pot(256), fock(dens.size(), 0.25), wy(16), wz(16);
    for (std::size_t k = 0; k < pot.size(); ++k) pot[k] = 1.0 + 0.3 * std::cos(0.21 * double(k));
    // The planes from the record's first line on.
    const std::size_t at = std::size_t((box[2] - 1) * 16);
    ftc_sharpgf(f.t, r, dens, rho.data() + at, pot.data() + at, fock, wy, wz);
    // The reference: partners 1 and 3 on their windows.
    std::vector<double> rref(256, 0.5), fref(dens.size(), 0.25), rabs(256), fabs_(dens.size());
    for (int K : {1, 3}) {
      const int* R = f.ranges[K - 1];
      int y1 = R[2], y2 = R[3];
      ftc_sphclip(y1, y2, R[0], ix);
      int ylo = std::max(y1, box[2]), yhi = std::min(y2, box[3]), zlo = R[4], zhi = R[5];
      if (c.icorecut == 1) {
        ylo = std::max(ylo, g.ISHARPGRIDRANGE2(3, 1));
        yhi = std::min(yhi, g.ISHARPGRIDRANGE2(4, 1));
        zlo = std::max(zlo, g.ISHARPGRIDRANGE2(5, 1));
        zhi = std::min(zhi, g.ISHARPGRIDRANGE2(6, 1));
      }
      const int f1 = f.tb.inx[std::size_t(12 * (K - 1) + 10)] + 1, fn = f.tb.inx[std::size_t(12 * (K - 1) + 9)];
      for (int iy = ylo; iy <= yhi; ++iy)
        for (int iz = zlo; iz <= zhi; ++iz) {
          const double q = rec[std::size_t((iy - box[2]) * nzr + iz - box[4])];
          double s = c.rscale > 0 ? 2 * q / c.rscale : 0.0;
          if (c.icorecut == 1) {
            const auto A = [&](int k) { return g.ISHARPGRIDRANGE1(k, 1); };
            s *= factor(ix, A(1), A(2), c.w) * factor(iy, A(3), A(4), c.w) * factor(iz, A(5), A(6), c.w);
          }
          const std::size_t p = std::size_t((iy - 1) * 16 + iz - 1);
          for (int nu = f1; nu <= fn; ++nu) {
            const double v = s * ftctest::basis_value(f.tb, nu, f.coord(ix), f.coord(iy), f.coord(iz));
            rref[p] += dens[pk(c.ifun, nu)] * v;
            rabs[p] += std::abs(dens[pk(c.ifun, nu)] * v);
            fref[pk(c.ifun, nu)] += pot[p] * v;
            fabs_[pk(c.ifun, nu)] += std::abs(pot[p] * v);
          }
        }
    }
    for (std::size_t k = 0; k < rho.size(); ++k) EXPECT_NEAR(rho[k], rref[k], 1e-12 * rabs[k] + 1e-15) << k;
    for (std::size_t k = 0; k < fock.size(); ++k) EXPECT_NEAR(fock[k], fref[k], 1e-12 * fabs_[k] + 1e-15) << k;
    if (c.rscale > 0) {
      EXPECT_NE(fock[pk(c.ifun, 1)], 0.25);   // a partner numbered below
      EXPECT_NE(fock[pk(c.ifun, 7)], 0.25);   // and one above
    }
    // Shells 4 and 5 (one line, one point) and the sharp shell add nothing.
    for (int nu : {2, 3, 4, 11, 12})
      if (nu != c.ifun) { EXPECT_EQ(fock[pk(c.ifun, nu)], 0.25) << nu; }
  }
}

TEST_F(SharpPair, APlaneOutsideTheOuterBoxAndTheSwitchedTables) {
  Fixture f(1, 4);
  std::vector<int> rec(169, 1000);
  FtcSharpRecord r;
  r.sgrec = rec;
  r.nyr = r.nzr = 13;
  r.iy1r = r.iz1r = 2;
  r.iy2r = 14;
  r.ix = 1;  // the outer box starts at 2
  r.xpl = f.coord(1);
  r.yrec = f.coord(2);
  r.rscale = 1.0;
  r.ifun = 2;
  std::vector<double> dens(78, 1.0), rho(256, 0.0), pot(256, 1.0), fock(78, 0.0), wy(16), wz(16);
  ftc_sharpgf(f.t, r, dens, rho.data() + 16, pot.data() + 16, fock, wy, wz);
  for (double v : rho) EXPECT_EQ(v, 0.0);
  for (double v : fock) EXPECT_EQ(v, 0.0);
  // The tables: lines d outside the inner box 10..20 get 0.96240234375,
  // 0.65625, 0.16943359375 and 0 for d = 1, 2, 3, 4 on either side.
  FtcSwitch sw;
  sw.set(4);
  std::vector<double> in(29, 1.0), oy(29), oz(29);
  ftc_switchyz(oy, oz, in, in, 10, 20, 10, 20, 6, 24, 6, 24, sw);
  const double want[5] = {0.0, 0.16943359375, 0.65625, 0.96240234375, 1.0};
  for (int d = 0; d <= 4; ++d) {
    EXPECT_NEAR(oy[std::size_t(10 - d - 6)], want[4 - d], 1e-15) << d;
    EXPECT_NEAR(oz[std::size_t(20 + d - 6)], want[4 - d], 1e-15) << d;
  }
  for (int i = 10; i <= 20; ++i) EXPECT_EQ(oy[std::size_t(i - 6)], 1.0);
}

}  // namespace
