// Formatter tests.
//  GfortranReference  every case of fortfmt_ref.inc (gfortran, ROUND='COMPATIBLE'):
//                     rounding of ties and near-ties, leading zero, overflow,
//                     E/D/G/I/A, scale factor, literals, T/X, "/", groups,
//                     format reversion, running out of items.
//  ItemFunctions      the single-descriptor entry points, including where the
//                     Intel run-time differs from gfortran (-0.0, E3-digit exp).
//  ListDirected       the house style of ld and the round trip of ldreal.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "framework/fortfmt.h"

namespace {

using namespace xal;

// One reference case. args packs the item list into one string: items are separated by the
// character 0x1f, and each starts with a type letter and one more character that is skipped,
// followed by the value text.
struct RefCase {
  const char* format;
  const char* args;
  const char* expected;
};

constexpr RefCase kRef[] = {
#include "fortfmt_ref.inc"
};

// Each args string is unpacked into typed items, the whole list goes through fmt::ff in one call,
// and the result must match the reference character for character, blanks included.
TEST(GfortranReference, EveryCase) {
  for (const RefCase& c : kRef) {
    std::vector<std::string> texts;
    std::vector<fmt::FArg> args;
    std::string a = c.args;
    std::size_t start = 0;
    std::vector<std::string> items;
    // An empty args string skips the loop, so a format made only of literals or spacing runs with
    // no items at all.
    while (!a.empty() && start <= a.size()) {
      std::size_t sep = a.find('\x1f', start);
      items.push_back(a.substr(start, sep == std::string::npos ? std::string::npos : sep - start));
      if (sep == std::string::npos) break;
      start = sep + 1;
    }
    // args receives string_views into the elements of texts. Reserving room for every item keeps
    // texts from reallocating while it grows, which would leave the earlier views dangling.
    texts.reserve(items.size());
    for (const std::string& it : items) {
      // The letter i marks an integer and r a real; any other letter is taken as text. The value
      // starts at index 2, so an item needs at least two characters: substr(2) throws on a shorter
      // one.
      if (it[0] == 'i') {
        args.emplace_back(std::strtoll(it.c_str() + 2, nullptr, 10));
      } else if (it[0] == 'r') {
        args.emplace_back(std::strtod(it.c_str() + 2, nullptr));
      } else {
        texts.push_back(it.substr(2));
        args.emplace_back(std::string_view(texts.back()));
      }
    }
    EXPECT_EQ(fmt::ff(c.format, args), c.expected) << c.format << " args " << c.args;
  }
}

// got is computed while a table is being built, so all formatter calls of a table run before its
// first comparison. why is printed only on failure.
struct ItemCase {
  std::string got;
  const char* expected;
  const char* why;
};

TEST(ItemFunctions, Table) {
  // 0.125 is exact in binary and therefore a true tie, while 2.675 is not. Under G12.4, 1234.56 is
  // below 10**4 and prints four significant digits followed by four blanks; 12345.6 is above it
  // and switches to the E form.
  const ItemCase cases[] = {
      {fmt::F(-0.0, 6, 2), "  0.00", "-0.0 prints unsigned (Intel default)"},
      {fmt::F(-0.001, 5, 2), "-0.00", "a negative value keeps its sign after rounding"},
      {fmt::E(-0.0, 11, 4), " 0.0000E+00", "-0.0 unsigned in E"},
      {fmt::F(0.125, 5, 2), " 0.13", "exact tie rounds away from zero"},
      {fmt::F(2.675, 5, 2), " 2.67", "2.675 is stored below the tie"},
      {fmt::F(0.5, 4, 3), ".500", "leading zero dropped only when needed"},
      {fmt::F(1.0e10, 6, 2), "******", "overflow fills the field"},
      {fmt::E(12.345, 12, 5), " 0.12345E+02", "E with leading zero"},
      {fmt::E(1.5e200, 11, 4), " 0.1500+201", "3-digit exponent drops the letter"},
      {fmt::E(1.5e200, 12, 4, 3), " 0.1500E+201", "explicit exponent width"},
      {fmt::E(1.0e-8, 11, 4, 2, 1), " 1.0000E-08", "1P scale factor"},
      {fmt::E(1.5e-15, 12, 4, 1), "************", "exponent does not fit Ee"},
      {fmt::D(1.5, 12, 4), "  0.1500D+01", "D letter"},
      {fmt::G(1234.56, 12, 4), "   1235.    ", "G in F form"},
      {fmt::G(12345.6, 12, 4), "  0.1235E+05", "G in E form"},
      {fmt::I(7, 5, 3), "  007", "Iw.m"},
      {fmt::I(0, 3), "  0", "plain Iw of zero"},
      {fmt::I(123, 2), "**", "integer overflow"},
      {fmt::I(-5, 0), "-5", "I0 minimal width"},
      {fmt::A("abc", 5), "  abc", "A right-justifies"},
      {fmt::A("abcdef", 3), "abc", "A takes the first w characters"},
      {fmt::X(3), "   ", "nX"},
      {fmt::F(std::nan(""), 6, 2), "   NaN", "NaN"},
      {fmt::F(-INFINITY, 10, 2), " -Infinity", "infinity"},
      {fmt::F(INFINITY, 4, 2), " Inf", "short infinity"},
      {fmt::F(INFINITY, 2, 2), "**", "infinity that does not fit"},
      {fmt::ff("(i3,a)", {1.5, 7}), "****", "wrong types give asterisks, not garbage"},
      {fmt::ff("(f6.2)", {3}), "  3.00", "an integer under F is printed as a real"},
      {fmt::ff("(i3", {1}), "*** bad format (i3", "unbalanced format is visible"},
      {fmt::ff("(f6)", {1.0}), "*** bad format (f6)", "F without d"},
      {fmt::ff("(sp,bn,i3)", {4}), "  4", "sign and blank controls accepted"},
  };
  for (const ItemCase& c : cases) EXPECT_EQ(c.got, c.expected) << c.why;
}

TEST(ListDirected, HouseStyle) {
  // The default is 8 significant digits, not 8 decimals: 66666.667 has five before the point and
  // three after. Trailing zeros are trimmed, but one decimal stays, as in 100.0.
  const ItemCase cases[] = {
      {fmt::ld({"XAL  Ab Initio Program Package running on ", "myhost"}),
       " XAL  Ab Initio Program Package running on myhost", "texts are glued after one blank"},
      {fmt::ld({"n =", 5, 6}), " n = 5 6", "numbers get one separating blank"},
      {fmt::ld({"n = ", -5}), " n = -5", "no doubled blank after a text ending in one"},
      {fmt::ld({7}), " 7", "the leading blank separates the first number"},
      {fmt::ld({"x", 1.5}), " x 1.5", "real, trailing zeros trimmed"},
      {fmt::ld({100.0}), " 100.0", "whole real keeps one decimal"},
      {fmt::ld({1.0 / 3.0}), " 0.33333333", "8 significant digits"},
      {fmt::ld({2.0 / 3.0e-5}), " 66666.667", "fixed notation, rounded"},
      {fmt::ld({1.0e-5}), " 1.0E-05", "small values in exponent form"},
      {fmt::ld({-1.23456789e12}), " -1.2345679E+12", "large values in exponent form"},
      {fmt::ld({0.0}), " 0.0", "zero"},
      {fmt::ld({0.00125}), " 0.00125", "lower end of fixed notation"},
      {fmt::ld({1.0 / 3.0}, 4), " 0.3333", "digits argument"},
      {fmt::ld({}), " ", "empty list is one blank"},
  };
  for (const ItemCase& c : cases) EXPECT_EQ(c.got, c.expected) << c.why;
}

// Seventeen significant digits identify any double, so reading the text back must give exactly the
// same value; no tolerance is needed.
TEST(ListDirected, RealsRoundTripAt17Digits) {
  std::mt19937_64 gen(12345);
  std::uniform_real_distribution<double> mant(-1.0, 1.0);
  std::uniform_int_distribution<int> ex(-300, 300);
  for (int i = 0; i < 2000; ++i) {
    // The exponent is a power of two, so magnitudes stay below 2**300, about 2e90, far from
    // overflow. The order of the two draws is not fixed by the language, so the values may differ
    // between compilers.
    double v = std::ldexp(mant(gen), ex(gen));
    std::string s = fmt::ldreal(v);
    EXPECT_EQ(std::strtod(s.c_str(), nullptr), v) << s;
  }
  // The double nearest to 0.1 shows its error in the 17th digit, whereas -2.5e-300 has only zeros
  // there and is trimmed.
  EXPECT_EQ(fmt::ldreal(0.1), "0.10000000000000001");
  EXPECT_EQ(fmt::ldreal(-2.5e-300), "-2.5E-300");
}

}  // namespace

