// The smooth density of the pairs of non-sharp shells on one x plane of the
// FTC grid, and the Coulomb-matrix sums of those pairs against a potential
// plane.
//
// For each non-sharp shell i reaching plane ix (R = IGRIDRANGES), each
// function mu of i is built on i's rectangle (y range cut to i's sphere on
// the plane, then to the plane's lines iylow..iyhigh; z range whole); each
// non-sharp partner j <= i whose rectangle meets it in more than one line
// and one point adds its functions with the pair factor 1 (j = i) or 2.
// Planes: (iz, iy) at (iy - iylow) npwz + (iz - 1), z fastest. Packed
// matrices: (mu, nu) at max (max - 1)/2 + min, 1-based.
#pragma once
#include <span>

#include "framework/pool.h"
#include "ftc/ftcgrid.h"

namespace xal {

// What both plane routines read: the basis, the grid record (IGRIDRANGES,
// ISHARPNESS, griddens, Lymin, Lzmin, npwz) and the y and z factor tables
// of the non-sharp primitives with their offsets (ftc_yzfactors).
struct FtcPlaneTables {
  FtcBasis b;
  const FtcGrid* g = nullptr;
  std::span<const double> fytab, fztab;
  std::span<const PoolWord> ioffy, ioffz;
};

// rhopl += sum D(mu, nu) phi_mu phi_nu of the pairs reaching plane ix at x =
// xpl; wpl1 and wpl2 are plane work (npwz (iyhigh - iylow + 1) reals each).
// A shell whose sphere-cut y range has exactly two lines, or does not
// reach inside iylow..iyhigh, takes no part on the plane.
void ftc_diffdens(const FtcPlaneTables& t, std::span<double> wpl1, std::span<double> wpl2,
                  std::span<const double> dens, double xpl, std::span<double> rhopl, int ix,
                  int iylow, int iyhigh);
// fock(mu, nu) += sum potpl phi_mu phi_nu times the pair factor (so the
// off-diagonal elements receive twice the matrix element). A shell takes
// part unless its sphere-cut y range lies outside iylow..iyhigh.
void ftc_diffpot(const FtcPlaneTables& t, std::span<double> wpl1, std::span<double> wpl2,
                 double xpl, std::span<const double> potpl, int ix, int iylow, int iyhigh,
                 std::span<double> fock);

}  // namespace xal
