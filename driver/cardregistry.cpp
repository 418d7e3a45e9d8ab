// The option registry: the tables live next to their card readers; the
// driver, which knows every module, lists them.
#include "driver/cardregistry.h"

namespace xal {

// Defined next to each card's reader.
CardOptions card_options_file();
CardOptions card_options_cpu();
CardOptions card_options_calc();
CardOptions card_options_geom();
CardOptions card_options_basi();
CardOptions card_options_inte();
CardOptions card_options_gues();
CardOptions card_options_scf();
CardOptions card_options_uhf();
CardOptions card_options_forc();
CardOptions card_options_intc();
CardOptions card_options_freq();
CardOptions card_options_pop();
CardOptions card_options_semi();
CardOptions card_options_opti();
CardOptions card_options_nmr();
CardOptions card_options_lmp2();
CardOptions card_options_numh();
CardOptions card_options_mp2();
CardOptions card_options_mem();
CardOptions card_options_hess();
CardOptions card_options_dyna();
CardOptions card_options_ffld();
CardOptions card_options_prop();
CardOptions card_options_path();
CardOptions card_options_qmmm();
CardOptions card_options_nump();
CardOptions card_options_pola();
CardOptions card_options_cosm();

std::vector<CardOptions> card_registry() {
  return {card_options_file(), card_options_cpu(),  card_options_calc(), card_options_geom(),
          card_options_basi(), card_options_inte(), card_options_gues(), card_options_scf(),
          card_options_uhf(),  card_options_forc(), card_options_intc(), card_options_freq(),
          card_options_pop(),  card_options_semi(), card_options_opti(), card_options_nmr(),
          card_options_lmp2(), card_options_numh(), card_options_mp2(),  card_options_mem(),
          card_options_hess(), card_options_dyna(), card_options_ffld(), card_options_prop(),
          card_options_path(), card_options_qmmm(), card_options_nump(), card_options_pola(),
          card_options_cosm()};
}

// "nucl", "mass", "pop=" and "%mem" are other words of "geom", "nmr", "pop"
// and "mem=".
std::vector<std::string_view> cards_without_options() {
  return {"titl", "text", "rest", "jump", "clea", "stop", "nbo", "scan", "anfc", "corr",
          "nucl", "mass", "pop=", "mem=", "%mem"};
}

}  // namespace xal
