// hrrbra's (gg| shape unrolled, short columns.
#include "integrals/engine/hrrfix_k.h"
#include "integrals/engine/listclones.h"

namespace xal::hrrfixk {

XAL_LIST_FORMS(void, hrrfixn_gg, (const Cols& g), (g)) { hrrcols<5, 5>(g); }

}  // namespace xal::hrrfixk
