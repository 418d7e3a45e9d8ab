// The FTC gradient: the smooth, sharp and mixed passes, the driver and the
// FORCE module's entry.
#include "ftc/ftcgrad.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/slv.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "ftc/ftcdrv.h"
#include "ftc/gridfun.h"
#include "ftc/gridline.h"
#include "ftc/recfile.h"
#include "ftc/sharpbox.h"
#include "ftc/sharpgrid.h"
#include "ftc/sharppair.h"

namespace xal {

namespace {

// The words come from the pool, so the span may be used only while the caller's mark is in force.
// The clearing matters where a grid is summed into.
std::span<double> take_cleared(PoolWord n) {
  PoolWord i = 0;
  getmem(n, i);
  const std::span<double> v = pool_doubles(i, n);
  std::fill(v.begin(), v.end(), 0.0);
  return v;
}

// The plain y and z factor tables of the non-sharp shells over one range
// set, under the caller's mark.
struct PassTables {
  std::span<double> fytab, fztab;
  std::vector<PoolWord> ioffy, ioffz;
  FtcPlaneTables t;
  // The offsets refer to the range set R given here, so fy_at and fz_at must later get the same
  // set: IGRIDRANGES in the smooth pass, IGRIDRANGES2 in the other two.
  PassTables(const FtcBasis& b, const FtcGrid& g, const PoolArray<int>& R) {
    const std::span<const int> list = g.ICSNOSHARP.view();
    const ListBox box = ftc_listbox(list, b, R);
    fytab = take_cleared(box.nfytab);
    fztab = take_cleared(box.nfztab);
    ioffy.assign(std::size_t(box.nprimx), 0);
    ioffz.assign(std::size_t(box.nprimx), 0);
    ftc_yzfactors(list, b, R, g, fytab, fztab, ioffy, ioffz);
    t = {b, &g, fytab, fztab, ioffy, ioffz};
  }
};

// The y factors of primitive q of shell s from line y on, its z factors
// from point z on (runs over the range set R of the tables).
const double* fy_at(const FtcPlaneTables& t, const PoolArray<int>& R, int q, int s, int y) {
  return t.fytab.data() + (t.ioffy[std::size_t(q - 1)] + y - R(3, s) - 1);
}
// The same rule along z, where the run starts at the fifth range word. The y and z runs have
// separate offsets.
const double* fz_at(const FtcPlaneTables& t, const PoolArray<int>& R, int q, int s, int z) {
  return t.fztab.data() + (t.ioffz[std::size_t(q - 1)] + z - R(5, s) - 1);
}

// The coefficient and the s-to-p ratio of primitive q of an undifferentiated
// partner (the p coefficient for an l shell, whose s part the ratio scales).
void partner_coef(const FtcBasis& b, int type, int q, double& coef, double& crat) {
  coef = b.prim(2, q);
  crat = 1.0;
  // An l shell carries two coefficients, but the x factor takes only one. With s 0.3 and p 0.6 the
  // coefficient is 0.6 and the ratio 0.5, so the s part comes back as 0.3.
  if (type == 3) {
    coef = b.prim(3, q);
    crat = b.prim(2, q) / b.prim(3, q);
  }
}

// The overlap walk of a sharp shell's partners on one plane: for each
// non-sharp partner nu (list order) reaching the plane, its window (lines
// yb..ye, points zb..ze) and the primitives with their x factors (times
// sigma) and, with icorecut 1, switched y and z factors:
//   start(nu, yb, ye, zb, ze) before the primitives (false skips nu),
//   prim(nu, FtcPrim, rect, fy, fz, alpha) per primitive,
//   done(nu, yb, ye, zb, ze) after them.
template <class Start, class Prim, class Done>
void overlap_walk(const FtcPlaneTables& t, const FtcOverlapPlane& pl, double sigma, Start&& start, Prim&& prim,
                  Done&& done) {
  const FtcBasis& b = t.b;
  const FtcGrid& g = *t.g;
  const PoolArray<int>& R2 = g.IGRIDRANGES2;
  const int k = pl.k, ix = pl.ix;
  const bool sw = g.icorecut == 1;
  int B[6] = {}, Q[6] = {};
  if (sw) {
    for (int i = 1; i <= 6; ++i) {
      B[i - 1] = g.ISHARPGRIDRANGE2(i, k);
      Q[i - 1] = g.ISHARPGRIDRANGE1(i, k);
    }
    // A plane outside the outer box has no partner contribution, so the walk ends before start is
    // called for any partner.
    if (ix < B[0] || ix > B[1]) return;
  }
  const double h = 1.0 / g.griddens;
  // This is the y coordinate of the slab's first line, which is row 1 of the rectangles passed to
  // prim.
  const double yorg = g.Lymin + (pl.y1 - 1) * h;
  std::vector<double> wy, wz;
  if (sw) {
    // These lengths hold the largest window, a full slab in y and a full grid line in z, so the
    // buffers serve the partners in turn without resizing.
    wy.resize(std::size_t(std::max(pl.y2 - pl.y1 + 1, 0)));
    wz.resize(std::size_t(g.npwz));
  }
  for (int p = 1; p <= g.NSHARPOVS(k); ++p) {
    const int nu = g.ISHARPOVS(p, k);
    // Pairs of two sharp shells are outside the FTC part, although the partner list contains them.
    if (g.ISHARPNESS(nu) == 3) continue;
    if (ix < R2(1, nu) || ix > R2(2, nu)) continue;
    int yb = R2(3, nu), ye = R2(4, nu);
    // The clip works on the shell's own line range for this plane. Slab and outer-box limits are
    // applied afterwards and can only narrow the window.
    ftc_sphclip(yb, ye, R2(1, nu), ix);
    int zb = R2(5, nu), ze = R2(6, nu);
    yb = std::max(yb, pl.y1);
    ye = std::min(ye, pl.y2);
    if (sw) {
      yb = std::max(yb, B[2]);
      ye = std::min(ye, B[3]);
      zb = std::max(zb, B[4]);
      ze = std::min(ze, B[5]);
    }
    if (yb > ye || zb > ze) continue;
    if (!start(nu, yb, ye, zb, ze)) continue;
    const int type = b.type(nu), q1 = b.first_prim(nu);
    const double cx = b.prim(11, q1), cy = b.prim(12, q1), cz = b.prim(13, q1);
    // Rows count from the slab's first line, while z keeps its grid index. With y1 = 11 and yb =
    // 13 the first row is 3.
    const FtcRect rect{yb - pl.y1 + 1, ye - pl.y1 + 1, zb, ze, pl.xpl, yorg, g.Lzmin, g.npwz, g.griddens};
    const int nyw = ye - yb + 1, nzw = ze - zb + 1;
    for (int q = q1; q <= b.last_prim(nu); ++q) {
      const double alpha = b.prim(1, q);
      double coef = 0, crat = 1;
      partner_coef(b, type, q, coef, crat);
      const double* fy = fy_at(t, R2, q, nu, yb);
      const double* fz = fz_at(t, R2, q, nu, zb);
      Gauss1d gx{};
      if (sw) {
        // The scale sigma enters through the x factor alone, so the product of the three factors
        // carries it exactly once.
        gx = ftc_gauss1dsw(cx, pl.xpl, alpha, sigma, coef, Q[0], Q[1], ix, g.switching);
        ftc_switchyz(wy, wz, {fy, std::size_t(nyw)}, {fz, std::size_t(nzw)}, Q[2], Q[3], Q[4], Q[5], zb, ze, yb,
                     ye, g.switching);
        // From here the pointers lead to the switched copies, which start at yb and zb just like
        // the table runs they replace.
        fy = wy.data();
        fz = wz.data();
      } else {
        gx = ftc_gauss1d(cx, pl.xpl, alpha, sigma, coef);
      }
      prim(nu, FtcPrim{type, crat, gx.f, gx.f1, gx.f2, cx, cy, cz}, rect, fy, fz, alpha);
    }
    done(nu, yb, ye, zb, ze);
  }
}

// D(g, mu) for the functions g of shell nu into a.
void density_column(const FtcBasis& b, std::span<const double> dens, int ncf, int nu, int mu, double* a) {
  // Word 11 is the last function before the shell and word 10 its last one. With 4 and 7 the
  // functions 5, 6 and 7 go to a[0] to a[2]. The callers' buffers hold ten values, which limits
  // the shell size.
  const int first = b.word(nu, 11);
  for (int g = first + 1; g <= b.word(nu, 10); ++g)
    a[g - first - 1] = dens[std::size_t(mu - 1) * std::size_t(ncf) + std::size_t(g - 1)];
}

// The order is recovered from the length, so the callers must pass the full square matrix. A
// packed triangle would give a smaller order and wrong elements.
int square_order(std::span<const double> dens) {
  int n = 0;
  while (std::size_t(n + 1) * std::size_t(n + 1) <= dens.size()) ++n;
  return n;
}

// The scale is applied only to the printed numbers; the sums stay raw for the passes that follow.
void print_sums(int iout, const char* title, const FtcForceSums& f, double s) {
  io::write_line(iout, title);
  for (std::size_t i = 0; i < f.x.size(); ++i) io::write_line(iout, fmt::ld({f.x[i] * s, f.y[i] * s, f.z[i] * s}));
}

std::string timing(const char* what, double c0, double w0) {
  return std::string(what) + fmt::F((cpusecs() - c0) / 60.0, 8, 2) + " Elapsed = " +
         fmt::F((wallsecs() - w0) / 60.0, 8, 2) + " min";
}

}  // namespace

// The atom number in the shell table starts at 1, the force arrays at 0.
void ftc_shellforce(const FtcBasis& b, int shell, double sx, double sy, double sz, FtcForceSums& f) {
  const std::size_t a = std::size_t(b.word(shell, 2) - 1);
  f.x[a] += sx;
  f.y[a] += sy;
  f.z[a] += sz;
}

// For each function mu of a non-sharp shell the derivative grids of mu are multiplied by the
// potential and by the density-weighted sum of the non-sharp functions. Shell i runs over the full
// list and not a triangle, so each shell receives its own derivative.
void ftc_diffgrad(const FtcPlaneTables& t, const FtcSmoothWork& w, std::span<const double> dens, double xpl,
                  int ix, int iy1, int iy2, const double* v, FtcForceSums& f) {
  const FtcBasis& b = t.b;
  const FtcGrid& g = *t.g;
  const PoolArray<int>& R = g.IGRIDRANGES;
  const int npwz = g.npwz, ny = iy2 - iy1 + 1, ncf = square_order(dens);
  const double h = 1.0 / g.griddens;
  const double yorg = g.Lymin + (iy1 - 1) * h;
  // The x, y and z derivatives are stacked one block apart, each as large as this slab of lines.
  // The work arrays must hold three such blocks.
  const std::ptrdiff_t block = std::ptrdiff_t(npwz) * ny;
  double a[10];
  for (int i = 1; i <= b.ncs; ++i) {
    if (g.ISHARPNESS(i) == 3 || ix < R(1, i) || ix > R(2, i)) continue;
    int ya = R(3, i), yb = R(4, i);
    ftc_sphclip(ya, yb, R(1, i), ix);
    ya = std::max(ya, iy1);
    yb = std::min(yb, iy2);
    if (ya > yb) continue;
    const int za = R(5, i), zb = R(6, i);
    const int ti = b.type(i), p1 = b.first_prim(i), pn = b.last_prim(i);
    const double cx = b.prim(11, p1), cy = b.prim(12, p1), cz = b.prim(13, p1);
    const FtcRect slab{ya - iy1 + 1, yb - iy1 + 1, za, zb, xpl, yorg, g.Lzmin, npwz, g.griddens};
    // Visits the points of shell i's window and passes their offset in the slab. The loops below
    // share it, so derivative, sum and potential are read at the same point.
    const auto each_point = [&](auto&& fn) {
      for (int r = slab.iy1; r <= slab.iy2; ++r) {
        const std::ptrdiff_t at = std::ptrdiff_t(r - 1) * npwz + (za - 1);
        for (int m = 0; m <= zb - za; ++m) fn(at + m);
      }
    };
    double sx = 0, sy = 0, sz = 0;
    for (int mu = b.word(i, 11) + 1; mu <= b.word(i, 10); ++mu) {
      const int c = mu - b.word(i, 11);
      // d phi_mu in w2: straight for one primitive, else summed from w1.
      if (pn > p1)
        each_point([&](std::ptrdiff_t q) { w.w2[q] = w.w2[q + block] = w.w2[q + 2 * block] = 0.0; });
      for (int p = p1; p <= pn; ++p) {
        // For an l shell the first function takes the s coefficient and the others the p
        // coefficient. One function is built at a time, so the ratio in the primitive can stay 1.
        const double coef = ti == 3 && c > 1 ? b.prim(3, p) : b.prim(2, p);
        const double alpha = b.prim(1, p);
        const Gauss1d gx = ftc_gauss1d(cx, xpl, alpha, 1.0, coef);
        const FtcPrim prim{ti, 1.0, gx.f, gx.f1, gx.f2, cx, cy, cz};
        // A contracted shell builds each primitive in w1 and adds it to w2. As w1 is not cleared
        // in between, the call must overwrite the window; a single primitive goes straight to w2
        // and saves the copy.
        double* target = pn > p1 ? w.w1.data() : w.w2.data();
        make_gridfunction_derivatives(prim, c, slab, fy_at(t, R, p, i, ya), fz_at(t, R, p, i, za), alpha, target,
                                      ny);
        if (pn > p1)
          each_point([&](std::ptrdiff_t q) {
            w.w2[q] += w.w1[q];
            w.w2[q + block] += w.w1[q + block];
            w.w2[q + 2 * block] += w.w1[q + 2 * block];
          });
      }
      // sum_nu D(nu, mu) phi_nu on i's slab in w3.
      each_point([&](std::ptrdiff_t q) { w.w3[q] = 0.0; });
      for (int j = 1; j <= b.ncs; ++j) {
        if (g.ISHARPNESS(j) == 3 || ix < R(1, j) || ix > R(2, j)) continue;
        int lo = R(3, j), hi = R(4, j);
        ftc_sphclip(lo, hi, R(1, j), ix);
        // The partner is cut to the window of shell i, because the derivatives in w2 exist only
        // there.
        const int y1 = std::max({lo, iy1, ya}), y2 = std::min({hi, iy2, yb});
        const int z1 = std::max(R(5, j), za), z2 = std::min(R(6, j), zb);
        if (y1 > y2 || z1 >= z2) continue;
        density_column(b, dens, ncf, j, mu, a);
        const int tj = b.type(j), q1 = b.first_prim(j);
        const double cxj = b.prim(11, q1);
        const FtcRect rect{y1 - iy1 + 1, y2 - iy1 + 1, z1, z2, xpl, yorg, g.Lzmin, npwz, g.griddens};
        for (int q = q1; q <= b.last_prim(j); ++q) {
          double coef = 0, crat = 1;
          // The partner's functions are summed together, so an l shell needs the ratio here,
          // unlike the single function built above.
          partner_coef(b, tj, q, coef, crat);
          const Gauss1d gx = ftc_gauss1d(cxj, xpl, b.prim(1, q), 1.0, coef);
          const FtcPrim prim{tj, crat, gx.f, gx.f1, gx.f2, cxj, b.prim(12, q1), b.prim(13, q1)};
          make_gridfunction_for_derivatives(prim, rect, fy_at(t, R, q, j, y1), fz_at(t, R, q, j, z1), w.w3.data(),
                                            a);
        }
      }
      // The partner sum is complete at this point, so the potential is multiplied in once per
      // point for the three components.
      each_point([&](std::ptrdiff_t q) {
        const double u = w.w3[q] * v[q];
        sx += w.w2[q] * u;
        sy += w.w2[q + block] * u;
        sz += w.w2[q + 2 * block] * u;
      });
    }
    // The shell's functions share one atom, so their sums are added together after the last one.
    ftc_shellforce(b, i, sx, sy, sz, f);
  }
}

// This is the half of a mixed pair in which the sharp function is differentiated. The derivative
// grid is ready in a, the partners are summed into w, and the result goes to the caller's three
// sums.
void ftc_ovlgrad_sharp(const FtcPlaneTables& t, const FtcOverlapPlane& pl, std::span<const double> dens,
                       const double* a, std::span<double> w, double& sx, double& sy, double& sz) {
  const FtcGrid& g = *t.g;
  if (g.icorecut == 1 && (pl.ix < g.ISHARPGRIDRANGE2(1, pl.k) || pl.ix > g.ISHARPGRIDRANGE2(2, pl.k))) return;
  const int n = pl.y2 - pl.y1 + 1, npwz = g.npwz, nzb = pl.z2 - pl.z1 + 1, ncf = square_order(dens);
  // Only the sharp shell's window is cleared, since the sum below reads nothing else. A negative z
  // count is taken as zero.
  for (int c = 1; c <= n; ++c)
    std::fill_n(w.data() + std::ptrdiff_t(c - 1) * npwz + (pl.z1 - 1), std::max(nzb, 0), 0.0);
  double coef[10];
  overlap_walk(
      t, pl, 1.0,
      [&](int nu, int, int, int, int) {
        density_column(t.b, dens, ncf, nu, pl.mu, coef);
        // The column is loaded once per partner, before its primitives, and they all use the same
        // values in coef.
        return true;
      },
      [&](int, const FtcPrim& p, const FtcRect& r, const double* fy, const double* fz, double) {
        make_gridfunction_for_derivatives(p, r, fy, fz, w.data(), coef);
      },
      [](int, int, int, int, int) {});
  for (int c = 1; c <= n; ++c)
    for (int j = pl.z1; j <= pl.z2; ++j) {
      const std::ptrdiff_t q = std::ptrdiff_t(c - 1) * npwz + (j - 1);
      const double u = w[std::size_t(q)] * pl.v[q];
      // The grid a is packed to the window with three components per point, while w and the
      // potential keep full z lines. With nzb 5, the second z point of the second line starts at 3
      // (5 + 1) = 18.
      const double* d = a + 3 * (std::ptrdiff_t(c - 1) * nzb + (j - pl.z1));
      sx += d[0] * u;
      sy += d[1] * u;
      sz += d[2] * u;
    }
}

// This is the other half of a mixed pair: the partner is differentiated and the sharp function
// comes from its stored integer record. The force therefore goes to the partner's atom.
void ftc_ovlgrad_partner(const FtcPlaneTables& t, const FtcOverlapPlane& pl, std::span<const double> dens,
                         const int* rec, double scale, std::span<double> g, FtcForceSums& f) {
  const FtcGrid& grid = *t.g;
  const int npwz = grid.npwz, nzb = pl.z2 - pl.z1 + 1, ncf = square_order(dens);
  // The integers are values times the scale, and its inverse is put into the partner's x factors.
  // With a scale of 1000 the integer 250 counts as 0.25; a zero scale gives no contribution.
  const double sigma = scale > 0 ? 1.0 / scale : 0.0;
  double coef[10];
  overlap_walk(
      t, pl, sigma,
      [&](int nu, int yb, int ye, int zb, int ze) {
        density_column(t.b, dens, ncf, nu, pl.mu, coef);
        // The primitives of one partner are summed in g, so its window must be zero first. The
        // three components of a point lie together, which makes the stride 3 npwz per line.
        for (int y = yb; y <= ye; ++y)
          std::fill_n(g.data() + 3 * (std::ptrdiff_t(y - pl.y1) * npwz + (zb - 1)), 3 * (ze - zb + 1), 0.0);
        return true;
      },
      [&](int, const FtcPrim& p, const FtcRect& r, const double* fy, const double* fz, double alpha) {
        make_gridfunction_derivatives_together(p, r, fy, fz, alpha, g.data(), coef);
      },
      [&](int nu, int yb, int ye, int zb, int ze) {
        double ux = 0, uy = 0, uz = 0;
        for (int y = yb; y <= ye; ++y) {
          const int c = y - pl.y1 + 1;
          for (int j = zb; j <= ze; ++j) {
            const std::ptrdiff_t q = std::ptrdiff_t(c - 1) * npwz + (j - 1);
            // The record is packed to the sharp window, nzb integers a line, whereas the potential
            // has full lines of npwz, so the two offsets differ.
            const double u = double(rec[std::ptrdiff_t(c - 1) * nzb + (j - pl.z1)]) * pl.v[q];
            const double* d = g.data() + 3 * q;
            ux += d[0] * u;
            uy += d[1] * u;
            uz += d[2] * u;
          }
        }
        // This runs after the last primitive, so a contracted partner contributes once, with its
        // complete derivative.
        ftc_shellforce(t.b, nu, ux, uy, uz, f);
      });
}

void ftc_gradient(FtcGradientArgs& a) {
  const FtcGrid& g = *a.grid;
  const FtcBasis& b = a.basis;
  const int iout = getivalf(key::iout);
  const double h = 1.0 / g.griddens;
  const double dV = (g.Lxo / g.npwx) * (g.Lyo / g.npwy) * (g.Lzo / g.npwz);
  // The sums stay unscaled through the three passes and are multiplied by this factor only when
  // printed or added to the forces. The copies part1, part2 and total are therefore raw.
  const double s = -2.0 * a.cfftw * dV;
  const PoolWord npl = PoolWord(g.npwy) * g.npwz;
  FtcForceSums F(a.na);
  const double c0 = cpusecs(), w0 = wallsecs();
  // Smooth pass: the non-sharp pairs against potM.
  {
    PoolMark mark;
    // A block size of zero or less means whole planes. With npwy 50 and blocks of 20 lines the
    // slabs are 1..20, 21..40 and 41..50, so nyblocks must be at least 3 to cover the plane.
    const int L = a.yblock > 0 ? a.yblock : g.npwy;
    const FtcSmoothWork w{take_cleared(3 * npl), take_cleared(3 * npl), take_cleared(npl)};
    const PassTables tab(b, g, g.IGRIDRANGES);
    for (int ix = 1; ix <= g.npwx; ++ix) {
      const double x = g.Lxmin + (ix - 1) * h;
      for (int blk = 1; blk <= a.nyblocks; ++blk) {
        const int iy1 = (blk - 1) * L + 1, iy2 = std::min(blk * L, g.npwy);
        // More blocks than the plane needs do no harm, as the first empty one ends the loop.
        if (iy1 > iy2) break;
        // The pointer leads to the first line of the slab on plane ix, so ftc_diffgrad can index
        // the potential just like its work grids.
        const double* v = a.potM.data() + (std::ptrdiff_t(ix - 1) * g.npwy + (iy1 - 1)) * g.npwz;
        ftc_diffgrad(tab.t, w, a.dens, x, ix, iy1, iy2, v, F);
      }
    }
  }
  io::write_line(iout, timing("Master CPU time for smooth FTC gradient =", c0, w0));
  a.part1 = F;
  if (a.nprint >= 4) print_sums(iout, " First part of FTC gradient is:", F, s);
  const double c1 = cpusecs(), w1 = wallsecs();
  // Sharp pass: the derivative grids of the sharp functions.
  {
    PoolMark mark;
    const std::span<double> w = take_cleared(npl);
    // The partners are evaluated over the second, wider range set here, so the tables of the
    // smooth pass cannot be reused.
    const PassTables tab(b, g, g.IGRIDRANGES2);
    int iprim = 0;
    for (int k = 1; k <= g.ncspl; ++k) {
      // The buffers of one sharp shell are released before the next is arranged, so the pool holds
      // only one set at a time.
      PoolMark shell;
      const SharpBox sb = AFT_sharpgrid_derivatives_arrange(g, b, k);
      const SharpGridBox box{sb.nx, sb.ny, sb.nz, sb.nzh, sb.Lx, sb.Ly, sb.Lz};
      const PoolWord nxy = PoolWord(sb.nx) * sb.ny;
      const std::span<double> spec = pool_doubles(sb.iw1, 6 * sb.nzh * nxy);
      const std::span<double> work = pool_doubles(sb.iw2, 2 * sb.nzh * nxy);
      const std::span<double> deriv = pool_doubles(sb.iw3, 3 * nxy * sb.nz);
      double sx = 0, sy = 0, sz = 0;
      for (int mu = sb.first; mu <= sb.last; ++mu) {
        sharp_grad_ongrid(sb.type, mu - sb.first + 1, box, sb.nprim, iprim, g.PLBASDAT, sb.cx, sb.cy, sb.cz, spec,
                          work, pool_doubles(sb.igx, sb.nx), pool_doubles(sb.igy, sb.ny),
                          pool_doubles(sb.igz, sb.nz), deriv);
        // The functions of a shell share its primitives in PLBASDAT, so the position goes back by
        // nprim after each function but the last. After that one it stays, ready for the next
        // sharp shell.
        if (mu != sb.last) iprim -= sb.nprim;
        for (int ix = sb.x1; ix <= sb.x2; ++ix) {
          // The sharp functions meet the smooth potential potS, not the total one used for the
          // non-sharp pairs. The pointer starts at the window's first line but at z point 1.
          FtcOverlapPlane pl{k, mu, ix, g.Lxmin + (ix - 1) * h, sb.y1, sb.y2, sb.z1, sb.z2,
                             a.potS.data() + (std::ptrdiff_t(ix - 1) * g.npwy + (sb.y1 - 1)) * g.npwz};
          // A plane of the derivative grid holds 3 nz ny values, and plane x1 is the first one.
          ftc_ovlgrad_sharp(tab.t, pl, a.dens, deriv.data() + std::ptrdiff_t(ix - sb.x1) * 3 * sb.nz * sb.ny, w, sx,
                            sy, sz);
        }
      }
      ftc_shellforce(b, sb.shell, sx, sy, sz, F);
    }
  }
  // The sums run on from the smooth pass, so part2 contains part1 as well.
  a.part2 = F;
  if (a.nprint >= 4) print_sums(iout, " Second part of FTC gradient is:", F, s);
  // Mixed pass: the stored sharp functions against the partners'
  // derivatives.
  {
    PoolMark mark;
    const std::span<double> gd = take_cleared(3 * npl);
    const PassTables tab(b, g, g.IGRIDRANGES2);
    FtcRecordFile file(a.unit, ftc_sharpgrd_path(), FtcRecordFile::Mode::read);
    // The size check comes before the first record, so a file made for other boxes stops the run
    // instead of giving wrong forces.
    ftc_sharpgrd_check(file, ftc_sharpgrd_size(g, b), "ftc_gradient");
    // The counter runs on over shells, functions and planes, because scales and records are stored
    // in that one order.
    PoolWord r = 0;
    for (int k = 1; k <= g.ncspl; ++k) {
      const PairRange pr = ftc_pairrange(k, g, b, g.IGRIDRANGES2, g.ISHARPGRIDRANGE2);
      const int nyb = std::max(pr.yhi - pr.ylo + 1, 0), nzb = std::max(pr.zhi - pr.zlo + 1, 0);
      PoolMark shell;
      PoolWord iq = 0;
      getmem4(PoolWord(nyb) * nzb, iq);
      const std::span<int> buf = pool_ints(iq, PoolWord(nyb) * nzb);
      for (int mu = pr.first; mu <= pr.last; ++mu)
        for (int ix = pr.xlo; ix <= pr.xhi; ++ix) {
          const double c = g.PLSCALES(++r);
          // A record is read for each plane even when no partner reaches it; skipping one would
          // shift the later records against their scales and planes.
          ftc_rdsharp(file, nyb, nzb, buf);
          FtcOverlapPlane pl{k, mu, ix, g.Lxmin + (ix - 1) * h, pr.ylo, pr.yhi, pr.zlo, pr.zhi,
                             a.potS.data() + (std::ptrdiff_t(ix - 1) * g.npwy + (pr.ylo - 1)) * g.npwz};
          ftc_ovlgrad_partner(tab.t, pl, a.dens, buf.data(), c, gd, F);
        }
    }
  }
  // The time is counted from the end of the smooth pass, so it includes the sharp pass too.
  io::write_line(iout, timing("Master CPU time for mixed FTC gradient = ", c1, w1));
  a.total = F;
  if (a.nprint >= 3) io::write_line(iout, " Total 2-e forces (FTC + Classical) are:");
  for (int i = 0; i < a.na; ++i) {
    double* fi = a.forces.data() + 3 * std::size_t(i);
    // The FTC part is added to what the force array already holds, and the printed values are
    // those totals.
    fi[0] += F.x[std::size_t(i)] * s;
    fi[1] += F.y[std::size_t(i)] * s;
    fi[2] += F.z[std::size_t(i)] * s;
    if (a.nprint >= 3) io::write_line(iout, fmt::ld({fi[0], fi[1], fi[2]}));
  }
  io::flush(iout);
}

// Returns an empty string when the file fits the grid and otherwise the reason, so the caller can
// decide, whereas ftc_readpot stops.
std::string ftc_potfile_problem(const char* which, const FtcGrid& g) {
  const std::string path = ftc_pot_path(which);
  constexpr int unit = 1;
  io::OpenSpec spec;
  spec.form = io::Form::Unformatted;
  spec.status = io::Status::Old;
  if (!std::filesystem::exists(path) || io::open(unit, path, spec) != 0)
    return " the grid potential " + path + " is missing";
  std::string why;
  std::int64_t bytes = 0;
  int dims[3] = {};
  // The first record must be three four-byte counts, 12 bytes. The length is tested before
  // reading, so a foreign file is reported here and not by a failed read.
  if (io::peek_record_length(unit, bytes) != 0 || bytes != 12 ||
      io::read_record(unit, {std::as_writable_bytes(std::span<int>(dims))}) != 0)
    why = " the grid potential " + path + " has no grid counts";
  else if (dims[0] != g.npwx || dims[1] != g.npwy || dims[2] != g.npwz)
    why = " the grid potential " + path + " belongs to another grid";
  else if (io::peek_record_length(unit, bytes) != 0 || bytes != std::int64_t(8 * g.npw()))
    why = " the grid potential " + path + " is short";
  // The unit is closed for each outcome after a successful open; the early return above leaves
  // nothing open.
  io::close(unit);
  return why;
}

void ftc_forces(int na, int ictr, const FtcGradSetupArgs& setup) {
  const FtcGrid& g = setup.grid;
  const int ncf = getivalf(key::ncf);
  PoolMark mark;
  const PoolWord nsq = PoolWord(ncf) * ncf;
  const std::span<double> dens = take_cleared(nsq);
  // The passes index the density as a full square, so the stored triangle is expanded first.
  ftc_tri2sq(dens, pool_doubles(getivalf(key::ldensi), PoolWord(ncf) * (ncf + 1) / 2), ncf);
  const std::span<double> potS = take_cleared(g.npw()), potM = take_cleared(g.npw());
  ftc_readpot("potS", g, potS);
  ftc_readpot("potM", g, potM);
  FtcGradientArgs a;
  a.grid = &g;
  a.basis = ftc_depot_basis();
  // The shell table is taken from the index given by the caller, twelve integers a shell, in place
  // of the one ftc_depot_basis supplied.
  a.basis.inx = pool_ints(ictr, 12 * PoolWord(a.basis.ncs));
  a.na = na;
  a.unit = setup.unit > 0 ? setup.unit : 51;
  a.dens = dens;
  a.potS = potS;
  a.potM = potM;
  // The Coulomb build stores this factor, and the potential files come from it too, so it must
  // have run on this grid beforehand.
  a.cfftw = getrvalf(key::cfftw);
  a.nprint = getivalf(key::nprint);
  a.forces = pool_doubles(getivalf(key::lforc2), 3 * PoolWord(na));
  slvftcg(a);
  std::error_code ec;
  // The potentials are used up by this gradient. A failed removal is ignored, and another call
  // needs files written anew.
  for (const char* w : {"potS", "potM"}) std::filesystem::remove(ftc_pot_path(w), ec);
}

}  // namespace xal
