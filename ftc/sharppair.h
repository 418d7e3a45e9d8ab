// The pairs of a sharp function with its non-sharp partners on one x plane:
// one record of the sharp-grid file (the function's compressed values on
// the plane) gives the Fock elements of the pairs against the smooth
// potential and adds the pairs' density to the mixed-density plane.
#pragma once
#include <span>

#include "ftc/diffpair.h"
#include "ftc/ftcgrid.h"

namespace xal {

// One record: nyr lines iy1r..iy2r by nzr points from iz1r (z fastest) of
// sharp function ifun of sharp shell isharp (its place in ICSSHARPS) on
// plane ix at x = xpl; yrec the y of line iy1r; an integer q stands for
// q / rscale.
struct FtcSharpRecord {
  std::span<const int> sgrec;
  int nyr = 0, nzr = 0, iy1r = 1, iy2r = 0, iz1r = 1;
  int ix = 1;
  double xpl = 0, yrec = 0;
  int isharp = 1, ifun = 1;
  double rscale = 0;
};

// For each non-sharp partner K of the sharp shell's overlap list whose box
// (IGRIDRANGES2) holds plane ix and whose window on the record (y range
// cut to K's sphere, and with icorecut 1 to the outer switching box) has
// more than one line and one point: with Phi = 2 phi_ifun phi_nu (phi_ifun
// from the record, phi_nu the partner functions, switched near the faces
// of the inner switching box when icorecut is 1)
//   rhopl += sum_nu D(ifun, nu) Phi,   fock(ifun, nu) += sum potpl Phi.
// rhopl and potpl are the planes ix of the mixed density and of the smooth
// potential from line iy1r on (leading dimension npwz); t's factor tables
// are those of the non-sharp shells over IGRIDRANGES. wy and wz are
// scratch of npwy and npwz reals.
void ftc_sharpgf(const FtcPlaneTables& t, const FtcSharpRecord& rec, std::span<const double> dens,
                 double* rhopl, const double* potpl, std::span<double> fock, std::span<double> wy,
                 std::span<double> wz);

// wy(k) = S(y1 + k - 1) fy(k), k = 1 .. y2 - y1 + 1, and wz likewise over
// z1..z2: S = rising(i - a + w) below a, 1 from a to b, falling(i - b)
// above b, with the inner limits ay..by and az..bz.
void ftc_switchyz(std::span<double> wy, std::span<double> wz, std::span<const double> fy,
                  std::span<const double> fz, int ay, int by, int az, int bz, int z1, int z2, int y1,
                  int y2, const FtcSwitch& sw);

}  // namespace xal
