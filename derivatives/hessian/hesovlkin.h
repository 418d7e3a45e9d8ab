// Overlap, kinetic and external-field second derivatives of the analytic
// Hessian (contribution 3, "S2*W0 + T2*D0"), by Gauss-Hermite quadrature.
#pragma once

namespace xal {

// Second derivatives by the centres of a contracted shell pair: blocks of
// nI nJ values (ket fastest), the shell I (column gI) bra on centre A, the
// shell J (column gJ) ket on centre B. kind 1: overlap-type operator of
// component k (0 none, 1 x, 2 y, 3 z, 4 xx, 5 xy, 6 yy, 7 xz, 8 yz, 9 zz,
// about the coordinate origin); kind 2: kinetic energy. which: 0 the six
// d2/dA_a dA_b (xx xy xz yy yz zz), 1 the six d2/dB_a dB_b, 2 the nine
// d2/dA_a dB_b (3 a + b). out: at least 9 * 28 * 28 reals.
void d2shpair(int I, int J, int gI, int gJ, const double* basdat, double* out, const int* inx,
              int kind, int k, int which = 0);

// Adds sum D0(mn) d2h'(mn)/dX dY - W0(mn) d2S(mn)/dX dY over the pairs of
// functions to H (3 na, 3 na, both triangles), h' the kinetic energy plus
// the field terms sum F_k M_k (F1..F3 of x, y, z when sw1 is 1, F4..F9 of
// xx, xy, yy, xz, yz, zz when sw2 is 1). The overlap and kinetic terms
// from d2/dA dA and translational invariance; the field terms, whose
// moments about a fixed origin are not invariant, from the derivatives by
// both centres, same-atom pairs included. D0, W0 packed.
void HesOvlKin(int na, const int* inx, int sw1, int sw2, const double F[9], const double* basdat,
               int ncs, const double* D0, const double* W0, double* H);

}  // namespace xal
