// SEAMS of symimg, symoff and symon: stand-ins for services of the geometry,
// integral and one-electron subsystems. Each owner replaces the marked body
// with a call of (or access to) its own routine or block.
#include "framework/basfun.h"
#include "framework/fatal.h"
#include "integrals/settings.h"

namespace xal {

namespace {
// SEAM stand-in: the block machinery's copies and the symmetry block's
// count, until the integral block driver and the geometry input own them.
int oneblock_nsym = 0;
double oneblock_weight = 1.0;
int symblock_nsym = 0;
}  // namespace

void symcopies_set(int nsym, double weight) {
  twotask_nsym = nsym;
  oneblock_nsym = nsym;     // SEAM: integral block driver
  oneblock_weight = weight; // SEAM: integral block driver
  symblock_nsym = nsym;     // SEAM: geometry symmetry block
}

SymCountCopies symcopies_get() {
  return {twotask_nsym, oneblock_nsym, oneblock_weight, symblock_nsym};
}

const int* symblock_ops(int& nops) {
  // SEAM (geometry): the operation list of the symmetry block.
  nops = symblock_nsym;
  return nullptr;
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

void symimg_getcoord(int na, int ncs, double* ctr, double* nuc, double* bas) {
  // SEAM (coordinate file): GetCoord(na, 0, ncs, ctr, nuc, bas).
  fatalerr(1, "GetCoord", "coordinate refresh is not available in this build", na, ncs);
}

}  // namespace xal
