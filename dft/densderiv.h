// Batch density routines beside the CPHF contraction that no driver calls:
// the density's gradient and second derivatives in the point position, the
// first-order densities of all perturbations per point, and the density's
// first and second derivatives in the nuclear coordinates.
//
// Batch layout as in dft/rhofock.h (ipt, idx from 1, val, grd 3 per
// entry) with der2 the six second derivatives of an entry (xx, xy, yy, xz,
// yz, zz; AOSortD2). Density matrices are packed lower triangles, element
// (mu, nu), nu <= mu, at mu(mu-1)/2 + nu (from 1). Perturbation-column
// matrices as in dft/cphfxc.h: L = 3n values a pair, perturbation fastest.
// Every point of the batch is visited (no kept-point list).
#pragma once

namespace xal {

// g(c, p) = 2 sum_ij D(idx i, idx j) d_c phi_i phi_j and H(uv, p) =
// 2 sum_ij D (d_u d_v phi_i phi_j + d_u phi_i d_v phi_j) over all ordered
// entry pairs of point p: the gradient and the six second derivatives of
// rho at the point. Both are overwritten (zeros for an empty point); no
// screen.
void D2RhoPtC(int npts, const double* d, const int* ipt, const double* val, const double* grd,
              const double* der2, const int* idx, double* g, double* h);

// R(k, p) += c4(p) sum_{mu nu} D1(k, mu nu) phi_mu phi_nu, k = 1..3n, with
// the screens: an entry i (function mu) is used when thr <= 2 dhat(mu)
// c3(p) |c4 phi_i|; its pair with an earlier entry j when thr <
// |2 c4 phi_i phi_j| dhat(mu), its diagonal when thr < |c4 phi_i^2|
// dhat(mu). R (3n a point) is added to.
void Rho1PtC(int npts, int n, double thr, const int* ipt, const double* d1, const double* dhat,
             const double* val, const int* idx, const double* c3, const double* c4, double* r);

// The derivatives of rho in the coordinates of the atoms that carry the
// functions (atmap[mu-1] from 1), added to: N1 (3n a point, 3(A-1) + u)
// gets d rho / d R_Au; N2 ((3n)^2 a point, first index fastest) gets
// d2 rho / d R_Au d R_Bv for the blocks A <= B only (A > B is never
// written). The one-centre terms of a pair (mu on A, any nu) are taken when
// thr <= |2 D phi_nu| c3(p); the cross terms of A <= B always.
void DRhoNucC(int npts, int n, const int* atmap, double thr, const double* d, const int* ipt,
              const double* val, const double* grd, const double* der2, const int* idx,
              const double* c3, double* n1, double* n2);

}  // namespace xal
