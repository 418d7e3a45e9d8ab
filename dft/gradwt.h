// Derivatives of the Becke partition weights of a grid atom's points with
// respect to the positions of the other atoms (the points rigid on the grid
// atom), for the exchange-correlation gradient.
//
// Conventions: atom numbers from 1; N x N tables by columns, element (i, j)
// at (i-1) + (j-1) N (dft/becke.h). Batch arrays from 0: point k (from 1)
// at xgrid[3(k-1)..], w[k-1], edens[k-1]; keep[0..nkept-1] holds 1-based
// batch point numbers. K(3, N) by columns.
//
// The partition is the one BeckeWt gives the grid: the grid atom and the
// atoms whose inverse distance to it exceeds kBeckeRdistMin take part; the
// others (far atoms, atoms without a cell) have no derivative.
#pragma once

namespace xal {

// h = -d nu_XB / d R_B at fixed point r: -(1 - 2 aXB muXB) [cXB (r - R_B)/|r - R_B|
// + cXB^2 muXB (R_X - R_B)] (three components).
void NuDer1(const double* r, const double* rx, const double* rb, double cxb, double axb,
            double muxb, double* h);

// K(:, B) += sum over the kept points of e_xc w d ln(w)/d R_B for every atom
// B other than the grid atom (the grid atom's column is not written).
// Points with |e_xc w| < 1e-14 are skipped. Work: dist and cellp (N each),
// tt and mu (N x N).
void GradWT(int nkept, const double* xgrid, const double* w, const int* keep, int iatom,
            const double* edens, int natoms, const double* xc, const double* aij,
            const double* rdist, double* dist, double* cellp, double* tt, double* mu, double* K);

// The Becke pair terms of one point shared by the weight-derivative
// routines: for the atoms taking part in the grid atom's partition (their
// distance from the point in dist[i ds]; the others get -1 there, cell
// function 0 and T = U = 0 towards every atom), mu(i, j) (when mu is
// given), T(i, j) = s'(nu_ij)/s_ij (0 where s_ij < 1e-14) and, when uu is
// given, U(i, j) = s''(nu_ij)/s_ij; cellp(i) = P_i. Returns Z = sum P_i.
double becke_pairs(const double* r, int iatom, int natoms, const double* xc, const double* aij,
                   const double* rdist, double* dist, int ds, double* cellp, double* tt,
                   double* mu, double* uu);

// out(:, B) += f d ln(w)/d R_B for every atom B but the grid atom, w the
// weight of the point r of grid atom `iatom` (the points rigid on it);
// the work of GradWT.
void becke_dlnw(const double* r, int iatom, int natoms, const double* xc, const double* aij,
                const double* rdist, double* dist, double* cellp, double* tt, double* mu, double f,
                double* out);

}  // namespace xal
