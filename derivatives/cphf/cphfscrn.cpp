/*
 * Reduces the starting first-order densities of a batch to one shell-pair table for integral
 * screening. The two large arrays take turns as input and output of the steps, so their order is
 * fixed and the table ends up in A.
 */
#include <cblas.h>

#include <cmath>
#include <cstddef>

#include "integrals/fock/cphffock.h"
#include "derivatives/cphf/cphfkern.h"
#include "framework/numeric.h"
#include "integrals/setup/intbook.h"

namespace xal {

void abssum2(int n, const double* a, const double* b, double* c) {
  for (int i = 0; i < n; ++i) c[i] = std::abs(a[i]) + std::abs(b[i]);
}

void cphfscrn(double* A, double* B, const int* inx, int* fnsh, const int* atflag, int natb,
              int ncs, int ncf, int ntri, int spins) {
  const int t3 = 3 * ntri, n3 = 3 * natb;
  for (int k = 1; k <= natb; ++k) {
    const std::size_t o = std::size_t(k - 1) * t3;
    slv_targets().rddirec(65, k, t3, A + o);
    if (spins == 2) slv_targets().rddirec(75, k, t3, B + o);
  }
  // The sum of magnitudes keeps alpha and beta from cancelling; it also frees B for the rearranged
  // copy.
  if (spins == 2) abssum2(n3 * ntri, A, B, A);
  blkcopy(A, ntri, B, n3);
  // Moved back to A because dens1max needs B for its result.
  cblas_dcopy(n3 * ntri, B, 1, A, 1);
  dens1max(atflag, natb, A, ntri, B);
  shdenmax(inx, ncf, ncs, B, A, fnsh);
  slv_targets().wrdirec(69, 2, ncs * ncs, A);
}

void cphfscrnu(double* A, double* B, const int* inx, int* fnsh, const int* atflag, int natb,
               int ncs, int ncf, int ntri) {
  cphfscrn(A, B, inx, fnsh, atflag, natb, ncs, ncf, ntri, 2);
}

}  // namespace xal
