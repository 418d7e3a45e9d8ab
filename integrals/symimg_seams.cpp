// Services of other subsystems that symimg, symoff and symon use. The
// bodies marked SEAM are stand-ins: their owner (the integral block driver)
// replaces them with its own blocks.
#include "integrals/symimg.h"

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

void symcopies_reset() {
  oneblock_nsym = 0;     // SEAM: integral block driver
  oneblock_weight = 1.0; // SEAM: integral block driver
}

SymCountCopies symcopies_get() {
  return {twotask_nsym, oneblock_nsym, oneblock_weight, symblock[0]};
}

const int* symblock_ops(int& nops) {
  nops = symblock[0];
  return &symblock[1];
}

}  // namespace xal
