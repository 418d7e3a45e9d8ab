// One option card: its table and the values a reader found, typed by the
// card's own enumeration of its words.
//
//   enum Word { kPrin, kThr1, kWordCount };
//   constexpr OptionRange kRanges[] = {{"thr1", 0, 5, 20, "integral threshold"}};
//   constexpr OptTable<kWordCount> kTable{{.card = "forc", .routine = "FORCE Module"},
//                                         "printhr1", {1, 11}, kRanges};
//   OptCard<Word, kWordCount> c;
//   c.read(inp, kTable);  // reads the card and refuses a value outside kRanges
//   if (c.given(kPrin)) nprint = c.i(kPrin);
//
// A table built with its card (CardInfo) is that card's entry of the option
// registry: `options()` gives the view (CardOptions) that the driver's list
// of every card (driver/cardregistry.h) holds, and `read_card` reads any
// registered card the way its reader does.
//
// Word positions are 0-based (the table's option m is position m - 1).
// Values are those of the readers (optread.h): three integers, three reals
// and one text per word and a presence flag; a reader clears every flag
// and fills only the words given, so a card that outlives one reading
// keeps an older value where the next card does not give the word.
#pragma once
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "framework/optcheck.h"
#include "framework/optread.h"

namespace xal {

// The table of a card: N packed four-character words and their value kinds
// (0 none, 1-3 integers, 11-13 reals, 21 text). A table whose words are not
// four characters each does not compile. A table built with
// kValuesRequired refuses a value-taking word given without its value
// (OptionPolicy::values_required).
inline constexpr bool kValuesRequired = true;

// The card a table belongs to: its word as the messages name it ("scf"),
// the routine word of its stops, its reader (readop1 when the card's own
// word is option 1, else readopt) and whether a value-taking word needs its
// value (OptionPolicy::values_required).
struct CardInfo {
  std::string_view card;
  std::string_view routine;
  bool first_is_card = false;
  bool values_required = false;
};

// One card's entry of the option registry: its words, their value kinds
// and the accepted ranges that its reader checks when the card is read.
struct CardOptions {
  CardInfo info;
  std::string_view words;
  std::span<const int> kinds;
  std::span<const OptionRange> ranges;
  int count() const { return int(words.size() / 4); }
  std::string_view word(int p) const { return words.substr(4 * std::size_t(p), 4); }
};

// Reads the card at the unit's position with the registered table and
// refuses a value outside its ranges (the arrays hold count() options).
void read_card(int unit, const CardOptions& t, std::span<int> ivals, std::span<double> rvals,
               std::span<std::string> cvals, std::span<int> found);

template <int N>
struct OptTable {
  CardInfo info;
  std::string_view words;
  std::array<int, N> kinds;
  std::span<const OptionRange> ranges;
  bool values_required = false;
  // A table outside the registry (no card of its own).
  consteval OptTable(std::string_view w, std::array<int, N> k, bool required = false)
      : words(w), kinds(k), values_required(required) {
    check_words();
  }
  // A card's table with the ranges its reader checks.
  consteval OptTable(CardInfo c, std::string_view w, std::array<int, N> k,
                     std::span<const OptionRange> r = {})
      : info(c), words(w), kinds(k), ranges(r), values_required(c.values_required) {
    check_words();
    if (c.card.empty() || c.routine.empty()) throw "a card's table names its card and routine";
    for (const OptionRange& x : r) {
      int m = 0;
      while (m < N && words.substr(4 * std::size_t(m), x.word.size()) != x.word) ++m;
      if (m == N) throw "a range names a word of the table";
      const int nvals = kinds[std::size_t(m)] % 10;
      if (kinds[std::size_t(m)] == 0 || kinds[std::size_t(m)] == 21 || x.index >= nvals)
        throw "a range names a number the word takes";
      if (!(x.lo <= x.hi)) throw "a range runs from low to high";
    }
  }
  // The four-character word at position p.
  constexpr std::string_view word(int p) const { return words.substr(4 * std::size_t(p), 4); }
  // The registry's view of the table.
  constexpr CardOptions options() const { return {info, words, kinds, ranges}; }

 private:
  consteval void check_words() const {
    if (words.size() != 4 * std::size_t(N)) throw "an option table holds four characters per word";
  }
};

template <class E, int N>
struct OptCard {
  std::array<int, 3 * N> ival{};
  std::array<double, 3 * N> rval{};
  std::array<std::string, N> cval{};
  std::array<int, N> found{};

  bool given(E w) const { return found[at(w)] > 0; }
  bool any() const {
    for (int f : found)
      if (f > 0) return true;
    return false;
  }
  // Value k (0, 1, 2) of an integer or real word; the text of a text word.
  int i(E w, int k = 0) const { return ival[3 * at(w) + std::size_t(k)]; }
  double r(E w, int k = 0) const { return rval[3 * at(w) + std::size_t(k)]; }
  const std::string& text(E w) const { return cval[at(w)]; }
  // The value into v when the word was given.
  void take(E w, int& v) const {
    if (given(w)) v = i(w);
  }
  void take(E w, double& v) const {
    if (given(w)) v = r(w);
  }

  // Reads the card of a registered table and checks its ranges.
  void read(int unit, const OptTable<N>& t) { read_card(unit, t.options(), ival, rval, cval, found); }
  // The readers of optread.h: readopt (the card's keyword first), readop1
  // (a following line that begins with the first word is the next card).
  void readopt(int unit, const OptTable<N>& t) {
    xal::readopt(unit, N, t.words, t.kinds, ival, rval, cval, found, t.values_required);
  }
  void readop1(int unit, const OptTable<N>& t) {
    xal::readop1(unit, N, t.words, t.kinds, ival, rval, cval, found, t.values_required);
  }
  // Refuses a value given outside its range (optcheck.h).
  void check(std::string_view routine, std::string_view card, const OptTable<N>& t,
             std::span<const OptionRange> ranges) const {
    check_option_ranges(routine, card, t.words, t.kinds, found, ival, rval, ranges);
  }

 private:
  static constexpr std::size_t at(E w) { return std::size_t(w); }
};

}  // namespace xal
