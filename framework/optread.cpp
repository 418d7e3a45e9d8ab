// Deck copy, the option-card readers and the word readers.
//
// Positions inside a line are 1-based (as the card readers pass them);
// option numbers m run 1..nopt and are stored 0-based in the spans.
#include "framework/optread.h"

#include "framework/optcard.h"

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/listread.h"
#include "framework/textutil.h"
#include "framework/units.h"

namespace xal {
namespace {

constexpr int kLineLen = 300;   // deck line width
constexpr int kTextLen = 256;   // value and text width
constexpr int kWordLen = 4;     // option word width

bool is_quote(char c) { return c == '"' || c == '\'' || c == '`'; }

// The working deck's origin: the deck's name (empty: standard input) and
// the deck line of each working-deck line (empty: the same line).
struct DeckOrigin {
  std::string name;
  std::vector<int> lines;
};
DeckOrigin g_deck;

// The card an option reader began last: its word, the unit it reads and
// the words of its table.
struct LastCard {
  std::string card;
  int unit = -1;
  std::string options;
};
LastCard g_last;

// True while a card is read ahead: its warnings come when it is read.
bool g_ahead = false;

// Next record of `unit` as a kLineLen-character line; false at the end or
// on a read error.
bool read_deck_line(int unit, std::string& line) { return io::read_cols(unit, line, kLineLen) == 0; }

// Rdword and Rdword1 differ only in the characters that end a word.
void read_word(std::string_view line, int& pos, int linelen, std::string& word, int wordlen,
               int& nchar, int& eqflag, bool wide, std::string_view routine) {
  // The line counts as `linelen` characters, blank beyond its text.
  const int len = linelen;
  auto at = [&](int p) {
    return std::size_t(p - 1) < line.size() ? line[std::size_t(p - 1)] : ' ';
  };
  auto ends_word = [&](char c) {
    return c == ' ' || c == '=' || (!wide && (c == '(' || c == ')'));
  };
  eqflag = 0;
  nchar = 0;
  word.assign(std::size_t(std::max(wordlen, 0)), ' ');
  if (pos < 1) pos = 1;
  const int start = pos;
  auto unmatched = [&]() {
    std::string text;
    for (int k = start; k <= std::min(pos, len); ++k) text += at(k);
    fatalerr(1, routine, "Unmatched quote in" + text, 0, 0);
  };

  while (pos <= len) {
    const char c = at(pos);
    if (c != ' ' && c != '=' && c != '(' && c != ')' && c != ',') break;
    ++pos;
  }
  if (pos > len) return;

  bool inq = false;
  char q = 0;
  while (true) {
    while (pos <= len && is_quote(at(pos))) {
      if (!inq) {
        inq = true;
        q = at(pos);
      } else if (at(pos) == q) {
        inq = false;
      } else {
        break;  // another quote character inside quotes is ordinary
      }
      ++pos;
    }
    if (pos > len) {
      if (inq) unmatched();
      break;
    }
    const char c = at(pos);
    if (nchar < wordlen) {
      if (!inq && ends_word(c)) break;
      word[std::size_t(nchar++)] = c;
      ++pos;
    } else {
      if (inq) unmatched();
      if (ends_word(c)) break;
      ++pos;  // the word is full: the rest of it is read and dropped
    }
  }
  if (pos <= len && at(pos) == '=') eqflag = 1;
}

// Reads up to k numbers of the value text into out[0..k-1] (already 0).
// Parentheses are separators here, so (1,2,3) read by Rdword1 as "1,2,3)"
// gives its three numbers.
template <class T>
NumbersRead read_numbers(std::string_view value, int k, T* out) {
  std::string text(value);
  std::replace(text.begin(), text.end(), '(', ' ');
  std::replace(text.begin(), text.end(), ')', ' ');
  ListReader rd(text);
  for (int i = 0; i < k; ++i) {
    T v = out[i];
    int st;
    if constexpr (std::is_same_v<T, int>)
      st = rd.next_int(v);
    else
      st = rd.next_real(v);
    if (st < 0) return NumbersRead::RanOut;
    if (st > 0) return NumbersRead::NotANumber;
    out[i] = v;
  }
  return NumbersRead::All;
}

std::string table_word(std::string_view words, int m) {
  const std::size_t at = std::size_t(kWordLen) * std::size_t(m - 1);
  return pad(at < words.size() ? words.substr(at, kWordLen) : std::string_view{}, kWordLen);
}

int find_option(std::string_view words, int nopt, const std::string& w) {
  for (int m = 1; m <= nopt; ++m)
    if (table_word(words, m) == w) return m;
  return 0;
}

// The table's words, trimmed, one blank between them.
std::string option_list(std::string_view words, int nopt) {
  std::string s;
  for (int m = 1; m <= nopt; ++m) {
    const std::string w = rtrim(table_word(words, m));
    if (!w.empty()) s += (s.empty() ? "" : " ") + w;
  }
  return s;
}

}  // namespace

void read_options(int unit, int nopt, std::string_view words, std::span<const int> types,
                  std::span<int> ivals, std::span<double> rvals, std::span<std::string> cvals,
                  std::span<int> found, const OptionPolicy& how) {
  const std::string_view routine = how.routine;
  const int len = how.line_len;
  zeroi(found, nopt);
  std::string line;
  std::string word(kWordLen, ' ');
  // False: the card ends here (an unknown word that is only a warning).
  std::string card(how.card);
  // A stop about the card names it, its line and the options it takes.
  auto stop = [&](std::string_view msg, int n1 = 0) {
    if (!card.empty()) fatal_detail(last_card_context(card));
    fatalerr(1, routine, msg, n1, 0);
  };
  auto wrong_keyword = [&]() {
    if (how.unknown_fatal) stop("wrong keyword= " + word);
    if (!g_ahead) warnmsg(routine, "wrong keyword= " + word);
  };
  g_last = {};  // no card line: nothing to name
  if (io::read_cols(unit, line, std::size_t(len)) != 0) {
    wrong_keyword();
    return;
  }

  int pos = 1, nc = 0, eq = 0;
  if (card.empty()) {
    int p = 1;
    Rdword(line, p, len, card, kTextLen, nc, eq);
    card = lower(rtrim(card));
  }
  g_last = {card, unit, option_list(words, nopt)};
  if (how.skip_keyword) {
    std::string keyword;
    Rdword(line, pos, len, keyword, kTextLen, nc, eq);
  }
  bool cont = false;  // the line is a following line not yet shown to continue the card
  while (true) {
    Rdword(line, pos, len, word, kWordLen, nc, eq);
    lowcase(word, kWordLen);
    if (nc == 0) {
      // At the end of the deck the unit already stands where the next read
      // meets the end again, which is what stepping back over the end gives.
      if (io::read_cols(unit, line, std::size_t(len)) != 0) return;
      cont = true;
      pos = 1;
      continue;
    }
    const int m = nopt >= 1 ? find_option(words, nopt, word) : 0;
    if (cont && m == 1 && how.first_is_card) {
      io::backspace(unit);  // a second card of the same kind
      return;
    }
    if (m == 0) {
      if (cont) {
        io::backspace(unit);  // the line belongs to the next card
        return;
      }
      wrong_keyword();
      return;
    }
    const std::size_t i = std::size_t(m - 1);
    const int type = types[i];
    found[i] = 1;
    if (type < 10) {
      std::fill_n(ivals.begin() + std::ptrdiff_t(3 * i), 3, 0);
      if (type == 0) ivals[3 * i] = 1;
    } else if (type < 20) {
      std::fill_n(rvals.begin() + std::ptrdiff_t(3 * i), 3, 0.0);
    } else if (type == 21) {
      cvals[i].assign(kTextLen, ' ');
    }

    std::string value(kTextLen, ' ');
    int vn = 0;
    if (eq) {
      int veq = 0;
      if (how.wide_values)
        Rdword1(line, pos, len, value, kTextLen, vn, veq);
      else
        Rdword(line, pos, len, value, kTextLen, vn, veq);
    }
    NumbersRead got = NumbersRead::All;
    if ((!eq || vn == 0) && type != 0 && (how.values_required || (eq && how.empty_refused && type != 21)))
      stop("Card " + card + ", option " + rtrim(word) + ": no value given (" + rtrim(word) + "=value)");
    if ((!eq || vn == 0) && type > 1) {
      if (how.warn_missing && !g_ahead) warnmsg(routine, "option value is missing,zero assumed", m, 0);
    } else if (type >= 1 && type <= 3) {
      got = read_numbers(value, type, ivals.data() + 3 * i);
    } else if (type >= 11 && type <= 13) {
      got = read_numbers(value, type - 10, rvals.data() + 3 * i);
    } else if (type == 21) {
      cvals[i] = value;
    } else if (type != 0) {
      stop("Wrong ioptyp", type);
    }
    // A number not given stays 0; a word that is no number is refused.
    if (got == NumbersRead::NotANumber)
      stop("Card " + card + ", option " + rtrim(word) + ": \"" + rtrim(value) + "\" is not " +
           (type < 10 ? "an integer" : "a finite number"));
    if (got == NumbersRead::All || !how.short_keeps_cont) cont = false;
  }
}

void deckcopy(int in_unit, int out_unit) {
  std::string line;
  g_deck.lines.clear();
  int from = 0;  // the line of in_unit just read
  while (read_deck_line(in_unit, line)) {
    ++from;
    if (line[0] == '!' || line[0] == '?') continue;
    g_deck.lines.push_back(from);
    const int last = lastnb(line, kLineLen);
    std::string out;
    char q = 0;
    for (int k = 0; k < last; ++k) {
      const char c = line[std::size_t(k)];
      if (q == 0 && c == '!') break;
      if (q == 0 && is_quote(c))
        q = c;
      else if (q != 0 && c == q)
        q = 0;
      out.push_back(c);
    }
    io::write_line(out_unit, rtrim(out));
  }
}

void set_deck_name(std::string_view name) { g_deck.name.assign(name); }

void deck_rewritten(std::string_view name) {
  g_deck.name.assign(name);
  g_deck.lines.clear();
}

std::string deck_line_text(int unit) {
  const int k = io::line_number(unit);
  if (!(ivalexf(key::inp) && getivalf(key::inp) == unit)) {
    const std::string path = io::unit_path(unit);
    return "line " + std::to_string(k) + (path.empty() ? std::string() : " of " + path);
  }
  const int line = k >= 1 && std::size_t(k) <= g_deck.lines.size() ? g_deck.lines[std::size_t(k - 1)] : k;
  return "line " + std::to_string(line) + " of " +
         (g_deck.name.empty() ? std::string("the deck read from standard input") : g_deck.name);
}

std::string last_card_context(std::string_view card) {
  if (g_last.card.empty() || g_last.card != card) return {};
  return "Card " + g_last.card + ", " + deck_line_text(g_last.unit) + ", takes the options: " + g_last.options;
}

void check_card_ahead(int unit, const std::function<void()>& read) {
  const int before = io::line_number(unit);
  struct Ahead {
    Ahead() { g_ahead = true; }
    ~Ahead() { g_ahead = false; }
  } ahead;
  read();
  // Back over the lines read (a read at the end of the file first).
  while (io::line_number(unit) > before || io::at_end(unit))
    if (io::backspace(unit) != 0 || io::at_start(unit)) break;
}

void readopt(int unit, int nopt, std::string_view words, std::span<const int> types,
             std::span<int> ivals, std::span<double> rvals, std::span<std::string> cvals,
             std::span<int> found, bool values_required) {
  OptionPolicy how;
  how.routine = "readopt";
  how.skip_keyword = true;
  how.warn_missing = true;
  how.wide_values = false;
  how.values_required = values_required;
  read_options(unit, nopt, words, types, ivals, rvals, cvals, found, how);
}

void readop1(int unit, int nopt, std::string_view words, std::span<const int> types,
             std::span<int> ivals, std::span<double> rvals, std::span<std::string> cvals,
             std::span<int> found, bool values_required) {
  OptionPolicy how;
  how.routine = "readop1";
  how.first_is_card = true;
  how.values_required = values_required;
  read_options(unit, nopt, words, types, ivals, rvals, cvals, found, how);
}

void read_card(int unit, const CardOptions& t, std::span<int> ivals, std::span<double> rvals,
               std::span<std::string> cvals, std::span<int> found) {
  OptionPolicy how;
  how.card = t.info.card;
  how.values_required = t.info.values_required;
  how.empty_refused = true;
  if (t.info.first_is_card) {
    how.routine = "readop1";
    how.first_is_card = true;
  } else {
    how.routine = "readopt";
    how.skip_keyword = true;
    how.warn_missing = true;
    how.wide_values = false;
  }
  read_options(unit, t.count(), t.words, t.kinds, ivals, rvals, cvals, found, how);
  check_option_ranges(t.info.routine, t.info.card, t.words, t.kinds, found, ivals, rvals, t.ranges);
}

void Rdword(std::string_view line, int& pos, int linelen, std::string& word, int wordlen,
            int& nchar, int& eqflag) {
  read_word(line, pos, linelen, word, wordlen, nchar, eqflag, false, "Rdword");
}

void Rdword1(std::string_view line, int& pos, int linelen, std::string& word, int wordlen,
             int& nchar, int& eqflag) {
  read_word(line, pos, linelen, word, wordlen, nchar, eqflag, true, "Rdword1");
}

void zeroi(std::span<int> v, int n) {
  const std::size_t k = std::min<std::size_t>(v.size(), n > 0 ? std::size_t(n) : 0);
  std::fill_n(v.begin(), k, 0);
}

void prhelp(int unit) {
  io::write_line(unit, "");
  io::write_line(unit, " USAGE: xal.x [-v,-h] [-i] molecule-name");
  io::write_line(unit, "");
}

NumbersRead read_option_numbers(std::string_view value, int k, int* out) {
  return read_numbers(value, k, out);
}

NumbersRead read_option_numbers(std::string_view value, int k, double* out) {
  return read_numbers(value, k, out);
}

}  // namespace xal
