// One-electron integrals of one pair of primitive Gaussian shells.
//
// Angular codes L (per shell, from the shell type): 1 s, 2 p, 3 sp, 4 d,
// 5 f, 6 g, 7 h, 8 i, with l = 0, 1, 1, 2, 3, 4, 5, 6 and 1, 3, 4, 6, 10,
// 15, 21, 28 Cartesian components. Component order: s; x y z; sp as s x y
// z; d xx yy zz xy xz yz; f and higher by falling power of x, then of y.
//
// Blocks are bra component (slow) by ket component (fast). A primitive is
// x^i y^j z^k exp(-a r^2) about its centre; the caller's pref carries the
// rest: pref = ((2/pi) mu / sqrt(a b))^(3/2) exp(-mu |A-B|^2),
// mu = ab/(a+b), i.e. (2a/pi)^(3/4) (2b/pi)^(3/4) (a+b)^(-3/2) and the
// Gaussian product factor. Operator powers x^gx y^gy z^gz are about the
// coordinate origin.
//
// The work tables are the caller's (OneElWork, one per caller, reused for
// every pair) and sized for i shells with raised powers: one-dimensional
// tables hold powers 0..kGhMaxPow on each side, the Gauss-Hermite rules
// 1..kGhMaxPoints points; larger requests stop the job. No allocation.
#pragma once
#include <array>

#include "integrals/onel/rysnuc.h"

namespace xal {

constexpr int kMaxAngCode = 8;
constexpr int kMaxCartComp = 28;  // components of an i shell
constexpr int kGhMaxPoints = 9;   // Gauss-Hermite rules 1..9 points
constexpr int kGhMaxPow = 10;     // powers per side of a 1-D table
constexpr int kGhTabLen = (kGhMaxPow + 1) * (kGhMaxPow + 1);

// Scratch of the one-electron primitive kernels (incons, ghpairint and the
// shifted blocks of int1mag.h): a block, the three one-dimensional tables
// and the Rys record and tables of the potentials.
struct OneElWork {
  double scratch[kMaxCartComp * kMaxCartComp];
  double tab[3][kGhTabLen];
  RysNucWork rys;
};

// l, component count and the powers of the components of angular code L
// (a code outside 1..8 stops the job, "onepair"; every kernel takes its
// counts from these).
int angl(int L);
int ncomp(int L);
const std::array<int, 3>* comppow(int L);

// Gauss-Hermite rule of n points (weight exp(-t^2), weights sum to
// sqrt(pi)): nodes ascending, n = 1..kGhMaxPoints.
const double* ghnodes(int n);
const double* ghweights(int n);

// Primitive block by kernel code: 1 (and any code outside 1..10) overlap,
// 2 kinetic energy -1/2 nabla^2, 3 x_d (d = dir1: 2 y, 3 z, else x),
// 4 r^2, 5 x_d x_e (d = dir1, e = dir2, each 1..3), 6 the potential
// 1/|r - C| of centre `centre` (1-based) of the nuclear table (5 reals a
// centre: charge, x, y, z, one more), 7, 8, 9 no operator (a zero
// block), 10 the moment named by the digits of dir1 (two digits, each
// 1..3) and dir2 (one digit 1..3 or two digits, 1..3 then 0..3): 11/3 is
// x x z. Wrong digits stop the job ("incons" 1, "Cartesian directions are
// wrong, <1 or >3", the digit); code 5 directions outside 1..3 too
// ("incons" 2). block: ncomp(Li) * ncomp(Lj) reals.
void incons(OneElWork& w, int Li, int Lj, int code, int centre, int dir1, int dir2, double a,
            double b, double pref, const double* A, const double* B, double* block,
            const double* nuclei);

// out(bra, ket) = pref * prod_d T_d(bra power + braShift_d, ket power +
// ketShift_d) for the operator powers opPow; an element with a negative
// shifted power is 0. Shifts may be negative.
void ghpairint(OneElWork& w, int Li, int Lj, double a, double b, double pref, const double* A,
               const double* B, const int* braShift, const int* ketShift, const int* opPow,
               double* out);

// The general form for any component lists (3 powers a component) and
// caller tables of kGhTabLen reals each; maxA[d], maxB[d] are the largest
// shifted powers of the direction (bra, ket).
void ghint1d(int nBra, int nKet, const std::array<int, 3>* braPowers,
             const std::array<int, 3>* ketPowers, const int* braShift, const int* ketShift,
             const int* opPow, double a, double b, const double* A, const double* B,
             const int* maxA, const int* maxB, double pref, double* tabX, double* tabY,
             double* tabZ, double* out);

// I(pa, pb) = sum_m w_m (x_m - A)^pa (x_m - B)^pb x_m^g, pa = 0..maxA,
// pb = 0..maxB, at out[pa*(maxB+1) + pb], with the smallest rule exact for
// the degree: floor((maxA + maxB + g)/2) + 1 points, nodes
// x_m = (aA + bB)/(a+b) + r_m/sqrt(a+b). Nothing for maxA or maxB < 0.
// Stops the job ("ghquad") beyond kGhMaxPoints points or kGhMaxPow.
void ghquad(int maxA, int maxB, int g, double a, double b, double A, double B, double* out);

}  // namespace xal
