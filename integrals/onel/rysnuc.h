// Nuclear attraction <a| 1/|r - C| |b> of one pair of primitive shells by
// Rys quadrature (roots and weights in a RysCom record, integrals/engine/
// rys.h), each one-dimensional factor by the smallest exact Gauss-Hermite
// rule on the Gaussian that the root has narrowed and moved towards C.
//
// Angular codes, component order, block layout and pref as in onepair.h;
// the result is positive (no charge factor). The roots and the tables are
// the caller's work record (RysNucWork).
#pragma once
#include "integrals/engine/rys.h"

namespace xal {

constexpr int kRysTabRoots = 10;  // roots of the tables (RysCom's size)
constexpr int kRysTabPow = 7;     // powers 0..6 on each side

// One-dimensional tables of every root: element (root g, bra power k, ket
// power l), all 0-based, at tab[(g*7 + k)*7 + l]. rys1dint fills them,
// rysassem sums their products; other kernels may fill them themselves.
struct RysTables {
  double x[kRysTabRoots * kRysTabPow * kRysTabPow];
  double y[kRysTabRoots * kRysTabPow * kRysTabPow];
  double z[kRysTabRoots * kRysTabPow * kRysTabPow];
};

// The work record of the Rys kernels: the roots and weights of the current
// point and the tables built from them.
struct RysNucWork {
  RysCom roots;
  RysTables tab;
};

inline int rysidx(int g, int k, int l) { return (g * kRysTabPow + k) * kRysTabPow + l; }

// The block for point C: floor((li + lj)/2) + 1 roots of X = p |P - C|^2.
void rysnucpr(RysNucWork& w, int Li, int Lj, double a, double b, double pref, double Ax, double Ay,
              double Az, double Bx, double By, double Bz, double Cx, double Cy, double Cz,
              double* out);

// The tables w.tab for every root of w.roots; p = a + b, P the product
// centre; the z table carries W_g * 2 sqrt(p/pi) * pref.
void rys1dint(RysNucWork& w, int Li, int Lj, double pref, double p, const double* P,
              const double* A, const double* B, const double* C);

// The same with the powers of every bra (ket) factor raised by sa[d]
// (sb[d]) per direction, entries -1..2 (a negative power gives 0), and
// floor((k + l)/2) + extra points for bra power k and ket power l:
// exact while the two shifts of a direction add up to at most 2 * extra - 2;
// other shifts stop the job ("rys1dint" 2).
void rys1dshift(RysNucWork& w, int Li, int Lj, double pref, double p, const double* P,
                const double* A, const double* B, const double* C, const int* sa, const int* sb,
                int extra);

// out(bra, ket) = sum over the w.roots.NROOTS roots of Ix Iy Iz at the
// components' powers. More roots than the tables hold stop the job.
void rysassem(const RysNucWork& w, int Li, int Lj, double* out);

}  // namespace xal
