// Text helpers.
//  BaseName   path without extension; blank names and trailing "/" stop
//  Leftjust   left justification over leading blanks
//  TextEdits  case, last non-blank, blank fill, directory cut, trims
#include <gtest/gtest.h>

#include <string>

#include "framework/depot.h"
#include "framework/textutil.h"
#include "tests/support/xaltest.h"

namespace {

// ---------------------------------------------------------------- Basename

struct BaseCase {
  const char* path;
  const char* name;  // nullptr: stops
};

// FreshJob already brings the ::testing::Test base, so the parameter comes through
// WithParamInterface; TestWithParam would add that base twice.
class BaseName : public xaltest::FreshJob, public ::testing::WithParamInterface<BaseCase> {};

TEST_P(BaseName, CutsTheExtension) {
  const BaseCase& c = GetParam();
  // Start values that no case expects, so a call that sets nothing fails.
  std::string name = "junk";
  int len = -1;
  if (c.name) {
    xal::Basename(c.path, 0, name, len);
    EXPECT_EQ(name, c.name) << "'" << c.path << "'";
    EXPECT_EQ(len, int(std::string(c.name).size()));
  } else {
    const auto t = xaltest::expect_termination([&] { xal::Basename(c.path, 0, name, len); });
    EXPECT_EQ(t.status, 1);
    // "jobs/" gives " Empty basename: jobs/". For a blank path nothing follows the colon, and
    // rtrim drops the blank left there.
    const std::string want = " Empty basename: " + xal::trim(c.path);
    EXPECT_EQ(xal::getchtrim("errm2"), xal::rtrim(want)) << "'" << c.path << "'";
    EXPECT_EQ(xal::getchtrim("errm1"), "** Error no. 1 in Basename **");
  }
}

// Only a dot after the last slash starts an extension, and only the last one is cut: "a.b.c" gives
// "a.b", while "dir.d/file" and "./x" stay whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, BaseName,
    ::testing::Values(BaseCase{"water.inp", "water"}, BaseCase{"water", "water"},
                      BaseCase{"a.b.c", "a.b"}, BaseCase{"/tmp/jobs/water.inp", "/tmp/jobs/water"},
                      BaseCase{"  runs/h2o.inp   ", "runs/h2o"},
                      BaseCase{"dir.d/file", "dir.d/file"}, BaseCase{"./x", "./x"},
                      BaseCase{"", nullptr}, BaseCase{"    ", nullptr},
                      BaseCase{"jobs/", nullptr}, BaseCase{"/", nullptr}));

// ---------------------------------------------------------------- leftjust

struct LeftCase {
  std::string text;
  int n;
  int len;
  std::string after;
};

class Leftjust : public ::testing::TestWithParam<LeftCase> {};

TEST_P(Leftjust, MovesOverLeadingBlanks) {
  std::string s = GetParam().text;
  int len = -1;
  xal::leftjust(s, GetParam().n, len);
  EXPECT_EQ(len, GetParam().len);
  EXPECT_EQ(s, GetParam().after) << "positions after the moved text keep their characters";
}

// In "  ab" two characters move to the front and positions 3 and 4 keep theirs: "abab". With n =
// 4, "  abcd" moves just "ab". The length runs from the first non-blank to n, so the trailing
// blank of "abc " counts; it is 0 for blank text or n = 0.
INSTANTIATE_TEST_SUITE_P(Cases, Leftjust,
                         ::testing::Values(LeftCase{"  ab", 4, 2, "abab"},
                                           LeftCase{"abc ", 4, 4, "abc "},
                                           LeftCase{"    ", 4, 0, "    "},
                                           LeftCase{"  abcd", 4, 2, "ababcd"},
                                           LeftCase{"  ab", 0, 0, "  ab"},
                                           LeftCase{" x", 2, 1, "xx"}));

// ---------------------------------------------------------------- small edits

TEST(TextEdits, CaseOnlyLettersAndOnlyN) {
  // The byte 0xC4 lies outside ASCII and must pass through the case changes unaltered.
  std::string s = "ABC Def\xC4Z";
  xal::lowcase(s, 4);
  EXPECT_EQ(s, "abc Def\xC4Z");
  s = "ABC Def\xC4Z";
  // n may exceed the nine characters; the string does not grow.
  xal::lowerc(s, 99);
  EXPECT_EQ(s, "abc def\xC4z");
  xal::upcase(s, 2);
  EXPECT_EQ(s, "ABc def\xC4z");
  EXPECT_EQ(xal::lower("Mp2 X"), "mp2 x");
  EXPECT_EQ(xal::upper("mp2 x"), "MP2 X");
}

TEST(TextEdits, LastNonBlank) {
  // Results are 1-based positions within the first n characters, 0 if all are blank. An n past the
  // end is held to the text's length.
  const struct {
    const char* s;
    int n, want;
  } cases[] = {{"ab  ", 4, 2}, {"    ", 4, 0}, {"abc", 2, 2}, {" a", 0, 0}, {"a b", 10, 3}};
  for (const auto& c : cases) {
    EXPECT_EQ(xal::lastnb(c.s, c.n), c.want) << "'" << c.s << "' " << c.n;
    EXPECT_EQ(xal::nblen(c.s, c.n), c.want);
  }
}

TEST(TextEdits, CutAfterLastSlash) {
  // For "a/b/c" with n = 3 the last slash in range is the second character: position 3 is blanked
  // and "/c" stays. The length never changes here.
  const struct {
    const char* s;
    int n;
    const char* want;
  } cases[] = {{"/usr/local/file.txt", 19, "/usr/local/        "},
               {"file.txt", 8, "        "},
               {"a/b/c", 3, "a/ /c"},
               {"dir/", 4, "dir/"}};
  for (const auto& c : cases) {
    std::string s = c.s;
    xal::cutbslash(s, c.n);
    EXPECT_EQ(s, c.want) << c.s;
  }
}

TEST(TextEdits, BlankFillTrimPad) {
  std::string s = "abcdef";
  xal::blankfill(s, 3);
  EXPECT_EQ(s, "   def");
  s = "ab";
  // With n past the end the string grows to n blanks.
  xal::blankfill(s, 4);
  EXPECT_EQ(s, "    ");
  EXPECT_EQ(xal::rtrim("  a b  "), "  a b");
  EXPECT_EQ(xal::ltrim("  a b  "), "a b  ");
  EXPECT_EQ(xal::trim("   "), "");
  EXPECT_EQ(xal::pad("abc", 2), "ab");
  EXPECT_EQ(xal::pad("abc", 5), "abc  ");
}

}  // namespace
