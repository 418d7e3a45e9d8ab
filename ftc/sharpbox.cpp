#include "ftc/sharpbox.h"

#include <algorithm>
#include <cmath>

#include "framework/fatal.h"

namespace xal {

namespace {
void kgauss_axis(std::span<double> gv, int n, double len) {
  const double c = 6.283185307179586 / len;
  const int half = n / 2 + 2;
  for (int i = 1; i <= n; ++i) {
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

SharpBox AFT_sharpgrid_derivatives_arrange(const FtcGrid& g, const FtcBasis& b, int k) {
  const char* routine = "AFT_sharpgrid_derivatives_arrange";
  const double h = 1.0 / g.griddens;
  SharpBox s{};
  s.shell = g.ICSSHARPS(k);
  s.type = g.ICSPLTYPE(k);
  s.nprim = g.ICSPLSIZE(k);
  s.first = b.word(s.shell, 11) + 1;
  s.last = b.word(s.shell, 10);
  int lim[6];
  for (int w = 1; w <= 6; ++w) {
    lim[w - 1] = g.IGRIDRANGES2(w, s.shell);
    if (g.icorecut == 1)
      lim[w - 1] = w % 2 == 1 ? std::max(lim[w - 1], g.ISHARPGRIDRANGE2(w, k))
                              : std::min(lim[w - 1], g.ISHARPGRIDRANGE2(w, k));
  }
  s.x1 = lim[0], s.x2 = lim[1], s.y1 = lim[2], s.y2 = lim[3], s.z1 = lim[4], s.z2 = lim[5];
  s.nx = s.x2 - s.x1 + 1;
  s.ny = s.y2 - s.y1 + 1;
  s.nz = s.z2 - s.z1 + 1;
  s.Lx = s.nx / g.griddens;
  s.Ly = s.ny / g.griddens;
  s.Lz = s.nz / g.griddens;
  s.cx = (s.x1 - 1) * h + g.Lxmin + s.Lx / 2;
  s.cy = (s.y1 - 1) * h + g.Lymin + s.Ly / 2;
  s.cz = (s.z1 - 1) * h + g.Lzmin + s.Lz / 2;
  if (s.type < 1 || s.type > 7) fatalerr(1, routine, "Error in itype");
  if (s.nx < 1 || s.ny < 1 || s.nz < 1)
    fatalerr(2, routine, " internal error: empty grid box of sharp shell, shell and points", s.shell,
             std::min({s.nx, s.ny, s.nz}));
  s.igx = take(s.nx);
  s.igy = take(s.ny);
  s.igz = take(s.nz);
  ftc_kgauss(pool_doubles(s.igx, s.nx), pool_doubles(s.igy, s.ny), pool_doubles(s.igz, s.nz), s.nx, s.ny,
             s.nz, s.Lx, s.Ly, s.Lz);
  s.nzh = s.nz / 2 + 1;
  const PoolWord nxy = PoolWord(s.nx) * s.ny;
  s.iw1 = take(6 * s.nzh * nxy);
  s.iw2 = take(2 * s.nzh * nxy);
  s.iw3 = take(3 * nxy * s.nz);
  return s;
}

}  // namespace xal
