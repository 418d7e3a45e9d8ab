// Fatal errors, warnings and the message buffer.
//  FatalReport   the exact report lines, the stored texts, where it goes
//  FatalLine2    the second error line for numbers and message blanks
//  MsgBuffer     msgadd limits, blank lines, msgwrite, msgfile
//  Warn          warnmsg lines
//  Stops         errstop and errstopi
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "tests/support/xaltest.h"

namespace {

// Provokes fatal stops, warnings and message-buffer writes, and checks where each text goes: unit
// 6, which is out.txt in the fixture's directory, standard error, or the depot texts errm1 and
// errm2. A stop closes the units, so reports are read back from the file, and a test that stops
// more than once has to reopen unit 6. lines_of splits a report so that fixed lines compare
// exactly and lines with times by pattern. The message buffer keeps its content between calls, so
// its tests clear it before adding lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream is(text);
  for (std::string l; std::getline(is, l);) v.push_back(l);
  return v;
}

// Pads to 256, the width at which the depot returns texts. s must not be longer, because the
// unsigned subtraction would wrap round to a huge count.
std::string padded(const std::string& s) { return s + std::string(256 - s.size(), ' '); }

// ---------------------------------------------------------------- report

using FatalReport = xaltest::FreshJob;

TEST_F(FatalReport, WritesTheReportLineByLine) {
  int st;
  xal::allocwork(1000, st);
  xal::meminit(0);
  int idx;
  // A request for 0 words counts too: the report below shows 2 requests and a high water of 25,
  // with 26 as the last used address.
  xal::getmem(0, idx);
  xal::getmem(25, idx);
  xal::mmark();
  // Opened only to show that a fatal report leaves the log on unit 8 untouched.
  xal::io::open(8, (dir / "log.txt").string());
  xal::io::write_line(8, "log start");

  ::testing::internal::CaptureStderr();
  // The blanks after the name and the message must disappear: the lines read "in jobparam **" and
  // " bad method".
  const auto t = xaltest::expect_termination([] { xal::fatalerr(3, "jobparam  ", "bad method  "); });
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(t.status, 1);
  EXPECT_EQ(t.text, "*** XAL Error Termination ***");

  const auto out = lines_of(read_file("out.txt"));
  // An assertion, not an expectation, because the checks below index the lines up to out[13].
  ASSERT_EQ(out.size(), 14u) << read_file("out.txt");
  const std::string rule(72, '=');
  EXPECT_EQ(out[0], padded("** Error no. 3 in jobparam **"));
  EXPECT_EQ(out[1], padded(" bad method"));
  EXPECT_EQ(out[2], rule);
  EXPECT_EQ(out[3], "");
  EXPECT_EQ(out[4], "Memory status:");
  EXPECT_EQ(out[5], " request number=   2 memory marks=  1 last used address=       26");
  EXPECT_EQ(out[6], " high water=       25 total available memory=     1000");
  EXPECT_EQ(out[7], "");
  // Times vary, so only the layout is checked: seven places, a point and two decimals for each
  // number.
  EXPECT_TRUE(std::regex_match(out[8], std::regex("Total CPU and elapsed time =[ 0-9]{7}\\.[0-9]{2}"
                                                  "[ 0-9]{7}\\.[0-9]{2} min")))
      << out[8];
  EXPECT_EQ(out[9], "");
  EXPECT_TRUE(std::regex_match(out[10], std::regex("Termination on [A-Z][a-z]{2} [A-Z][a-z]{2} "
                                                   "[ 0-9]{2} [ 0-9]{2}:[ 0-9]{2}:[ 0-9]{2} [0-9]{4}")))
      << out[10];
  EXPECT_EQ(out[11], rule);
  EXPECT_EQ(out[12], "");
  EXPECT_EQ(out[13], "*** XAL Error Termination ***");

  // Standard error gets a heading and the two error lines without padding, and neither the memory
  // status nor the times.
  EXPECT_EQ(err, "XAL Fatal Error:\n** Error no. 3 in jobparam **\n bad method\n");
  EXPECT_EQ(read_file("log.txt"), "log start\n") << "the log gets nothing of the report";
  EXPECT_EQ(xal::getchvalf("errm1"), padded("** Error no. 3 in jobparam **"));
  EXPECT_EQ(xal::getchvalf("errm2"), padded(" bad method"));
  EXPECT_FALSE(xal::io::is_open(6)) << "units are closed before the stop";
}

TEST_F(FatalReport, BeforeStartUpGoesToUnitZero) {
  // Unit 0 is standard error. The whole report, memory status included, must go there while
  // out.txt stays empty although unit 6 is open.
  xal::set_err_output_unit(0);
  ::testing::internal::CaptureStderr();
  xaltest::expect_termination([] { xal::fatalerr(1, "cmdline", "early"); });
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(read_file("out.txt"), "");
  EXPECT_NE(err.find("** Error no. 1 in cmdline **"), std::string::npos);
  EXPECT_NE(err.find("Memory status:"), std::string::npos);
  EXPECT_NE(err.find("*** XAL Error Termination ***"), std::string::npos);
}

