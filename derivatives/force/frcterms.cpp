/*
 * Runs the two-electron part of the force and joins it with the other terms. The basis may first
 * be segmented, which can move the shell table, so ictr is passed along and the table pointer is
 * fetched anew from it. The pass result is scaled, the plane-wave part added and the sum written
 * before the basis is restored. The exchange-correlation part comes last, because it adds to the
 * .grad that SumForce has written.
 */
#include <string>

#include "basis/basis.h"
#include "basis/segbasis.h"
#include "derivatives/force/force2e.h"
#include "integrals/deriv/forcopt.h"
#include "derivatives/force/frcdrive.h"
#include "derivatives/force/frconee.h"
#include "derivatives/force/frcsvc.h"
#include "derivatives/force/sumforce.h"
#include "dft/xcfunset.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv.h"
#include "framework/textutil.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "integrals/onel/symimg.h"
#include "integrals/setup/settings.h"
#include "integrals/setup/twotask.h"

namespace xal {

namespace {
const int* shells(int ictr) { return pool_ints(ictr, 12 * PoolWord(getivalf(key::ncs))).data(); }
}  // namespace

void FrcTerms(int idft, int natoms, int nreal, bool rhf, int& ictr) {
  (void)natoms;
  const int iout = getivalf(key::iout);
  const int nprint = getivalf(key::nprint);
  if (!ivalexf(key::ftc0)) setival(key::ftc0, 0);
  const bool ftc = getivalf(key::ftc0) != 0;
  if (ftc) io::write_line(iout, " Calculating non-FTC Classical integral derivatives");

  // The force pass's threshold, by value: the passes take their threshold
  // from their calls, the set-up keeps its own in the task plan.
  const double thrloc = FORCOPT.thr2;
  const int task = ftc ? 13 : 3;

  int nl = 0, ngc = 0, maxtype = 0, maxgc = 0;
  // The limits decide the segmentation. With ngc = 2, maxtype = 3 and maxgc = 1 the general
  // contractions stay as they are in a plain run, but stop an FTC run. Nonzero flsh and fgcsh
  // later tell which splits to undo.
  baslim(getivalf(key::ncs), shells(ictr), nl, ngc, maxtype, maxgc);
  int flsh = 0, fgcsh = 0;
  if (nl > 0) SegLsh(rhf, bl(), shells(ictr), ictr, flsh, "forces");
  if (ngc > 0) {
    if (maxtype == 1 && maxgc == 1) {
      SegGcsh(rhf, bl(), shells(ictr), ictr, fgcsh, "forces");
      io::write_line(iout, "");
      io::write_line(iout, "   General Contracted shells have been segmented for forces");
      io::write_line(iout, "   because there were only s-doubly gen.contracted orbitals");
      io::write_line(iout, "");
    } else if (ftc) {
      fatalerr(8, "FORCE module", "Basis MUST be segmented for FTC forces");
    }
  }
  if (getivalf(key::nslv) > 0) slvtask(task);
  FtcGradSetupArgs setup;
  if (ftc) slvsharp(setup);

  const TaskResult tr = twoinit(ictr, FORCOPT.ncache, nprint, thrloc, task, 0);
  if (rtrim(tr.intmode) != "full-direct")
    io::write_line(iout, "Integral calculation is " + tr.intmode +
                             (getivalf(key::incore) > 0 ? " with core storage" : " with disk storage"));
  slvreduce();
  PoolWord ilab = 0;
  // The size comes from twoinit, so this must follow it. The buffer lies outside the PoolMark
  // below and is released by relmem(1) after the pass.
  getmem4(tr.maxlabels, ilab);
  int* labels = pool_start_ints(ilab, tr.maxlabels).data();
  double* F2 = bl(getivalf(key::lforc2));
  const double c0 = cpusecs(), w0 = wallsecs();
  {
    PoolMark mark;
    if (ftc) symoff();
    Force2eArgs a;
    a.idft = idft;
    a.xfac = XCCoef.hf;
    a.rhf = rhf;
    a.nblocks = tr.nblocks;
    a.inx = shells(ictr);
    a.ntri = twelcom.ncf * (twelcom.ncf + 1) / 2;
    a.thres = thrloc;
    a.dens = bl(getivalf(key::ldensi));
    a.densB = rhf ? nullptr : bl(getivalf(key::ldensB));
    a.forces = F2;
    a.labels = labels;
    slvftcf(a);
    if (ftc) symon();
  }
  io::write_line(iout, "Master CPU time for 2e part of gradient =" +
                           fmt::F((cpusecs() - c0) / 60.0, 8, 2) + " Elapsed = " +
                           fmt::F((wallsecs() - w0) / 60.0, 8, 2) + " min");
  io::flush(iout);
  const int na = twelcom.na;
  // The pass leaves forces in units of its threshold: with thrloc = 1e-10 a sum of 5e8 means 0.05.
  // This must come before ftc_forces, which adds to the same array and would otherwise be scaled
  // too.
  for (int i = 0; i < 3 * na; ++i) F2[i] *= thrloc;
  relmem(1);

  force_term_seen("Classical integral contribution", F2, na);
  if (nprint > 2) {
    io::write_line(iout, " Classical integral contribution to forces is:");
    for (int i = 0; i < nreal; ++i)
      io::write_line(iout, fmt::ld({F2[3 * i], F2[3 * i + 1], F2[3 * i + 2]}));
  }
  if (ftc) frcsvc().ftc_forces(nreal, ictr, setup);
  SumForce(nreal, nprint, bl());
  // The generally contracted split was made on the sp-split basis: undo it
  // first, so the depot ends on the basis the run started with.
  if (fgcsh > 0) RestGcsh(bl(), ictr, fgcsh);
  if (flsh > 0) RestLsh(bl(), ictr, flsh);
  if (idft >= 1) {
    // The empty request yields the position of the first free word and is released at once. With f
    // = 1001 and lcore = 10000, GRADDFT is offered 8999 words from there.
    PoolWord f = 0;
    getmem(0, f);
    relmem(1);
    frcsvc().GRADDFT(getivalf(key::lcore) - f, bl(f));
  }
  if (ftc) {
    // Later readers of these keys find FTC switched off and nomultipole set.
    setival(key::ftc0, 0);
    setival(key::nomultipole, 1);
  }
}

}  // namespace xal
