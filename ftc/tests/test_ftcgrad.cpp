// The passes of the FTC gradient on the gradient's set-up of a test basis
// around water, with a smooth potential V given (no SCF): each pass's sums
// against central differences (h = 1e-5 bohr) of its own energy
// expression sum D phi_mu phi_nu V over its own windows, V and the grid
// record (ranges, boxes, switching) frozen, the functions the pass
// differentiates moved with one atom; the functions evaluated directly
// (ftc_funcs.h), the sharp functions by their images.
//  Smooth   2 F(A) = dE/dA over s, p, d, d6 and f shells, one and two
//           primitives; y blocks give the same sums
//  Sharp    F(atom of S) = dE/dC_S with and without switching
//  Mixed    F(A) = dE/dA of the partners; the record scale (s, 2 s, 0,
//           below 0), a plane outside the outer box
//  Driver   the parts and the total, the printout by print level, the
//           scale s = -2 cfftw dV into the force array
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "ftc/fft.h"
#include "ftc/ftcgrad.h"
#include "ftc/ftcsetup.h"
#include "ftc/gridline.h"
#include "ftc/recfile.h"
#include "ftc/sharpbox.h"
#include "ftc/sharpgrid.h"
#include "ftc/tests/ftc_basis.h"
#include "ftc/tests/ftc_funcs.h"
#include "ftc/tests/ftc_job.h"
#include "tests/support/xaltest.h"

