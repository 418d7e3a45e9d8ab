// hrrbra's shapes (pp| to (gf| unrolled, one element a column.
#include "integrals/engine/hrrfix_k.h"
#include "integrals/engine/listclones.h"

namespace xal::hrrfixk {

XAL_LIST_CLONES bool hrrone_cols(const Cols& g, int shape) {
  switch (shape) {
    case 22: return hrrone<2, 2>(g);
    case 32: return hrrone<3, 2>(g);
    case 42: return hrrone<4, 2>(g);
    case 33: return hrrone<3, 3>(g);
    case 43: return hrrone<4, 3>(g);
    case 44: return hrrone<4, 4>(g);
    case 52: return hrrone<5, 2>(g);
    case 53: return hrrone<5, 3>(g);
    case 54: return hrrone<5, 4>(g);
    default: return false;
  }
}

}  // namespace xal::hrrfixk
