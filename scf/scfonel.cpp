// The SCF's road to the one-electron integral driver. The driver's
// argument block is not in this build yet: until it is, a request stops.
#include "framework/fatal.h"
#include "scf/scfprop.h"

namespace xal {

void scf_onel(int kind, int /*dir1*/, int /*dir2*/, double* /*target*/, int /*natoms*/,
              const int* /*inx*/, int /*ibas*/, int /*ncs*/) {
  fatalerr(1, "scf_onel", "one-electron integrals are not available in this build, kind", kind,
           0);
}

}  // namespace xal
