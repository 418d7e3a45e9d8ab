// Matrix kernels of the CPHF solvers: right-hand sides, energy-weighted
// first-order densities, the finishing scale of a first-order Fock build,
// the per-atom Hessian blocks of the convergence test, and small matrix
// services shared with the analytic Hessian.
//
// n basis functions, ntri = n(n+1)/2. Packed symmetric: lower triangle by
// rows, (i, j), i >= j (1-based), at itri(i) + j with itri(i) = i(i-1)/2;
// the itri tables passed in hold itri(1..n) at [0..n-1]. Square: n x n by
// columns. "Stacked": the x, y, z matrices one after another. Atom and
// component loops below count from 1 where records and flags are concerned.
#pragma once
#include <string_view>

#include "framework/slv_targets.h"

namespace xal {

// The ground-state matrices of the energy-weighted densities.
struct SandxyzData {
  const double* D0 = nullptr;  // ground-state density, packed
  const double* FD = nullptr;  // F0*D0, square
  int n = 0;
  const int* itri = nullptr;   // itri(1..n)
  double* scratch = nullptr;   // 3*n*n doubles
};

// (trixyzmm and sandxyz are declared in framework/slv_targets.h.)
// trixyzmm(n, ntri, A, S, F, R): R_c = F_c - A S_c - S_c A^T.
// sandxyz(half, mats, F, G, P, W): W_c = T_c + T_c^T + D0 (F_c + G_c) D0
// with T_c = P_c FD; halved when `half`. F is the atom's derivative Fock
// matrices, G its first-order Fock matrices (the pass's response), P its
// first-order densities (read only), W out; all stacked packed.

// The same with bit 0 of an integer `half` deciding the factor 0.5.
void sandxyz_bits(int half, const SandxyzData& mats, const double* F, const double* G,
                  const double* P, double* W);

// C = P Q (P, Q packed symmetric) written as `record` of unit 60 (n*n).
void trimulsq(int record, int n, const double* P, const double* Q, double* C);

// F in the (3*natb, ntri) layout times factor, then the 3*natb values of
// every diagonal element (n from the named value "ncf") times 2.
void fock1scl(double* F, int ntri, int natb, const int* itri, double factor);

void vecsum(int n, const double* a, const double* b, double* c);  // c = a + b (c may alias)
void vecdif(int n, const double* a, const double* b, double* c);  // c = a - b (c may alias)

// Sum over all i, j of Q(i,j) P(i,j), P packed symmetric, Q square.
double sqpkdot(const double* P, const double* Q, int n);

// The diagonal 3 x 3 blocks of the first-order densities' Hessian part of
// the batch's atoms: H (3natb x 3natb by columns) zeroed, then for every
// atom a with atflag[a-1] == 0 the block from the right-hand sides of
// unit 60 (records base+3a-2 .. base+3a) and D1 (3*ntri per atom), upper
// triangle filled into the lower. work: 3*n*n doubles.
void hesstrac(int base, const int* atflag, int natb, int n, int ntri, const double* D1,
              double* work, double* H);
// Block (a, a) of H times v(k+a)^2 (v 1-based), a = 1..natb.
void hessrsc(double* H, const double* v, int k, int natb);

// A (r x s by columns) := its s x r transpose in the same storage (pool
// scratch of r*s words).
void TrnsIP(double* A, int r, int s);
// Prints the packed n x n matrix under an 8-character title on `unit`
// (only a notice above 200 functions).
void PrTriMat(const double* a, int n, int unit, std::string_view title);
// H (3N x 3N by columns): the lower triangle from the upper, block by block.
void HesSymFill(double* H, int N);

}  // namespace xal

namespace xal {

// The shell-pair table DM (ncs x ncs) of the batch's starting first-order
// densities (unit 65, records 1..natb) over the atoms with atflag 0, as
// record 2 of unit 69. A, B: 3*natb*ntri doubles each (A at least ncs*ncs);
// fnsh: ncf ints. A and B are overwritten. Open shells (spins 2) take
// |alpha| + |beta| elementwise, beta from unit 75.
void cphfscrn(double* A, double* B, const int* inx, int* fnsh, const int* atflag, int natb,
              int ncs, int ncf, int ntri, int spins = 1);
// The open-shell table: cphfscrn with spins 2.
void cphfscrnu(double* A, double* B, const int* inx, int* fnsh, const int* atflag, int natb,
               int ncs, int ncf, int ntri);
// c(i) = |a(i)| + |b(i)|, i = 1..n (c may be a).
void abssum2(int n, const double* a, const double* b, double* c);

}  // namespace xal
