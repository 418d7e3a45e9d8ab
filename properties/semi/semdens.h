// Densities and orbital updates of the semi-empirical SCF: the density of
// one spin from its occupied orbitals, the extrapolation and damping of a
// new density before DIIS starts, and the pseudo-diagonalisation that
// improves the orbitals while DIIS runs.
//
// Conventions: packed lower triangles by rows (element (i, j), i >= j,
// 1-based, stored at index i(i-1)/2 + j - 1); orbitals n x n by columns,
// column k (0-based k-1) orbital k; the first nocc columns are occupied.
#pragma once

namespace xal {

// P(i, j) = sum_{k <= nocc} C(i, k) C(j, k), packed; w: n * n reals of
// scratch (the product's lower triangle). nocc 0 gives P = 0.
void semdens(int n, int nocc, const double* c, double* w, double* p);

// Measures the new density p against the previous one q: dmax = the
// largest change of a diagonal element. Iteration k: every third one (k a
// multiple of 3) extrapolates by sqrt(S1/S2) from the trend of the diagonal
// (d, the diagonal of the call before the previous one), when S2 > 0 and
// S1 < 100 S2; from k = 4 on a diagonal element moves by at most 0.05 (a
// damped element is not extrapolated). On return q holds p, and d the
// previous diagonal.
void semextrap(int n, double* p, double* q, double* d, int k, double& dmax);

// Rotates each occupied orbital i with each virtual orbital j (j outer, i
// inner) whose coupling f_ij = c_i' F c_j is at least 0.04 of the largest,
// by the angle that diagonalises ((eps_i, f), (f, eps_j)); the couplings are
// those of the orbitals on entry, eps is not changed. t is not used (the
// couplings come from two matrix products on work of their own), fv:
// nocc (n - nocc) reals (the couplings). nocc = n changes
// nothing; a pair with f = 0 and eps_i = eps_j stays as it is.
void sempseudo(int n, int nocc, const double* eps, const double* fock, double* t, double* fv,
               double* c);

}  // namespace xal
