/*
 * Drives one build of the first-order Fock matrices for either shell type. F is cleared and D
 * transposed to the builders' layout, the shell-pair screening tables are read or made, and the
 * two-electron builder runs. The scaling of its result must come before the exchange-correlation
 * part, which is added on top of finished matrices. Both D and F are then transposed to the
 * caller's layout.
 */
#include "derivatives/cphf/fock1ent.h"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <vector>

#include "integrals/fock/cphffock.h"
#include "derivatives/cphf/cphfkern.h"
#include "derivatives/cphf/cphfxc.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "integrals/setup/intbook.h"
#include "integrals/setup/settings.h"

namespace xal {

namespace {

void fock1_entry(Fock1Args& a, bool open) {
  const int n3 = 3 * a.natb, ntri = a.ntri;
  const std::size_t len = std::size_t(n3) * ntri;
  const int ncf = twelcom.ncf, ncs = twelcom.ncs;
  const int* itri = pool_ints(twelcom.itrioff, ncf).data();
  double* const D[2] = {a.D, open ? a.DB : nullptr};
  double* const F[2] = {a.F, open ? a.FB : nullptr};
  const int nspin = open ? 2 : 1;
  for (int s = 0; s < nspin; ++s) std::fill(F[s], F[s] + len, 0.0);
  twelcom.newden = 1;
  for (int s = 0; s < nspin; ++s) TrnsIP(D[s], ntri, n3);

  const bool pde = a.scrwd == "2pde";
  {
  PoolMark mark;
  int idm = 0, ifn = 0;
  getmem(2 * PoolWord(ncs) * ncs, idm);
  getmem4(ncf, ifn);
  double* DM = bl(idm);
  int* fnsh = pool_ints(ifn, ncf).data();
  // A negative switch defers to the named value. The table made from current densities needs D
  // already transposed, and fnsh is filled on both roads.
  if ((a.delta < 0 ? getivalf(key::delta) : a.delta) == 0) {
    slv_targets().rddirec(69, 2, ncs * ncs, DM);
    fnshmap(a.inx, ncf, ncs, fnsh);
  } else {
    int im = 0;
    getmem(ntri, im);
    double* dmax = bl(im);
    if (open)
      dens1maxu(a.atflag, a.natb, D[0], D[1], ntri, dmax);
    else
      dens1max(a.atflag, a.natb, D[0], ntri, dmax);
    shdenmax(a.inx, ncf, ncs, dmax, DM, fnsh);
    relmem(1);
  }
  // The second table lies ncs*ncs words after the first, which is why twice that space is taken
  // above.
  if (pde) slv_targets().rddirec(69, 1, ncs * ncs, DM + std::size_t(ncs) * ncs);

  CphfFockArgs b;
  b.atflag = a.atflag;
  b.natb = a.natb;
  b.idft = a.idft;
  b.ax = a.ax;
  b.nsblk = a.nsblk;
  b.inx = a.inx;
  b.ntri = ntri;
  b.thrC = a.thrC;
  b.fnsh = fnsh;
  b.DM = DM;
  b.D = D[0];
  b.DB = D[1];
  b.F = F[0];
  b.FB = F[1];
  b.labels = a.labels;
  b.scrwd = pde ? "2pde" : "fock";
  b.plan = a.plan;
  if (open)
    CphfFockU(b);
  else
    CphfFockC(b);
  }

  for (int s = 0; s < nspin; ++s) fock1scl(F[s], ntri, a.natb, itri, open ? a.thrC : 0.5 * a.thrC);
  if (a.idft > 0) {
    std::vector<int> grids(std::size_t(a.na));
    std::iota(grids.begin(), grids.end(), 1);
    CPHFDFT(a.na, a.natb, a.atflag, a.offset, a.na, grids.data(), D[0], open ? D[1] : D[0], F[0],
            open ? F[1] : F[0], a.thrC, *a.ncall);
  }
  // The dimensions are exchanged against the first transposition. F was built in the transposed
  // layout, so it is turned once, D for the second time.
  for (int s = 0; s < nspin; ++s) {
    TrnsIP(F[s], n3, ntri);
    TrnsIP(D[s], n3, ntri);
  }
}

}  // namespace

void fock1rhf(Fock1Args& a) { fock1_entry(a, false); }
void fock1uhf(Fock1Args& a) { fock1_entry(a, true); }

}  // namespace xal
