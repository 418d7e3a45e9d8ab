/*
 * Turns the index limits that ftc_pairrange gives for a sharp shell into a box with point counts,
 * edge lengths and a centre, and tabulates the reciprocal Gaussian per axis. ftc_sharp_box is pure
 * geometry; AFT_sharpgrid_derivatives_arrange calls it, checks the type and the extents, then
 * takes pool arrays sized from them and fills the axis tables.
 */
#include "ftc/sharpbox.h"

#include <algorithm>
#include <cmath>

#include "framework/fatal.h"
#include "ftc/gridline.h"

namespace xal {

namespace {
void kgauss_axis(std::span<double> gv, int n, double len) {
  const double c = 6.283185307179586 / len;
  const int half = n / 2 + 2;
  for (int i = 1; i <= n; ++i) {
    // i / half is 0 up to i = n/2 + 1 and 1 beyond, which puts the negative frequencies last: n =
    // 8 gives 0, 1, 2, 3, 4, -3, -2, -1.
    const int m = i - 1 - n * (i / half);
    const double k = m * c;
    gv[std::size_t(i - 1)] = std::exp(-k * k / 4);
  }
}

PoolWord take(PoolWord n) {
  PoolWord i = 0;
  getmem(n, i);
  return i;
}
}  // namespace

void ftc_kgauss(std::span<double> gx, std::span<double> gy, std::span<double> gz, int nx, int ny,
                int nz, double Lx, double Ly, double Lz) {
  kgauss_axis(gx, nx, Lx);
  kgauss_axis(gy, ny, Ly);
  kgauss_axis(gz, nz, Lz);
}

SharpBox ftc_sharp_box(const FtcGrid& g, const FtcBasis& b, int k) {
  const double h = 1.0 / g.griddens;
  const PairRange r = ftc_pairrange(k, g, b, g.IGRIDRANGES2, g.ISHARPGRIDRANGE2);
  SharpBox s{};
  s.shell = g.ICSSHARPS(k);
  s.type = g.ICSPLTYPE(k);
  s.nprim = g.ICSPLSIZE(k);
  s.first = r.first;
  s.last = r.last;
  s.x1 = r.xlo, s.x2 = r.xhi, s.y1 = r.ylo, s.y2 = r.yhi, s.z1 = r.zlo, s.z2 = r.zhi;
  // Both limits belong to the box, hence the + 1: limits 3 and 6 are 4 points.
  s.nx = s.x2 - s.x1 + 1;
  s.ny = s.y2 - s.y1 + 1;
  s.nz = s.z2 - s.z1 + 1;
  s.Lx = s.nx / g.griddens;
  s.Ly = s.ny / g.griddens;
  s.Lz = s.nz / g.griddens;
  s.cx = (s.x1 - 1) * h + g.Lxmin + s.Lx / 2;
  s.cy = (s.y1 - 1) * h + g.Lymin + s.Ly / 2;
  s.cz = (s.z1 - 1) * h + g.Lzmin + s.Lz / 2;
  s.nzh = s.nz / 2 + 1;
  return s;
}

SharpBox AFT_sharpgrid_derivatives_arrange(const FtcGrid& g, const FtcBasis& b, int k) {
  const char* routine = "AFT_sharpgrid_derivatives_arrange";
  SharpBox s = ftc_sharp_box(g, b, k);
  if (s.type < 1 || s.type > 7) fatalerr(1, routine, "Error in itype");
  // Tested before the pool requests, whose sizes are products of these counts.
  if (s.nx < 1 || s.ny < 1 || s.nz < 1)
    fatalerr(2, routine, " internal error: empty grid box of sharp shell, shell and points", s.shell,
             std::min({s.nx, s.ny, s.nz}));
  s.igx = take(s.nx);
  s.igy = take(s.ny);
  s.igz = take(s.nz);
  ftc_kgauss(pool_doubles(s.igx, s.nx), pool_doubles(s.igy, s.ny), pool_doubles(s.igz, s.nz), s.nx, s.ny,
             s.nz, s.Lx, s.Ly, s.Lz);
  const PoolWord nxy = PoolWord(s.nx) * s.ny;
  s.iw1 = take(6 * s.nzh * nxy);
  s.iw2 = take(2 * s.nzh * nxy);
  s.iw3 = take(3 * nxy * s.nz);
  return s;
}

}  // namespace xal
