// Named-value store.
//  DepotKeys      keys are cut or padded to 8 characters and compared exactly
//  DepotTables    the three tables are separate; values replace in place
//  DepotCapacity  the last entry of each table fits, the next one stops
//  DepotMissing   a missing key stops with its name and count + 1
//  DepotText      text values are cut or padded to the caller's length
//  DepotConst     start-up constants against a 50-digit recomputation
//  DepotAppendw   appendw writes a word at the first blank
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "tests/support/xaltest.h"

namespace {

// Exercises the store of named integers, reals and texts: how keys match, how entries are replaced
// or deleted, and what happens when a table is full or a key is missing. Start-up already puts
// entries into the tables, so the tests take depot_counts first and check differences from it
// rather than fixed totals. Several groups feed a table of case structs through one test body.
// count_of moves on by one character after each match, and is used to show that a fatal report
// appears once only.
int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// ---------------------------------------------------------------- keys

struct KeyCase {
  // Written first, with 1.5.
  const char* stored;
  // Written second, with 2.5; whether that changes the first value shows if both keys name one
  // entry.
  const char* lookup;
  bool same;
  const char* why;
};

class DepotKeys : public xaltest::FreshJob, public ::testing::WithParamInterface<KeyCase> {};

// "abcdefghXYZ" and "abcdefghQ" are both cut to "abcdefgh", so the count stays and the first key
// reads 2.5. "Hertz" and "hertz" differ, so the count rises by one and the first key still reads
// 1.5.
TEST_P(DepotKeys, NameTheSameEntryOrNot) {
  const KeyCase& c = GetParam();
  int ni0, nr0, nc0, ni, nr, nc;
  xal::setrval(c.stored, 1.5);
  // Counted after the first store, because "c" already exists from start-up and storing it adds no
  // entry. From here on, only a new key can raise the count.
  xal::depot_counts(ni0, nr0, nc0);
  EXPECT_EQ(xal::rvalexf(c.lookup), c.same) << c.why;
  xal::setrval(c.lookup, 2.5);
  xal::depot_counts(ni, nr, nc);
  EXPECT_EQ(nr, c.same ? nr0 : nr0 + 1) << c.why;
  EXPECT_EQ(xal::getrvalf(c.stored), c.same ? 2.5 : 1.5) << c.why;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DepotKeys,
    ::testing::Values(KeyCase{"abcdefghXYZ", "abcdefghQ", true, "cut after 8 characters"},
                      KeyCase{"abcdefg", "abcdefgh", false, "7 vs 8 characters"},
                      KeyCase{"q", "q   ", true, "trailing blanks are padding"},
                      KeyCase{"c", "c       ", true, "depotini's \"c\" padded to 8"},
                      KeyCase{"Hertz", "hertz", false, "case counts"},
                      KeyCase{"q", " q", false, "leading blanks count"},
                      KeyCase{"", "        ", true, "empty key is 8 blanks"}));

// ---------------------------------------------------------------- tables

using DepotTables = xaltest::FreshJob;

TEST_F(DepotTables, SameKeyInThreeTablesIsThreeEntries) {
  xal::setival("x", 7);
  xal::setrval("x", 2.25);
  xal::setchval("x", "seven");
  EXPECT_EQ(xal::getivalf("x"), 7);
  EXPECT_EQ(xal::getrvalf("x"), 2.25);
  EXPECT_EQ(xal::getchtrim("x"), "seven");
  int fi, fr, fc;
  xal::ivalex("x", fi);
  xal::rvalex("x", fr);
  xal::chvalex("x", fc);
  // Each flag is 1 for a present key and 0 for an absent one, so 3 means that all three tables
  // hold "x".
  EXPECT_EQ(fi + fr + fc, 3);
  xal::ivalex("absent", fi);
  EXPECT_EQ(fi, 0);

  xal::setival("y", 1);
  xal::setrval("y", 1.0);
  // "y" exists as an integer and as a real, so this stop shows that the text lookup does not fall
  // through to the other tables.
  const auto t = xaltest::expect_termination([] { xal::getchvalf("y"); });
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(output().find(" no such value exists y parameters:"), std::string::npos);
}

TEST_F(DepotTables, StoreReplacesInPlace) {
  int ni0, nr0, nc0, ni, nr, nc;
  xal::setival("k", 1);
  // Taken after the first store, so any rise would mean that the second store added a duplicate.
  xal::depot_counts(ni0, nr0, nc0);
  xal::setival("k", 2);
  xal::depot_counts(ni, nr, nc);
  EXPECT_EQ(ni, ni0);
  EXPECT_EQ(xal::getivalf("k"), 2);
}

TEST_F(DepotTables, DeleteRemovesOnlyTheIntegerEntry) {
  xal::setival("a", 1);
  // Stored between "a" and "b", so that the deletion has to leave the entries on both sides
  // readable under their own keys.
  xal::setival("lvec", 2);
  xal::setival("b", 3);
  xal::setrval("lvec", 4.5);
  int ni0, nr0, nc0, ni, nr, nc;
  xal::depot_counts(ni0, nr0, nc0);
  xal::delival("lvec");
  xal::depot_counts(ni, nr, nc);
  EXPECT_EQ(ni, ni0 - 1);
  EXPECT_EQ(nr, nr0);
  EXPECT_FALSE(xal::ivalexf("lvec"));
  EXPECT_EQ(xal::getrvalf("lvec"), 4.5);  // the real entry of the same key stays
  EXPECT_EQ(xal::getivalf("a"), 1);
  EXPECT_EQ(xal::getivalf("b"), 3);
  xal::delival("lvec");  // absent: nothing happens
  xal::depot_counts(ni, nr, nc);
  EXPECT_EQ(ni, ni0 - 1);
  xal::setival("lvec", 9);  // stored again as a new last entry
  EXPECT_EQ(xal::getivalf("lvec"), 9);
  // delival returns normally even for an absent key, as shown above, so the stop has to come from
  // reading "b" after its removal.
  const auto t = xaltest::expect_termination([] {
    xal::delival("b");
    xal::getivalf("b");
  });
  EXPECT_EQ(t.status, 1);
}

// Clearing takes effect only on the first call of a run. A later call that emptied the tables
// would lose the start-up constants, and the next read of "pi" would stop the job.
TEST_F(DepotTables, SecondClearKeepsTheTables) {
  xal::setival("kept", 3);
  xal::depotclr();  // the fixture already made the run's first call
  EXPECT_EQ(xal::getivalf("kept"), 3);
  EXPECT_TRUE(xal::rvalexf("pi"));
}

// ---------------------------------------------------------------- capacity

struct CapCase {
  char table;  // 'i', 'r', 'c'
  int capacity;
  // The name expected in the error report, which is that of the storing routine itself.
  const char* routine;
};

class DepotCapacity : public xaltest::FreshJob, public ::testing::WithParamInterface<CapCase> {};

// The key goes to the one table named by the letter; a letter other than these three would store
// nothing.
void store(char table, const std::string& key) {
  if (table == 'i') xal::setival(key, 1);
  if (table == 'r') xal::setrval(key, 1.0);
  if (table == 'c') xal::setchval(key, "v");
}

TEST_P(DepotCapacity, LastEntryFitsNextStops) {
  const CapCase& c = GetParam();
  int n[3];
  xal::depot_counts(n[0], n[1], n[2]);
  int used = c.table == 'i' ? n[0] : c.table == 'r' ? n[1] : n[2];
  // Fills only what start-up left free. With 3 of 100 entries used, k4 to k100 add 97 and the
  // table is exactly full.
  for (int k = used + 1; k <= c.capacity; ++k) store(c.table, "k" + std::to_string(k));
  store(c.table, "k" + std::to_string(c.capacity));  // replacing still works when full
  const auto t = xaltest::expect_termination([&] { store(c.table, "onemore"); });
  EXPECT_EQ(t.status, 1);
  const std::string out = output();
  EXPECT_NE(out.find("** Error no. 1 in " + std::string(c.routine) + " **"), std::string::npos);
  // The two numbers are the limit and the entry that was asked for, for example "1000 1001" for
  // integers.
  EXPECT_NE(out.find(" too many values, max= parameters:" + std::to_string(c.capacity) + " " +
                     std::to_string(c.capacity + 1)),
            std::string::npos);
  // A full character table cannot keep errm1/errm2: the report is still
  // written once and the job stops once.
  EXPECT_EQ(count_of(out, "*** XAL Error Termination ***"), 1);
  EXPECT_EQ(count_of(out, "Memory status:"), 1);
  // The report itself stores errm1 in the character table. That works while another table is full,
  // but not when the character table is the full one.
  EXPECT_EQ(xal::chvalexf("errm1"), c.table != 'c');
}

INSTANTIATE_TEST_SUITE_P(Tables, DepotCapacity,
                         ::testing::Values(CapCase{'i', 1000, "setival"},
                                           CapCase{'r', 500, "setrval"},
                                           CapCase{'c', 100, "setchval"}));

// ---------------------------------------------------------------- missing keys

struct MissCase {
  const char* why;
  char table;
  // Chooses between the form that returns the value and the one that fills an argument. Both
  // report the name of the second, so getivalf also stops as "getival".
  bool function_form;
  const char* routine;
};

class DepotMissing : public xaltest::FreshJob, public ::testing::WithParamInterface<MissCase> {};

TEST_P(DepotMissing, StopsWithKeyAndCountPlusOne) {
  const MissCase& c = GetParam();
  int n[3];
  xal::depot_counts(n[0], n[1], n[2]);
  // Read before the failing call, because the report adds errm1 and errm2 to the character table
  // and would change its count.
  const int cnt = c.table == 'i' ? n[0] : c.table == 'r' ? n[1] : n[2];
  const auto t = xaltest::expect_termination([&] {
    int iv;
    double rv;
    std::string sv;
    // The cast to void gives both branches of the conditional the same type, as the second form
    // returns nothing.
    if (c.table == 'i') c.function_form ? void(xal::getivalf("lcore")) : xal::getival("lcore", iv);
    if (c.table == 'r') c.function_form ? void(xal::getrvalf("lcore")) : xal::getrval("lcore", rv);
    if (c.table == 'c')
      c.function_form ? void(xal::getchvalf("lcore")) : xal::getchval("lcore", sv, 8);
  });
  EXPECT_EQ(t.status, 1) << c.why;
  // The count plus one is printed twice: with 12 entries in the table the line ends in "13 13".
  const std::string want = " no such value exists lcore parameters:" + std::to_string(cnt + 1) +
                           " " + std::to_string(cnt + 1);
  const std::string out = output();
  EXPECT_NE(out.find("** Error no. 1 in " + std::string(c.routine) + " **"), std::string::npos)
      << c.why;
  EXPECT_NE(out.find(want), std::string::npos) << c.why << "\n" << out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DepotMissing,
    ::testing::Values(MissCase{"integer", 'i', false, "getival"},
                      MissCase{"integer, function form", 'i', true, "getival"},
                      MissCase{"real", 'r', false, "getrval"},
                      MissCase{"real, function form", 'r', true, "getrval"},
                      MissCase{"empty character table", 'c', false, "getchval"},
                      MissCase{"character, function form", 'c', true, "getchval"}));

// Uses no fixture and resets the state itself, so the table has no start-up entries and the count
// of 0 gives "1 1". The reset at the end keeps errm1 and errm2 out of the tests that follow.
TEST(DepotEmpty, MissingKeyOfEmptyTableGivesOne) {
  xaltest::reset_program_state();
  const auto t = xaltest::expect_termination([] { xal::getivalf("x"); });
  EXPECT_EQ(t.status, 1);
  EXPECT_EQ(xal::getchtrim("errm2"), " no such value exists x parameters:1 1");
  xaltest::reset_program_state();
}

// ---------------------------------------------------------------- texts

using DepotText = xaltest::FreshJob;

// A text is stored with at most 256 characters, and the reader's length then cuts or pads it. Of
// the 300 letters, a read of 20 gives the first 20, while a read of 300 gives 256 letters and 44
// blanks.
TEST_F(DepotText, CutAndPaddedToCallersLength) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += char('a' + i % 26);
  xal::setchval("long", text);
  struct {
    std::size_t len;
    std::string want;
  } cases[] = {
      {20, text.substr(0, 20)},
      {256, text.substr(0, 256)},
      {300, text.substr(0, 256) + std::string(44, ' ')},
      {0, ""},
  };
  for (const auto& c : cases) {
    // Old content must be replaced even for length 0, where the result is empty and not "junk".
    std::string out = "junk";
    xal::getchval("long", out, c.len);
    EXPECT_EQ(out, c.want) << "length " << c.len;
  }
  EXPECT_EQ(xal::getchvalf("long"), text.substr(0, 256));
  xal::setchval("short", "ab ");
  // The blank after "ab" cannot be told from padding: 2 letters and 254 blanks make 256, and
  // getchtrim removes them all.
  EXPECT_EQ(xal::getchvalf("short"), "ab" + std::string(254, ' '));
  EXPECT_EQ(xal::getchtrim("short"), "ab");
}

