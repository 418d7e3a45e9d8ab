/*
 * Turns element symbols into table indices and back, over one static table built on first use;
 * one-letter symbols are padded with a blank for matching.
 */
#include "viewer/core/elements.h"

#include <cctype>
#include <strings.h>

namespace orvane {

const std::array<ElementRow, config_num>& element_table() {
  static const std::array<ElementRow, config_num> rows = {{
#include "viewer/core/elemdata.inc"
  }};
  return rows;
}

int get_atom_type_num(std::string& symbol) {
  if (symbol == "OO") return kElementOO;
  // Cuts the caller's string in place: "C12" becomes "C", then "C " below. An unmatched symbol
  // gives config_num - 2.
  for (std::size_t i = 0; i < symbol.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(symbol[i]);
    if (std::isdigit(c) || std::ispunct(c)) {
      symbol.resize(i);
      break;
    }
  }
  if (symbol.size() == 1) symbol += ' ';
  for (int e = 0; e < config_num; ++e)
    if (strcasecmp(symbol.c_str(), config_name(e)) == 0) return e;
  return config_num - 2;
}

std::string element_symbol(int e) {
  std::string s = config_name(e);
  if (s.size() == 2 && s[1] == ' ') s.resize(1);
  return s;
}

}  // namespace orvane
