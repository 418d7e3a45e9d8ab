// The option registry: the tables live next to their card readers; the
// driver, which knows every module, lists them.
#include "driver/cardregistry.h"

namespace xal {

// Defined next to each card's reader.
CardOptions card_options_file();
CardOptions card_options_calc();
CardOptions card_options_cpu();
CardOptions card_options_mem();
CardOptions card_options_hess();
CardOptions card_options_pola();
CardOptions card_options_prop();

std::vector<CardOptions> card_registry() {
  return {card_options_file(), card_options_cpu(), card_options_calc(), card_options_hess(),
          card_options_mem(),  card_options_prop(), card_options_pola()};
}

std::vector<std::string_view> cards_without_options() {
  return {"titl", "text", "rest", "jump", "clea", "stop", "nbo", "scan", "anfc", "corr"};
}

}  // namespace xal
