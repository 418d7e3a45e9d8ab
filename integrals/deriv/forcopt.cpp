/*
 * Defines the shared settings record and restores its declared initial values.
 */
#include "integrals/deriv/forcopt.h"

namespace xal {

ForcOpt FORCOPT;

void forcopt_reset() { FORCOPT = ForcOpt{}; }

}  // namespace xal
