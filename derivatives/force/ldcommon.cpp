/*
 * Copies job values from the named-value store into twelcom and modrec and fixes the base offset
 * of a module's pool arrays. A mode 1 call records the base that later calls with a higher mode
 * return to.
 */
#include "derivatives/force/ldcommon.h"

#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "integrals/setup/settings.h"

namespace xal {

ModRec modrec;

namespace {
long long saved_base = 0;

// An empty request, released at once, reveals the next free position without keeping memory.
long long first_free_word() {
  PoolWord f = 0;
  getmem(0, f);
  relmem(1);
  return f;
}
}  // namespace

int ldcommon(int mode, int& ictr) {
  TwelCom& r = twelcom;
  r.lcore = getivalf(key::lcore);
  r.nsym = getivalf(key::nsym);
  modrec.iout = getivalf(key::iout);
  modrec.iarc = getivalf(key::iarc);
  r.na = getivalf(key::na);
  r.ncf = getivalf(key::ncf);
  r.ncs = getivalf(key::ncs);
  r.ibas = getivalf(key::ibas);
  r.inuc = getivalf(key::inuc);
  r.nbf = getivalf(key::nbf);
  r.nsh = getivalf(key::nsh);
  ictr = getivalf(key::ictr);
  if (mode <= 0) return 0;
  const long long f = first_free_word();
  if (mode == 1) {
    modrec.ifree = saved_base = f;
    return 0;
  }
  if (f >= saved_base) {
    modrec.ifree = f;
    return 0;
  }
  PoolWord at = 0;
  // With a saved base of 1000 and first free word 900, this requests 100 words.
  getmem(saved_base - f, at);
  modrec.ifree = saved_base;
  return 1;
}

void ldcommon_basis(int ncs, int ibas, int nsh) {
  twelcom.ncs = ncs;
  twelcom.ibas = ibas;
  twelcom.nsh = nsh;
}

void ldcommon_reset() {
  saved_base = 0;
  modrec = ModRec{};
}

}  // namespace xal
