/*
 * Stops the job when a number read from an option card lies outside its accepted range.
 * check_option_ranges picks the numbers of the given options out of the arrays a reader has
 * already filled and passes them to option_in_range, which returns or words the refusal for
 * option_refused.
 */
#include "framework/optcheck.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/fatal.h"
#include "framework/optread.h"
#include "framework/textutil.h"

namespace xal {

std::string option_value_text(double v) {
  char buf[40];
  if (v == std::trunc(v) && std::abs(v) < 1e15) {
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
  }
  // Seventeen significant digits reproduce any finite double, so the loop finds a text that reads
  // back; 0.1 stops at one digit.
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  return buf;
}

void option_refused(std::string_view routine, std::string_view card, std::string_view word,
                    std::string_view why) {
  // Handed over first, because the stop below does not return.
  fatal_detail(last_card_context(card));
  fatalerr(1, routine, "Card " + std::string(card) + ", option " + rtrim(word) + ": " + std::string(why));
}

void option_in_range(std::string_view routine, std::string_view card, const OptionRange& r,
                     double v) {
  // Tests for being inside, so a NaN, which fails both comparisons, is refused.
  if (v >= r.lo && v <= r.hi) return;
  std::string why = option_value_text(v) + " is outside the accepted range " +
                    option_value_text(r.lo) + " to " + option_value_text(r.hi);
  if (!r.what.empty()) why += " (" + std::string(r.what) + ")";
  option_refused(routine, card, r.word, why);
}

void check_option_ranges(std::string_view routine, std::string_view card, std::string_view words,
                         std::span<const int> types, std::span<const int> found,
                         std::span<const int> ivals, std::span<const double> rvals,
                         std::span<const OptionRange> ranges) {
  const std::size_t nopt = words.size() / 4;
  for (const OptionRange& r : ranges) {
    std::size_t m = 0;
    while (m < nopt && words.substr(4 * m, r.word.size()) != r.word) ++m;
    if (m == nopt) fatalerr(1, routine, "no option " + std::string(r.word) + " in the card table");
    // Slots of a word not given may hold values of an earlier card.
    if (found[m] <= 0) continue;
    // Each option owns three slots: m = 2 with index 1 gives k = 7.
    const std::size_t k = 3 * m + std::size_t(r.index);
    option_in_range(routine, card, r, types[m] < 10 ? double(ivals[k]) : rvals[k]);
  }
}

}  // namespace xal
