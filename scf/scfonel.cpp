// The SCF's road to the one-electron integral driver, through the task
// layer as every distributed step goes.
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv.h"
#include "integrals/onel/inton.h"
#include "scf/scfprop.h"

namespace xal {

void scf_onel(int kind, int dir1, int dir2, double* target, int natoms, const int* inx, int ibas,
              int ncs) {
  IntonArgs a{.kind = kind,
               .n = natoms,
               .result = target,
               .inx = inx,
               .dir1 = dir1,
               .dir2 = dir2,
               .basis = pool_doubles(ibas, 13 * PoolWord(getivalf(key::nsh))).data(),
               .nuclei = pool_doubles(getivalf(key::inuc), 5 * PoolWord(natoms)).data(),
               .ncs = ncs};
  slvinton(a);
}

}  // namespace xal
