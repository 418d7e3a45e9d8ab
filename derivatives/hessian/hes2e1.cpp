/*
 * Computes the two-electron derivative Fock matrices in passes of atoms and stores one record per
 * atom. Screening tables are built first and stay in the pool through all passes; each pass then
 * takes its buffers, has slvdfock fill them, scales, writes and releases them. Symmetry is applied
 * last, on the records, when no pass buffer is held any more. Pool blocks are released by count,
 * newest first, so the order of the requests matters.
 */
#include "derivatives/hessian/hes2e1.h"

#include <algorithm>
#include <string>
#include <vector>

#include "derivatives/force/derfockg1.h"
#include "derivatives/hessian/fderpass.h"
#include "derivatives/force/symops.h"
#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/linalg.h"
#include "framework/pool.h"
#include "framework/slv.h"
#include "framework/slv_targets.h"
#include "framework/textutil.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "integrals/deriv/forcopt.h"
#include "integrals/setup/intbook.h"
#include "integrals/setup/settings.h"
#include "integrals/setup/twotask.h"

namespace xal {

void hess_time_line(const char* what, double cpu0, double wall0) {
  const int iout = getivalf(key::iout);
  io::write_line(iout, std::string("Master CPU time for ") + what +
                           fmt::F((cpusecs() - cpu0) / 60.0, 8, 2) + " Elapsed = " +
                           fmt::F((wallsecs() - wall0) / 60.0, 8, 2) + " min");
  io::flush(iout);
}

namespace {

constexpr int kFock1 = 61, kFock1B = 71, kScreen = 69;

}  // namespace

void hess2e1(int idft, const double* xccoef, bool closed, int ictr) {
  TwelCom& r = twelcom;
  const double thr = r.thrint, thrinv = r.thrinv, thrpi = r.thrpi;
  const int cach = r.cach;
  const int ncf = getivalf(key::ncf), ncs = getivalf(key::ncs), na = getivalf(key::na);
  const int ntri = ncf * (ncf + 1) / 2;
  const double thref1 = getrvalf(key::thref1);
  r.iforwhat = 3;
  const TaskResult tr = twoinit(ictr, FORCOPT.ncache, FORCOPT.nprint, thref1, 3, 0);
  if (rtrim(tr.intmode) != "full-direct")
    io::write_line(6, "Integral calculation is " + tr.intmode +
                          (getivalf(key::incore) > 0 ? " with core storage" : " with disk storage"));
  const int* inx = pool_ints(ictr, 12 * PoolWord(ncs)).data();
  PoolWord ilab = 0;
  // At least one word is requested, so the block is not empty when the set-up reports no labels.
  getmem4(std::max(tr.maxlabels, 1), ilab);
  int* labels = pool_start_ints(ilab, std::max(tr.maxlabels, 1)).data();
  const double* den = bl(getivalf(key::ldensi));
  const double* denB = closed ? nullptr : bl(getivalf(key::ldensB));

  // Shell-pair maxima of D0 (open shell: of Da + Db), then the screening
  // record.
  const PoolWord nsq = PoolWord(ncs) * ncs;
  PoolWord imax = 0, imap = 0;
  // Two tables of ncs * ncs lie end to end: shdenmax fills the first and the screening record the
  // second. With ncs = 4 they are elements 0..15 and 16..31.
  getmem(2 * nsq, imax);
  double* maxima = bl(imax);
  getmem4(ncf, imap);
  int* map = pool_start_ints(imap, ncf).data();
  if (closed) {
    shdenmax(inx, ncf, ncs, den, maxima, map);
  } else {
    PoolWord isum = 0;
    getmem(ntri, isum);
    vecadd3(ntri, den, denB, bl(isum));
    shdenmax(inx, ncf, ncs, bl(isum), maxima, map);
    relmem(1);
  }
  // Record 1 must have been written before this call.
  slv_targets().rddirec(kScreen, 1, int(nsq), maxima + nsq);
  // Releases map, which served shdenmax only; maxima lies below it and stays.
  relmem(1);
  PoolWord ifnc = 0;
  getmem4(ncf, ifnc);
  int* fnc = pool_start_ints(ifnc, ncf).data();
  get_center(ncs, ncf, inx, fnc);

  const int natunq = getivalf(key::natunq);
  const int* listunq = pool_ints(getivalf(key::listunq), natunq).data();
  const int* listrea = pool_ints(getivalf(key::listrea), na).data();

  int npass = 0, natpass = 0, npu = 0, natpu = 0;
  // Both plans are made after the lasting blocks are taken, so they count the pool that the passes
  // will really find.
  FderPasses(idft, closed, na, ntri, npass, natpass);
  FderPasses(idft, closed, natunq, ntri, npu, natpu);
  // Unique atoms are used only when that saves a pass. With room for 6 atoms, 12 atoms need 2
  // passes and 4 unique ones need 1, so unique is chosen; with room for 12 both need 1 and all
  // atoms are done.
  const bool unique = closed && idft == 0 && npu < npass;
  int natoms = na;
  if (unique) {
    npass = npu;
    natpass = natpu;
    natoms = natunq;
  }
  fder_pass_count(idft > 0 ? "HF  contributions to Fder will be calculated in "
                           : "Fder will be calculated in ",
                  npass);
  std::vector<int> table(2 * std::size_t(npass));
  FderPassTab(natoms, natpass, npass, table.data());
  const double c0 = cpusecs(), w0 = wallsecs();

  for (int p = 1; p <= npass; ++p) {
    const int first = table[2 * std::size_t(p - 1)], last = table[2 * std::size_t(p - 1) + 1];
    const int n = last - first + 1;
    fder_pass_line("Constructing G(D0,g1) matrices", p, n);
    const PoolWord len = 3 * PoolWord(n) * ntri;
    PoolWord ifa = 0, ifb = 0;
    getmem(len, ifa);
    // The blocks are cleared because FderScaleC and FderScaleU later scale every element.
    std::fill(bl(ifa), bl(ifa) + len, 0.0);
    if (!closed) {
      getmem(len, ifb);
      std::fill(bl(ifb), bl(ifb) + len, 0.0);
    }
    DerFockG1Args a;
    a.idft = idft;
    a.xfac = xccoef ? xccoef[0] : 0.0;
    a.rhf = closed;
    a.nsuper = tr.nblocks;
    a.inx = inx;
    a.ntri = ntri;
    a.thrint = thref1;
    // With unique set, iat1 and iat2 are positions in listunq, not atom numbers; allat tells
    // slvdfock which meaning applies.
    a.iat1 = first;
    a.iat2 = last;
    a.listrea = listrea;
    a.allat = !unique;
    a.dsmax = maxima;
    a.fncenter = fnc;
    a.den = den;
    a.denB = denB;
    a.fder = bl(ifa);
    a.fderB = closed ? nullptr : bl(ifb);
    a.labels = labels;
    slvdfock(a);
    if (closed)
      FderScaleC(ncf, n, bl(ifa), thref1);
    else
      FderScaleU(ncf, n, bl(ifa), bl(ifb), thref1);
    PoolWord iscr = 0;
    // This is the one scratch record that FderPasses sets aside; it is taken after the Fock blocks
    // and goes with them below.
    getmem(3 * PoolWord(ntri), iscr);
    if (unique) {
      FderWrUnq(kFock1, ntri, first, last, bl(ifa), bl(iscr), listunq);
    } else {
      FderWrAll(kFock1, ntri, first, last, bl(ifa), bl(iscr));
      if (!closed) FderWrAll(kFock1B, ntri, first, last, bl(ifb), bl(iscr));
    }
    relmem(closed ? 2 : 3);
  }
  relmem(3);  // function-to-atom list, maxima, labels
  r.thrint = thr;
  r.thrinv = thrinv;
  r.thrpi = thrpi;
  r.cach = cach;

  const int nsym = getivalf(key::nsym);
  if (idft == 0 && nsym != 0) {
    PoolWord iscr = 0;
    // Two records, one for an atom and one for its image.
    getmem(6 * PoolWord(ntri), iscr);
    const int* symfun = pool_ints(getivalf(key::SymFunPr), 7 * PoolWord(ncf)).data();
    const int* nsyo = pool_ints(getivalf(key::nsyo), nsym).data();
    const int* symnu = pool_ints(getivalf(key::SymNuPr1), PoolWord(na) * nsym).data();
    for (int unit : {kFock1, kFock1B}) {
      // A closed-shell run writes no beta records, so unit 71 must not be touched.
      if (unit == kFock1B && closed) break;
      // unique implies closed shell, so FderSymGen only meets unit 61, where it fills in the atoms
      // that had no pass. Otherwise all records exist and are combined with their images.
      if (unique)
        FderSymGen(unit, 0, nsym, ncf, ntri, na, bl(iscr), nsyo, symfun, symnu, natunq, listunq);
      else
        FderSymAvg(unit, getivalf(key::ngener), ncf, ntri, na, bl(iscr), nsyo, symfun, symnu);
    }
    relmem(1);
  }
  hess_time_line("2e-1st deriv.integ. =", c0, w0);
}

}  // namespace xal
