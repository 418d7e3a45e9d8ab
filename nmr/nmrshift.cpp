// The NMR module driver.
#include "nmr/nmrshift.h"

#include <algorithm>
#include <string>

#include "basis/basis.h"
#include "basis/segbasis.h"
#include "derivatives/cphf/nmrfiles.h"
#include "derivatives/force/ldcommon.h"
#include "derivatives/force/prmemav.h"
#include "dft/xcfunset.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "integrals/setup/settings.h"
#include "jobfiles/control.h"
#include "jobfiles/fileio.h"
#include "jobfiles/resultsec.h"
#include "jobfiles/tapes.h"
#include "nmr/giao1e.h"
#include "nmr/giao2drv.h"
#include "nmr/nmrcphf.h"
#include "nmr/nmropt.h"
#include "nmr/nmrrec.h"
#include "nmr/nmrscreen.h"
#include "nmr/nmrsetup.h"
#include "nmr/nmrtrans.h"

namespace xal {

namespace {

constexpr int kUnit = 1;

// Asks the pool for a zero-length block only to learn where the next request would start, then
// gives that request back, so no space stays taken.
PoolWord first_free() {
  PoolWord f = 0;
  getmem(0, f);
  relmem(1);
  return f;
}

// Address and shell count are looked up at each call. Segmentation is handed ictr and may replace
// the table, so ask again after it instead of keeping an older pointer.
const int* shells(int ictr) { return pool_ints(ictr, 12 * PoolWord(getivalf(key::ncs))).data(); }

}  // namespace

void nmrzero() {
  const int ncf = getivalf(key::ncf);
  const PoolWord ntri = PoolWord(ncf) * (ncf + 1) / 2;
  getmem(PoolWord(ncf) * ncf, nmrarrays.lvec);
  getmem(ncf, nmrarrays.lval);
  // Room for three packed triangles, of which the read below fills only the first: with ncf = 4,
  // ntri is 10, so 30 words are taken and 10 are read.
  getmem(3 * ntri, nmrarrays.lden);
  setival(key::lvec, int(nmrarrays.lvec));
  setival(key::lval, int(nmrarrays.lval));
  setival(key::lden, int(nmrarrays.lden));
  REA(bl(nmrarrays.lvec), ncf * ncf, 4, "evec_rhf");
  REA(bl(nmrarrays.lval), ncf, 4, "eval_rhf");
  REA(bl(nmrarrays.lden), int(ntri), 4, "den0_rhf");
}

void Chshift() {
  const PoolWord f = first_free();
  const PoolWord ncf = twelcom.ncf, ntri = ncf * (ncf + 1) / 2;
  // For ncf = 100, ntri is 5050 and the last entry wins with 40000 + 100 + 75750 + 12 = 115862
  // words, against 35350 for 7 ntri.
  const PoolWord need = std::max({6 * ntri, 7 * ntri, 4 * ncf * ncf + ncf + 15 * ntri + 12});
  const PoolWord lcore = getivalf(key::lcore);
  if (f + need + 100000 < lcore) return;
  int nreq = 0, nmark = 0;
  PoolWord lastw = 0, avail = 0, highw = 0, base = 0;
  memstat(nreq, nmark, lastw, avail, highw, base);
  // The test above compares absolute pool positions; the message gives both figures counted from
  // base.
  const PoolWord a = f + need + 100000 - base, b = lcore - base;
  io::write_lines(modrec.iout,
                  fmt::ff("(/,1X,'common bl too small for shift run, required =',I10,3X,"
                          "' available =',I10,/)",
                          {a, b}));
  fatalerr(1, "Chshift", "Memory: needed and available", a, b);
}

void nmrshift() {
  // Number of this run: 1 the first time, then one more than the stored count. It is stored again
  // only after the tensors are done.
  const int n = ivalexf(key::nnmr) ? getivalf(key::nnmr) + 1 : 1;
  // Whatever the steps below store under these two keys lasts only until the end of the run, where
  // the saved positions are put back.
  const int symfun = getivalf(key::SymFunPr), symsh = getivalf(key::SymShPr);
  {
  PoolMark mark;
  int ictr = 0;
  ldcommon(n, ictr);
  // The wave function first: after an open-shell SCF the closed-shell
  // records are missing, and the refusal names the reason.
  std::string wavefunc;
  double xlow = 0.0;
  int idft = 0;
  {
    jfio::open_or_fail(kUnit, jfio::job_file(".control"), io::Status::Old, "NMR module");
    int iv = 0;
    double rv = 0.0;
    rdcntrl(kUnit, 9, "$wavefunc", 3, iv, rv, wavefunc);
    std::string cv;
    rdcntrl(kUnit, 5, "$xlow", 2, iv, xlow, cv);
    RdDFT(kUnit, idft);
    jfio::close(kUnit);
  }
  // Padding to three characters keeps the compare at position 1 within the string, which would
  // throw on an empty one. A value such as "RMP2" is cut to "RMP" and refused by its second and
  // third letters.
  wavefunc.resize(3, ' ');
  if (wavefunc[0] == 'U' || wavefunc.compare(1, 2, "MP") == 0)
    fatalerr(10, "NMR module", "NMR not available for open-shell or MP2");
  nmrzero();
  const int ncs = getivalf(key::ncs);
  int nL = 0, ngc = 0, maxtype = 0, maxgc = 0;
  baslim(ncs, shells(ictr), nL, ngc, maxtype, maxgc);
  if (nL > 0) SegLsh(true, bl(1), shells(ictr), ictr, nL, "nmrshift");
  const bool seggc = ngc > 0 && maxtype == 1 && maxgc == 1;
  if (seggc) {
    SegGcsh(true, bl(1), shells(ictr), ictr, ngc, "nmrshift");
    for (const char* l : {"", "   General Contracted shells have been segmented for NMR ",
                          "   because there were only s-doubly gen.contracted orbitals", " "})
      io::write_line(modrec.iout, fmt::ld({l}));
  }

  setrval(key::xlows, xlow);
  nmropt(idft);
  Chshift();
  nmropen(idft);
  // Taken after both segmentations, so every later step, including the move back, works on the
  // same shell table.
  const int* inx = shells(ictr);
  nmrtrans(inx, "forw");
  giao1e(inx);
  nmrscreen(inx);
  const double cx = idft > 0 ? XCCoef.hf : 0.0;
  giao2drv(idft, cx, inx);
  const bool converged = cphfmagn(idft, cx, inx);
  // The first-order densities belong to the frame they were solved in:
  // the tensors are formed there, before the molecule moves back.
  nmrsetup(inx, converged);
  nmrtrans(inx, "back");
  setival(key::nnmr, n);
  PrMEMAV("end of nmr shift");
  // Undone in reverse order: the general contractions were split on the table that the L-shell
  // step had left, so they are joined first.
  if (seggc) RestGcsh(bl(1), ictr, ngc);
  if (nL > 0) RestLsh(bl(1), ictr, nL);
  }
  nmrclose();
  setival(key::SymFunPr, symfun);
  setival(key::SymShPr, symsh);
}

}  // namespace xal
