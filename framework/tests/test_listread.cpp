// List-directed reader tests.
//  Records     sequences of next_int / next_real / next_string over one
//              record: separators, nulls, "/", repeat counts, quotes,
//              exponent letters, unreadable values.
//  WholeText   parse_int / parse_real accept exactly one number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/listread.h"

namespace {

using xal::ListReader;

// kinds: 'i' int, 'l' int64, 'r' real, 's' string. Each result is
// "<rc>:<value>"; variables start as -99 / -99 / "keep" so that a null value
// shows as the unchanged start value.
struct Case {
  const char* record;
  // One letter stands for one read call, so the string is as long as the expected list. Reads past
  // the end of the record are listed too, with their -1.
  const char* kinds;
  std::vector<std::string> expected;
  const char* why;
};

// Seventeen significant digits tell any two different doubles apart, so comparing the texts is as
// strict as comparing the values. The longest such text has 24 characters and fits the buffer.
std::string show(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.17g", v);
  return b;
}

// A read returns 0 for a value or a null, 1 for an item that cannot be read as the wanted kind,
// and -1 when the record is used up. In "2* 4" the first two reads are nulls, giving 0 with -99
// unchanged, and the third gives 4. An unreadable item is still consumed, so in "2.0 x 9" the
// third read reaches the 9.
TEST(ListReaderRecords, Table) {
  const Case cases[] = {
      {"1 2,3", "iii", {"0:1", "0:2", "0:3"}, "blanks and commas separate"},
      {"  1 ,  2  ,3  ", "iiii", {"0:1", "0:2", "0:3", "-1:-99"}, "blanks around commas"},
      {"1,,3", "iii", {"0:1", "0:-99", "0:3"}, "two commas: a null value"},
      {",5", "ii", {"0:-99", "0:5"}, "leading comma: first value null"},
      {"1, ,3", "iii", {"0:1", "0:-99", "0:3"}, "comma blank comma is null too"},
      {"1 2 / 3", "iii", {"0:1", "0:2", "-1:-99"}, "slash ends the record"},
      {"1/2", "ii", {"0:1", "-1:-99"}, "slash right after a value"},
      {"3*7 8", "iiiii", {"0:7", "0:7", "0:7", "0:8", "-1:-99"}, "repeat count"},
      {"2* 4", "iii", {"0:-99", "0:-99", "0:4"}, "r* gives r nulls"},
      {"2*1.5d0,x", "rrs", {"0:1.5", "0:1.5", "0:x"}, "repeat of a real"},
      {"1.5d-3 2E2 -.5 +4. 1e+3 7", "rrrrrr",
       {"0:0.0015", "0:200", "0:-0.5", "0:4", "0:1000", "0:7"}, "exponent letters, signs, bare point"},
      {"1.5-3", "r", {"1:-99"}, "exponent without letter is not accepted"},
      {"1.5q3 e5 . 1e", "rrrr", {"1:-99", "1:-99", "1:-99", "1:-99"}, "malformed reals"},
      {"1e309 -1d400 nan inf 1e-400", "rrrrr", {"1:-99", "1:-99", "1:-99", "1:-99", "0:0"},
       "beyond the range of a double, NaN and Infinity are no numbers; underflow is 0"},
      {"2.0 x 9", "iii", {"1:-99", "1:-99", "0:9"}, "unreadable integers are consumed"},
      {"2147483648 -2147483648", "ii", {"1:-99", "0:-2147483648"}, "int range"},
      {"9223372036854775807 9223372036854775808", "ll",
       {"0:9223372036854775807", "1:-99"}, "int64 range"},
      {"'it''s here', \"a/b\" plain", "sss", {"0:it's here", "0:a/b", "0:plain"}, "quoted strings"},
      {"2*'ab' c", "sss", {"0:ab", "0:ab", "0:c"}, "repeated quoted string"},
      {"'5'", "i", {"1:-99"}, "a quoted value is no number"},
      {"abc/def", "ss", {"0:abc", "-1:keep"}, "undelimited string ends at slash"},
      {"", "i", {"-1:-99"}, "empty record"},
      {"\t4\t5", "ii", {"0:4", "0:5"}, "tabs are blanks"},
      {"0*5", "i", {"1:-99"}, "zero repeat count is an error"},
  };
  for (const Case& c : cases) {
    // One reader serves the whole row, because position and remaining repeat count must carry over
    // from call to call, even when the kind changes: "2*1.5d0,x" is read as two reals and then a
    // string.
    ListReader rd(c.record);
    std::vector<std::string> got;
    for (const char* k = c.kinds; *k; ++k) {
      int rc = 0;
      std::string val;
      if (*k == 'i') {
        int v = -99;
        rc = rd.next_int(v);
        val = std::to_string(v);
      } else if (*k == 'l') {
        std::int64_t v = -99;
        rc = rd.next_int64(v);
        val = std::to_string(v);
      } else if (*k == 'r') {
        double v = -99;
        rc = rd.next_real(v);
        val = show(v);
      } else {
        std::string v = "keep";
        rc = rd.next_string(v);
        val = v;
      }
      got.push_back(std::to_string(rc) + ":" + val);
    }
    // Comparing the whole list at once shows all results of a record in a single failure message.
    EXPECT_EQ(got, c.expected) << "record \"" << c.record << "\": " << c.why;
  }
}

TEST(ListReaderRecords, AtEnd) {
  ListReader rd("1 2*3 / 4");
  int v = 0;
  EXPECT_FALSE(rd.at_end());
  rd.next_int(v);
  // This read takes the first 3 of "2*3". The text position is then already behind the item, but
  // one repetition is pending, so at_end must look at the repeat count as well as the text.
  rd.next_int(v);
  EXPECT_FALSE(rd.at_end()) << "one repeated value is left";
  rd.next_int(v);
  EXPECT_TRUE(rd.at_end()) << "only the slash part is left";
  // The slash ends the record for good; the 4 behind it is never delivered.
  EXPECT_EQ(rd.next_int(v), -1);
}

// The two parsers are judged separately on the same text: "99999999999" is too large for an int
// but a valid real, and "1.25D+01" is a real only. Blanks around the number are accepted, a second
// number or trailing letters are not.
TEST(ListReaderWholeText, Table) {
  struct {
    const char* text;
    bool int_ok;
    int iv;
    bool real_ok;
    double rv;
  } cases[] = {
      {" 42 ", true, 42, true, 42.0},
      {"-7", true, -7, true, -7.0},
      {"+3", true, 3, true, 3.0},
      {"1.25D+01", false, 0, true, 12.5},
      {"1e-2", false, 0, true, 0.01},
      {"4 5", false, 0, false, 0},
      {"", false, 0, false, 0},
      {"12a", false, 0, false, 0},
      {"-", false, 0, false, 0},
      {"99999999999", false, 0, true, 99999999999.0},
      {"1.5-3", false, 0, false, 0},
  };
  for (const auto& c : cases) {
    int iv = 0;
    double rv = 0;
    EXPECT_EQ(xal::parse_int(c.text, iv), c.int_ok) << c.text;
    // The value is compared only after success; what the variable holds after a failed parse is
    // left open.
    if (c.int_ok) {
      EXPECT_EQ(iv, c.iv) << c.text;
    }
    EXPECT_EQ(xal::parse_real(c.text, rv), c.real_ok) << c.text;
    if (c.real_ok) {
      EXPECT_DOUBLE_EQ(rv, c.rv) << c.text;
    }
  }
}

}  // namespace

// The one quoted-string scanner of the reader and the formatter.
TEST(ScanQuoted, DoubledQuotesAndOpenStrings) {
  struct Case {
    std::string_view s;
    bool closed;
    std::string text;
    // The index just behind the closing quote, or the length of the text if the string stays open.
    // For 'it''s' x it is 7, the blank before x. In the last row the two final quotes form one
    // literal quote, so nothing closes the string and the scan ends at 26.
    std::size_t after;
  } const cases[] = {
      {"'it''s' x", true, "it's", 7},
      {"\"a'b\",1", true, "a'b", 5},
      {"''", true, "", 2},
      {"'open", false, "open", 5},
      {"\"ends in a doubled quote\"\"", false, "ends in a doubled quote\"", 26},
  };
  for (const Case& c : cases) {
    // The scan starts on the opening quote itself, which decides the delimiter; the other kind of
    // quote is then ordinary text, as in "a'b".
    std::size_t pos = 0;
    std::string text;
    EXPECT_EQ(xal::scan_quoted(c.s, pos, text), c.closed) << c.s;
    EXPECT_EQ(text, c.text) << c.s;
    EXPECT_EQ(pos, c.after) << c.s;
  }
}
