// GIAO one-electron kernels of one pair of primitive Cartesian shells.
//
// Angular codes (1 s, 2 p, 3 sp, 4 d .. 8 i), component order and the
// pair prefactor pref as in integrals/onel/onepair.h: every value carries
// the normalisation of pref. A kernel writes blocks of na*nb values (na, nb
// the component counts of the two codes), block k at out[(k-1)*na*nb], bra
// component slow, ket component fast. chi_a(+1_u) is chi_a with its power
// in direction u raised by one (r - A)_u chi_a; the gradient acts on the
// ket and the factor -i of the momentum is left out.
//
// kind 1 (giaomom): M_u = <chi_a(+1_u)| O |chi_b>, u = x, y, z, then
//        M_0 = <chi_a| O |chi_b>; O = x^nx y^ny z^nz about the coordinate
//        origin by the operator selector: 0 (0,0,0), 1 (1,0,0), 2 (0,1,0),
//        3 (0,0,1), 4 (2,0,0), 5 (1,1,0), 6 (0,2,0), 7 (1,0,1), 8 (0,1,1),
//        9 (0,0,2).
// kind 2 (giaomom): the same four blocks of T = -1/2 nabla^2 on the ket.
// kind 3 (giaomom): three blocks Lambda_u = <chi_a| [(r - G) x nabla]_u
//        |chi_b>, G = B, or the gauge origin of the work record in a
//        no-GIAO run.
// kind 5 (giaonuc): V_u = <chi_a(+1_u)| 1/|r - C| |chi_b>, then V_0
//        (positive: no charge).
// kind 4 (giaoshd): twelve blocks for the nucleus at C. Blocks 1-9, index
//        3(k-1) + l (k the field, l the moment direction):
//          GIAO:    <chi_a| [d_kl (r-B).(r-C) - (r-B)_l (r-C)_k]/|r-C|^3
//                   |chi_b> + [(A - B) x R_l]_k with R_l,u = <chi_a| r_u
//                   [(r-C) x nabla]_l/|r-C|^3 |chi_b>, r_u about the
//                   coordinate origin;
//          no-GIAO: <chi_a| [d_kl (r-O).(r-C) - (r-O)_l (r-C)_k]/|r-C|^3
//                   |chi_b>, O the gauge origin.
//        Blocks 10-12: Pi(l) = <chi_a| [(r-C) x nabla]_l/|r-C|^3 |chi_b>.
//
// Kinds 1-3 run on the Gauss-Hermite blocks of integrals/onel/int1mag.h.
// Kinds 4 and 5 take floor((la + lb + 4)/2) Rys roots of X = (a+b)|P-C|^2
// (rysroots) and form every integral of the pair from one set of
// one-dimensional tables per root (powers raised by up to one on the bra
// and two on the ket), each operator through the derivative rule of
// Gaussians and (r - C)_p/|r - C|^3 = -(d/dA_p + d/dB_p) 1/|r - C|; a
// lowered power below zero gives no term. The GIAO blocks are formed about
// B and do not depend on the gauge origin.
//
// The work record belongs to the caller (one per caller, reused for every
// pair); no allocation, no store look-ups. A count below the values a kind
// writes, a kind outside 1..5 or a selector outside 0..9 stops the job.
#pragma once

#include "integrals/engine/rys.h"
#include "integrals/onel/onepair.h"

namespace xal {

constexpr int kGiaoMaxComp = kMaxCartComp * kMaxCartComp;  // values of one i|i block
constexpr int kGiaoRoots = 9;                              // Rys roots of the tables
constexpr int kGiaoBra = 8;                                // bra powers 0..7 (i + 1)
constexpr int kGiaoKet = 9;                                // ket powers 0..8 (i + 2)
constexpr int kGiaoPow = 7;                                // component powers 0..6

// The caller's work record of the kernels and of giaopair.
struct GiaoWork {
  // Settings the driver copies in before its loops: the no-GIAO switch,
  // the gauge origin and the primitive-pair threshold of giaopair.
  int nogiao = 0;
  double origin[3] = {0.0, 0.0, 0.0};
  double thr1 = 1e-10;

  OneElWork ow;  // Gauss-Hermite tables of kinds 1-3
  RysCom roots;  // Rys roots and weights of kinds 4 and 5
  // One-dimensional tables of the roots: tab[d][g][k][l], direction d,
  // root g, bra power k, ket power l; the z tables carry the weight of
  // the root and the pair factor.
  double tab[3][kGiaoRoots][kGiaoBra][kGiaoKet];
  // Kind 4: per direction, root and component powers (k, l) the factors
  // t0, t1, s0, s1, g0, g1 (see giaoshd.cpp).
  double fac[3][kGiaoRoots][kGiaoPow][kGiaoPow][6];
  double scratch[6 * kGiaoMaxComp];  // the shifted blocks of kinds 2 and 3
  double prim[12 * kGiaoMaxComp];    // giaopair: one primitive pair's blocks
  double sph[kGiaoMaxComp];          // giaopair: the spherical kernels' work
};

void giaomom(GiaoWork& w, int La, int Lb, int kind, int iop, int isel, double a, double b,
             double sqa, double sqb, double pref, const double* A, const double* B, double* out,
             int count);
void giaonuc(GiaoWork& w, int La, int Lb, int kind, int iop, int isel, double a, double b,
             double sqa, double sqb, double pref, const double* A, const double* B, double* out,
             const double* C, int count);
void giaoshd(GiaoWork& w, int La, int Lb, int kind, int iop, int isel, double a, double b,
             double sqa, double sqb, double pref, const double* A, const double* B, double* out,
             const double* C, int count);

// Rys roots of kinds 4 and 5 for the codes La, Lb.
inline int giao_rys_roots(int La, int Lb) { return (angl(La) + angl(Lb) + 4) / 2; }

}  // namespace xal