namespace {

using namespace xal;
using ftctest::TestBasis;

const ftctest::Atoms kWater = {{0.0, 0.0, -0.2214257965}, {0.0, 1.4303925532, 0.8857031859}, {0.0, -1.4303925532, 0.8857031859}};

double unit_coef(int type, double a) {
  return type == 2 ? 2 * std::sqrt(a) : type == 4 || type == 5 ? 4 * a : type == 6 ? 8 * std::pow(a, 1.5) : 1.0;
}

// Sharp s and p on O, and non-sharp s (two primitives), p, d, d6, f
// partners; a sharp s on H1 whose partners sit on H1 and O.
TestBasis basis(double shift = 0, int atom = 0, int axis = 0) {
  TestBasis tb;
  const auto at = [&](int a) {
    std::array<double, 3> c = kWater[std::size_t(a - 1)];
    if (a == atom) c[std::size_t(axis)] += shift;
    return c;
  };
  const auto add = [&](int a, int type, std::vector<double> e, std::vector<double> c) {
    const auto p = at(a);
    tb.add(type, p[0], p[1], p[2], e, c).on_atom(a);
  };
  add(1, 1, {30.0}, {1.0});
  add(1, 2, {9.0}, {unit_coef(2, 9.0)});
  add(1, 1, {0.6, 0.25}, {0.7, 0.4});
  add(1, 2, {0.5}, {unit_coef(2, 0.5)});
  add(1, 4, {0.6}, {unit_coef(4, 0.6)});
  add(1, 5, {0.7}, {unit_coef(5, 0.7)});
  add(2, 1, {0.5}, {1.0});
  add(2, 1, {4.0 * 6}, {1.0});
  add(2, 6, {0.8}, {unit_coef(6, 0.8)});
  add(3, 1, {0.5}, {1.0});
  add(3, 2, {0.6}, {unit_coef(2, 0.6)});
  return tb;
}

// A symmetric density over the basis (square, column-major).
std::vector<double> density(int n) {
  std::vector<double> D(std::size_t(n) * n);
  for (int a = 1; a <= n; ++a)
    for (int b = 1; b <= n; ++b)
      D[std::size_t((a - 1) * n + b - 1)] = 0.3 * std::cos(0.7 * a + 0.3) * std::cos(0.7 * b + 0.3) + (a == b ? 0.2 : 0.0) +
                                            0.05 * std::cos(0.4 * (a + b));
  return D;
}

double vfun(int ix, int iy, int iz) { return 1.0 + 0.3 * std::sin(0.3 * ix + 0.2 * iy) * std::cos(0.25 * iz); }

class FtcGrad : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(20000000);
    tb = basis();
    ftctest::store_basis(tb, kWater);
    setival(key::expl, 6);
    setival(key::irange, 5);
    setrval(key::griddf, 2.5);
    ftc_gradsetup(setup);
    g = &setup.grid;
    ncf = tb.nfun;
    D = density(ncf);
    V.resize(std::size_t(g->npw()));
    for (int ix = 1; ix <= g->npwx; ++ix)
      for (int iy = 1; iy <= g->npwy; ++iy)
        for (int iz = 1; iz <= g->npwz; ++iz) V[at(ix, iy, iz)] = vfun(ix, iy, iz);
  }
  std::size_t at(int ix, int iy, int iz) const {
    return (std::size_t(ix - 1) * g->npwy + std::size_t(iy - 1)) * g->npwz + std::size_t(iz - 1);
  }
  double x(int i) const { return g->Lxmin + (i - 1) / g->griddens; }
  double y(int i) const { return g->Lymin + (i - 1) / g->griddens; }
  double z(int i) const { return g->Lzmin + (i - 1) / g->griddens; }
  double dens(int a, int b) const { return D[std::size_t((b - 1) * ncf + a - 1)]; }

  // The tables of the non-sharp shells of `b` over the range set R.
  struct Tables {
    std::vector<double> fy, fz;
    std::vector<PoolWord> oy, oz;
    FtcPlaneTables t;
  };
  Tables tables(const TestBasis& b, const PoolArray<int>& R) const {
    Tables tab;
    const ListBox lb = ftc_listbox(g->ICSNOSHARP.view(), b.view(), R);
    tab.fy.assign(std::size_t(lb.nfytab), 0.0);
    tab.fz.assign(std::size_t(lb.nfztab), 0.0);
    tab.oy.assign(std::size_t(lb.nprimx), 0);
    tab.oz.assign(std::size_t(lb.nprimx), 0);
    ftc_yzfactors(g->ICSNOSHARP.view(), b.view(), R, *g, tab.fy, tab.fz, tab.oy, tab.oz);
    tab.t = {b.view(), g, tab.fy, tab.fz, tab.oy, tab.oz};
    return tab;
  }

  // Function mu of shell i at a point.
  static double value(const FtcBasis& v, int i, int mu, double px, double py, double pz) {
    const int type = v.type(i), c = mu - v.word(i, 11);
    double s = 0;
    for (int p = v.first_prim(i); p <= v.last_prim(i); ++p)
      s += ftctest::prim_value(type, c, v.prim(1, p), v.prim(2, p), px - v.prim(11, p), py - v.prim(12, p),
                               pz - v.prim(13, p));
    return s;
  }
  // The smooth pass's energy expression of basis b.
  double smooth_energy(const TestBasis& b) const {
    const FtcBasis v = b.view();
    const PoolArray<int>& R = g->IGRIDRANGES;
    long double e = 0;  // the differences need the sums to 1e-18
    for (int ix = 1; ix <= g->npwx; ++ix) {
      // The functions of the shells reaching the plane, over their ranges.
      std::vector<double> phi(std::size_t(ncf) * g->npwy * g->npwz);
      const auto ph = [&](int mu, int iy, int iz) -> double& {
        return phi[(std::size_t(mu - 1) * g->npwy + std::size_t(iy - 1)) * g->npwz + std::size_t(iz - 1)];
      };
      for (int i = 1; i <= v.ncs; ++i) {
        if (g->ISHARPNESS(i) == 3 || ix < R(1, i) || ix > R(2, i)) continue;
        for (int mu = v.word(i, 11) + 1; mu <= v.word(i, 10); ++mu)
          for (int iy = R(3, i); iy <= R(4, i); ++iy)
            for (int iz = R(5, i); iz <= R(6, i); ++iz) ph(mu, iy, iz) = value(v, i, mu, x(ix), y(iy), z(iz));
      }
      for (int i = 1; i <= v.ncs; ++i) {
        if (g->ISHARPNESS(i) == 3 || ix < R(1, i) || ix > R(2, i)) continue;
        int ya = R(3, i), yb = R(4, i);
        ftc_sphclip(ya, yb, R(1, i), ix);
        for (int j = 1; j <= v.ncs; ++j) {
          if (g->ISHARPNESS(j) == 3 || ix < R(1, j) || ix > R(2, j)) continue;
          int lo = R(3, j), hi = R(4, j);
          ftc_sphclip(lo, hi, R(1, j), ix);
          const int y1 = std::max(lo, ya), y2 = std::min(hi, yb);
          const int z1 = std::max(R(5, j), R(5, i)), z2 = std::min(R(6, j), R(6, i));
          if (y1 > y2 || z1 >= z2) continue;
          for (int mu = v.word(i, 11) + 1; mu <= v.word(i, 10); ++mu)
            for (int nu = v.word(j, 11) + 1; nu <= v.word(j, 10); ++nu)
              for (int iy = y1; iy <= y2; ++iy)
                for (int iz = z1; iz <= z2; ++iz) e += dens(nu, mu) * ph(mu, iy, iz) * ph(nu, iy, iz) * V[at(ix, iy, iz)];
        }
      }
    }
    return double(e);
  }

  // The overlap windows of sharp shell k on plane ix within lines y1..y2:
  // fn(nu, yb, ye, zb, ze).
  template <class F>
  void walk(int k, int ix, int y1, int y2, F&& fn) const {
    const PoolArray<int>& R2 = g->IGRIDRANGES2;
    const bool sw = g->icorecut == 1;
    const auto B = [&](int w) { return g->ISHARPGRIDRANGE2(w, k); };
    if (sw && (ix < B(1) || ix > B(2))) return;
    for (int p = 1; p <= g->NSHARPOVS(k); ++p) {
      const int nu = g->ISHARPOVS(p, k);
      if (g->ISHARPNESS(nu) == 3 || ix < R2(1, nu) || ix > R2(2, nu)) continue;
      int yb = R2(3, nu), ye = R2(4, nu);
      ftc_sphclip(yb, ye, R2(1, nu), ix);
      int zb = R2(5, nu), ze = R2(6, nu);
      yb = std::max(yb, y1);
      ye = std::min(ye, y2);
      if (sw) {
        yb = std::max(yb, B(3)), ye = std::min(ye, B(4)), zb = std::max(zb, B(5)), ze = std::min(ze, B(6));
      }
      if (yb > ye || zb > ze) continue;
      fn(nu, yb, ye, zb, ze);
    }
  }
  // The switching factor of the partners at a point of sharp shell k.
  double switching(int k, int ix, int iy, int iz) const {
    if (g->icorecut != 1) return 1.0;
    const double w = g->switching.width();
    const auto one = [&](int i, int lo, int hi) {
      return i < lo ? g->switching.rising(i - lo + w) : i > hi ? g->switching.falling(i - hi) : 1.0;
    };
    const auto Q = [&](int r) { return g->ISHARPGRIDRANGE1(r, k); };
    return one(ix, Q(1), Q(2)) * one(iy, Q(3), Q(4)) * one(iz, Q(5), Q(6));
  }
  // sum over the windows of k's function mu of img(ix, iy, iz) sum_nu D phi_nu sw V.
  template <class Img>
  double overlap_energy(const TestBasis& b, int k, int mu, const SharpBox& sb, Img&& img) const {
    const FtcBasis v = b.view();
    long double e = 0;
    for (int ix = sb.x1; ix <= sb.x2; ++ix)
      walk(k, ix, sb.y1, sb.y2, [&](int nu, int yb, int ye, int zb, int ze) {
        for (int f = v.word(nu, 11) + 1; f <= v.word(nu, 10); ++f)
          for (int iy = yb; iy <= ye; ++iy)
            for (int iz = zb; iz <= ze; ++iz)
              e += dens(f, mu) * value(v, nu, f, x(ix), y(iy), z(iz)) * switching(k, ix, iy, iz) *
                   img(ix, iy, iz) * V[at(ix, iy, iz)];
      });
    return double(e);
  }

  TestBasis tb;
  FtcGradSetupArgs setup;
  const FtcGrid* g = nullptr;
  int ncf = 0;
  std::vector<double> D, V;
};

