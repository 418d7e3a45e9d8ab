// Derivatives of the Becke weights of a grid atom's points for the DFT
// Hessian: first derivatives (HessWT1) and, with them, the energy-density-
// weighted second derivatives (HessWT2), the points rigid on the grid atom
// A, with respect to every other atom (A's entries are never written).
//
// Batch arrays: point v (from 1) at xgrid[3(v-1)..], w[v-1], f[v-1] (the
// exchange-correlation energy density eps rho); keep[0..nk-1] the 1-based
// batch points. WtD1 (3, N, batch): (a, i, v) = d w_v / d R_i,a; WtD2 (3N,
// 3N, batch): (3(i-1)+a, 3(j-1)+b, v) = f_v d2 w_v / d R_i,a d R_j,b for
// i <= j, i, j != A, each such block whole. N x N tables by columns; the
// pair tables (3, N, N) and (15, N, N): entry (., i, j) d nu_ij / d R_i,
// and elements 1-6 d2 nu_ij / d R_i d R_i (xx, xy, yy, xz, yz, zz), 6 +
// 3(k-1) + l d2 nu_ij / d R_j,k d R_i,l. Points with |w| < 1e-14 are
// skipped. The partition is that of BeckeWt (dft/gradwt.h).
#pragma once

namespace xal {

// d nu_ij / d R_i and the 15 second derivatives of the ordered pair (i, j)
// at point r, in the layout of the pair tables.
void NuDer2(const double* r, const double* rj, const double* ri, double cij, double aij,
            double muij, double* d1, double* d2);
// dZ/dR_i (3) from the cell functions, T and the first-derivative table.
void ZDer1(const double* cellp, const double* tt, const double* d1, double* out, int i, int natoms);
// d2 Z / d R_i d R_i, packed xx, xy, yy, xz, yz, zz.
void ZDerAA(const double* cellp, const double* tt, const double* uu, const double* d1,
            const double* d2, double* out, int i, int natoms);
// d2 Z / d R_i d R_j, i != j, element 3(a-1)+b: direction a of R_i, b of R_j.
void ZDerAB(const double* cellp, const double* tt, const double* uu, const double* d1,
            const double* d2, double* out, int i, int j, int natoms);
// d2 P_i / d R_i d R_j, element a + 3(b-1): direction a of R_i, b of R_j.
void ZDerABk(const double* cellp, const double* tt, const double* uu, const double* d1,
             const double* d2, double* out, int i, int j, int natoms);

// Adds d w_v / d R_i into WtD1 for the kept points. Work: dist, cellp (N),
// tt, mu (N x N).
void HessWT1(int nk, const double* xgrid, const double* w, const int* keep, int iatom, int natoms,
             const double* xc, const double* aij, const double* rdist, double* dist, double* cellp,
             double* tt, double* mu, double* wtd1);
// Stores WtD1 and WtD2 of the kept points. Work: cellp (N), tt, uu (N x N),
// the pair tables d1 (3 N N) and d2 (15 N N), which hold the last point's
// values on return.
void HessWT2(int nk, const double* xgrid, const double* w, const int* keep, int iatom, int natoms,
             const double* xc, const double* aij, const double* rdist, double* cellp, double* tt,
             double* uu, double* d1, double* d2, const double* f, double* wtd1, double* wtd2);

}  // namespace xal
