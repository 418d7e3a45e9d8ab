// Grid-line routines of the FTC code: one-dimensional Gaussian factors
// (plain and edge-switched), y and z factor tables of a list of shells,
// the chord of a shell's sphere on a plane, the record box of a sharp
// shell, the sharp-grid record read, and two matrix helpers.
//
// Grid index i (1-based) of an axis lies at origin + (i - 1) h, h =
// 1/griddens. Ranges R(1..6, s) are six grid indices of shell s (x low, x
// high, y low, y high, z low, z high). Factor tables hold one run per
// primitive of the listed shells, in list order and then primitive order;
// ioffy(p), ioffz(p) (1-based offsets, indexed by the primitive's number in
// the basis) give where a primitive's runs start.
#pragma once
#include <cstdint>
#include <span>

#include "framework/pool.h"
#include "ftc/ftcgrid.h"
#include "ftc/recfile.h"

namespace xal {

// A factor and the factor times d and d^2, d = x - A.
struct Gauss1d {
  double f, f1, f2;
};
// (2 alpha/pi)^(3/4) q1 q2 exp(-alpha d^2).
Gauss1d ftc_gauss1d(double A, double x, double alpha, double q1, double q2);
// The same times the switching factor of grid index i against the core
// range L..U: the rising edge below L, the falling edge above U.
Gauss1d ftc_gauss1dsw(double A, double x, double alpha, double q1, double q2, int L, int U, int i,
                      const FtcSwitch& sw);

// Cuts lo..hi (one axis of a shell's range) to the chord of the shell's
// sphere on the plane ix of the axis whose range starts at xlo; returns r
// (half + 1), q (r^2 - d^2) and c (the centre line lo + 1 + half).
struct SphClip {
  int r, q, c;
};
SphClip ftc_sphclip(int& lo, int& hi, int xlo, int ix);

// The record box of sharp shell i: its components, the six limits of
// R(., ICSSHARPS(i)) (with icorecut = 1 tightened to B(., i)), its first
// and last basis functions.
struct PairRange {
  int ncomp;
  int xlo, xhi, ylo, yhi, zlo, zhi;
  int first, last;
};
PairRange ftc_pairrange(int i, const FtcGrid& g, const FtcBasis& b, const PoolArray<int>& R,
                        const PoolArray<int>& B);

// Reads the next record, m * n 32-bit integers (m or n below 0 count as 0),
// into buffer. Fatal, naming the file: a record of another length, the
// end of the file, a read error.
void ftc_rdsharp(FtcRecordFile& file, int m, int n, std::span<int> buffer);

// Sizes of the factor tables of the listed shells: nfytab = 1 + the sum of
// the y run lengths over their primitives, nfztab likewise, nprimx the
// largest last primitive; (1, 1, 0) for an empty list.
struct ListBox {
  PoolWord nfytab, nfztab;
  int nprimx;
};
ListBox ftc_listbox(std::span<const int> list, const FtcBasis& b, const PoolArray<int>& R);

// gy(k) = exp(-alpha (yorg + (iy1 + k - 2) h - cy)^2), k = 1 .. iy2 - iy1 + 1;
// gz likewise; nothing for an empty range.
void ftc_gaussyz(std::span<double> gy, std::span<double> gz, double cy, double cz, int iy1, int iy2,
                 int iz1, int iz2, double yorg, double zorg, double alpha, double griddens);
// The factor runs of every primitive of the listed shells over their y and
// z ranges (origin Lymin, Lzmin of g), with the offsets.
void ftc_yzfactors(std::span<const int> list, const FtcBasis& b, const PoolArray<int>& R,
                   const FtcGrid& g, std::span<double> fytab, std::span<double> fztab,
                   std::span<PoolWord> ioffy, std::span<PoolWord> ioffz);

// Three tables per axis: e, d e and d^2 e, e = exp(-alpha d^2).
struct GaussTables {
  std::span<double> g, g1, g2;
};
void ftc_gaussyzm(const GaussTables& y, const GaussTables& z, double cy, double cz, int iy1, int iy2,
                  int iz1, int iz2, double yorg, double zorg, double alpha, double griddens);
void ftc_gaussxyz(std::span<const int> list, const FtcBasis& b, const PoolArray<int>& R,
                  const FtcGrid& g, const GaussTables& y, const GaussTables& z,
                  std::span<PoolWord> ioffy, std::span<PoolWord> ioffz);

// Switched copies over the windows ay..by (y, two tables) and az..bz (z):
// out(k) = in(k) sw(i), i = window start + k - 1, with the rising edge for
// i <= L, 1 for L < i <= U, the falling edge for i > U.
struct SwitchWindow {
  int Ly, Uy, Lz, Uz, az, bz, ay, by;
};
void ftc_switch1d(std::span<double> yo1, std::span<double> yo2, std::span<double> zo,
                  std::span<const double> yi1, std::span<const double> yi2, std::span<const double> zi,
                  const SwitchWindow& win, const FtcSwitch& sw);

// Q(n, n) = the symmetric matrix of the packed lower triangle P.
void ftc_tri2sq(std::span<double> Q, std::span<const double> P, int n);
// Packed P: off-diagonal elements times s/2, diagonal elements times s.
void ftc_fockscale(int n, double s, std::span<double> P);

}  // namespace xal
