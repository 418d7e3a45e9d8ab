// First-order response kernels of the CPHF iterations: R X R products of
// packed symmetric matrices, first-order densities from first-order Fock
// and overlap matrices, and the convergence test of a three-component
// iteration.
//
// Conventions: n basis functions, ntri = n(n+1)/2; a packed symmetric
// matrix holds its lower triangle by rows, (i, j) with j <= i at
// iofs(i) + j (1-based, iofs(i) = i(i-1)/2); a three-component block is x,
// y, z one after another (3 ntri, or 3 n nocc for coefficient blocks).
// Square matrices n x n by columns; C holds one orbital per column,
// occupied first; e the orbital energies in that order; nvirt = n - nocc.
// The R X R kernels take 2 n^2 words of the work pool for the squares of
// their operands (released before they return).
#pragma once

#include "framework/slv_targets.h"

namespace xal {

// (Den1Upd3SData, the orbital arrays of Den1Upd3S, is in framework/slv_targets.h.)

// Out_k -= (0.5 f) R X_k R, k = x, y, z (W: 3 n^2 of scratch).
void PkSym3Acc(double* W, int n, int ntri, const int* iofs, const double* R, const double* X,
               double f, double* Out);
// Out_k -= 0.5 R X_k R.
void PkSym3Sub(double* W, int n, int ntri, const int* iofs, const double* R, const double* X,
               double* Out);
// T_k = 0.5 R1 X_k R1; Out_k -= (0.5 f) R2 T_k R2 (3 n^2 words from the pool).
void Prod3Pk(double* Out, int n, int ntri, const int* iofs, const double* R1, const double* R2,
             const double* X, double* T, double* work, double f);
// The largest residual of each component (r: three vectors of m), the
// converged and rising flags, the iteration line (I3,3X,3(1X,E11.4),1X,
// 2(F8.2,1X),L5) on the output; the previous maxima updated.
void CphfCONV3(const double* r, double thr, int m, int spare, int iter, double cpu, double elapsed,
               int& conv, double& rmax, double& prevx, double& prevy, double& prevz, int& rising);
// One first-order density with an overlap term: D1 = SqSymPack(f X C_occ^T)
// with X = C_virt U^T, U(i, a) = C_i^T (F1 - e_i S1) C_a / (e_i - (e_a +
// shift)). Wa: n^2; Wb: n max(nocc, nvirt) (holds X, n x nocc, on return);
// Wc: n nocc.
void Den1UpdS(double f, int n, int nocc, double shift, const double* F1, const double* S1,
              const double* C, const double* e, double* D1, double* Wa, double* Wb, double* Wc);
// The same without the overlap term (Wc holds X on return).
void Den1Upd(double f, int n, int nocc, double shift, const double* F1, const double* C,
             const double* e, double* D1, double* Wa, double* Wc);
// D1 -= f P S1 P (one component); T keeps P S1. A, B, T: n^2 each.
void Den1OvlS(double f, double* A, double* B, double* T, int n, const double* P, const double* S1,
              double* D1);
// Y(k, j) -= e(k) X(k, j) for the m x ncol matrices X, Y.
void SubDiagX(int m, int ncol, const double* e, const double* X, double* Y);
// Y(k, j) := Y(k, j) / (erow(k) - (ecol(j) + shift)).
void DivEDIF(int nrow, int ncol, const double* erow, const double* ecol, double shift, double* Y);
// Out(i, j) = Q(i, j) + Q(j, i) for j <= i, packed.
void SqSymPack(int n, const double* Q, double* Out);

// Den1Upd3S (declared in framework/slv_targets.h, reached through the task
// layer): the three densities D1_k of Den1UpdS with factor 2 (closed) or 1
// and no shift, minus 0.5 (closed) or 1 times P S1_k P; with keep non-zero
// also C1_k = X_k - 0.25 P S1_k C_occ (3 n nocc). Scratch from the pool.

}  // namespace xal
