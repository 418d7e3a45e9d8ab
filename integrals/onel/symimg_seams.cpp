// Services of other subsystems that symimg uses: the geometry symmetry
// block's operations.
#include "integrals/onel/symimg.h"

#include "molecule/symload.h"

namespace xal {

const int* symblock_ops(int& nops) {
  nops = symblock[0];
  return &symblock[1];
}

}  // namespace xal
