// Exchange-correlation part of the first-order (response) Fock matrices of
// a Kohn-Sham CPHF step, one batch of grid points: the first-order
// densities of all perturbations at the kept points, the weighted kernel of
// dft/xckern.h, and the matrix elements of the first-order potential added
// into F1.
//
// Perturbation-column matrices: s groups of three perturbations (x, y, z),
// L = 3s values per basis-function pair, perturbation fastest: element
// (k, pair) at k + L (mu(mu-1)/2 + nu - 1), k 0-based, mu >= nu from 1.
// Only the first a groups (3a perturbations) are read and written; a = 0
// (nact = 0) returns without touching anything.
//
// Batch layout as in dft/rhofock.h (ipt, idx from 1, val, grd 3 per
// entry); vmax[p-1] the largest |value| at batch point p; w and g indexed
// by batch point; keep[0..nq-1] the 1-based batch points kept, the kernel
// arrays compacted to them (PtCompC/U; dfRa and dfRb are not read).
// dhat[mu-1]: a bound of |D1| over the perturbations and the pairs holding
// mu, for screening only. Functional ids 1 to 3 read only d2fRaRa (open:
// and d2fRbRb, d2fRaRb), not g or grd.
#pragma once

#include "dft/xckern.h"

namespace xal {

// Closed shell. g: the alpha density gradient (half the total); work: 9 L
// reals (rho1, its gradient x, y, z, gamma1, v, u x, y, z; the local path
// uses the first L).
void CphfXCC(int ifun, int nq, const int* ipt, int s, int a, double thrsh, const double* w,
             const KernArraysC& k, const double* d1, const double* dhat, const double* g,
             const double* val, const double* grd, const int* idx, const double* vmax,
             const int* keep, double* work, double* f1);

// Open shell: alpha and beta matrices, full spin gradients ga, gb; dhat
// over both spins; work: 19 L reals (the local path uses 4 L).
void CphfXCU(int ifun, int nq, const int* ipt, int npass, int nact, double thrsh,
             const double* w, const KernArraysU& k, const double* d1a, const double* d1b,
             const double* dhat, const double* ga, const double* gb, const double* val,
             const double* grd, const int* idx, const double* vmax, const int* keep,
             double* work, double* f1a, double* f1b);

}  // namespace xal