TEST_F(FatalReport, FullCharacterTableStillReportsOnce) {
  int ni, nr, nc;
  xal::depot_counts(ni, nr, nc);
  // Fills the text table up to its limit, so that the report cannot store errm1. The failed store
  // is a fatal error in its own right and must not start a second report.
  for (int k = nc + 1; k <= xal::kMaxChvals; ++k) xal::setchval("t" + std::to_string(k), "x");
  const auto t = xaltest::expect_termination([] { xal::fatalerr(2, "scf", "diverged", 7, 0); });
  EXPECT_EQ(t.status, 1);
  const std::string out = output();
  // Position 0 shows that the original error from "scf" leads the output, not one from setchval.
  EXPECT_EQ(out.find("** Error no. 2 in scf **"), 0u);
  EXPECT_NE(out.find(" diverged parameters:7 0"), std::string::npos);
  // The first and the last match being the same means that the block was written once.
  EXPECT_EQ(out.find("Memory status:"), out.rfind("Memory status:"));
  EXPECT_NE(out.find("*** XAL Error Termination ***"), std::string::npos);
  EXPECT_FALSE(xal::chvalexf("errm1"));
}

TEST_F(FatalReport, RepeatedFatalErrorsEachReport) {
  // The re-entry guard is released when a report ends.
  for (int k = 1; k <= 2; ++k) {
    // The stop in the first round closed unit 6; the second report needs it open again.
    if (!xal::io::is_open(6)) xal::io::open(6, (dir / "out.txt").string());
    EXPECT_EQ(xaltest::expect_termination([k] { xal::fatalerr(k, "r", "m"); }).status, 1);
    EXPECT_EQ(xal::getchtrim("errm1"), "** Error no. " + std::to_string(k) + " in r **");
  }
}

// ---------------------------------------------------------------- second line

struct Line2Case {
  const char* msg;
  int n1, n2;
  const char* want;
};

class FatalLine2 : public xaltest::FreshJob, public ::testing::WithParamInterface<Line2Case> {};

// getchtrim removes only blanks at the end, so the leading blank that the report puts before the
// message stays visible here.
TEST_P(FatalLine2, MessageAndNumbers) {
  const Line2Case& c = GetParam();
  xaltest::expect_termination([&] { xal::fatalerr(1, "x", c.msg, c.n1, c.n2); });
  EXPECT_EQ(xal::getchtrim("errm2"), c.want);
}

// Both numbers are printed as soon as one of them is not zero: 0 and 5 give "parameters:0 5", and
// 0 and 0 give nothing. Trailing blanks of the message go but leading ones stay, so "  lead" ends
// up with three.
INSTANTIATE_TEST_SUITE_P(
    Cases, FatalLine2,
    ::testing::Values(Line2Case{"bad", 0, 0, " bad"}, Line2Case{"bad", 0, 5, " bad parameters:0 5"},
                      Line2Case{"bad   ", 12, 0, " bad parameters:12 0"},
                      Line2Case{"  lead", 0, 0, "   lead"},
                      Line2Case{"neg", -1, -20, " neg parameters:-1 -20"}));

// ---------------------------------------------------------------- message buffer

class MsgBuffer : public xaltest::FreshJob {};

// A line is taken only if the present size plus its length plus 2 is at most 10000; otherwise the
// whole line is dropped. From 9990, a line of 9 needs 10001 and is refused, while one of 8 fits
// and gives 9990 + 1 + 8 = 9999, the 1 being the line feed between lines.
TEST_F(MsgBuffer, AddKeepsTheLimit) {
  struct Step {
    std::size_t len;  // a line of this many 'a' (0: blank text)
    std::size_t content_after;
  };
  const std::vector<std::vector<Step>> runs = {
      {{9990, 9990}, {9, 9990}, {8, 9999}},  // 9990+9+2 > 10000, 9990+8+2 = 10000
      {{9998, 9998}},                        // into an empty buffer: 9998+2 fits
      {{9999, 0}},                           // 9999+2 does not
      {{3, 3}, {0, 4}, {2, 7}},              // a blank text adds a line feed only
      {{0, 0}, {3, 3}},                      // into an empty buffer it adds nothing
  };
  for (const auto& run : runs) {
    xal::msgclear();
    for (const Step& s : run) {
      // The three blanks at the end must not count: with them, the line of 9998 would exceed the
      // limit even in an empty buffer.
      xal::msgadd(s.len ? std::string(s.len, 'a') + "   " : std::string("    "));
      EXPECT_EQ(xal::msgcontent().size(), s.content_after) << "after a line of " << s.len;
    }
  }
  xal::msgclear();
  xal::msgadd("one");
  xal::msgadd("  ");
  xal::msgadd("  two  ");
  // The blank line survives as an empty one, and "two" keeps its leading blanks but loses the
  // trailing ones.
  EXPECT_EQ(xal::msgcontent(), "one\n\n  two");
}

