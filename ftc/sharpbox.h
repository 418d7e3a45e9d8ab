// The grid box of one sharp shell for its reciprocal-space treatment, and
// the reciprocal Gaussian factors of a box.
#pragma once
#include <span>

#include "framework/pool.h"
#include "ftc/ftcgrid.h"

namespace xal {

// gx(i) = exp(-k^2/4), k = 2 pi m / Lx at the wrapped frequency m = i - 1 -
// nx (i div (nx/2 + 2)) of index i = 1 .. nx; gy, gz alike.
void ftc_kgauss(std::span<double> gx, std::span<double> gy, std::span<double> gz, int nx, int ny,
                int nz, double Lx, double Ly, double Lz);

// Sharp shell k set up on its box.
struct SharpBox {
  int nprim;                  // ICSPLSIZE(k)
  double Lx, Ly, Lz;          // edge lengths n / griddens
  double cx, cy, cz;          // centre: (x1 - 1) h + Lxmin + Lx / 2, ...
  int nx, ny, nz;             // points per axis
  int shell;                  // ICSSHARPS(k)
  int type;                   // ICSPLTYPE(k)
  int nzh;                    // nz / 2 + 1
  PoolWord igx, igy, igz;     // pool words of gx, gy, gz (filled by ftc_kgauss)
  PoolWord iw1, iw2, iw3;     // work: 6 nzh nx ny, 2 nx nzh ny, 3 nx ny nz reals (not cleared)
  int x1, x2, y1, y2, z1, z2;  // the box
  int first, last;            // first and last basis function of the shell
};

// The box of sharp shell k (IGRIDRANGES2 of the shell, with icorecut = 1
// intersected with ISHARPGRIDRANGE2 of k: the record box of
// ftc_pairrange), its points, lengths and centre; no pool arrays.
SharpBox ftc_sharp_box(const FtcGrid& g, const FtcBasis& b, int k);

// The box, the type check and the six pool arrays (taken without a mark of
// their own). Fatal: a type outside 1-7 ("Error in itype", error 1); an
// empty box (error 2, naming the sharp shell).
SharpBox AFT_sharpgrid_derivatives_arrange(const FtcGrid& g, const FtcBasis& b, int k);

}  // namespace xal
