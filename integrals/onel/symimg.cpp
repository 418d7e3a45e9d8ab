/*
 * Takes or reuses the two image tables, has symfunov fill them, and switches the operation count
 * between its full value and zero. The count lives in the store, in twelcom and in symblock;
 * symoff and symon write all three, so a symimg call made while symmetry is off gets zero
 * operations and computes no images.
 */
#include "integrals/onel/symimg.h"

#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "integrals/onel/symovl.h"
#include "integrals/setup/settings.h"
#include "jobfiles/coordfile.h"
#include "molecule/symload.h"

namespace xal {

void symimg(bool reuse) {
  const int ncs = getivalf(key::ncs);
  const int ncf = getivalf(key::ncf);
  const int nsh = getivalf(key::nsh);
  const int inuc = getivalf(key::inuc);
  const int ibas = getivalf(key::ibas);
  const int ictr = getivalf(key::ictr);
  const int na = getivalf(key::na);
  int ifp = 0, isp = 0;
  int have = 0;
  if (reuse) ivalex(key::SymFunPr, have);
  if (reuse && have) {
    getival(key::SymFunPr, ifp);
    getival(key::SymShPr, isp);
    // The shell table holds 4-byte integers in its pool words.
    GetCoord(na, 0, ncs, pool_ints(ictr, 12 * PoolWord(ncs)).data(), bl(inuc), bl(ibas));
  } else {
    getmem4(7 * ncf, ifp);
    getmem4(7 * ncs, isp);
    setival(key::SymFunPr, ifp);
    setival(key::SymShPr, isp);
  }
  double* shtab = bl(isp);
  // symfunov leaves a shell's entry as it was when it finds no image, so entries of an earlier
  // build must be cleared first.
  for (int k = 1; k <= 7 * ncs; ++k) iputat(shtab, k, 0);
  double acc = 0.0;
  getrval(key::acc, acc);
  const double tol = 1000.0 * acc;
  int iw = 0;
  getmem(13 * nsh, iw);
  int nops = 0;
  const int* ops = symblock_ops(nops);
  symfunov(ncs, nsh, ncf, nops, ops, pool_doubles(inuc, 5 * PoolWord(na)).data(),
           pool_doubles(ibas, 13 * PoolWord(nsh)).data(), pool_doubles(iw, 13 * PoolWord(nsh)).data(),
           pool_ints(ictr, 12 * PoolWord(ncs)).data(), pool_ints(ifp, 7 * PoolWord(ncf)).data(),
           pool_ints(isp, 7 * PoolWord(ncs)).data(), tol);
  // Frees only the work block iw, taken last; the tables stay in the pool.
  relmem(1);
}

namespace {
// The copies of the operation count outside the store.
void set_count(int n) {
  twelcom.nsymx = n;
  // One over the operations plus the identity: n = 3 gives 0.25, n = 0 gives 1.
  twelcom.symfac = 1.0 / (n + 1);
  symblock[0] = n;
}
}  // namespace

void symoff() {
  // Must precede the zeroing below. A repeated call would save 0, which loop_symmetry avoids by
  // testing nsym > 0.
  setival(key::nsymC, getivalf(key::nsym));
  set_count(0);
  setival(key::nsym, 0);
}

void symon() {
  const int n = getivalf(key::nsymC);
  set_count(n);
  setival(key::nsym, n);
}

void loop_symmetry(bool finished) {
  const int nsym = ivalexf(key::nsym) ? getivalf(key::nsym) : 0;
  if (!finished) {
    if (nsym > 0) symoff();
  } else if (nsym == 0 && ivalexf(key::nsymC) && getivalf(key::nsymC) > 0) {
    symon();
  }
}

}  // namespace xal
