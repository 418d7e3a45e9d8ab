#include "framework/cards.h"

#include <algorithm>

#include "framework/textutil.h"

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

}  // namespace xal
