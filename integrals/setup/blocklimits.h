// The integral block limits of the task plan (twelcom) that card readers
// set: their defaults or the three values of their "limi" option.
#pragma once

#include "integrals/setup/settings.h"

namespace xal {

inline void set_block_limits(int limxmem, int limblks, int limpair) {
  twelcom.limxmem = limxmem;
  twelcom.limblks = limblks;
  twelcom.limpair = limpair;
}

}  // namespace xal
