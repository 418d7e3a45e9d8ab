// Checks of option values that were read as numbers but cannot be right
// (a threshold exponent of 0, an iteration limit below 1, a weight whose
// use overflows). A card reader lists the accepted range of each such
// option in one table and checks the card against it right after reading,
// before anything is recorded. A refusal stops the job naming the card,
// the option and the value:
//   Card scf, option thre: 0 is outside the accepted range 2 to 14
#pragma once
#include <span>
#include <string>
#include <string_view>

namespace xal {

// The accepted range of value `index` (0-based: the first, second or third
// number of the option) of option `word`; `what` says what the value is.
struct OptionRange {
  std::string_view word;  // the option's four-letter word, as in the table
  int index = 0;
  double lo = 0.0, hi = 0.0;
  std::string_view what = {};
};

// Ranges the cards of the coupled-perturbed solvers (hess, nmr, pola)
// share: a threshold exponent below 1 (a value left out reads 0) makes a
// threshold of 1 or more, one beyond 300 a threshold of 0; an iteration
// limit or reset below 1 no iterations.
inline constexpr OptionRange kCphfThr1{"thr1", 0, 1.0, 300.0, "one-electron threshold 10**(-thr1)"};
inline constexpr OptionRange kCphfThre{"thre", 0, 1.0, 300.0, "CPHF convergence threshold 10**(-thre)"};
inline constexpr OptionRange kCphfIter{"iter", 0, 1.0, 1e9, "CPHF iteration limit"};
inline constexpr OptionRange kCphfRese{"rese", 0, 1.0, 1e9, "CPHF subspace reset"};
inline constexpr OptionRange kCphfThr2Final{"thr2", 0, 1.0, 300.0, "final integral threshold 10**(-thr2)"};
inline constexpr OptionRange kCphfThr2Loose{"thr2", 1, 1.0, 300.0, "loose integral threshold 10**(-thr2)"};

// A number as a deck would give it: the shortest text that reads back as
// the same value.
std::string option_value_text(double v);

// Stops with "Card <card>, option <word>: <why>" (routine word `routine`),
// followed by the card's line and the options it takes when an option
// reader read that card last (last_card_context, optread.h).
[[noreturn]] void option_refused(std::string_view routine, std::string_view card,
                                 std::string_view word, std::string_view why);

// Stops unless lo <= v <= hi.
void option_in_range(std::string_view routine, std::string_view card, const OptionRange& r,
                     double v);

// Checks every option of `ranges` that the card gave, against the arrays an
// option reader filled (words: the packed table of nopt words; types: the
// value kinds, below 10 integers, 11-13 reals).
void check_option_ranges(std::string_view routine, std::string_view card, std::string_view words,
                         std::span<const int> types, std::span<const int> found,
                         std::span<const int> ivals, std::span<const double> rvals,
                         std::span<const OptionRange> ranges);

}  // namespace xal
