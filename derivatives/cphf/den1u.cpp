/*
 * Bounds the first-order density by orbital maxima: den1est forms the function-pair table from the
 * largest coefficients and the gap, and den1u reduces it to shell pairs, holding the scratch in
 * the pool.
 */
#include "derivatives/cphf/den1u.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "framework/pool.h"
#include "integrals/setup/intbook.h"

namespace xal {

namespace {
constexpr double kMinGap = 1e-8;
}

void den1est(int ncf, int nocc, const double* C, const double* e, double* o, double* v,
             double* M) {
  const std::size_t n = std::size_t(ncf);
  std::fill(o, o + n, 0.0);
  std::fill(v, v + n, 0.0);
  std::fill(M, M + n * n, 0.0);
  // Leaves after the clearing, since e[nocc - 1] or e[nocc] would lie outside the energies.
  if (nocc < 1 || nocc >= ncf) return;
  for (int i = 0; i < ncf; ++i)
    for (std::size_t f = 0; f < n; ++f) {
      const double c = std::abs(C[f + std::size_t(i) * n]);
      double& t = i < nocc ? o[f] : v[f];
      t = std::max(t, c);
    }
  for (std::size_t l = 0; l < n; ++l)
    for (std::size_t f = 0; f < n; ++f) M[f + l * n] = o[f] * v[l];
  const double gap = std::max(std::abs(e[nocc - 1] - e[nocc]), kMinGap);
  cblas_dscal(ncf * ncf, 1.0 / gap, M, 1);
}

void den1u(const int* inx, int ncs, int ncf, int nocc, const double* C, const double* e,
           double* S) {
  PoolMark mark;
  int im = 0, io = 0, iv = 0, ifn = 0;
  getmem(PoolWord(ncf) * ncf, im);
  getmem(ncf, io);
  getmem(ncf, iv);
  den1est(ncf, nocc, C, e, bl(io), bl(iv), bl(im));
  // Gives back the last two areas, iv and io; the table at im is still needed by shmaxsq.
  relmem(2);
  getmem4(ncf, ifn);
  shmaxsq(inx, ncf, ncs, bl(im), S, pool_ints(ifn, ncf).data());
}

}  // namespace xal
