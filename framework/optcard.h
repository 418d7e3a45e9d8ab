// One option card: its table and the values a reader found, typed by the
// card's own enumeration of its words.
//
//   enum Word { kPrin, kThr1, kWordCount };
//   constexpr OptTable<kWordCount> kTable{"printhr1", {1, 11}};
//   OptCard<Word, kWordCount> c;
//   c.readopt(inp, kTable);
//   c.check("FORCE Module", "forc", kTable, kRanges);
//   if (c.given(kPrin)) nprint = c.i(kPrin);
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
template <int N>
struct OptTable {
  std::string_view words;
  std::array<int, N> kinds;
  bool values_required = false;
  consteval OptTable(std::string_view w, std::array<int, N> k, bool required = false)
      : words(w), kinds(k), values_required(required) {
    if (w.size() != 4 * std::size_t(N)) throw "an option table holds four characters per word";
  }
  // The four-character word at position p.
  constexpr std::string_view word(int p) const { return words.substr(4 * std::size_t(p), 4); }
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
