// The golden-line comparison of the job runner on pairs of lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/jobs/golden.h"

namespace {

// One row of the comparison table: want, got and tol go to compare_line as they stand, and what
// only labels a failure.
struct LinePair {
  const char* what;
  const char* want;
  const char* got;
  double tol;
  const char* why;  // start of the reason (the column of the field); null: a match
};

// Columns count from 1, and a number's field starts at the blanks before it: in " Total Energy =
// -76.0" the = sign is column 15, so the field is reported at 16. Rows with a tolerance of 1 show
// that a wide tolerance excuses no change of text, width, decimals or exponent letter. Minus zero
// equals zero even at tolerance 0. A carry from 9.99999 to 10.00000 passes because one blank fewer
// keeps the field ten wide and the difference, 1e-5, is under 2e-5.
const LinePair kPairs[] = {
    {"same line", "  1   -74.574981959    42.887004", "  1   -74.574981959    42.887004", 0, nullptr},
    {"last digit within", "  1   -74.574981959    42.887004", "  1   -74.574981958    42.887004",
     2e-9, nullptr},
    {"last digit, exact", "  1   -74.574981959", "  1   -74.574981958", 0, "column 4: digits differ"},
    {"outside", " Total Energy =  -76.010481506 Eh", " Total Energy =  -76.010481516 Eh", 2e-9,
     "column 16: difference 1e-08 above tolerance 2e-09"},
    {"exponent form within", "  6     0.1858E-06  0.5739E-07", "  6     0.1859E-06  0.5738E-07",
     1e-9, nullptr},
    {"exponent changes", "    0.1000E-07", "    0.9999E-08", 1e-11, nullptr},
    {"exponent letter", "  value =  0.10000D-11", "  value =  0.10000E-11", 1, "column 10: number form"},
    {"decimals differ", "   1.50000", "  1.500000", 1, "column 1: number form"},
    {"negative zero", "--   1.0000000   -0.0000000    0.0000000   --",
     "--   1.0000000    0.0000000   -0.0000000   --", 0, nullptr},
    {"negative zero, no blank", "x=-0.00 y", "x=0.00 y", 0, nullptr},
    {"negative zero, other widths", "  -0.0", "   0.0", 0, nullptr},
    {"negative non-zero", "   -0.0000001", "    0.0000001", 0, "column 1: digits differ"},
    {"integer differs", " request number=  40 memory marks=  2", " request number=  41 memory marks=  2",
     1, "column 17: integer differs"},
    {"integer against decimal", " nalpha    5", " nalpha  5.0", 1, "column 8: integer and decimal"},
    {"text differs", " Total Energy =  -76.010481506 Eh", " Total Enargy =  -76.010481506 Eh", 1,
     "column 1: text differs"},
    {"text after a number", " 9.1 au", " 9.1 Eh", 1, "column 5: text differs"},
    {"width differs", " nuclear ener.=   9.189190499", " nuclear ener.=    9.189190499", 1,
     "column 16: width differs"},
    {"integer width differs", "$nbasis     19", "$nbasis    19", 0, "column 8: width differs"},
    {"carry keeps the field", "   9.99999", "  10.00000", 2e-5, nullptr},
    {"more fields", " a 1.0", " a 1.0 2.0", 1, "column 7: more fields"},
    {"fewer fields", " a 1.0 2.0", " a 1.0", 1, "column 7: fewer fields"},
    {"numbers inside words are text", " basis 6-31g* on H2O", " basis 6-31g* on H3O", 1,
     "column 12: text differs"},
    {"unit after a number", "     -331.386560aJ", "     -331.386561aJ", 2e-6, nullptr},
};

TEST(Golden, LinePairs) {
  for (const LinePair& p : kPairs) {
    const auto why = golden::compare_line(p.want, p.got, p.tol);
    if (!p.why) {
      // The message may read *why because gtest evaluates it only when the expectation fails, that
      // is, when a reason is present.
      EXPECT_FALSE(why) << p.what << ": " << *why;
    } else {
      // ASSERT ends the test here, since the next line reads through why and needs a value.
      ASSERT_TRUE(why) << p.what;
      // Searching backwards from position 0 can match only at the start, so the row may leave off
      // the end of the reason.
      EXPECT_EQ(why->rfind(p.why, 0), 0u) << p.what << ": " << *why;
    }
  }
}

// The last argument comes back when no pattern fits. Patterns are searched for inside the line and
// respect case: "Energy" is found in the middle of the second line, but "ener." in the third does
// not count.
TEST(Golden, ToleranceOfALine) {
  const std::vector<golden::LineTolerance> pats = {{"^ +[0-9]+ +-[0-9]+\\.", 1e-8},
                                                   {"Energy", 2e-9}};
  EXPECT_EQ(golden::tolerance_for("  3   -75.985684381    38.669801", pats, 0), 1e-8);
  EXPECT_EQ(golden::tolerance_for(" Total Energy =  -76.0 Eh", pats, 0), 2e-9);
  EXPECT_EQ(golden::tolerance_for(" nuclear ener.=   9.1", pats, 5e-10), 5e-10);
}

// A number must use up the whole string, may have D or E as its exponent letter, and gives no
// value when it is too large for a double, as 1e999 is.
TEST(Golden, FortranNumbers) {
  EXPECT_EQ(golden::to_number("0.1000D-11"), 0.1000e-11);
  EXPECT_EQ(golden::to_number("-2.5E+01"), -25.0);
  EXPECT_FALSE(golden::to_number("1.0x"));
  EXPECT_FALSE(golden::to_number("****"));
  EXPECT_FALSE(golden::to_number("1e999"));
}

// A step's timing block appears only when the step was slow: it goes from
// both sides; anything like it that is not the whole block stays.
TEST(Golden, StepTimingBlocksDropped) {
  using Lines = std::vector<std::string>;
  // The times already stand as <T> in these lines, so the block is recognised with its figures
  // masked.
  const std::string R(72, '='), step = "Program step = scf  Master CPU time =      <T> Elapsed time =      <T>";
  struct Case {
    const char* what;
    Lines in, want;
  };
  // A dropped block takes the blank line before it and the one after it, so two in a row leave
  // just "b". At the end of the output the blank after it may be absent. Without a closing rule, a
  // blank and rule in front, or the step line itself, every line is kept.
  const Case cases[] = {
      {"between two lines", {"a", "", R, step, R, "", "b"}, {"a", "b"}},
      {"with the parallel lines", {"a", "", R, step, "Total CPU time =      <T>", R, "", "b"}, {"a", "b"}},
      {"two in a row", {"", R, step, R, "", "", R, step, R, "", "b"}, {"b"}},
      {"at the end", {"a", "", R, step, R}, {"a"}},
      {"no closing rule", {"a", "", R, step, "b", "c", "d", "e"}, {"a", "", R, step, "b", "c", "d", "e"}},
      {"no rule before", {"a", "", step, R, ""}, {"a", "", step, R, ""}},
      {"another rule's block", {"", R, " Energy", R, ""}, {"", R, " Energy", R, ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(golden::drop_step_timings(c.in), c.want) << c.what;
}

}  // namespace
