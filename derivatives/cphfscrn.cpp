/*
 * Condenses natb records of unit 65 into an ncs by ncs screening table, written as record 2 of
 * unit 69. A and B alternate as input and output, so both lose their contents.
 */
#include <cblas.h>

#include <cstddef>

#include "integrals/fock/cphffock.h"
#include "derivatives/cphfkern.h"
#include "framework/numeric.h"
#include "integrals/setup/intbook.h"

namespace xal {

void cphfscrn(double* A, double* B, const int* inx, int* fnsh, const int* atflag, int natb,
              int ncs, int ncf, int ntri) {
  const int t3 = 3 * ntri, n3 = 3 * natb;
  for (int k = 1; k <= natb; ++k) slv_targets().rddirec(65, k, t3, A + std::size_t(k - 1) * t3);
  blkcopy(A, ntri, B, n3);
  cblas_dcopy(n3 * ntri, B, 1, A, 1);
  dens1max(atflag, natb, A, ntri, B);
  shdenmax(inx, ncf, ncs, B, A, fnsh);
  slv_targets().wrdirec(69, 2, ncs * ncs, A);
}

}  // namespace xal
