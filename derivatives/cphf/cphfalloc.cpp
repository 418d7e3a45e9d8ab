/*
 * Sets nsuper2 to the packed pair count, 10 for nbl2 = 4, and requests maxsize, at least 1, from
 * the pool.
 */
#include "derivatives/cphf/cphfalloc.h"

#include <algorithm>

#include "framework/pool.h"
#include "integrals/setup/settings.h"

namespace xal {

void cphfalloc(int& nsuper2, int& lbl) {
  nsuper2 = twelcom.nbl2 * (twelcom.nbl2 + 1) / 2;
  getmem4(std::max(twelcom.maxsize, 1), lbl);
}

}  // namespace xal
