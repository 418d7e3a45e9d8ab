// Nuclear-attraction second derivatives of the analytic Hessian
// (contribution 4): Rys quadrature whose one-dimensional factors (and
// their derivatives by A and B) come from Gauss-Hermite rules.
#pragma once

#include <array>
#include <vector>

#include "integrals/engine/rys.h"

namespace xal {

// The one-dimensional factors of one primitive pair and attracting centre:
// for direction d and kind k (0 value, 1 d/dA, 2 d/dB, 3 d2/dA dA, 4
// d2/dA dB, 5 d2/dB dB) the table [r][i][j] (j, the power on B, fastest);
// the z tables carry each root's weight times 2 sqrt(p/pi) pref.
constexpr int kFcaRoots = 8, kFcaPow = 7;
struct FcaTables {
  double t[3][6][kFcaRoots * kFcaPow * kFcaPow];
  static int idx(int r, int i, int j) { return (r * kFcaPow + i) * kFcaPow + j; }
};

// Roots from `roots` (NROOTS of them, U in the package's form). Angular
// codes beyond 8 (l + 1 > 7) stop ("fcaxyzh"); more than 8 roots stop.
void fcaxyzh(const RysCom& roots, int codeA, int codeB, double pref, double p, const double* P,
             const double* A, const double* B, const double* C, double a, double b,
             FcaTables& out);

// The roots a pair of angular codes needs: floor((lA + lB + 2)/2) + 1.
int vne2_roots(int codeA, int codeB);

// Second derivatives of (s|1/|r - C||t) (unit charge) over a contracted
// shell pair (contractions g, h): AA the six d2/dA_a dA_b (xx xy xz yy yz
// zz), AB the nine d2/dA_a dB_b (3 a + b), BB the six by B; blocks of
// ns nt values, ket fastest; each of at least 9 * 28 * 28 reals. Z only
// screens: a primitive pair whose pref |Z| max(sqrt a, sqrt b) is below
// FORCOPT.thr1 is skipped (at it, computed).
void Vne2Pair(int s, int t, int g, int h, const double* basdat, const int* inx, const double* C,
              double Z, double* AA, double* AB, double* BB);
// Vne2Pair's scratch (factor tables, primitive blocks), made once by a
// caller that loops over pairs.
struct Vne2Work {
  FcaTables tab;
  std::vector<double> paa, pab, pbb;
  Vne2Work();
};
void Vne2Pair(int s, int t, int g, int h, const double* basdat, const int* inx, const double* C,
              double Z, double* AA, double* AB, double* BB, Vne2Work& w);
// One primitive pair (exponents a, b, pair factor pref): the 21 Cartesian
// blocks (ca cb values each, ket fastest) through fcaxyzh.
void Vne2Prim(int codeA, int codeB, double a, double b, double pref, const double* A,
              const double* B, const double* C, FcaTables& tab, double* AA, double* AB,
              double* BB);
// One component: the sum over the nr roots of the three factors of kinds
// k[d] at the powers pa, pb.
double Vne2Prod(const FcaTables& t, const int k[3], int nr, const std::array<int, 3>& pa,
                const std::array<int, 3>& pb);

// Adds sum D0(mn) d2 V(mn)/dX dY, V = -sum_C Z_C / |r - C| over the na
// atoms and the "ndum1" charged dummies (xnuc 5 reals a centre), to H
// (3 na, 3 na), both triangles; a dummy moves no row or column of its
// own. D0 packed.
void VneHess(int na, const int* inx, const double* basdat, const double* xnuc, int ncs,
             const double* D0, double* H);
// The terms of centre c: the A, B blocks and, for an atom, its own rows.
void VneHessC(bool isatom, int c, const int* inx, const double* basdat, const double* xnuc, int na,
              int ncs, const double* D0, double* H);

}  // namespace xal
