// The option registry: every card's option table (words, value kinds,
// accepted ranges), as each card's reader reads and checks it.
#pragma once
#include <string_view>
#include <vector>

#include "framework/optcard.h"

namespace xal {

// The registered tables, in card-table order (a card read by two tables,
// as "freq" and "intc", has one entry for each).
std::vector<CardOptions> card_registry();

// The cards whose lines take no option words (their text, a count or
// positional values): with the registry they cover every card word.
std::vector<std::string_view> cards_without_options();

}  // namespace xal