TEST_F(MsgBuffer, WriteOnlyWhenNotBlank) {
  xal::msgclear();
  xal::msgwrite(6, "Heading");
  EXPECT_EQ(output(), "") << "a blank buffer writes nothing, not even the heading";
  xal::msgadd("first");
  xal::msgadd("second");
  xal::msgwrite(6, " Heading ");
  // The heading is written as given, its outer blanks included, between two empty lines, and the
  // buffer follows with a final line feed.
  EXPECT_EQ(output(), "\n Heading \n\nfirst\nsecond\n");
}

TEST_F(MsgBuffer, FileIsLoadedAndEmptied) {
  xal::io::open(20, (dir / "dry.txt").string());
  xal::io::write_line(20, "version 3.3");
  xal::io::write_line(20, "");
  xal::io::write_line(20, std::string(300, 'z'));
  ::testing::internal::CaptureStderr();
  // Loads the lines of the open unit into the buffer, each cut to 256 characters, repeats them on
  // standard error under the heading, and empties the file.
  xal::msgfile(20, "XAL dry run message:");
  const std::string err = ::testing::internal::GetCapturedStderr();
  const std::string want = "version 3.3\n\n" + std::string(256, 'z');
  EXPECT_EQ(xal::msgcontent(), want);
  EXPECT_EQ(err, "XAL dry run message:\n" + want + "\n");
  // Brings the file on disk up to date before it is read back by name.
  xal::io::flush(20);
  EXPECT_EQ(read_file("dry.txt"), "");
}

// ---------------------------------------------------------------- warnings

struct WarnCase {
  const char* heading;
  const char* msg;
  int n1, n2;
  const char* want;
};

class Warn : public xaltest::FreshJob, public ::testing::WithParamInterface<WarnCase> {};

TEST_P(Warn, TwoLines) {
  const WarnCase& c = GetParam();
  // Deliberately set to another unit, so that the 6 found afterwards can only have been put there
  // by warnmsg.
  xal::set_err_output_unit(0);
  xal::warnmsg(c.heading, c.msg, c.n1, c.n2);
  EXPECT_EQ(output(), c.want);
  EXPECT_EQ(xal::err_output_unit(), 6) << "set from \"iout\"";
}

// The rule for the numbers is that of the fatal report, but without the word "parameters:". Here
// too, leading blanks of the message stay and trailing ones go.
INSTANTIATE_TEST_SUITE_P(
    Cases, Warn,
    ::testing::Values(WarnCase{"readopt  ", "option value is missing,zero assumed", 3, 0,
                               "readopt\noption value is missing,zero assumed 3 0\n"},
                      WarnCase{"**WARNING** in SYMMETRY module", "  no symmetry   ", 0, 0,
                               "**WARNING** in SYMMETRY module\n  no symmetry\n"},
                      WarnCase{"h", "m", 0, -2, "h\nm 0 -2\n"}));

// ---------------------------------------------------------------- stops

using Stops = xaltest::FreshJob;

// errstop passes its status on with an empty text, yet still closes the units like a full fatal
// report.
TEST_F(Stops, ErrstopKeepsItsStatus) {
  const auto t = xaltest::expect_termination([] { xal::errstop(5); });
  EXPECT_EQ(t.status, 5);
  EXPECT_EQ(t.text, "");
  EXPECT_FALSE(xal::io::is_open(6));
}

// The name is cut to the given length, then to 12 characters, and set to the right in a field of
// 12. "allocate_long_" with length 14 prints as "allocate_lon", and "abcdef" with length 3 as
// "abc". The number of bytes is also 12 wide, and a negative one is printed as it is.
TEST_F(Stops, ErrstopiLine) {
  struct {
    int bytes, namelen;
    const char* name;
    const char* tail;
  } cases[] = {
      {1000, 6, "getmem", "        1000 bytes  in Subroutine       getmem"},
      {-8, 14, "allocate_long_", "          -8 bytes  in Subroutine allocate_lon"},
      {7, 3, "abcdef", "           7 bytes  in Subroutine          abc"},
  };
  for (const auto& c : cases) {
    // Each stop closes unit 6. The reopened file has to start empty, because every round expects
    // exactly two lines.
    if (!xal::io::is_open(6)) xal::io::open(6, (dir / "out.txt").string());
    const auto t = xaltest::expect_termination([&] { xal::errstopi(c.bytes, c.namelen, c.name); });
    EXPECT_EQ(t.status, 9);
    const auto out = lines_of(read_file("out.txt"));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], "");
    EXPECT_EQ(out[1], std::string("  ***ERROR*** Unable to allocate ") + c.tail);
  }
}

}  // namespace
