/*
 * Adds the two-electron GIAO part, and for a density functional the exchange-correlation part, to
 * the first-order Fock matrices. The sum is built in a work matrix G: slvgiao fills it from the
 * density and the screening data, it is scaled by the threshold, then giaoxc and the symmetry step
 * work on it. Only then is it added to record 1 of unit 61, which giao1e must have written before.
 * Pool requests are released by count, so their order matters: the Malkin matrix comes first and
 * stays reserved.
 */
#include "nmr/giao2drv.h"

#include <cblas.h>

#include <algorithm>
#include <string>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/geomutil.h"
#include "framework/keys.h"
#include "framework/textutil.h"
#include "framework/pool.h"
#include "framework/slv.h"
#include "framework/slv_targets.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "integrals/deriv/forcopt.h"
#include "integrals/setup/intbook.h"
#include "integrals/setup/settings.h"
#include "integrals/setup/twotask.h"
#include "derivatives/force/ldcommon.h"
#include "derivatives/cphf/nmrfiles.h"
#include "nmr/giao1e.h"
#include "nmr/giao2e.h"
#include "nmr/giaoxc.h"
#include "nmr/nmrrec.h"

namespace xal {

namespace {

constexpr int kFock1Unit = 61, kScreenUnit = 69;

// The package's threshold constants and cache factor, put back when the
// step ends however it returns.
class PackageState {
 public:
  PackageState()
      : thrint_(twelcom.thrint),
        thrinv_(twelcom.thrinv),
        thr8_(twelcom.thr8),
        thrpi_(twelcom.thrpi),
        ncache_(twelcom.ncache) {}
  ~PackageState() {
    twelcom.thrint = thrint_;
    twelcom.thrinv = thrinv_;
    twelcom.thr8 = thr8_;
    twelcom.thrpi = thrpi_;
    twelcom.ncache = ncache_;
  }
  // A copy would restore the constants a second time when it is destroyed.
  PackageState(const PackageState&) = delete;
  PackageState& operator=(const PackageState&) = delete;

