// Basis functions and pair functions on one x plane of the FTC grid: the
// grid function of one primitive term of a function, the diffuse-pair
// kernels (density in, potential sums out) and the sharp-pair kernel (both
// in one sweep over a sharp-grid record).
//
// Planes are arrays of doubles holding element (iz, iy) at (iy - 1) npwz +
// (iz - 1), 1-based: z fastest, leading dimension npwz. A rectangle is y
// lines iy1..iy2 by z points iz1..iz2 of such a plane; line iy lies at
// yorg + (iy - 1) h and point iz at zorg + (iz - 1) h, h = 1/griddens. fy
// and fz are the plain Gaussian factors exp(-alpha d^2) of a primitive
// from the rectangle's first line and first point on; only fx carries the
// normalisation, the coefficient and any pair factor or scale.
#pragma once

namespace xal {

struct FtcRect {
  int iy1 = 1, iy2 = 0, iz1 = 1, iz2 = 0;
  double xpl = 0, yorg = 0, zorg = 0;  // x of the plane, y and z of line/point 1
  int npwz = 0;                        // leading dimension of the planes
  double griddens = 1;
};

// One primitive of a shell: type code (1 s, 2 p, 3 l, 4 d, 5 d6, 6 f, 7
// f10), the s-to-p coefficient ratio of an l shell (read for type 3 by the
// pair kernels), the x factors at the plane (fx, fx1 = fx dx, fx2 = fx
// dx^2, dx = xpl - cx) and the centre.
struct FtcPrim {
  int itype = 1;
  double crat = 1, fx = 0, fx1 = 0, fx2 = 0, cx = 0, cy = 0, cz = 0;
};

// gfpl(iz, iy) = component icomp (from 1) of the primitive over the
// rectangle (assigned; nothing else changes). The s function of an l shell
// is fx itself (the caller gives the s coefficient). Fatal (error 1,
// " FTC: Can only handle S, P, D and F functions"): a type outside 1-7, or
// for types 2-7 a component outside the type's range; checked first, also
// for an empty rectangle.
void build_a_gridfunction(const FtcPrim& p, int icomp, const FtcRect& r, const double* fy,
                          const double* fz, double* gfpl);

// rhopl(iz, iy) += gfpl(iz, iy) sum_c dcoef(c) phi_c(iz, iy) over the
// rectangle, phi_c the partner primitive's functions (the s function of an
// l shell weighted by crat). Fatal (error 1, " FTC: Can handle only S, P, D
// and F Shells"): a type outside 1-7, before anything is written.
void ftc_pairdens(const FtcPrim& p, const FtcRect& r, const double* fy, const double* fz,
                  double* rhopl, const double* gfpl, const double* dcoef);
// vint(c) = sum over the rectangle of gfpl potpl phi_c (stored, not added;
// n zeros for an empty rectangle). Fatal as ftc_pairdens.
void ftc_pairpot(const FtcPrim& p, const FtcRect& r, const double* fy, const double* fz,
                 const double* gfpl, const double* potpl, double* vint);

// One sweep over the rows jy1..jy2 (r.iy1..r.iy2, counted within the
// record; r.yorg the y of the record's first row) and the absolute z
// points iz1..iz2 of a sharp-grid record: with Phi_c = phi_c q, q =
// sgrec(iz - iz0, j) (nzr rows of integers, z fastest), rhopl += sum_c
// dcoef(c) Phi_c and vint(c) = sum potpl Phi_c (stored). rhopl and potpl
// start at the record's first row (leading dimension npwz). Fatal (error 1,
// " FTC: Can only handle S, P, D and F functions"): a type outside 1-7.
void make_gridfunctions_dpf(const FtcPrim& p, const FtcRect& r, const double* fy, const double* fz,
                            double* rhopl, const int* sgrec, int nzr, int iz0, const double* potpl,
                            const double* dcoef, double* vint);


// The grid functions of the gradient. alpha is the primitive's exponent;
// the centre derivative of P(r - C) exp(-alpha |r - C|^2) along u is (2
// alpha u P - dP/du) times the Gaussian.
//
// dg(iz, iy, d) = the derivative along d = x, y, z of component icomp of
// the primitive over the rectangle, stored (three blocks of ncol columns
// of r.npwz rows; nothing else changes). The s function of an l shell is
// fx itself. Fatal as build_a_gridfunction (routine word
// "make_gridfunction_derivatives"), before anything is written.
void make_gridfunction_derivatives(const FtcPrim& p, int icomp, const FtcRect& r, const double* fy,
                                   const double* fz, double alpha, double* dg, int ncol);
// w(iz, iy) += sum_c a(c) phi_c over the rectangle (the s function of an l
// shell weighted by p.crat). Fatal (error 1, " FTC: Can only handle S, P, D
// and F functions"): a type outside 1-7, before anything is added.
void make_gridfunction_for_derivatives(const FtcPrim& p, const FtcRect& r, const double* fy,
                                       const double* fz, double* w, const double* a);
// gd(d, iz, iy) += the derivative along d of sum_c dwt(c) phi_c over the
// rectangle; gd holds three reals a point, element (d, iz, iy) at 3 ((iy -
// 1) npwz + iz - 1) + d - 1. The s function of an l shell is weighted by
// p.crat. Fatal as make_gridfunction_for_derivatives (routine word
// "make_gridfunction_derivatives_together").
void make_gridfunction_derivatives_together(const FtcPrim& p, const FtcRect& r, const double* fy,
                                            const double* fz, double alpha, double* gd,
                                            const double* dwt);

}  // namespace xal
