/*
 * Drives the integral package over a range of super-blocks and adds the two-electron forces batch
 * by batch. Force2e first sets the symmetry signs and the block range, then calls pass_tables for
 * the screening maxima and index tables, and lastly walks the batches with the contraction routine
 * that fits shell type and functional. The tables live in the pool, so they are released only
 * after the walk.
 */
#include "derivatives/force/force2e.h"

#include <string>

#include "derivatives/force/frc2e.h"
#include "derivatives/force/symops.h"
#include "framework/depot.h"
#include "framework/geomutil.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/timers.h"
#include "integrals/engine/blkstate.h"
#include "integrals/engine/sbwalk.h"
#include "integrals/setup/intbook.h"
#include "integrals/setup/settings.h"

namespace xal {

PassTables pass_tables(BlockState& st, const TaskPlan& plan, const int* inx, const double* d,
                       const double* db) {
  const int ncf = plan.ncf, ncs = plan.ncs;
  int imax = 0, imap = 0;
  getmem(PoolWord(ncs) * ncs, imax);
  double* maxima = pool_doubles(imax, PoolWord(ncs) * ncs).data();
  getmem4(ncf, imap);
  pair_maxima(st, inx, ncf, ncs, d, db, maxima, pool_ints(imap, ncf).data());
  // Gives back the function map, the latest request, which only pair_maxima needed. It has to go
  // before fnc is requested; the maxima and fnc then remain as the two requests left to the
  // caller.
  relmem(1);
  int ifnc = 0;
  getmem4(ncf, ifnc);
  int* fnc = pool_ints(ifnc, ncf).data();
  get_center(ncs, ncf, inx, fnc);
  return {maxima, fnc, pool_ints(plan.itrioff, ncf).data()};
}

void Force2e(Force2eArgs& a, int first, int count) {
  const double cpu0 = cpusecs();
  TwelCom& r = twelcom;
  const TaskPlan& plan = a.plan ? *a.plan : twelcom;
  PassStats stats;
  BlockState st(plan, stats);
  st.scrwd = "forc";
  const int nsym = getivalf(key::nsym);
  r.nsym = nsym;
  // FrcSymAdd reads the direction signs from the global OpSigns, so they must be set before the
  // first batch is contracted.
  if (nsym > 0) SetSymOps(nsym, pool_ints(getivalf(key::nsyo), nsym).data());
  intreset(stats, "forc");
  if (!ivalexf(key::ftc0)) setival(key::ftc0, 0);
  const bool ftc = getivalf(key::ftc0) != 0;
  // The density argument is null because the maxima do not exist yet; w.dens is filled in once
  // pass_tables has run.
  BatchWalk w("forc", a.thres, a.inx, nullptr, a.labels, first == 0 ? 1 : first,
              first == 0 ? a.nblocks : first + count - 1);
  // The walk's positions now index this list, so its length is the last position and not the
  // number of super-blocks.
  if (ftc) w.order = pool_ints(getivalf(key::nftcbl4), std::max(w.last, 1)).data();

  const int natoms = plan.na;
  const PassTables pt = pass_tables(st, plan, a.inx, a.dens, a.rhf ? nullptr : a.densB);
  w.dens = pt.maxima;
  const int* fnc = pt.fncenter;
  const int* tri = pt.tri;
  const ExchKind kind = exch_kind(a.idft, a.xfac);

  for_each_batch(st, w, [&](const BatchView& v) {
    const int nq = v.b.nquart, nint = v.b.qsize, npart = v.b.ncomb;
    const int *lab1 = v.offsets, *lab2 = v.sizes;
    const double* g = v.values;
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
  });
  // Matches the two requests left by pass_tables; the walk reads both, so this must stay behind
  // it.
  relmem(2);
  intstats(plan, stats, a.thres, cpusecs() - cpu0, 0.0, "forc");
}

}  // namespace xal
