/*
 * Builds the Hartree-Fock response matrices for three density components at once. respfock clears
 * F1, sends the work through slvfock and scales the result; fockdrv regroups the components,
 * screens with their joint maxima and adds the CPHF builder's output to F1.
 */
#include "integrals/fock/respfock.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv.h"
#include "integrals/fock/cphffock.h"
#include "integrals/setup/intbook.h"
#include "integrals/setup/settings.h"

namespace xal {

void absmax3(const double* X, int n, double* out) {
  for (int i = 0; i < n; ++i)
    out[i] = std::max({std::abs(X[i]), std::abs(X[n + i]), std::abs(X[2 * n + i])});
}

// The diagonal ends up multiplied by factor and the rest by factor / 2, as the diagonal is doubled
// first. For i = 3 the row offset 3 plus 2 gives element 5, counted from 0.
void dscalxyz(double* F, int ntri, const int* itri, double factor) {
  const int ncf = getivalf(key::ncf);
  for (int c = 0; c < 3; ++c)
    for (int i = 1; i <= ncf; ++i) F[std::size_t(c) * ntri + itri[i - 1] + i - 1] *= 2.0;
  const double f = 0.5 * factor;
  for (std::size_t k = 0; k < 3 * std::size_t(ntri); ++k) F[k] *= f;
}

void fockdrv(FockdrvArgs& a, int first, int count) {
  const std::size_t ntri = std::size_t(a.ntri);
  const int ncf = twelcom.ncf, ncs = twelcom.ncs;
  // The builder's layout: the three values of every element together.
  std::vector<double> D(3 * ntri), F(3 * ntri, 0.0), dmax(ntri), DM(std::size_t(ncs) * ncs);
  // With c = 1 and p = 2, the value at ntri + 2 moves to place 7.
  for (std::size_t p = 0; p < ntri; ++p)
    for (std::size_t c = 0; c < 3; ++c) D[3 * p + c] = a.D1[c * ntri + p];
  absmax3(a.D1, a.ntri, dmax.data());
  std::vector<int> fnsh(std::size_t(std::max(ncf, 1)));
  shdenmax(a.inx, ncf, ncs, dmax.data(), DM.data(), fnsh.data());
  // The mode is changed in a copy, so the job's own task keeps its mode.
  TaskPlan plan = twelcom;
  plan.intmode = "full-direct";
  const int flag = 0;
  CphfFockArgs b;
  b.atflag = &flag;
  b.natb = 1;
  b.nsblk = a.nsblk;
  b.inx = a.inx;
  b.ntri = a.ntri;
  b.thrC = a.thr;
  b.fnsh = fnsh.data();
  b.DM = DM.data();
  b.D = D.data();
  b.F = F.data();
  b.labels = a.labels;
  b.first = first;
  b.count = count;
  b.plan = &plan;
  // A build as in "full-direct" leaves the task's storage words alone.
  const int newden = twelcom.newden, storpass = twelcom.storpass, last = twelcom.laststored;
  CphfFockC(b);
  twelcom.newden = newden;
  twelcom.storpass = storpass;
  twelcom.laststored = last;
  // Adding rather than assigning lets calls over different super-block ranges build up one result,
  // which is why respfock zeroes F1 beforehand.
  for (std::size_t p = 0; p < ntri; ++p)
    for (std::size_t c = 0; c < 3; ++c) a.F1[c * ntri + p] += F[3 * p + c];
}

void respfock(int idft, double, int nsblk, double* work, const int* inx, int ntri, double thr,
              int, const double* D1, double* F1, int* labels) {
  if (idft != 0)
    fatalerr(1, "respfock",
             "internal error: the response Fock step takes Hartree-Fock wave functions only",
             idft);
  std::fill(F1, F1 + 3 * std::size_t(ntri), 0.0);
  FockdrvArgs a;
  a.nsblk = nsblk;
  a.work = work;
  a.inx = inx;
  a.ntri = ntri;
  a.thr = thr;
  a.D1 = D1;
  a.F1 = F1;
  a.labels = labels;
  slvfock(a);
  dscalxyz(F1, ntri, pool_ints(twelcom.itrioff, std::max(twelcom.ncf, 1)).data(), thr);
}

}  // namespace xal
