/*
 * Puts two MP2 gradient routines into the table that frcsvc() returns.
 */
#include "derivatives/force/frcsvc.h"
#include "driver/driver.h"
#include "mp2/gradient/mp2gbody.h"

namespace xal {

void mp2_install_gradient() {
  frcsvc().mp2grad = mp2grad;
  frcsvc().mp2refusal = mp2grad_refusal;
}

}  // namespace xal
