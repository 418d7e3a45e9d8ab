// Contracted basis functions and their Cartesian derivatives (up to third
// order) at the points of a grid batch.
//
// Arrays are column-major with the first index fastest; C++ pointers are to
// the first element. Function, atom and primitive numbers in the tables are
// 1-based as in basis/basis.h (shell table inx, 12 integers a shell;
// primitive table basdat, 13 reals a primitive).
//   xgrid(3, npts)          point coordinates
//   xnuc(3, natoms)         atom coordinates (column = atom number)
//   prinorm(nprim)          primitive factors (PrimNorm, dft/dftmem.h)
//   expmin(ncs)             smallest exponent of each shell (AtMinExp)
//   cut                     -ln(thrsh): a primitive (shell) whose exponent
//                           (smallest exponent) times r^2 exceeds it is zero
// Outputs (the caller clears them; only shells and points that pass the
// cut-off are written):
//   vao(ncf, npts)          values
//   grad(3, ncf, npts)      x, y, z
//   der2(6, ncf, npts)      xx, xy, yy, xz, yz, zz
//   der3(10, ncf, npts)     xxx, xxy, xyy, yyy, xxz, xyz, yyz, xzz, yzz, zzz
// Components of a shell: s; x, y, z; sp as s, x, y, z (s from word 2, p from
// word 3); d5 (2zz-xx-yy)/(2 sqrt 3), (xx-yy)/2, xy, xz, yz; d6 xx yy zz xy
// xz yz; f7 y(5xx-rr), z(5xx-rr), x(5yy-rr), z(5yy-rr), x(5zz-rr),
// y(5zz-rr), sqrt(40) xyz; f10 by falling power of x, then of y. All
// components of a contraction share one radial factor; contraction j of a
// shell (word 4 = contractions - 1) takes coefficient word 2 + j.
// A shell of type 8 or above (or outside 1..7) reached at a point is fatal
// ("g-functions and above not yet coded in DFT"); shells with word 4 below
// 0 are skipped.
#pragma once

#include <string_view>

namespace xal {

void AOVal(int npts, int ncs, int ncf, const double* xgrid, const double* xnuc,
           const double* prinorm, const double* basdat, const int* inx, double cut,
           const double* expmin, double* vao);
void AOGrad(int npts, int ncs, int ncf, const double* xgrid, const double* xnuc,
            const double* prinorm, const double* basdat, const int* inx, double cut,
            const double* expmin, double* vao, double* grad);
void AODer2(int npts, int ncs, int ncf, const double* xgrid, const double* xnuc,
            const double* prinorm, const double* basdat, const int* inx, double cut,
            const double* expmin, double* vao, double* grad, double* der2);
void AODer3(int npts, int ncs, int ncf, const double* xgrid, const double* xnuc,
            const double* prinorm, const double* basdat, const int* inx, double cut,
            const double* expmin, double* vao, double* grad, double* der2, double* der3);

// The values and derivatives of AOGrad (AODer2) with their lists of
// AOSortG (AOSortD2) at threshold thr, formed without the dense arrays:
// the same iend, iao, val, grad (der2) and vmax as the dense routine
// (arrays cleared first) followed by the sort. The list arrays need room
// for npts*ncf entries (the dense size, used when the shells' functions
// are not in ascending order).
void AOGradList(int npts, int ncs, int ncf, const double* xgrid, const double* xnuc,
                const double* prinorm, const double* basdat, const int* inx, double cut,
                const double* expmin, double thr, int* iend, int* iao, double* val,
                double* grad, double* vmax);
void AODer2List(int npts, int ncs, int ncf, const double* xgrid, const double* xnuc,
                const double* prinorm, const double* basdat, const int* inx, double cut,
                const double* expmin, double thr, int* iend, int* iao, double* val,
                double* grad, double* der2, double* vmax);

// The DFT set-up's check of a basis: a shell of type 8 or above that is
// not skipped stops the job with error 1 under the routine word
// ("g-functions and above not yet coded in DFT").
void DFTBasChk(int ncs, const int* inx, std::string_view routine);

}  // namespace xal
