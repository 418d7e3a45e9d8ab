#include "framework/cards.h"

#include <algorithm>

#include "framework/textutil.h"
#include "framework/units.h"

namespace xal {

int card_number(std::string_view word) {
  for (int i = 0; i < kNumCards; ++i)
    if (cardtab[std::size_t(i)] == word) return i + 1;
  return 0;
}

std::string card_word(std::string_view line) {
  const std::string_view cols = line.substr(0, std::min<std::size_t>(line.size(), 80));
  const auto p = cols.find_first_not_of(' ');
  if (p == std::string_view::npos) return {};
  std::string w = pad(line.substr(p, 4), 4);
  lowcase(w, 4);
  return w;
}

void skip_card(int inp) {
  std::string line;
  if (io::read_cols(inp, line, 80) != 0) return;  // the card's own line
  while (io::read_cols(inp, line, 80) == 0) {
    if (card_number(card_word(line)) != 0) {
      io::backspace(inp);
      return;
    }
  }
}

}  // namespace xal
