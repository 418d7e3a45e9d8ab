// Services of other subsystems that symimg, symoff and symon use. The
// bodies marked SEAM are stand-ins: their owners (integral block driver,
// one-electron integrals) replace them with their own blocks and routines.
#include "integrals/symimg.h"

#include "framework/fatal.h"
#include "integrals/settings.h"
#include "molecule/symload.h"

namespace xal {

namespace {
// SEAM stand-in: the block machinery's copies, until the integral block
// driver owns them.
int oneblock_nsym = 0;
double oneblock_weight = 1.0;
}  // namespace

void symcopies_set(int nsym, double weight) {
  twotask_nsym = nsym;
  oneblock_nsym = nsym;     // SEAM: integral block driver
  oneblock_weight = weight; // SEAM: integral block driver
  symblock[0] = nsym;       // geometry symmetry block
}

SymCountCopies symcopies_get() {
  return {twotask_nsym, oneblock_nsym, oneblock_weight, symblock[0]};
}

const int* symblock_ops(int& nops) {
  nops = symblock[0];
  return &symblock[1];
}

void symimg_overlap(int ncs, int nsh, int ncf, int nops, const int* ops, double* nuc,
                    double* bas, double* work, double* ctr, double* funtab, double* shtab,
                    double tol, int iout) {
  // SEAM (one-electron integrals): symfunov. Without symmetry operations
  // there is nothing to fill; with them the images cannot be built here.
  if (nops > 0)
    fatalerr(1, "symfunov", "symmetry images of the basis are not available in this build",
             nops, ncf);
}

}  // namespace xal
