// hrrbra's (gg| shape unrolled, columns at a stride.
#include "integrals/engine/hrrfix_k.h"
#include "integrals/engine/listclones.h"

namespace xal::hrrfixk {

XAL_LIST_FORMS(void, hrrfix_gg, (const Args& g), (g)) { hrrfix<5, 5>(g); }

}  // namespace xal::hrrfixk
