// The plane-wave (FTC) part of the two-electron forces after an FTC SCF:
// the derivatives of the grid energy sum D(mu, nu) phi_mu phi_nu V dV with
// the potentials the SCF left (<scrf>.potM for the pairs of non-sharp
// shells, <scrf>.potS for the pairs of a sharp function with its non-sharp
// partners), in three passes over the x planes of the gradient's grid:
//   smooth: d phi_mu (non-sharp) against sum_nu D phi_nu potM, to mu's atom;
//   sharp:  the derivative grids of each sharp function (from its plane-wave
//           image) against its switched partners times potS, to its atom;
//   mixed:  the stored sharp-grid records against the partners' centre
//           derivatives times potS, to the partners' atoms.
// The passes add raw grid sums into per-atom accumulators; s = -2 cfftw dV
// turns them into forces. Densities are full squares (ncf x ncf,
// column-major); grids z fastest, then y, then x; planes (iz, r) at (r -
// 1) npwz + iz - 1 with r the line counted from the block's first line.
#pragma once
#include <span>
#include <vector>

#include "framework/pool.h"
#include "ftc/diffpair.h"
#include "ftc/ftcgrid.h"
#include "ftc/ftcsetup.h"

namespace xal {

// Per-atom accumulators (atoms from 1 in meaning, index 0 here).
struct FtcForceSums {
  std::vector<double> x, y, z;
  explicit FtcForceSums(int na = 0) : x(std::size_t(na)), y(std::size_t(na)), z(std::size_t(na)) {}
};

// ftc_shellforce: adds (sx, sy, sz) to the atom of `shell` (word 2 of inx).
void ftc_shellforce(const FtcBasis& b, int shell, double sx, double sy, double sz, FtcForceSums& f);

// The plane work of the smooth pass: w1, w2 3 ny npwz reals, w3 ny npwz.
struct FtcSmoothWork {
  std::span<double> w1, w2, w3;
};
// ftc_diffgrad: the smooth pass on plane ix (x coordinate xpl), lines
// iy1..iy2; v is potM from line iy1 of the plane. t: tables over
// IGRIDRANGES.
void ftc_diffgrad(const FtcPlaneTables& t, const FtcSmoothWork& w, std::span<const double> dens, double xpl,
                  int ix, int iy1, int iy2, const double* v, FtcForceSums& f);

// One plane of one sharp function mu of sharp shell k with its box lines
// y1..y2 and points z1..z2; v is potS of the plane from line y1 (leading
// dimension npwz); t: tables over IGRIDRANGES2.
struct FtcOverlapPlane {
  int k = 1, mu = 1, ix = 1;
  double xpl = 0;
  int y1 = 1, y2 = 0, z1 = 1, z2 = 0;
  const double* v = nullptr;
};
// ftc_ovlgrad_sharp: a(d, iz - z1 + 1, c) (3 (z2 - z1 + 1) reals a column,
// c = 1 .. y2 - y1 + 1) the derivative grids of mu on the plane; w plane
// work (npwz (y2 - y1 + 1) reals, cleared here over z1..z2).
void ftc_ovlgrad_sharp(const FtcPlaneTables& t, const FtcOverlapPlane& pl, std::span<const double> dens,
                       const double* a, std::span<double> w, double& sx, double& sy, double& sz);
// ftc_ovlgrad_partner: rec(iz - z1 + 1, c) the sharp-grid record of mu on
// the plane with its scale (values times scale; nothing when scale <= 0);
// g plane work of 3 npwz (y2 - y1 + 1) reals.
void ftc_ovlgrad_partner(const FtcPlaneTables& t, const FtcOverlapPlane& pl, std::span<const double> dens,
                         const int* rec, double scale, std::span<double> g, FtcForceSums& f);

// The three passes with their prints (nprint: 4 the parts, 3 the totals,
// the two timing lines always); forces += s F (3 na, atom-major).
struct FtcGradientArgs {
  const FtcGrid* grid = nullptr;    // the gradient's set-up
  FtcBasis basis;
  int na = 0;
  int unit = 51;                    // unit of <scrf>.sharpgrd
  std::span<const double> dens;     // ncf x ncf
  std::span<const double> potS, potM;
  int nyblocks = 1, yblock = 0;     // y blocks of the smooth pass (0: npwy)
  double cfftw = 0;
  int nprint = 0;
  std::span<double> forces;         // lforc2
  // The raw sums after each pass (for the tests): smooth, + sharp, + mixed.
  FtcForceSums part1, part2, total;
};
void ftc_gradient(FtcGradientArgs& a);

// What is wrong with <scrf>.potS or .potM ("potS", "potM") for the grid:
// empty when it is there with the grid's counts and a record of npw reals.
std::string ftc_potfile_problem(const char* which, const FtcGrid& g);

// The FORCE module's entry: the square density of "ldensi", both
// potentials (through ftc_readpot), ftc_gradient into "lforc2" (via the
// task layer), then the potential files deleted. Reads "ncf", "ncs",
// "ibas", "ictr", "cfftw", "nprint", "iout".
void ftc_forces(int na, int ictr, const FtcGradSetupArgs& setup);

}  // namespace xal
