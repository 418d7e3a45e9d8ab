// Shared helpers of the COSMO routines.
#include <string>
#include <string_view>

#include "framework/textutil.h"
#include "framework/units.h"
#include "properties/cosmo/cosmo.h"
#include "properties/cosmo/cosmoint.h"

namespace xal {

// The unit found is not reserved, so open it before asking for another one; a range with lo above
// hi gives 0.
int cosmo_free_unit(int lo, int hi) {
  for (int u = lo; u <= hi; ++u)
    if (!io::is_open(u)) return u;
  return 0;
}

void cosmo_fail(int& status, std::string& message, std::string_view text) {
  status = -1;
  message = pad(text, kCosmoMsgLen);
}

}  // namespace xal
