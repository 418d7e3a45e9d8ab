/*
 * Drives one pass of the integral package with the task word "forc" and contracts each non-empty
 * batch with the density into the forces. Density maxima for the screening and the table of
 * function centres are set up first. Each super-block is then drawn from calcint2 batch by batch
 * until no more are reported, and one of six contraction routines, picked by closed or open shell
 * and by the kind of exchange, takes the batch. The shell and atom counts come from the shared
 * record twelcom.
 */
#include "derivatives/force2e.h"

#include "derivatives/batchwalk.h"
#include "derivatives/frc2e.h"
#include "derivatives/symops.h"
#include "framework/depot.h"
#include "framework/geomutil.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/timers.h"
#include "integrals/engine/blkdrv.h"
#include "integrals/setup/intbook.h"
#include "integrals/setup/settings.h"

namespace xal {

void Force2e(Force2eArgs& a, int first, int count) {
  const double cpu0 = cpusecs();
  TwelCom& r = twelcom;
  r.taskwd = r.scrwd = "forc";
  const int nsym = getivalf(key::nsym);
  r.nsym = nsym;
  if (nsym > 0) SetSymOps(nsym, pool_ints(getivalf(key::nsyo), nsym).data());
  intreset("forc");
  if (!ivalexf(key::ftc0)) setival(key::ftc0, 0);
  const bool ftc = getivalf(key::ftc0) != 0;
  // A first of 0 asks for the whole range 1..nblocks. Otherwise first = 5 with count = 3 runs
  // positions 5 to 7.
  const int p0 = first == 0 ? 1 : first;
  const int p1 = first == 0 ? a.nblocks : first + count - 1;
  const int* order = ftc ? pool_ints(getivalf(key::nftcbl4), std::max(p1, 1)).data() : nullptr;

  const int ncf = r.ncf, ncs = r.ncs, natoms = r.na;
  int imax = 0, imap = 0;
  getmem(PoolWord(ncs) * ncs, imax);
  double* maxima = pool_doubles(imax, PoolWord(ncs) * ncs).data();
  getmem4(ncf, imap);
  int* map = pool_ints(imap, ncf).data();
  if (a.rhf) {
    shdenmax(a.inx, ncf, ncs, a.dens, maxima, map);
  } else {
    shdenmaxU(a.inx, ncf, ncs, a.dens, a.densB, maxima, map);
  }
  // Gives back the newest reservation, the map array used by the maxima routine. The maxima
  // themselves stay, because calcint2 reads them in every pass of the loop; they go with the
  // centre table after it.
  relmem(1);
  int ifnc = 0;
  getmem4(ncf, ifnc);
  int* fnc = pool_ints(ifnc, ncf).data();
  get_center(ncs, ncf, a.inx, fnc);
  const int* tri = pool_ints(r.itrioff, ncf).data();
  const ExchKind kind = exch_kind(a.idft, a.xfac);

  for (int p = p0; p <= p1; ++p) {
    int b = p;
    if (ftc) getblkno(p, order, b);
    bool more = false;
    do {
      int intpos = 0, nq = 0, nint = 0, npart = 0, iend = 0;
      calcint2(b, a.inx, a.thres, maxima, r.taskwd, a.labels, intpos, nq, nint, npart, more, iend);
      if (iend == -1) break;
      // In a do-while, continue jumps to the test of more, so an empty batch leads on to the
      // block's next one and does not cut the block short.
      if (nint <= 0) continue;
      int l1 = 0, l2 = 0, l3 = 0;
      intlabpt(nq, npart, l1, l2, l3);
      const double* g = pool_doubles(intpos, 9 * PoolWord(nq) * nint * npart).data();
      // The label offsets from intlabpt count from 1, hence the minus one.
      const int *lab1 = a.labels + (l1 - 1), *lab2 = a.labels + (l2 - 1);
      if (a.rhf) {
        if (kind == ExchKind::hf)
          Frc2eHFC(g, a.dens, a.forces, tri, nq, npart, nint, fnc, lab1, lab2, natoms, nsym);
        else if (kind == ExchKind::hybrid)
          Frc2eHybC(a.xfac, g, a.dens, a.forces, tri, nq, npart, nint, fnc, lab1, lab2, natoms, nsym);
        else
          Frc2eJC(g, a.dens, a.forces, tri, nq, npart, nint, fnc, lab1, lab2, natoms, nsym);
      } else {
        if (kind == ExchKind::hf)
          Frc2eHFU(g, a.dens, a.densB, a.forces, tri, nq, npart, nint, fnc, lab1, lab2, natoms, nsym);
        else if (kind == ExchKind::hybrid)
          Frc2eHybU(a.xfac, g, a.dens, a.densB, a.forces, tri, nq, npart, nint, fnc, lab1, lab2,
                    natoms, nsym);
        else
          Frc2eJU(g, a.dens, a.densB, a.forces, tri, nq, npart, nint, fnc, lab1, lab2, natoms, nsym);
      }
    } while (more);
  }
  relmem(2);
  intstats(a.thres, cpusecs() - cpu0, 0.0, "forc");
}

}  // namespace xal
