// Deck copy and option-card readers.
//
// An option table is passed as explicit arrays indexed by option number
// m = 1..nopt (stored 0-based): words holds nopt packed 4-character lower-case
// words; ivals holds 3 integers per option (ivals[3*(m-1)+k]), rvals 3 reals
// per option, cvals one 256-character text per option.
#pragma once
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace xal {

// Copies the deck without its comments; records, for each line written,
// the line of `in_unit` it came from (deck_line_text).
void deckcopy(int in_unit, int out_unit);

// Where the working deck (the named value 'inp') comes from, for messages
// that name a card's line: the deck's name (empty: standard input), set by
// the job start-up. deck_rewritten: the working deck was written anew (a
// converted route-line deck) and its lines are those of the file `name`.
void set_deck_name(std::string_view name);
void deck_rewritten(std::string_view name);
// "line N of <deck>" for the record of `unit` the last read returned: on the
// working deck the deck's own line (comment lines counted), on another unit
// the line of its file.
std::string deck_line_text(int unit);

// The last card an option reader began: "Card <card>, line N of <deck>,
// takes the options: <words>" (the words of its table); empty before any.
// A stop about an option of that card (`card`) names it after its message
// (fatal_detail, framework/fatal.h).
std::string last_card_context(std::string_view card);

// Runs `read`, which reads the card at the unit's position, and puts the
// unit back where it was: the card's options are checked before a step that
// comes before the card's own reader changes a file. The readers' warnings
// wait for the card's own reading.
void check_card_ahead(int unit, const std::function<void()>& read);

// What sets the option readers apart: readopt and readop1 on deck cards,
// readop2 on route lines (framework/rteconv.h).
struct OptionPolicy {
  std::string_view routine;      // routine word of the messages
  std::string_view card;         // card named in messages; empty: the card's first word
  int line_len = 300;            // columns read from each line
  bool skip_keyword = false;     // the first word is the card keyword, not an option
  bool warn_missing = false;     // warn "option value is missing,zero assumed"
  bool wide_values = true;       // values read by Rdword1 (else Rdword)
  bool unknown_fatal = true;     // an unknown word stops the job (else a warning ends the card)
  bool short_keeps_cont = true;  // a value short of numbers keeps a following line open
  bool first_is_card = false;    // option 1 is the card's own word: a following line
                                 // that begins with it is the next card (readop1)
  bool values_required = false;  // an option of a value kind (1-3, 11-13, 21) given
                                 // without its value stops the job naming card and
                                 // option (else it keeps 0 or blanks)
  bool empty_refused = false;    // a number option given as "word=" with nothing
                                 // after it stops likewise
};
// The one body of the option readers. A value word that is not a finite
// number (or not an integer, for integer options) stops the job naming the
// card, the option and the word; numbers not given stay 0.
void read_options(int unit, int nopt, std::string_view words, std::span<const int> types,
                  std::span<int> ivals, std::span<double> rvals, std::span<std::string> cvals,
                  std::span<int> found, const OptionPolicy& how);
// values_required: see OptionPolicy (a card whose options have no
// meaning without their values; the GUESS card's bare "swap" and the
// optimizer's bare "gdii" have one, so it is not the readers' rule).
void readopt(int unit, int nopt, std::string_view words, std::span<const int> types,
             std::span<int> ivals, std::span<double> rvals, std::span<std::string> cvals,
             std::span<int> found, bool values_required = false);
void readop1(int unit, int nopt, std::string_view words, std::span<const int> types,
             std::span<int> ivals, std::span<double> rvals, std::span<std::string> cvals,
             std::span<int> found, bool values_required = false);
// Next word of `line` from position `pos` (1-based, updated). `word` gets
// at most `wordlen` characters, blank-padded to wordlen; `nchar` the count
// stored; `eqflag` 1 when the word ended on "=".
void Rdword(std::string_view line, int& pos, int linelen, std::string& word, int wordlen,
            int& nchar, int& eqflag);
void Rdword1(std::string_view line, int& pos, int linelen, std::string& word, int wordlen,
             int& nchar, int& eqflag);
// Reads up to k numbers of an option value text into out[0..k-1], which the
// caller has zeroed; "(" and ")" count as separators, so "(1,2,3)" gives its
// three numbers. Numbers not given stay 0 (RanOut); a word that is not a
// number (2x, nan, 1e309, an integer beyond 32 bits) ends the reading with
// NotANumber.
enum class NumbersRead { All, RanOut, NotANumber };
NumbersRead read_option_numbers(std::string_view value, int k, int* out);
NumbersRead read_option_numbers(std::string_view value, int k, double* out);

void zeroi(std::span<int> v, int n);
void prhelp(int unit);

}  // namespace xal