// ---------------------------------------------------------------- constants

using DepotConst = xaltest::FreshJob;

TEST_F(DepotConst, UnitFactorsAgreeWithHighPrecision) {
  std::ifstream f(xaltest::source_path("framework/tests/data") / "physconst_ref.txt");
  // Ends the test at once when the fixture cannot be opened, since the loop below would then check
  // nothing.
  ASSERT_TRUE(f) << "fixture physconst_ref.txt";
  std::string line;
  int checked = 0;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream is(line);
    std::string kind, key;
    long double ref;
    is >> kind >> key >> ref;
    // A line of kind "store" names a depot real. For any other kind the key is an index counted
    // from 1, so key 2 is physconst[1].
    const double got = kind == "store" ? xal::getrvalf(key) : xal::physconst[std::stoi(key) - 1];
    // Extended-precision evaluation rounded once to a double: within 1e-15.
    EXPECT_NEAR(got / double(ref), 1.0, 1e-15) << kind << " " << key;
    ++checked;
  }
  // Guards against a shortened fixture, which would otherwise pass with fewer constants checked.
  EXPECT_EQ(checked, 9) << "fixture lines";
}

TEST_F(DepotConst, InputConstantsAndBlocks) {
  const double num[12] = {0, 0.5, 1, 2, 3, 4, 5, 10, 1e6, 1e-8, 3.141592653589793, 1e-15};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(xal::numconst[i], num[i]) << "numconst " << i + 1;
  EXPECT_EQ(xal::getrvalf("tree"), 3.0);
  EXPECT_EQ(xal::getrvalf("acc"), 1e-15);
  EXPECT_EQ(xal::getrvalf("time"), 1e7);
  EXPECT_EQ(xal::getrvalf("c"), 299792458.0);
  EXPECT_EQ(xal::getrvalf("deby"), 0.39342658);
  EXPECT_EQ(xal::physconst[3], 2.99792458e10);
  EXPECT_EQ(xal::physconst[12], 8.3144126);

  // A different accuracy gives acc = 10^-accu.
  xal::setival("accu", 6);
  // depotini reads "accu", so it has to be stored before this call: 6 turns the last entry from
  // 1e-15 into 1e-6.
  xal::depotini();
  EXPECT_EQ(xal::numconst[11], 1e-6);
}

// ---------------------------------------------------------------- appendw

struct AppendCase {
  std::string text, word, want;
};

// Has no job fixture, because appendw works on the string it is given and these cases need no
// depot entries.
class DepotAppendw : public ::testing::TestWithParam<AppendCase> {};

// The first word and one blank overwrite the text from its first blank on, without changing its
// length. " hello" with "hi there" becomes "hi llo": "hi" and a blank replace " he". In "abc d"
// only two places are left, so "verylong" is cut to "ve". A word that starts with a blank counts
// as empty and changes nothing.
TEST_P(DepotAppendw, WritesFirstWordAtFirstBlank) {
  std::string text = GetParam().text;
  xal::appendw(text, GetParam().word);
  EXPECT_EQ(text, GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Cases, DepotAppendw,
                         ::testing::Values(AppendCase{"ab cd    ", "xyz q", "abxyz    "},
                                           AppendCase{" hello", "hi there", "hi llo"},
                                           AppendCase{"abc d", "verylong", "abcve"},
                                           AppendCase{"ab      ", " x", "ab      "}));

}  // namespace
