/*
 * Codes the last of n shells from its 12-integer record's end.
 */
#include "integrals/shlang.h"

#include "integrals/setup/blkmem.h"

namespace xal {

int shlang(const int* inx, int n) { return n == 0 ? 0 : angcode(inx[12 * (n - 1) + 11]); }

}  // namespace xal
