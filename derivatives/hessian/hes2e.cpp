/*
 * Contracts the second-derivative integrals with the density into the Cartesian Hessian. hess2e2
 * sets up the integral task, fills the argument block from depot entries and passes it to
 * slvhess2; hes2eD0G2 then walks the super-blocks and hands each batch to one of four contraction
 * routines. Contributions stay divided by the integral threshold until hess2e2 multiplies the
 * finished array, so the two must use the same threshold.
 */
#include "derivatives/hessian/hes2e.h"

#include <string>
#include <vector>

#include "derivatives/force/force2e.h"
#include "derivatives/force/hes2esym.h"
#include "derivatives/hessian/hes2e1.h"
#include "derivatives/hessian/prd2int.h"
#include "derivatives/force/prmemav.h"
#include "derivatives/force/symops.h"
#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv.h"
#include "framework/textutil.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "integrals/deriv/forcopt.h"
#include "integrals/engine/blkstate.h"
#include "integrals/engine/sbwalk.h"
#include "integrals/setup/intbook.h"
#include "integrals/setup/settings.h"
#include "integrals/setup/twotask.h"

namespace xal {

void hes2eD0G2(Hes2eD0G2Args& a, int first, int count) {
  const double cpu0 = cpusecs();
  const int printh = getivalf(key::printh);
  TwelCom& r = twelcom;
  const TaskPlan& plan = a.plan ? *a.plan : twelcom;
  PassStats stats;
  BlockState st(plan, stats);
  st.scrwd = "forc";
  const int nsym = getivalf(key::nsym);
  r.nsym = nsym;
  if (nsym > 0) SetSymOps(nsym, pool_ints(getivalf(key::nsyo), nsym).data());
  intreset(stats, "hess");
  // Super-block numbers are 1-based and the range is inclusive: first = 5, count = 3 walks 5, 6
  // and 7, while first = 0 ignores count and walks 1..nblocks.
  BatchWalk w("hess", a.thres, a.inx, nullptr, a.labels, first == 0 ? 1 : first,
              first == 0 ? a.nblocks : first + count - 1);

  // Screening by the maxima of the density (the total density, open
  // shell).
  const int natoms = plan.na;
  std::vector<double> total;
  if (!a.closed) {
    total.resize(static_cast<std::size_t>(a.ntri));
    // Open shell, dens holds only the alpha part, so screening on it alone would miss pairs where
    // only beta is large.
    for (int e = 0; e < a.ntri; ++e) total[std::size_t(e)] = a.dens[e] + a.densB[e];
  }
  const PassTables pt = pass_tables(st, plan, a.inx, a.closed ? a.dens : total.data(), nullptr);
  w.dens = pt.maxima;
  const int* fnc = pt.fncenter;
  const int* tri = pt.tri;
  const ExchKind kind = exch_kind(a.idft, a.ax);

  for_each_batch(st, w, [&](const BatchView& v) {
    const int nq = v.b.nquart, nint = v.b.qsize, npart = v.b.ncomb;
    const int *lab1 = v.offsets, *lab2 = v.sizes, *lab3 = v.counts;
    // The 45-component part behind the nine first derivatives.
    double* g = bl(v.b.intpos) + 9 * std::size_t(nq) * nint * npart;
    if (kind == ExchKind::hf && printh >= 5)
      PrD2Int(g, a.thres, tri, a.ntri, nq, npart, nint, fnc, lab1, lab2, lab3);
    // Only the pure Coulomb case drops the exchange arguments; the other kinds share one routine
    // per shell type, which receives idft and ax.
    if (kind == ExchKind::coulomb) {
      if (a.closed)
        Hes2eCJ(g, a.dens, a.hess, tri, a.thres, a.ntri, nq, npart, nint, fnc, lab1, lab2, lab3,
                natoms, nsym);
      else
        Hes2eSymB(g, a.dens, a.densB, a.hess, tri, a.thres, a.ntri, nq, npart, nint, fnc, lab1,
                  lab2, lab3, natoms, nsym);
    } else if (a.closed) {
      Hes2eCX(g, a.dens, a.hess, tri, a.thres, a.ntri, nq, npart, nint, fnc, lab1, lab2, lab3,
              natoms, nsym, a.idft, a.ax);
    } else {
      Hes2eSymA(g, a.dens, a.densB, a.hess, tri, a.thres, a.ntri, nq, npart, nint, fnc, lab1,
                lab2, lab3, natoms, nsym, a.idft, a.ax);
    }
  });
  relmem(2);
  if (printh >= 2) {
    io::write_line(getivalf(key::iout), fmt::ld({" HESSIAN with Tr{ D0*G(D0,g2) } contributions"}));
    PrHess33(a.hess, natoms, a.thres, " contr. no=1 : Tr{D0*G(D0,g2) } ");
  }
  intstats(plan, stats, a.thres, cpusecs() - cpu0, 0.0, "hess");
}

void hess2e2(int idft, double ax, bool closed, int ictr) {
  TwelCom& r = twelcom;
  const int iout = getivalf(key::iout);
  const double thr = r.thrint, thrinv = r.thrinv, thrpi = r.thrpi;
  const int cach = r.cach;
  const double threg2 = getrvalf(key::threg2);
  r.iforwhat = 4;
  const TaskResult tr = twoinit(ictr, FORCOPT.ncache, FORCOPT.nprint, threg2, 4, 0);
  if (rtrim(tr.intmode) != "full-direct")
    io::write_line(iout, "Integral calculation is " + tr.intmode +
                             (getivalf(key::incore) > 0 ? " with core storage" : " with disk storage"));
  const int ndum = getivalf(key::ndum);
  const int na = getivalf(key::na);
  r.na = na + ndum;
  // The atom count lives both in twelcom and in the depot, so both are raised for the hook and
  // both put back. Everything below sizes the Hessian by the real atoms alone.
  setival(key::na, na + ndum);
  slvna();
  r.na = na;
  setival(key::na, na);
  PoolWord ilab = 0;
  getmem4(tr.maxlabels, ilab);
  Hes2eD0G2Args a;
  a.idft = idft;
  a.ax = ax;
  a.closed = closed;
  a.nblocks = tr.nblocks;
  a.inx = pool_ints(ictr, 12 * PoolWord(getivalf(key::ncs))).data();
  a.ntri = r.ncf * (r.ncf + 1) / 2;
  a.thres = threg2;
  a.dens = bl(getivalf(key::ldensi));
  a.densB = closed ? nullptr : bl(getivalf(key::ldensB));
  a.hess = bl(getivalf(key::lhess));
  a.labels = pool_start_ints(ilab, tr.maxlabels).data();
  // The clocks start after the task set-up, so the timing line covers the contraction pass only.
  const double c0 = cpusecs(), w0 = wallsecs();
  slvhess2(a);
  hess_time_line("2e-2nd deriv.integ. =", c0, w0);
  // Gives back the label array, so a.labels must not be used from here on.
  relmem(1);
  r.thrint = thr;
  r.thrinv = thrinv;
  r.thrpi = thrpi;
  r.cach = cach;
  const std::size_t n = 3 * std::size_t(na);
  // Undoes the division by the threshold: with threg2 = 1e-10 a term of 0.5 is held as 5e9 until
  // here. The factor covers the whole square, so anything placed in the array before this call
  // must be divided by threg2 too.
  for (std::size_t e = 0; e < n * n; ++e) a.hess[e] *= threg2;
}

}  // namespace xal
