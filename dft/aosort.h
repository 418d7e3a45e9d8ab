// Per-point lists of the significant basis functions of a grid batch,
// built in place over the dense arrays of dft/aoval.h.
//
// iend[0..npts]: iend[0] = 0, the entries of point p (from 1) at positions
// iend[p-1] .. iend[p]-1 (0-based), in increasing function number; iao[e]
// the function number (from 1); the list arrays hold each entry's
// components (1, 3, 6, 10 per entry, as the dense arrays of the same
// order); vmax[p-1] the point's bound (0 without entries). A list array
// may be the dense array of the same order (the usual call): entry e is
// never ahead of the dense element it comes from, and all components of a
// function are read before its entry is written. Tests are strict (a
// component equal to the threshold does not keep the function).
//   AOSortV   kept when |value| > thr;              bound |value|
//   AOSortG   kept when |value| or a first |derivative| > thr; bound |value|
//   AOSortD2  kept when the largest of the 10 |components| > thr; bound that
//   AOSortD3  the same over the 20 components
// iao needs room for npts*ncf entries.
#pragma once

namespace xal {

void AOSortV(int npts, int ncf, double thr, const double* vao, int* iend, int* iao, double* val,
             double* vmax);
void AOSortG(int npts, int ncf, double thr, const double* vao, const double* grad, int* iend,
             int* iao, double* val, double* lgrad, double* vmax);
void AOSortD2(int npts, int ncf, double thr, const double* vao, const double* grad,
              const double* der2, int* iend, int* iao, double* val, double* lgrad, double* lder2,
              double* vmax);
void AOSortD3(int npts, int ncf, double thr, const double* vao, const double* grad,
              const double* der2, const double* der3, int* iend, int* iao, double* val,
              double* lgrad, double* lder2, double* lder3, double* vmax);

}  // namespace xal
