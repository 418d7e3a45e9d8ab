// The far field of the sharp pairs of the FTC method: raw Cartesian
// moments through order 4 of shell pairs and atoms, their Coulomb
// interaction by a multipole series complete through total order 4, and
// the Cartesian/spherical transforms around them. The FTC driver runs it
// only with "nomultipole" 0, which no flow of the program sets.
//
// Moment order (35): 1; x, y, z; xx, xy, xz, yy, yz, zz; xxx, xxy, xxz, xyy,
// xyz, xzz, yyy, yyz, yzz, zzz; xxxx, xxxy, xxxz, xxyy, xxyz, xxzz, xyyy,
// xyyz, xyzz, xzzz, yyyy, yyyz, yyzz, yzzz, zzzz. A moment about C is the
// integral of rho (x - Cx)^a (y - Cy)^b (z - Cz)^c, not traceless; a stored
// component stands for every ordering of its indices.
//
// Cartesian components of a shell (ncart: 6 for a d, 10 for an f shell):
// p x, y, z; l s, x, y, z; d xx, yy, zz, xy, xz, yz; f xxx, xxy, xxz, xyy,
// xyz, xzz, yyy, yyz, yzz, zzz. Matrices are column-major.
#pragma once
#include <span>

#include "framework/pool.h"
#include "ftc/ftcgrid.h"

namespace xal {

// icart(1..2, s): first and last Cartesian index of shell s; returns ncfc.
int ftc_cartrange(const FtcBasis& b, std::span<int> icart);

// Dc(ncfc, ncfc) = T^T D(ncf, ncf) T, T the block-diagonal spherical
// transform (identity for s, p, l, d6, f10 shells).
void ftc_dens2cart(const FtcBasis& b, int ncf, int ncfc, std::span<const double> D, std::span<double> Dc);

// jsph(nsph2, nsph1) = T2 jcart(ncart2, ncart1) T1^T; nothing when neither
// shell is transformed.
void ftc_blk2sph(int nsph1, int nsph2, int ncart1, int ncart2, std::span<double> jsph,
                 std::span<const double> jcart);

// pairmom(k, j, i) = cmom(j, i, k), k = 1..35.
void ftc_momtransp(int ncart1, int ncart2, std::span<const double> cmom, std::span<double> pairmom);

// The eight contractions of an atom's moments with d.
void ftc_dircon(std::span<const double> mom, double dx, double dy, double dz, std::span<double> out);

// The interaction of distribution A (35 moments about the pair centre) with
// an atom B (its first 20 moments and its dircon C) at d = pair centre -
// atom, R = |d| (R > 0), complete through total order 4.
double ftc_mpole4(std::span<const double> A, std::span<const double> B, std::span<const double> C,
                  double dx, double dy, double dz, double R);

// cmom(ncart(v), ncart(t), 35) += the moments about the centre of t of the
// products of the Cartesian components of v and t (first coefficients;
// the second for the p components of an l shell).
void ftc_pairmom(const FtcBasis& b, int v, int t, std::span<double> cmom);

// atmom(35, natoms) += for every listed shell S1 and each non-sharp
// partner S2 of its column of ISHARPOVS: sum_ij D(j, i) cmom(j, i, k) into
// the atom of S1 (D over Cartesian components, leading dimension ld).
void ftc_atommom(const FtcBasis& b, const FtcGrid& g, int ld, std::span<const double> D,
                 std::span<const int> icart, std::span<double> atmom);

// J (packed) += (4/scale) the far-field block of every sharp shell with its
// non-sharp partners, from the atoms beyond the cut (byte 0 of the na x na
// matrix); D the square density (ncf x ncf), xnuc 5 reals an atom.
void ftc_farfield(const FtcBasis& b, const FtcGrid& g, int natoms, int ncf, std::span<const double> D,
                  std::span<const double> xnuc, std::span<const unsigned char> near, double scale,
                  std::span<double> J);

}  // namespace xal