// The smooth pass's sums over the whole grid, in y blocks of length L.
FtcForceSums smooth_sums(const FtcPlaneTables& t, const FtcGrid& g, const std::vector<double>& D,
                         const std::vector<double>& V, int L) {
  FtcForceSums f(3);
  const std::size_t npl = std::size_t(g.npwy) * g.npwz;
  std::vector<double> w1(3 * npl), w2(3 * npl), w3(npl);
  for (int ix = 1; ix <= g.npwx; ++ix)
    for (int iy1 = 1; iy1 <= g.npwy; iy1 += L) {
      const int iy2 = std::min(iy1 + L - 1, g.npwy);
      ftc_diffgrad(t, {w1, w2, w3}, D, g.Lxmin + (ix - 1) / g.griddens, ix, iy1, iy2,
                   V.data() + (std::size_t(ix - 1) * g.npwy + std::size_t(iy1 - 1)) * g.npwz, f);
    }
  return f;
}

// The coordinates moved: O x and z, H1 y and z, H2 y.
constexpr std::pair<int, int> kMoves[] = {{1, 0}, {1, 2}, {2, 1}, {2, 2}, {3, 1}};

double comp(const FtcForceSums& f, int atom, int axis) {
  const std::size_t a = std::size_t(atom - 1);
  return axis == 0 ? f.x[a] : axis == 1 ? f.y[a] : f.z[a];
}

