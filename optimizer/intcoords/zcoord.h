// Z-matrix coordinates of an optimisation: the B-matrix of the z-matrix
// parameters, the gradient and Hessian over the variables, the way back
// to z-matrix values, and the back-transformation of a delocalised step
// through the z-matrix of the primitive set.
//
// A z-matrix of N lines (atoms and dummy atoms): iz(N, 4) bond, angle and
// dihedral partner as line numbers and the kind of the third value (0 a
// dihedral); zval(N, 3) bond length (lines 2..N), angle (3..N), dihedral
// (4..N), by columns. Parameters in their fixed order: bonds of lines
// 2..N, angles of lines 3..N, dihedrals of lines 4..N; nz of them, which is
// 3N - 6 for N >= 3 and 1 for a diatomic (the routines check it). The
// variable map (nz): 0 a free variable of its own (numbered in parameter
// order), 1000 fixed, +k / -k tied to the earlier parameter k (its value or
// its negative); nvar free variables. Dummy lines are those whose symbol
// (as the symbol check writes it, 8 characters) begins "Du".
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "optimizer/intcoords/optimizer.h"

namespace xal {

// Number of z-matrix parameters of N lines: (N-1) + (N-2) + (N-3), each
// term at least 0.
int zmat_params(int N);

// Coordinates, parameters, variables, gradient and Hessian of a z-matrix
// cycle. zval (angstrom, degrees) is converted in place to bohr and
// radians; x (3N) out, in the standard orientation (centred, then rotated
// by R (3, 3)); zpar (nz), zvar, gvar (nvar), Hvar (nvar, nvar) out. gx
// (3 nreal) and Hx (3 nreal, 3 nreal) belong to the real lines in order.
// ihess 0 transforms Hx (idtyp 1 with the B-derivative term), -1 default,
// -2 unit (both reset to 0), other values no Hessian. work: 6N + 18N^2
// reals, 18N^2 more for ihess 0. ierr -1 when the B-matrix cannot be
// inverted (gradient and Hessian then not formed), else 0.
void GetZINT(int N, int nreal, int nz, int nvar, int iprnt, int& ihess,
             std::span<const std::string> symbols, double* zval, const int* iz, const int* map,
             int idtyp, const double* gx, const double* Hx, const double* R, double* x,
             double* zpar, double* zvar, double* gvar, double* Hvar, std::int64_t free,
             double* work, int& ierr);
// B (3N, 3N) of the parameters (columns 1..nz), then the translations along
// x, y, z and the rotations about x, y and (N >= 3) z.
void ZBMAT(int N, const double* x, const int* iz, int iprnt, double* B);
// The parameters of zval in their order.
void ZPACK(int N, const double* zval, double* zpar);
// The free parameters' values; a count other than nvar stops the run.
void RedTOPX(int nz, int nvar, const int* map, const double* zpar, double* zvar);
// The variables' gradient: ties add with their sign; fixed parameters are
// left out. A count other than nvar stops the run.
void RedTOPG(int nz, int nvar, const int* map, const double* gz, double* gvar);
// Hvar (nvar, nvar) from the Cartesian Hessian of the real lines, the
// parameter gradient gz (nz) and x (3N, moved and restored by the
// B-derivative term). Binv (3N, 3N) the inverse of ZBMAT at x; work
// 27N^2 reals.
void HesC2ZM(int N, int nreal, int nz, int nvar, int iprnt, std::span<const std::string> symbols,
             const int* iz, const int* map, double* x, const double* gz, int idtyp,
             const double* Hx, const double* Binv, double* work, double* Hvar);
// Default Hessian: 0.5 for a bond variable, 0.2 for an angle or dihedral.
void DefHESZ(int N, int nvar, const int* map, double* Hvar);
// Every column v of V (3, n) becomes R v.
void RotCOOR(int n, const double* R, double* V);
// Parameters from the variables (ties and fixed values kept), then zval
// (angstrom, degrees). A count other than nvar stops the run.
void BackToZ(int N, int nz, int nvar, const int* map, const double* zvar, double* zpar,
             double* zval);

// Back-transformation through the z-matrix of the primitive set (zmatmap
// of MakeINTC): p (np) the primitive values at the incoming geometry on
// entry, at the new one on return; qstar, dq (nd) the target and the step
// (dq holds the last residual step on return); the weights of prim become
// 1. x (3N) out, in the frame zmatcart builds, atoms in input order.
// work: 7N + max(3N, np) reals. ierr 0, -1 past 30 cycles or when a
// primitive cannot be evaluated.
void GetCARTZ(int N, int nd, const double* qstar, double* dq, primint& prim, const double* U,
              int iprnt, double* p, const zmatmap& zm, double* x, std::int64_t free, double* work,
              int& ierr);
// Z (N, 3) from the primitive values p at the parameters' primitives iprim.
void PrimTOZ(int N, const double* p, const int* iprim, double* Z);
// x of line k to atom iord(k, 1).
void ReorCOOR(int N, const int* iord, const double* xin, double* xout);

}  // namespace xal
