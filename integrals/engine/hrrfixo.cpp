// hrrbra's shapes (pp|, (dp|, (dd|, (fp|, (fd| and (gp| unrolled, one element a
// column. (ff|, (gd| and (gf| keep hrrcols: their instances here took minutes
// to compile.
#include "integrals/engine/hrrfix_k.h"
#include "integrals/engine/listclones.h"

namespace xal::hrrfixk {

XAL_LIST_FORMS(bool, hrrone_cols, (const Cols& g, int shape), (g, shape)) {
  switch (shape) {
    case 22: return hrrone<2, 2>(g);
    case 32: return hrrone<3, 2>(g);
    case 42: return hrrone<4, 2>(g);
    case 33: return hrrone<3, 3>(g);
    case 43: return hrrone<4, 3>(g);
    case 52: return hrrone<5, 2>(g);
    default: return false;
  }
}

}  // namespace xal::hrrfixk