TEST_F(FtcGrad, SmoothPassAgainstItsEnergy) {
  ASSERT_EQ(g->ncspl, 3);
  const Tables tab = tables(tb, g->IGRIDRANGES);
  const FtcForceSums f = smooth_sums(tab.t, *g, D, V, g->npwy);
  // y blocks give the same sums.
  const FtcForceSums fb = smooth_sums(tab.t, *g, D, V, 4);
  const double h = 1e-5;
  for (const auto& [atom, axis] : kMoves) {
    {
      SCOPED_TRACE(testing::Message() << "atom " << atom << " axis " << axis);
      const double de = (smooth_energy(basis(h, atom, axis)) - smooth_energy(basis(-h, atom, axis))) / (2 * h);
      EXPECT_NEAR(2 * comp(f, atom, axis), de, 1e-7 * std::max(std::abs(de), 1e-2));
      EXPECT_NEAR(comp(fb, atom, axis), comp(f, atom, axis), 1e-12 * std::max(std::abs(de), 1.0));
    }
  }
}

TEST_F(FtcGrad, SharpPassAgainstItsEnergy) {
  for (int core : {1, 0}) {
    SCOPED_TRACE(testing::Message() << "icorecut " << core);
    const_cast<FtcGrid*>(g)->icorecut = core;
    const Tables tab = tables(tb, g->IGRIDRANGES2);
    int iprim = 0;
    for (int k = 1; k <= g->ncspl; ++k) {
      PoolMark mark;
      const SharpBox sb = AFT_sharpgrid_derivatives_arrange(*g, tb.view(), k);
      const SharpGridBox box{sb.nx, sb.ny, sb.nz, sb.nzh, sb.Lx, sb.Ly, sb.Lz};
      const PoolWord nxy = PoolWord(sb.nx) * sb.ny;
      const std::span<double> spec = pool_doubles(sb.iw1, 6 * sb.nzh * nxy), work = pool_doubles(sb.iw2, 2 * sb.nzh * nxy),
                              deriv = pool_doubles(sb.iw3, 3 * nxy * sb.nz);
      std::vector<double> w(std::size_t(g->npwy) * g->npwz);
      for (int mu = sb.first; mu <= sb.last; ++mu) {
        const int c = mu - sb.first + 1;
        SCOPED_TRACE(testing::Message() << "sharp shell " << k << " function " << c);
        sharp_grad_ongrid(sb.type, c, box, sb.nprim, iprim, g->PLBASDAT, sb.cx, sb.cy, sb.cz, spec, work,
                          pool_doubles(sb.igx, sb.nx), pool_doubles(sb.igy, sb.ny), pool_doubles(sb.igz, sb.nz), deriv);
        if (mu != sb.last) iprim -= sb.nprim;
        double s[3] = {};
        for (int ix = sb.x1; ix <= sb.x2; ++ix) {
          FtcOverlapPlane pl{k, mu, ix, x(ix), sb.y1, sb.y2, sb.z1, sb.z2,
                             V.data() + at(ix, sb.y1, 1)};
          ftc_ovlgrad_sharp(tab.t, pl, D, deriv.data() + std::ptrdiff_t(ix - sb.x1) * 3 * sb.nz * sb.ny, w, s[0], s[1], s[2]);
        }
        // The energy with the image of mu moved.
        const double h = 1e-5;
        for (int axis = 0; axis < 3; ++axis) {
          double e[2];
          for (int sg = 0; sg < 2; ++sg) {
            PoolMark m2;
            // The sharp shell's primitives moved.
            const int p0 = iprim - (mu == sb.last ? sb.nprim : 0);
            for (int p = p0 + 1; p <= p0 + sb.nprim; ++p) g->PLBASDAT(3 + axis, p) += sg ? h : -h;
            SharpWork sw;
            const PoolWord nx = sb.nx, ny = sb.ny, nz = sb.nz;
            const auto take = [](PoolWord n) {
              PoolWord i = 0;
              getmem(n, i);
              return pool_doubles(i, n);
            };
            sw.gfx = pool_doubles(sb.igx, sb.nx);
            sw.gfy = pool_doubles(sb.igy, sb.ny);
            sw.gfz = pool_doubles(sb.igz, sb.nz);
            sw.sgrid = take(2 * sb.nzh * ny * nx);
            sw.cwork = take(2 * nx * ny);
            sw.rwork = take(nx * ny * nz);
            sw.wsavz = FftWork(take(fft_work_words(FftKind::real, nz)));
            sw.wsavy = FftWork(take(fft_work_words(FftKind::complex, ny)));
            sw.wsavx = FftWork(take(fft_work_words(FftKind::complex, nx)));
            int ip = p0;
            ftc_sharp_values(sb.type, c, box, sb.nprim, ip, g->PLBASDAT, sb.cx, sb.cy, sb.cz, sw);
            for (int p = p0 + 1; p <= p0 + sb.nprim; ++p) g->PLBASDAT(3 + axis, p) -= sg ? h : -h;
            e[sg] = overlap_energy(tb, k, mu, sb, [&](int ix, int iy, int iz) {
              return sw.rwork[std::size_t(ix - sb.x1) + std::size_t(iy - sb.y1) * nx + std::size_t(iz - sb.z1) * nx * ny];
            });
          }
          const double de = (e[1] - e[0]) / (2 * h);
          EXPECT_NEAR(s[axis], de, 1e-7 * std::max(std::abs(de), 1e-3)) << axis;
        }
      }
    }
  }
}

