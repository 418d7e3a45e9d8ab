// Placeholders for module entries not built yet.
//
// Each stops the job through fatalerr ("card <word> is not available in
// this build", routine word "DRIVER"). An entry that reads its card first
// consumes the card's own line and the lines after it up to the next line
// that begins with a card word (skip_card), so the deck is left where the
// real entry would leave it. A module that lands deletes its functions here.
#include <string>

#include "driver/deckio.h"
#include "driver/driver.h"
#include "driver/modules.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/textutil.h"

namespace xal {

void card_not_available() {
  fatalerr(1, "DRIVER", "card " + rtrim(driver_state().step) + " is not available in this build");
}

namespace {
// An entry that reads its own card from the deck unit of the store.
void skip_own_card() { skip_card(getivalf(key::inp)); }
}  // namespace

// Frequencies and finite-difference properties

// Local MP2 set-up
void newtransloc() {
  skip_own_card();
  card_not_available();
}

// Properties and population analysis

}  // namespace xal
