// The card words of the input deck.
#pragma once
#include <array>
#include <string>
#include <string_view>

namespace xal {

constexpr int kNumCards = 42;
// Card words in table order; a card's number is its position from 1.
inline constexpr std::array<std::string_view, kNumCards> cardtab = {
    "titl", "file", "cpu ", "text", "calc", "geom", "basi", "inte", "gues", "scf ", "forc",
    "intc", "freq", "nbo ", "pop ", "pop=", "semi", "opti", "mass", "nmr ", "lmp2", "numh",
    "rest", "nucl", "mp2 ", "mem=", "%mem", "jump", "clea", "stop", "hess", "dyna", "anfc",
    "corr", "ffld", "prop", "scan", "path", "qmmm", "nump", "pola", "cosm"};

// Number (1..42) of a four-character card word; 0 when it is not a card.
int card_number(std::string_view word);
// Card word of a deck line (first 80 columns): four characters from the
// first non-blank one, lower-cased, blank-padded; empty for a blank line.
std::string card_word(std::string_view line);
// Reads a card's own line on the deck unit and the lines after it up to the
// next line that begins with a card word (or the end of the deck), leaving
// the deck on that line.
void skip_card(int inp);

}  // namespace xal