TEST_F(FtcGrad, MixedPassAgainstItsEnergy) {
  for (int core : {1, 0}) {
    SCOPED_TRACE(testing::Message() << "icorecut " << core);
    const_cast<FtcGrid*>(g)->icorecut = core;
    const Tables tab = tables(tb, g->IGRIDRANGES2);
    for (int k = 1; k <= g->ncspl; ++k) {
      const SharpBox sb = ftc_sharp_box(*g, tb.view(), k);
      const int mu = sb.first, nzb = sb.nz;
      // A record per plane: integers standing for the function.
      const auto rec_of = [&](int ix) {
        std::vector<int> r(std::size_t(sb.ny) * sb.nz);
        for (int c = 1; c <= sb.ny; ++c)
          for (int j = 1; j <= sb.nz; ++j)
            r[std::size_t((c - 1) * nzb + j - 1)] = int(1e6 * std::cos(0.3 * ix + 0.5 * c - 0.2 * j));
        return r;
      };
      std::vector<std::vector<int>> recs;
      for (int ix = sb.x1; ix <= sb.x2; ++ix) recs.push_back(rec_of(ix));
      const double scale = 2e6;
      std::vector<double> gd(3 * std::size_t(g->npwy) * g->npwz);
      const auto sums = [&](double sc, const FtcPlaneTables& t) {
        FtcForceSums f(3);
        for (int ix = sb.x1; ix <= sb.x2; ++ix) {
          const std::vector<int>& r = recs[std::size_t(ix - sb.x1)];
          FtcOverlapPlane pl{k, mu, ix, x(ix), sb.y1, sb.y2, sb.z1, sb.z2, V.data() + at(ix, sb.y1, 1)};
          ftc_ovlgrad_partner(t, pl, D, r.data(), sc, gd, f);
        }
        return f;
      };
      const FtcForceSums f = sums(scale, tab.t);
      const double h = 1e-5;
      double big = 0;
      for (const auto& [atom, axis] : kMoves) {
        {
          SCOPED_TRACE(testing::Message() << "sharp shell " << k << " atom " << atom << " axis " << axis);
          double e[2];
          for (int sg = 0; sg < 2; ++sg)
            e[sg] = overlap_energy(basis(sg ? h : -h, atom, axis), k, mu, sb, [&](int ix, int iy, int iz) {
              return recs[std::size_t(ix - sb.x1)][std::size_t((iy - sb.y1) * nzb + iz - sb.z1)] / scale;
            });
          const double de = (e[1] - e[0]) / (2 * h);
          big = std::max(big, std::abs(de));
          EXPECT_NEAR(comp(f, atom, axis), de, 1e-7 * std::max(std::abs(de), 1e-3));
        }
      }
      EXPECT_GT(big, 1e-4);
      // Twice the scale halves every sum; no scale, nothing.
      const FtcForceSums f2 = sums(2 * scale, tab.t);
      for (int a = 0; a < 3; ++a) EXPECT_NEAR(f2.y[std::size_t(a)], f.y[std::size_t(a)] / 2, 1e-14 * big + 1e-300);
      for (double sc : {0.0, -1.0}) {
        const FtcForceSums f0 = sums(sc, tab.t);
        for (int a = 0; a < 3; ++a) EXPECT_EQ(f0.x[std::size_t(a)] + f0.y[std::size_t(a)] + f0.z[std::size_t(a)], 0.0);
      }
    }
  }
  // A plane outside the outer box adds nothing.
  const_cast<FtcGrid*>(g)->icorecut = 1;
  const Tables tab = tables(tb, g->IGRIDRANGES2);
  const SharpBox sb = ftc_sharp_box(*g, tb.view(), 1);
  const int ix = g->ISHARPGRIDRANGE2(1, 1) - 1;
  std::vector<int> r(std::size_t(sb.ny) * sb.nz, 1000);
  std::vector<double> gd(3 * std::size_t(g->npwy) * g->npwz);
  FtcForceSums f(3);
  FtcOverlapPlane pl{1, sb.first, ix, x(ix), sb.y1, sb.y2, sb.z1, sb.z2, V.data() + at(std::max(ix, 1), sb.y1, 1)};
  ftc_ovlgrad_partner(tab.t, pl, D, r.data(), 1.0, gd, f);
  double w = 0;
  double s[3] = {};
  std::vector<double> a(3 * std::size_t(sb.ny) * sb.nz, 1.0), wp(std::size_t(g->npwy) * g->npwz, 5.0);
  ftc_ovlgrad_sharp(tab.t, pl, D, a.data(), wp, s[0], s[1], s[2]);
  for (int i = 0; i < 3; ++i) w += std::abs(f.x[std::size_t(i)]) + std::abs(f.y[std::size_t(i)]) + std::abs(f.z[std::size_t(i)]);
  EXPECT_EQ(w, 0.0);
  EXPECT_EQ(s[0] + s[1] + s[2], 0.0);
  EXPECT_EQ(wp[0], 5.0);  // not even cleared
}


