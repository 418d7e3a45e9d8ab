// Word readers, option-card readers and deck copy.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/optcard.h"
#include "framework/optread.h"
#include "framework/units.h"
#include "tests/support/xaltest.h"

namespace {

using Lines = std::vector<std::string>;

std::string rtrimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// True when `text` holds `line` as a whole line (trailing blanks ignored:
// the error report writes its lines 256 characters wide).
bool has_line(const std::string& text, const std::string& line) {
  std::size_t a = 0;
  while (a <= text.size()) {
    std::size_t b = text.find('\n', a);
    if (b == std::string::npos) b = text.size();
    if (rtrimmed(text.substr(a, b - a)) == line) return true;
    a = b + 1;
  }
  return false;
}

// Test names and failure messages show why a case is there.
template <class T>
std::string case_name(const ::testing::TestParamInfo<T>& info) {
  return "case" + std::to_string(info.index);
}

// ---------------------------------------------------------------- Rdword

struct WordCase {
  const char* why;
  std::string line;
  bool wide;      // Rdword1
  int pos;        // start, 1-based
  int wordlen;
  const char* word;  // expected, trailing blanks cut
  int nchar;
  int eq;
  int endpos;
  int linelen = 0;  // 0: the whole line
};

void PrintTo(const WordCase& c, std::ostream* os) { *os << c.why; }

class WordReader : public xaltest::FreshJob, public ::testing::WithParamInterface<WordCase> {};

TEST_P(WordReader, SplitsLikeACardReader) {
  const WordCase& c = GetParam();
  int pos = c.pos, nchar = -1, eq = -1;
  std::string word = "junk";
  const int len = c.linelen > 0 ? c.linelen : int(c.line.size());
  if (c.wide)
    xal::Rdword1(c.line, pos, len, word, c.wordlen, nchar, eq);
  else
    xal::Rdword(c.line, pos, len, word, c.wordlen, nchar, eq);
  EXPECT_EQ(rtrimmed(word), c.word) << c.why;
  EXPECT_EQ(int(word.size()), c.wordlen) << c.why << ": word is blank-padded to its length";
  EXPECT_EQ(nchar, c.nchar) << c.why;
  EXPECT_EQ(eq, c.eq) << c.why;
  EXPECT_EQ(pos, c.endpos) << c.why;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WordReader,
    ::testing::Values(
        WordCase{"leading separators skipped, '=' sets the flag", " (=thre=8", false, 1, 4, "thre",
                 4, 1, 8},
        WordCase{"long word counts by its first four characters", "THREshold=8", false, 1, 4,
                 "THRE", 4, 1, 10},
        WordCase{"value in parentheses ends at ')'", "=(8,10) x", false, 1, 256, "8,10", 4, 0, 7},
        WordCase{"comma does not end a word", "a,b c", false, 1, 256, "a,b", 3, 0, 4},
        WordCase{"blank before '=' leaves the flag clear", "thre =8", false, 1, 4, "thre", 4, 0,
                 5},
        WordCase{"quotes keep blanks and '=' and are dropped", "'my deck=1.inp' x", false, 1, 256,
                 "my deck=1.inp", 13, 0, 16},
        WordCase{"quoted stretch inside a word", "ab\"c d\"e f", false, 1, 256, "abc de", 6, 0, 9},
        WordCase{"other quote characters are ordinary inside quotes", "`a'b\"c` z", false, 1, 256,
                 "a'b\"c", 5, 0, 8},
        WordCase{"only separators: no word", " = ( ) , ", false, 1, 4, "", 0, 0, 10},
        WordCase{"starts at the given position", "scf iter=3", false, 4, 4, "iter", 4, 1, 9},
        WordCase{"line length limits the read", "abcdef", false, 1, 256, "abc", 3, 0, 4, 3},
        WordCase{"'(' ends a word for Rdword", "x(1) y", false, 1, 256, "x", 1, 0, 2},
        WordCase{"'(' and ')' stay in a word for Rdword1", "x(1) y", true, 1, 256, "x(1)", 4, 0,
                 5},
        WordCase{"Rdword1 reads (1,2,3) as 1,2,3)", "(1,2,3)", true, 1, 256, "1,2,3)", 6, 0, 8},
        WordCase{"Rdword1 ends at '='", "mem=100", true, 1, 4, "mem", 3, 1, 4}),
    case_name<WordCase>);

struct QuoteError {
  std::string line;
  int pos;
  int wordlen;
  bool wide;
  const char* routine;
  const char* text;  // what follows "Unmatched quote in"
};

void PrintTo(const QuoteError& c, std::ostream* os) { *os << c.line; }

class WordReaderQuote : public xaltest::FreshJob,
                        public ::testing::WithParamInterface<QuoteError> {};

TEST_P(WordReaderQuote, OpenQuoteStopsTheJob) {
  const QuoteError& c = GetParam();
  int pos = c.pos, nchar = 0, eq = 0;
  std::string word;
  const int len = int(c.line.size());
  auto t = xaltest::expect_termination([&] {
    if (c.wide)
      xal::Rdword1(c.line, pos, len, word, c.wordlen, nchar, eq);
    else
      xal::Rdword(c.line, pos, len, word, c.wordlen, nchar, eq);
  });
  EXPECT_EQ(t.status, 1);
  const std::string out = output();
  EXPECT_TRUE(has_line(out, std::string("** Error no. 1 in ") + c.routine + " **")) << out;
  EXPECT_TRUE(has_line(out, std::string(" Unmatched quote in") + c.text)) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WordReaderQuote,
    ::testing::Values(
        // Text shown from where the read started.
        QuoteError{"scf dft='b3lyp", 8, 256, false, "Rdword", "='b3lyp"},
        QuoteError{"val=\"a b", 4, 256, true, "Rdword1", "=\"a b"},
        // A quoted stretch longer than the word buffer cannot be held.
        QuoteError{"'abcdef'", 1, 4, false, "Rdword", "'abcde"}),
    case_name<QuoteError>);

// ------------------------------------------------------- readopt, readop1

// Option table of the tests: thre 2 ints, iter 1 int, dft text, conv 2
// reals, prin flag, mult 3 ints, rthr 1 real, odd (a type no reader knows).
constexpr const char* kWords = "threiterdft convprinmultrthrodd ";
const std::vector<int> kTypes = {2, 1, 21, 12, 0, 3, 11, 5};
constexpr int kNopt = 8;

// readop1 table: the memory card.
constexpr const char* kMemWords = "mem %memcoredisk";
const std::vector<int> kMemTypes = {1, 1, 1, 1};

struct Expect {
  int m;  // option number, 1-based
  std::vector<int> iv;
  std::vector<double> rv;
  std::string cv;  // expected text (trailing blanks cut)
};

struct CardCase {
  const char* why;
  Lines deck;
  bool one;                         // readop1 with the memory table
  std::vector<Expect> given;        // options found, with values; all others not found
  std::optional<std::string> next;  // the line read after the card; nullopt = end of deck
  std::string warning;              // expected warning line, or empty for none
};

class OptionCard : public xaltest::FreshJob {
 protected:
  void open_deck(const Lines& deck) {
    std::ofstream f(dir / "deck.inp");
    for (const auto& l : deck) f << l << '\n';
    f.close();
    xal::io::OpenSpec spec;
    spec.status = xal::io::Status::Old;
    ASSERT_EQ(xal::io::open(30, (dir / "deck.inp").string(), spec), 0);
  }
  void read(bool one) {
    const int n = one ? 4 : kNopt;
    ivals.assign(3 * std::size_t(n), -7);
    rvals.assign(3 * std::size_t(n), -7.0);
    cvals.assign(std::size_t(n), "old");
    found.assign(std::size_t(n), -7);
    if (one)
      xal::readop1(30, n, kMemWords, kMemTypes, ivals, rvals, cvals, found);
    else
      xal::readopt(30, n, kWords, kTypes, ivals, rvals, cvals, found);
  }
  std::optional<std::string> next_line() {
    std::string l;
    if (xal::io::read_line(30, l) != 0) return std::nullopt;
    return l;
  }
  std::vector<int> ivals, found;
  std::vector<double> rvals;
  std::vector<std::string> cvals;
};

void PrintTo(const CardCase& c, std::ostream* os) { *os << c.why; }

class OptionCardRead : public OptionCard, public ::testing::WithParamInterface<CardCase> {};

TEST_P(OptionCardRead, ValuesAndPosition) {
  const CardCase& c = GetParam();
  open_deck(c.deck);
  read(c.one);
  const int n = c.one ? 4 : kNopt;
  const std::vector<int>& types = c.one ? kMemTypes : kTypes;
  for (int m = 1; m <= n; ++m) {
    const auto i = std::size_t(m - 1);
    const Expect* e = nullptr;
    for (const auto& g : c.given)
      if (g.m == m) e = &g;
    EXPECT_EQ(found[i], e ? 1 : 0) << c.why << ": option " << m;
    if (!e) continue;
    const int t = types[i];
    if (t < 10) {
      for (int k = 0; k < 3; ++k) {
        const int want = k < int(e->iv.size()) ? e->iv[std::size_t(k)] : 0;
        EXPECT_EQ(ivals[3 * i + std::size_t(k)], want) << c.why << ": option " << m << " int " << k + 1;
      }
    } else if (t < 20) {
      for (int k = 0; k < 3; ++k) {
        const double want = k < int(e->rv.size()) ? e->rv[std::size_t(k)] : 0.0;
        // Decimal text to double: the nearest double, so a few ulps at most.
        EXPECT_NEAR(rvals[3 * i + std::size_t(k)], want, 1e-15 * std::abs(want))
            << c.why << ": option " << m << " real " << k + 1;
      }
    } else {
      EXPECT_EQ(cvals[i].size(), 256u) << c.why;
      EXPECT_EQ(rtrimmed(cvals[i]), e->cv) << c.why;
    }
  }
  EXPECT_EQ(next_line(), c.next) << c.why << ": where the deck stands after the card";
  const std::string out = output();
  if (c.warning.empty()) {
    EXPECT_EQ(out.find("option value is missing"), std::string::npos) << c.why << "\n" << out;
  } else {
    EXPECT_NE(out.find("readopt\n" + c.warning + "\n"), std::string::npos) << c.why << "\n" << out;
    EXPECT_EQ(out.find("readopt\n" + c.warning + "\n"), out.rfind("readopt\n" + c.warning + "\n"))
        << c.why << ": warned once";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OptionCardRead,
    ::testing::Values(
        CardCase{"values, a range, a long word and a quoted text",
                 {"scf thre=(8,10) ITERations=30 dft='b3lyp'", "geom"},
                 false,
                 {{1, {8, 10}, {}, ""}, {2, {30}, {}, ""}, {3, {}, {}, "b3lyp"}},
                 "geom",
                 ""},
        CardCase{"fewer numbers than the type asks: the rest is 0, silently",
                 {"scf thre=8"}, false, {{1, {8, 0}, {}, ""}}, std::nullopt, ""},
        CardCase{"a blank after '=' and comma-separated numbers",
                 {"SCF thre= 8,10 mult=1,2,3"}, false,
                 {{1, {8, 10}, {}, ""}, {6, {1, 2, 3}, {}, ""}}, std::nullopt, ""},
        CardCase{"reals with D and E exponents, on a following line",
                 {"scf iter=5", "  conv=1d-6,2.5E-3 rthr=-.5", "geom"}, false,
                 {{2, {5}, {}, ""}, {4, {}, {1e-6, 2.5e-3}, ""}, {7, {}, {-0.5}, ""}}, "geom", ""},
        CardCase{"an integer value read as a real",
                 {"scf rthr=3"}, false, {{7, {}, {3.0}, ""}}, std::nullopt, ""},
        CardCase{"a flag; the next card's keyword ends the card",
                 {"scf prin", "geom=zmat", "x"}, false, {{5, {1}, {}, ""}}, "geom=zmat", ""},
        CardCase{"an empty following line continues the card",
                 {"scf", "", "iter=4", "stop"}, false, {{2, {4}, {}, ""}}, "stop", ""},
        CardCase{"the next card's line is read again even after options",
                 {"scf iter=1 prin", "text hello"}, false,
                 {{2, {1}, {}, ""}, {5, {1}, {}, ""}}, "text hello", ""},
        CardCase{"numbers not given stay 0, silently",
                 {"scf thre=5 conv=2.5"}, false,
                 {{1, {5, 0}, {}, ""}, {4, {}, {2.5, 0.0}, ""}}, std::nullopt, ""},
        CardCase{"a missing text value warns with the option number",
                 {"scf dft"}, false, {{3, {}, {}, ""}}, std::nullopt,
                 "option value is missing,zero assumed 3 0"},
        CardCase{"'=' at the end of the line is a missing value",
                 {"scf thre="}, false, {{1, {0, 0}, {}, ""}}, std::nullopt,
                 "option value is missing,zero assumed 1 0"},
        CardCase{"one integer without a value: 0, no warning",
                 {"scf iter"}, false, {{2, {0}, {}, ""}}, std::nullopt, ""},
        CardCase{"numbers that ran out leave a following line unconfirmed: an unknown word "
                 "then ends the card there",
                 {"scf iter=1", "thre=8 bogus", "geom"}, false,
                 {{1, {8, 0}, {}, ""}, {2, {1}, {}, ""}}, "thre=8 bogus", ""},
        CardCase{"a repeated option: the last one counts",
                 {"scf iter=1", "iter=2"}, false, {{2, {2}, {}, ""}}, std::nullopt, ""},
        CardCase{"readop1 takes the keyword as an option",
                 {"mem=100 core=5 disk", "geom"}, true,
                 {{1, {100}, {}, ""}, {3, {5}, {}, ""}, {4, {0}, {}, ""}}, "geom", ""},
        CardCase{"readop1: a following line with the card's own word is the next card",
                 {"mem=100", "  core=5", "mem=200"}, true,
                 {{1, {100}, {}, ""}, {3, {5}, {}, ""}}, "mem=200", ""},
        CardCase{"readop1 reads (100) with Rdword1 and still gets the number",
                 {"%MEM=(100)"}, true, {{2, {100}, {}, ""}}, std::nullopt, ""},
        CardCase{"readop1 gives no warning for a missing value",
                 {"mem"}, true, {{1, {0}, {}, ""}}, std::nullopt, ""}),
    case_name<CardCase>);

TEST_F(OptionCard, ReadopOneReadsThreeNumbersInParentheses) {
  open_deck({"vals=(1,2,3) word=(a,b)"});
  std::vector<int> types = {3, 21};
  std::vector<int> iv(6, 9), fnd(2, 9);
  std::vector<double> rv(6);
  std::vector<std::string> cv(2);
  xal::readop1(30, 2, "valsword", types, iv, rv, cv, fnd);
  EXPECT_EQ(fnd, (std::vector<int>{1, 1}));
  EXPECT_EQ(std::vector<int>(iv.begin(), iv.begin() + 3), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(rtrimmed(cv[1]), "a,b)");  // the text keeps what Rdword1 read
}

// The typed card over its table: values by the card's own word names, a
// value taken only when given, and a second card that leaves the values of
// words it does not give while clearing their flags; the range check.
TEST_F(OptionCard, TypedCardOverItsTable) {
  enum Word { kPrin, kThre, kName, kFlag, kWords };
  static constexpr xal::OptTable<kWords> kTable{"printhrenameflag", {1, 12, 21, 0}};
  EXPECT_EQ(kTable.word(2), "name");
  open_deck({"card prin=3 thre=(7,9) name=abc", "card flag"});
  xal::OptCard<Word, kWords> c;
  c.readopt(30, kTable);
  EXPECT_TRUE(c.given(kPrin) && c.given(kThre) && c.given(kName) && !c.given(kFlag));
  EXPECT_EQ(c.i(kPrin), 3);
  EXPECT_EQ(c.r(kThre, 0), 7.0);
  EXPECT_EQ(c.r(kThre, 1), 9.0);
  EXPECT_EQ(rtrimmed(c.text(kName)), "abc");
  int prin = 0, flag = 5;
  c.take(kPrin, prin);
  c.take(kFlag, flag);
  EXPECT_EQ(prin, 3);
  EXPECT_EQ(flag, 5) << "a word not given leaves the value";
  c.readopt(30, kTable);
  EXPECT_TRUE(c.any());
  EXPECT_TRUE(c.given(kFlag) && !c.given(kPrin) && !c.given(kName));
  EXPECT_EQ(c.i(kPrin), 3) << "the older value stays, its flag is cleared";
  static constexpr xal::OptionRange kRanges[] = {{"thre", 1, 8.0, 10.0, "what"}};
  c.found[kThre] = 1;
  c.check("test", "card", kTable, kRanges);  // 9 lies inside
  c.rval[3 * kThre + 1] = 11.0;
  xaltest::expect_termination([&] { c.check("test", "card", kTable, kRanges); });
}

// A table that requires the values of its value-taking words: given bare
// (or with "=" and nothing after it) they stop the card, naming card and
// option; flags and words with values read as before. Without the mark the
// same card keeps 0 (the GUESS card's bare "swap" relies on that).
TEST_F(OptionCard, TableThatRequiresValues) {
  enum Word { kPrin, kThre, kName, kFlag, kWords };
  static constexpr xal::OptTable<kWords> kStrict{"printhrenameflag", {1, 12, 21, 0}, xal::kValuesRequired};
  static constexpr xal::OptTable<kWords> kPlain{"printhrenameflag", {1, 12, 21, 0}};
  const struct {
    const char* line;
    const char* stop;  // the message, or empty
  } cases[] = {
      {"card prin=3 thre=(7,9) name=abc flag", ""},
      {"card flag prin", " Card card, option prin: no value given (prin=value)"},
      {"card flag thre=", " Card card, option thre: no value given (thre=value)"},
      {"card name", " Card card, option name: no value given (name=value)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    xal::io::close(30);
    open_deck({c.line});
    xal::OptCard<Word, kWords> card;
    if (*c.stop == 0) {
      card.readopt(30, kStrict);
      EXPECT_TRUE(card.given(kFlag));
      continue;
    }
    xaltest::expect_termination([&] { card.readopt(30, kStrict); });
    EXPECT_EQ(xal::getchtrim("errm1"), "** Error no. 1 in readopt **");
    EXPECT_EQ(xal::getchtrim("errm2"), c.stop);
    xal::io::close(30);
    open_deck({c.line});
    card.readopt(30, kPlain);
    EXPECT_EQ(card.i(kPrin), 0);
  }
}

struct CardError {
  const char* why;
  Lines deck;
  bool one;
  const char* routine;
  std::string message;  // the second report line
  std::string warning;  // a warning expected before the stop, or empty
  // The line after the message ($DECK: the deck's path), or empty for none.
  std::string detail = {};
};

void PrintTo(const CardError& c, std::ostream* os) { *os << c.why; }

class OptionCardError : public OptionCard, public ::testing::WithParamInterface<CardError> {};

TEST_P(OptionCardError, StopsTheJob) {
  const CardError& c = GetParam();
  open_deck(c.deck);
  ::testing::internal::CaptureStderr();
  auto t = xaltest::expect_termination([&] { read(c.one); });
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(t.status, 1) << c.why;
  const std::string out = output();
  EXPECT_TRUE(has_line(out, std::string("** Error no. 1 in ") + c.routine + " **"))
      << c.why << "\n" << out;
  EXPECT_TRUE(has_line(out, c.message)) << c.why << "\n" << out;
  if (!c.detail.empty()) {
    std::string d = c.detail;
    d.replace(d.find("$DECK"), 5, (dir / "deck.inp").string());
    EXPECT_TRUE(has_line(out, d)) << c.why << "\n" << out;
    EXPECT_NE(err.find(d + "\n"), std::string::npos) << c.why << "\n" << err;
  }
  if (!c.warning.empty()) {
    const auto w = out.find(c.warning);
    EXPECT_NE(w, std::string::npos) << c.why << "\n" << out;
    EXPECT_LT(w, out.find("** Error no.")) << c.why << ": the warning comes first";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OptionCardError,
    ::testing::Values(
        CardError{"blank before '=': warning, then the value is an unknown word",
                  {"scf thre =8"}, false, "readopt", " wrong keyword= 8",
                  "option value is missing,zero assumed 1 0"},
        CardError{"unknown word on the card line", {"scf bogus=1"}, false, "readopt",
                  " wrong keyword= bogu", "",
                  " Card scf, line 1 of $DECK, takes the options: thre iter dft conv prin mult rthr odd"},
        CardError{"unknown word later on a line shown to continue the card",
                  {"scf iter=1", "  prin bogus"}, false, "readopt", " wrong keyword= bogu", "",
                  " Card scf, line 2 of $DECK, takes the options: thre iter dft conv prin mult rthr odd"},
        CardError{"a value for an option of unknown type", {"scf odd=1"}, false, "readopt",
                  " Wrong ioptyp parameters:5 0", ""},
        CardError{"no line left to read", {}, false, "readopt", " wrong keyword=", ""},
        CardError{"readop1: the keyword must be in the table", {"memory=100"}, true, "readop1",
                  " wrong keyword= memo", ""},
        CardError{"open quote in a value", {"scf dft='b3lyp"}, false, "Rdword",
                  " Unmatched quote in='b3lyp", ""},
        // A value given that is not a number is refused, not read as 0.
        CardError{"a word for an integer option", {"scf thre=ab"}, false, "readopt",
                  " Card scf, option thre: \"ab\" is not an integer", ""},
        CardError{"digits followed by a letter", {"mem=2x"}, true, "readop1",
                  " Card mem, option mem: \"2x\" is not an integer", "",
                  " Card mem, line 1 of $DECK, takes the options: mem %mem core disk"},
        CardError{"NaN for a real option", {"scf rthr=NaN"}, false, "readopt",
                  " Card scf, option rthr: \"NaN\" is not a finite number", ""},
        CardError{"a second number beyond a double", {"scf conv=1,1e309"}, false, "readopt",
                  " Card scf, option conv: \"1,1e309\" is not a finite number", ""},
        CardError{"an integer beyond 32 bits", {"scf iter=3000000000"}, false, "readopt",
                  " Card scf, option iter: \"3000000000\" is not an integer", ""}),
    case_name<CardError>);

// ------------------------------------------------------------ deck lines

// A message about a card of the working deck names the deck's own line:
// the comment lines the deck copy dropped are counted.
TEST_F(OptionCard, WorkingDeckLinesNameTheDecksLines) {
  open_deck({"titl", "! comment", "? query", "scf bogus", "! last"});
  xal::io::OpenSpec scratch;
  scratch.status = xal::io::Status::Scratch;
  ASSERT_EQ(xal::io::open(31, "", scratch), 0);
  xal::deckcopy(30, 31);
  xal::io::rewind(31);
  xal::setival("inp", 31);
  std::string l;
  ASSERT_EQ(xal::io::read_line(31, l), 0);
  ASSERT_EQ(xal::io::read_line(31, l), 0);
  EXPECT_EQ(l, "scf bogus");
  xal::set_deck_name("job.inp");
  EXPECT_EQ(xal::deck_line_text(31), "line 4 of job.inp");
  xal::set_deck_name("");
  EXPECT_EQ(xal::deck_line_text(31), "line 4 of the deck read from standard input");
  xal::deck_rewritten("job.xal");
  EXPECT_EQ(xal::deck_line_text(31), "line 2 of job.xal") << "a converted deck is its own file";
  EXPECT_EQ(xal::deck_line_text(30), "line 5 of " + (dir / "deck.inp").string()) << "another unit: its file";
}

// Reading a card ahead leaves the deck where it was, whether the reader
// stepped back over the next card or met the end of the deck.
TEST_F(OptionCard, CardReadAheadPutsTheDeckBack) {
  const Lines decks[] = {{"titl", "scf iter=1", "  prin=2", "forc"}, {"titl", "scf iter=1"}, {"scf iter=1"}};
  for (const Lines& deck : decks) {
    xal::io::close_all();
    open_deck(deck);
    std::string l;
    if (deck.size() > 1) ASSERT_EQ(xal::io::read_line(30, l), 0);
    xal::check_card_ahead(30, [&] {
      read(false);
      EXPECT_EQ(found[1], 1) << "iter";
    });
    ASSERT_EQ(xal::io::read_line(30, l), 0);
    EXPECT_EQ(l, "scf iter=1") << deck.size();
  }
}

// The card's warnings come once, when the card itself is read.
TEST_F(OptionCard, CardReadAheadKeepsItsWarnings) {
  open_deck({"scf thre"});
  xal::check_card_ahead(30, [&] { read(false); });
  EXPECT_EQ(output().find("option value is missing"), std::string::npos) << output();
  read(false);
  EXPECT_NE(output().find("option value is missing,zero assumed 1 0"), std::string::npos) << output();
}

// ------------------------------------------------------------ deck copy

struct CopyCase {
  const char* why;
  std::string in;
  Lines out;  // empty: the line is dropped
};

void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.why; }

class DeckCopy : public xaltest::FreshJob, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(DeckCopy, DropsComments) {
  const CopyCase& c = GetParam();
  {
    std::ofstream f(dir / "in.txt");
    f << "first\n" << c.in << "\nlast\n";
  }
  xal::io::OpenSpec old;
  old.status = xal::io::Status::Old;
  ASSERT_EQ(xal::io::open(31, (dir / "in.txt").string(), old), 0);
  ASSERT_EQ(xal::io::open(32, (dir / "copy.txt").string()), 0);
  xal::deckcopy(31, 32);
  xal::io::close(32);
  Lines want = {"first"};
  want.insert(want.end(), c.out.begin(), c.out.end());
  want.push_back("last");
  Lines got;
  std::ifstream f(dir / "copy.txt");
  for (std::string l; std::getline(f, l);) got.push_back(l);
  EXPECT_EQ(got, want) << c.why;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeckCopy,
    ::testing::Values(
        CopyCase{"comment after a card", "geom=zmat ! comment", {"geom=zmat"}},
        CopyCase{"'!' inside quotes stays", "title 'a!b'", {"title 'a!b'"}},
        CopyCase{"other quote character inside quotes", "text \"it's ! here\" ! c",
                 {"text \"it's ! here\""}},
        CopyCase{"backquotes", "a`b!c`d ! e", {"a`b!c`d"}},
        CopyCase{"line starting with '!' dropped", "! note", {}},
        CopyCase{"line starting with '?' dropped", "?query", {}},
        CopyCase{"blanks then a comment become an empty line", "   ! note", {""}},
        CopyCase{"empty line kept", "", {""}},
        CopyCase{"trailing blanks cut", "calc   ", {"calc"}},
        CopyCase{"indented '!' is a comment, not a dropped line", " !x", {""}},
        CopyCase{"line cut after 300 characters", std::string(299, 'a') + "bcd",
                 {std::string(299, 'a') + "b"}}),
    case_name<CopyCase>);

// ------------------------------------------------------------ small ones

TEST(Zeroi, ClearsTheFirstN) {
  struct {
    int n;
    std::vector<int> want;
  } cases[] = {{0, {5, 5, 5}}, {-1, {5, 5, 5}}, {2, {0, 0, 5}}, {3, {0, 0, 0}}};
  for (const auto& c : cases) {
    std::vector<int> v(3, 5);
    xal::zeroi(v, c.n);
    EXPECT_EQ(v, c.want) << "n=" << c.n;
  }
}

class Prhelp : public xaltest::FreshJob {};

TEST_F(Prhelp, WritesTheUsageText) {
  xal::prhelp(6);
  EXPECT_EQ(output(), "\n USAGE: xal.x [-v,-h] [-i] molecule-name\n\n");
}

}  // namespace