 private:
  double thrint_, thrinv_, thr8_, thrpi_;
  int ncache_;
};

}  // namespace

void giao2drv(int idft, double cx, const int* inx) {
  // Must stand before twoinit, so that what the set-up changes in these constants is undone on
  // every return path.
  const PackageState saved;
  const int ncf = twelcom.ncf, ncs = twelcom.ncs;
  const int ntri = ncf * (ncf + 1) / 2;
  const int iout = modrec.iout;
  // The same threshold goes to the set-up, to slvgiao and to the final scaling of G; the three
  // have to agree.
  const double thr = FORCOPT.thr2;
  const TaskResult tr = twoinit(getivalf(key::ictr), nmropts.ncache, nmropts.print, thr, 2, 1);
  if (rtrim(tr.intmode) != "full-direct")
    io::write_line(iout, "Integral calculation is " + tr.intmode +
                             (getivalf(key::incore) > 0 ? " with core storage" : " with disk storage"));
  // The Malkin matrix outlives the step.
  const int malk = ivalexf(key::malk) ? getivalf(key::malk) : 0;
  PoolWord imalk = 0;
  int nocc = 0, nvirt = 0;
  if (malk != 0) {
    nocc = getivalf(key::nmo);
    nvirt = ncf - nocc;
    // At least one word is requested, so an empty block (no virtual orbitals, say) still gives a
    // valid request.
    getmem(std::max<PoolWord>(PoolWord(nvirt) * nocc, 1), imalk);
    std::fill_n(bl(imalk), PoolWord(nvirt) * nocc, 0.0);
  }
  // Stored without the correction too; the position is then 0.
  setival(key::imalk, int(imalk));
  PoolWord ilab = 0;
  // Labels are packed two to a word, rounded up: 5 labels take 3 words.
  getmem(std::max<PoolWord>((PoolWord(tr.maxlabels) + 1) / 2, 1), ilab);
  if (nmropts.nogiao != 0) {
    // Gives back the labels only. The Malkin matrix stays, and unit 61 keeps the one-electron
    // matrices as they are.
    relmem(1);
    return;
  }
  PoolWord ig = 0, imax = 0;
  getmem(3 * PoolWord(ntri), ig);
  double* G = bl(ig);
  std::fill_n(G, 3 * PoolWord(ntri), 0.0);
  const double* D = bl(getivalf(key::lden));
  const double cpu0 = cpusecs(), wall0 = wallsecs();
  const PoolWord nsq = PoolWord(ncs) * ncs;
  // One block with two ncs by ncs halves: the density maxima of the shell pairs, then the
  // screening values from unit 69. slvgiao gets only the start, so the halves must stay adjacent.
  getmem(2 * nsq, imax);
  {
    PoolWord imap = 0;
    getmem4(ncf, imap);
    shdenmax(inx, ncf, ncs, D, bl(imax), pool_start_ints(imap, ncf).data());
    relmem(1);
  }
  slv_targets().rddirec(kScreenUnit, 1, int(nsq), bl(imax) + nsq);
  Giao2eArgs a;
  a.idft = idft;
  a.cx = cx;
  a.nsuper = tr.nblocks;
  a.inx = inx;
  a.ntri = ntri;
  a.thr = thr;
  a.dsmax = bl(imax);
  a.den = D;
  a.fock1 = G;
  a.labels = pool_start_ints(ilab, std::max(tr.maxlabels, 1)).data();
  slvgiao(a);
  // Releases imax; the map above it is already gone.
  relmem(1);
  giaotime(iout, "2e", cpusecs() - cpu0, wallsecs() - wall0);
  // Has to come before giaoxc, which works on the same matrix and whose part must not be
  // multiplied by thr.
  cblas_dscal(3 * ntri, thr, G, 1);
  if (idft != 0) {
    const int ndum = ivalexf(key::ndum) ? getivalf(key::ndum) : 0;
    const double cpu1 = cpusecs(), wall1 = wallsecs();
    // Dummy atoms are left out of the count: 12 atoms with 2 dummies give 10.
    giaoxc(idft, malk, ig, twelcom.na - ndum, ncf, twelcom.ibas, nmropts.print);
    giaotime(iout, "XC", cpusecs() - cpu1, wallsecs() - wall1);
  }
  const int nsym = getivalf(key::nsym);
  twelcom.nsym = nsym;
  // Applied to G alone, before the sum: the one-electron record was built from every shell pair
  // and needs no symmetry step.
  if (nsym > 0)
    symfock1(getivalf(key::ngener), ncf, G, bl(getivalf(key::SymFunPr)), bl(getivalf(key::nsyo)));
  PoolWord iacc = 0;
  getmem(3 * PoolWord(ntri), iacc);
  nmrarrays.fock1 = iacc;
  slv_targets().rddirec(kFock1Unit, 1, 3 * ntri, bl(iacc));
  // The record is read, increased and written back in place, so repeating this step would add G
  // twice.
  cblas_daxpy(3 * ntri, 1.0, G, 1, bl(iacc), 1);
  slv_targets().wrdirec(kFock1Unit, 1, 3 * ntri, bl(iacc));
  if (malk != 0) {
    if (nsym > 0) {
      io::write_line(iout, "**WARNING**  With degenerate Molecular Orbitals turn");
      io::write_line(iout, "  off symmetry with the Malkin correction");
      // With nsym = 3 the factor is 4.
      vscale(nvirt * nocc, double(nsym + 1), bl(imalk));
    }
    if (nmropts.print > 0) {
      io::write_line(iout, " Malkin correction matrix");
      prmat6(nocc, nvirt, nocc, bl(imalk));
    }
  }
  // Releases iacc, ig and the labels, leaving the Malkin matrix reserved beneath them.
  relmem(3);
}

}  // namespace xal