// Fw.d input of one field, as the readers of fixed-column files use it.
TEST(ReadF, FieldsAsFormattedInputReadsThem) {
  // value counts only when ok is true; for rejected fields it is a filler.
  struct Case {
    const char* field;
    int d;
    bool ok;
    double value;
  };
  // Blank fields are valid zeros, but a lone sign is rejected.
  const Case cases[] = {
      {"", 3, true, 0.0},                         // all blank reads 0
      {"     ", 3, true, 0.0},
      {"  123", 2, true, 1.23},                   // implied decimals
      {"1 2 3", 2, true, 1.23},                   // blanks are ignored
      {"7", 6, true, 7e-6},                       // fewer digits than decimals
      {"12345678901", 10, true, 1.2345678901},    // mantissa beyond 32 bits
      {"  1.5", 6, true, 1.5},                    // a point overrides d
      {"-.5", 2, true, -0.5},
      {"1.5-3", 6, true, 1.5e-3},                 // signed exponent without letter
      {"1.5D+02", 1, true, 150.0},
      {"12e1", 1, true, 12.0},                    // 1.2 times 10
      {"+", 2, false, 0.0},
      {"1x", 2, false, 0.0},
      {"1.5e", 2, false, 0.0},
      {"1.5e+3x", 2, false, 0.0},
      {"1.0e309", 2, false, 0.0},                 // beyond a double: no number
      {"-1d400", 2, false, 0.0},
  };
  for (const Case& c : cases) {
    // No accepted case expects -1, so a read that reports success without storing a result is
    // caught.
    double v = -1.0;
    EXPECT_EQ(xal::fmt::read_F(c.field, c.d, v), c.ok) << '"' << c.field << '"';
    if (c.ok) {
      // Compared within 4 units in the last place, since scaling by a power of ten may round
      // differently from the literal.
      EXPECT_DOUBLE_EQ(v, c.value) << '"' << c.field << "\" d=" << c.d;
    }
  }
}
