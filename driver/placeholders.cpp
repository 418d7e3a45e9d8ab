// The stop of a card no module serves ("card <word> is not available in
// this build", routine word "DRIVER").
#include <string>

#include "driver/driver.h"
#include "driver/modules.h"
#include "framework/fatal.h"
#include "framework/textutil.h"

namespace xal {

void card_not_available() {
  fatalerr(1, "DRIVER", "card " + rtrim(driver_state().step) + " is not available in this build");
}

}  // namespace xal
