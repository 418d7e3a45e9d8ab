// Card words of the deck.
//  CardWord.*  the word of a line and its number in the card table
#include <gtest/gtest.h>

#include <string>

#include "framework/cards.h"

namespace {

struct CardWordCase {
  std::string line;
  std::string word;
  int number;
};

TEST(CardWord, FromFirstNonBlankLowerCased) {
  const CardWordCase cases[] = {
      {"titl", "titl", 1},
      {"  SCF iter=30", "scf ", 10},
      {"mp2", "mp2 ", 25},
      {"Pop=nbo", "pop=", 16},
      {"MEM=100", "mem=", 26},
      {"%Mem=4", "%mem", 27},
      {"geometry", "geom", 6},
      {"cosmo", "cosm", 42},
      {"xyzw foo", "xyzw", 0},
      {std::string(78, ' ') + "sc", "sc  ", 0},       // word runs past column 80
      {std::string(80, ' ') + "stop", "", 0},        // nothing within the line
      {"", "", 0},
  };
  for (const auto& c : cases) {
    const std::string w = xal::card_word(c.line);
    EXPECT_EQ(w, c.word) << "line '" << c.line << "'";
    if (!w.empty()) {
      EXPECT_EQ(xal::card_number(w), c.number) << c.line;
    }
  }
}

}  // namespace
