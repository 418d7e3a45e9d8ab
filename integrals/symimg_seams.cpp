// Services of other subsystems that symimg uses. The body marked SEAM is a
// stand-in: its owner (one-electron integrals) replaces it.
#include "integrals/symimg.h"

#include "framework/fatal.h"
#include "molecule/symload.h"

namespace xal {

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