// The driver: the parts in order (the second adds the sharp pass, the total
// the mixed one), s = -2 cfftw dV into the force array, the printout by
// print level, the sharp-grid file read and kept.
TEST_F(FtcGrad, DriverPartsScaleAndPrintout) {
  const double cfftw = 1.0 / 4096;
  const double dV = (g->Lxo / g->npwx) * (g->Lyo / g->npwy) * (g->Lzo / g->npwz), s = -2 * cfftw * dV;
  // The passes on their own.
  const Tables t1 = tables(tb, g->IGRIDRANGES);
  const FtcForceSums smooth = smooth_sums(t1.t, *g, D, V, g->npwy);
  std::string printed[5];
  for (int nprint : {2, 3, 4}) {
    std::vector<double> forces(9, 0.5);
    const std::size_t before = output().size();
    FtcGradientArgs a;
    a.grid = g;
    a.basis = tb.view();
    a.na = 3;
    a.dens = D;
    a.potS = V;
    a.potM = V;
    a.cfftw = cfftw;
    a.nprint = nprint;
    a.forces = forces;
    ftc_gradient(a);
    printed[nprint] = output().substr(before);
    for (int i = 0; i < 3; ++i) {
      const std::size_t k = std::size_t(i);
      EXPECT_NEAR(a.part1.y[k], smooth.y[k], 1e-12 * std::abs(smooth.y[k]));
      if (i < 2) { EXPECT_NE(a.part2.z[k], a.part1.z[k]); }  // the atoms with sharp shells
      EXPECT_NEAR(forces[3 * k], 0.5 + s * a.total.x[k], 1e-15);
      EXPECT_NEAR(forces[3 * k + 1], 0.5 + s * a.total.y[k], 1e-15);
      EXPECT_NEAR(forces[3 * k + 2], 0.5 + s * a.total.z[k], 1e-15);
    }
  }
  const auto has = [](const std::string& o, const char* l) { return o.find(l) != std::string::npos; };
  for (int n : {2, 3, 4}) {
    SCOPED_TRACE(n);
    EXPECT_TRUE(has(printed[n], "Master CPU time for smooth FTC gradient ="));
    EXPECT_TRUE(has(printed[n], "Master CPU time for mixed FTC gradient = "));
    EXPECT_EQ(has(printed[n], " Total 2-e forces (FTC + Classical) are:"), n >= 3);
    EXPECT_EQ(has(printed[n], " First part of FTC gradient is:"), n >= 4);
    EXPECT_EQ(has(printed[n], " Second part of FTC gradient is:"), n >= 4);
  }
  EXPECT_TRUE(std::filesystem::exists("scr.sharpgrd"));
  // A stale sharp-grid file stops the mixed pass, naming the file.
  { FtcRecordFile f(51, "scr.sharpgrd", FtcRecordFile::Mode::write); }
  std::vector<double> forces(9, 0.0);
  FtcGradientArgs a;
  a.grid = g;
  a.basis = tb.view();
  a.na = 3;
  a.dens = D;
  a.potS = V;
  a.potM = V;
  a.forces = forces;
  const std::string o = stop_output([&] { ftc_gradient(a); });
  EXPECT_TRUE(has(o, "scr.sharpgrd")) << o;
}

