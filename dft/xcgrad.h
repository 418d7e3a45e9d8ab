// Exchange-correlation gradient of a grid batch: the quadrature terms
// contracted into the three derivative matrices, and the completion of one
// grid atom's contribution when the weight derivatives are taken.
//
// Batch layout as in dft/rhofock.h: ipt[0..npts] (point p, from 1, owns
// the entries ipt[p-1] .. ipt[p]-1), idx[e] the 1-based function number,
// val[e], grd[3e..3e+2], der2[6e..6e+5] (xx, xy, yy, xz, yz, zz).
// keep[0..nkeep-1] the 1-based batch points kept; v[i], vg[3i..3i+2] their
// potential and gradient-potential vector (compacted); w[p-1] the weight
// of batch point p.
//
// Derivative matrices X, Y, Z: ncf x ncf by columns, element (mu, nu)
// (from 1) at (mu-1) + (nu-1) ncf; the row mu carries the differentiated
// function: X(mu, nu) = sum w [v phi_nu d_x phi_mu + (g.grad phi_nu) d_x
// phi_mu + (g.grad d_x phi_mu) phi_nu], g = w vg. Densities are packed
// lower triangles by rows (element (i, j), j <= i, at i(i-1)/2 + j - 1).
// K and G: (3, N) by columns. nfa[i-1]: functions of atom i, the atoms'
// functions consecutive in atom order.
#pragma once

namespace xal {

// Adds the batch's terms into X, Y, Z. Column nu of a point is taken when
// |t| > thrsh, t = w v phi_nu (local) or grad phi_nu . g + w v phi_nu.
// Functional ids 1 to 3 read neither vg nor der2. ncf is the leading
// dimension.
void XCGradC(int ifun, int nkeep, int ncf, const int* ipt, double thrsh, const double* w,
             const double* v, const double* vg, const double* val, const double* grd,
             const double* der2, const int* idx, const int* keep, double* X, double* Y,
             double* Z);
// Both spins: a column is taken when |t_alpha| or |t_beta| exceeds thrsh,
// and then both spins' matrices receive their terms.
void XCGradU(int ifun, int nkeep, int ncf, const int* ipt, double thrsh, const double* w,
             const double* va, const double* vb, const double* vga, const double* vgb,
             const double* val, const double* grd, const double* der2, const int* idx,
             const int* keep, double* XA, double* YA, double* ZA, double* XB, double* YB,
             double* ZB);

// G(c, i) -= 2 sum_{mu on i} sum_nu D(mu, nu) M_c(mu, nu) (M_1..3 = X, Y, Z)
// for every atom i except `skip` (0: none); db and the beta matrices, when
// given, add their terms the same way.
void XCGradContract(int natoms, int ncf, const int* nfa, int skip, const double* d,
                    const double* X, const double* Y, const double* Z, const double* db,
                    const double* XB, const double* YB, const double* ZB, double* G);

// Completes grid atom `iatom` (from 1): the other atoms' columns of K get
// the contraction of the matrices, the grid atom's column minus the sum of
// the others, and G += K; then K and the matrices are cleared. Prints
// " Weight derivatives are:", " DFT derivatives for this atom are:" and
// " Cumulative Cartesian Gradient is:" with one line per atom.
void AddWtGC(int natoms, int ncf, const int* nfa, int iatom, const double* d, double* X,
             double* Y, double* Z, double* K, double* G);
void AddWtGU(int natoms, int ncf, const int* nfa, int iatom, const double* da, const double* db,
             double* XA, double* YA, double* ZA, double* XB, double* YB, double* ZB, double* K,
             double* G);

}  // namespace xal
