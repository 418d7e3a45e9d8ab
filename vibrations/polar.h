// The analytic polarizability ("pola"): the static dipole polarizability of
// a closed-shell Hartree-Fock wave function from the field CPHF.
//
// Work arrays (pool words, their positions under the store's keys of the
// same names while the step runs): polar (9), lsmat, ldensi (ntri), lvec
// (n^2), lval (n), lhxyz, lfxyz, lsxyz, ldxyz (3 ntri each). They are
// released at the end of the step and their keys deleted.
#pragma once
#include <string>

namespace xal {

// The card and the whole step, between a pool mark and its release.
void polarmain();
// The card: banner, defaults, options, the threshold advice, the store's
// keys of the CPHF (nopola, printh, thr1, thr2, thr3, thres, maxit, noacc,
// reset (at most 30), xlvsh), the echo. The cache factor and the block
// limits go to the integral package.
void polaropts();
// Enough pool for the step ("POLAR module" fatal).
void polarmem();
// lsmat, ldensi, lvec, lval from the named-record tapes; nocc.
void polarzero(double* work);
// The two-electron integral task of the CPHF (task code 1).
void polarints(double* work, const int* inx);
// tensor(i, j) = -Tr(H_i D_j) of the packed dipole matrices H and the
// first-order densities D (three stacked each), column order.
void polartensor(const double* H, const double* D, int n, int ntri, double* tensor);

}  // namespace xal