// No sharp shell: the sharp and mixed passes do no work, the file is still
// opened (its header read), the second part printed and equal to the first.
TEST_F(FtcGrad, NoSharpShells) {
  TestBasis soft;
  for (int a = 1; a <= 3; ++a) soft.add(1, kWater[std::size_t(a - 1)][0], kWater[std::size_t(a - 1)][1], kWater[std::size_t(a - 1)][2], {0.5}, {1.0}).on_atom(a);
  soft.add(2, kWater[0][0], kWater[0][1], kWater[0][2], {0.5}, {unit_coef(2, 0.5)}).on_atom(1);
  PoolMark mark;
  ftctest::store_basis(soft, kWater);
  FtcGradSetupArgs su;
  ftc_gradsetup(su);
  ASSERT_EQ(su.grid.ncspl, 0);
  const std::vector<double> Ds = density(soft.nfun);
  std::vector<double> Vs(std::size_t(su.grid.npw()), 1.0), forces(9, 0.0);
  FtcGradientArgs a;
  a.grid = &su.grid;
  a.basis = soft.view();
  a.na = 3;
  a.dens = Ds;
  a.potS = Vs;
  a.potM = Vs;
  a.cfftw = 1.0;
  a.nprint = 4;
  a.forces = forces;
  const std::size_t before = output().size();
  ftc_gradient(a);
  EXPECT_NE(output().find(" Second part of FTC gradient is:", before), std::string::npos);
  EXPECT_EQ(a.part2.z, a.part1.z);
  EXPECT_EQ(a.total.z, a.part1.z);
  std::filesystem::remove("scr.sharpgrd");
  const std::string o = stop_output([&] { ftc_gradient(a); });
  EXPECT_NE(o.find("scr.sharpgrd"), std::string::npos) << o;
}

}  // namespace
