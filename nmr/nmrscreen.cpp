/*
 * Prepares the density screening record: it takes the orbital positions from the store into
 * nmrarrays, reads the occupied count from tape 4, has den1u fill a shell-by-shell scratch matrix
 * and hands that to the wrdirec target.
 */
#include "nmr/nmrscreen.h"

#include "derivatives/cphf/den1u.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv_targets.h"
#include "jobfiles/tapes.h"
#include "nmr/nmrrec.h"

namespace xal {

namespace {
constexpr int kScreenUnit = 69;
}

void nmrscreen(const int* inx) {
  const int ncf = getivalf(key::ncf), ncs = getivalf(key::ncs);
  nmrarrays.lvec = getivalf(key::lvec);
  nmrarrays.lval = getivalf(key::lval);
  PoolWord iocc = 0, is = 0;
  getmem(2, iocc);
  REA(bl(iocc), 1, 4, "nocc_rhf");
  const int nocc = int(bl(iocc)[0]);
  const PoolWord nsq = PoolWord(ncs) * ncs;
  getmem(nsq, is);
  den1u(inx, ncs, ncf, nocc, bl(nmrarrays.lvec), bl(nmrarrays.lval), bl(is));
  slv_targets().wrdirec(kScreenUnit, 1, int(nsq), bl(is));
  // Gives back both areas, iocc and is; the count must follow the number of getmem calls above.
  relmem(2);
}

}  // namespace xal
