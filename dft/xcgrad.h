// Exchange-correlation gradient of a grid batch: the quadrature terms
// contracted with the density point by point into the atoms' gradient,
// and the completion of one grid atom's contribution when the weight
// derivatives are taken.
//
// Batch layout as in dft/rhofock.h: ipt[0..npts] (point p, from 1, owns
// the entries ipt[p-1] .. ipt[p]-1), idx[e] the 1-based function number,
// val[e], grd[3e..3e+2], der2[6e..6e+5] (xx, xy, yy, xz, yz, zz).
// keep[0..nkeep-1] the 1-based batch points kept; v[i], vg[3i..3i+2] their
// potential and gradient-potential vector (compacted); w[p-1] the weight
// of batch point p.
//
// The batch's terms are those of the derivative matrices X, Y, Z (element
// (mu, nu), the row mu carrying the differentiated function): X(mu, nu) =
// sum w [v phi_nu d_x phi_mu + (g.grad phi_nu) d_x phi_mu + (g.grad d_x
// phi_mu) phi_nu], g = w vg, contracted as G(c, i) -= 2 sum_{mu on i}
// sum_nu D(mu, nu) M_c(mu, nu); the matrices themselves are never formed:
// per batch the density times the point columns (one product over the
// batch's functions), then one sum per function and point. Densities are
// packed lower triangles by rows (element (i, j), j <= i, at i(i-1)/2 + j -
// 1). G and K: (3, N) by columns. nfa[i-1]: functions of atom i, the atoms'
// functions consecutive in atom order.
#pragma once

namespace xal {

// The densities of the batch's npts points for the gradient: rho(k) = sum
// D phi phi (as RhoPtC/U) and, gga, the gradients as DRhoPtC/U (closed:
// sum phi_i D(i, l) grad phi_l, half the total's; open: each spin's whole;
// 0 where the total |rho(k)| < thrsh), by one product of the batch's
// density block with its values. drho is not read unless gga.
void XCGradRhoC(int npts, int ncf, bool gga, double thrsh, const int* ipt, const double* d,
                const double* val, const double* grd, const int* idx, double* rho, double* drho);
void XCGradRhoU(int npts, int ncf, bool gga, double thrsh, const int* ipt, const double* da,
                const double* db, const double* val, const double* grd, const int* idx,
                double* rhoa, double* rhob, double* drhoa, double* drhob);

// Adds the batch's terms into G. Column nu of a point is taken when |t| >
// thrsh, t = w v phi_nu (local) or grad phi_nu . g + w v phi_nu. Functional
// ids 1 to 3 read neither vg nor der2. ncf functions in all.
void XCGradC(int ifun, int nkeep, int ncf, const int* ipt, double thrsh, const double* w,
             const double* v, const double* vg, const double* val, const double* grd,
             const double* der2, const int* idx, const int* keep, const double* d, int natoms,
             const int* nfa, double* G);
// Both spins: a column is taken when |t_alpha| or |t_beta| exceeds thrsh,
// and then both spins' terms are added, each with its density.
void XCGradU(int ifun, int nkeep, int ncf, const int* ipt, double thrsh, const double* w,
             const double* va, const double* vb, const double* vga, const double* vgb,
             const double* val, const double* grd, const double* der2, const int* idx,
             const int* keep, const double* da, const double* db, int natoms, const int* nfa,
             double* G);

// Completes grid atom `iatom` (from 1) from its quadrature terms Q (3, N):
// the other atoms' columns of K get Q's, the grid atom's column minus the
// sum of the others, and G += K; then K and Q are cleared. Prints "
// Weight derivatives are:", " DFT derivatives for this atom are:" and "
// Cumulative Cartesian Gradient is:" with one line per atom.
void AddWtG(int natoms, int iatom, double* Q, double* K, double* G);

}  // namespace xal
