// Clocks and date text.
//  DateText   the 24-character layout on known dates, invalid dates
//  Weekday    dayname against the C++ calendar over four centuries
//  Leap       leapyr
//  WallClock  wallsecs across clock wrap-rounds (a replaced clock)
//  CpuClock   cpusecs grows with work
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "framework/timers.h"

namespace {

// ---------------------------------------------------------------- date text

struct DateCase {
  int y, mo, d, h, mi, s;
  const char* want;
};

class DateText : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateText, Layout) {
  const DateCase& c = GetParam();
  EXPECT_EQ(xal::datetxt_of(c.y, c.mo, c.d, c.h, c.mi, c.s), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DateText,
    ::testing::Values(DateCase{2008, 2, 29, 9, 5, 7, "Fri Feb 29  9: 5: 7 2008"},
                      DateCase{2000, 1, 1, 0, 0, 0, "Sat Jan  1  0: 0: 0 2000"},
                      DateCase{1999, 12, 31, 23, 59, 59, "Fri Dec 31 23:59:59 1999"},
                      DateCase{1900, 3, 1, 12, 30, 0, "Thu Mar  1 12:30: 0 1900"},
                      DateCase{1900, 2, 29, 1, 2, 3, "??? Feb 29  1: 2: 3 1900"},
                      DateCase{2023, 13, 1, 1, 2, 3, "??? ???  1  1: 2: 3 2023"},
                      DateCase{2023, 4, 31, 1, 2, 3, "??? Apr 31  1: 2: 3 2023"},
                      DateCase{2023, 0, 0, 1, 2, 3, "??? ???  0  1: 2: 3 2023"}));

TEST(DateTextNow, TwentyFourCharactersTailKept) {
  const std::string now = xal::datetxt();
  EXPECT_TRUE(std::regex_match(now, std::regex("(Sat|Sun|Mon|Tue|Wed|Thu|Fri) [A-Z][a-z]{2} "
                                               "[ 0-9]{2} [ 0-9]{2}:[ 0-9]{2}:[ 0-9]{2} [0-9]{4}")))
      << now;
  // The string is longer than the layout, so the last six marks show whether the call writes past
  // character 24.
  std::string text(30, '#');
  xal::datetxt(text);
  EXPECT_EQ(text.size(), 30u);
  EXPECT_EQ(text.substr(24), "######");
  // The two calls read the time separately and their seconds may differ, so just the weekday is
  // compared.
  EXPECT_EQ(text.substr(0, 3), now.substr(0, 3));
}

// ---------------------------------------------------------------- weekday

TEST(Weekday, AgreesWithTheCalendar) {
  using namespace std::chrono;
  // Indexed by c_encoding(), which counts from Sunday = 0.
  static const char* names[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  int bad = 0;
  // Runs through Dec 31, 2200. ADD_FAILURE does not end the test, so the count of bad days stops
  // the loop after five reports.
  for (sys_days d = sys_days(year{1800} / 1 / 1); d < sys_days(year{2201} / 1 / 1) && bad < 5;
       d += days{1}) {
    const year_month_day ymd(d);
    const std::string want = names[weekday(d).c_encoding()];
    const std::string got = xal::dayname(unsigned(ymd.month()), unsigned(ymd.day()), int(ymd.year()));
    if (got != want) {
      ++bad;
      ADD_FAILURE() << int(ymd.year()) << "-" << unsigned(ymd.month()) << "-" << unsigned(ymd.day())
                    << ": " << got << " vs " << want;
    }
  }
}

// ---------------------------------------------------------------- leap years

TEST(Leap, Years) {
  // Century years are leap only when divisible by 400: 2000 and 1600 are, 1900 and 2100 are not.
  const struct {
    int y;
    bool leap;
  } cases[] = {{1900, false}, {2000, true}, {2004, true}, {2100, false}, {2023, false}, {1600, true}};
  for (const auto& c : cases) EXPECT_EQ(xal::leapyr(c.y), c.leap) << c.y;
}

// ---------------------------------------------------------------- elapsed clock

struct WrapCase {
  const char* why;
  std::vector<std::int64_t> counts;  // clock counts read by successive calls
  double want;                       // the last call's result
};

class WallClock : public ::testing::TestWithParam<WrapCase> {
 protected:
  // The replaced clock refers to locals of the test body, so it must be gone before a later test
  // reads the time.
  void TearDown() override { xal::set_system_clock({}); }
};

TEST_P(WallClock, CountsAcrossWraps) {
  const WrapCase& c = GetParam();
  // The clock reads this index by reference and the loop below advances it, so repeated reads
  // within one wallsecs call see the same count.
  std::size_t i = 0;
  // 1000 counts per second, period 10 s: the wrap threshold is 10 counts.
  xal::set_system_clock([&] { return xal::ClockReading{c.counts[i], 1000, 10000}; });
  double t = -1.0;
  for (i = 0; i < c.counts.size(); ++i) t = xal::wallsecs();
  EXPECT_NEAR(t, c.want, 1e-9) << c.why;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WallClock,
    ::testing::Values(WrapCase{"first call is zero", {4321}, 0.0},
                      WrapCase{"plain progress", {1000, 3500}, 2.5},
                      WrapCase{"wrap adds one period", {9990, 5}, 0.015},
                      WrapCase{"small step back is no wrap", {9990, 9985}, -0.005},
                      WrapCase{"step back of exactly rate/100 is no wrap", {9990, 9980}, -0.010},
                      WrapCase{"step back of rate/100 + 1 wraps", {9990, 9979}, 9.989},
                      WrapCase{"two wraps", {9000, 1000, 9000, 500}, 11.5}));

TEST(WallClockDefault, StartsAtZeroAndGrows) {
  // Setting the clock also restarts the elapsed time, so the next call gives about zero whatever
  // ran before.
  xal::set_system_clock({});
  const double a = xal::wallsecs();
  double b;
  xal::wallsecs(b);
  EXPECT_NEAR(a, 0.0, 1e-3);
  EXPECT_GE(b, a);
}

TEST(CpuClock, GrowsWithWork) {
  const double a = xal::cpusecs();
  // volatile keeps the compiler from dropping the loop, whose result is not used; without the work
  // the strict comparison below could fail.
  volatile double x = 0;
  for (int i = 0; i < 20000000; ++i) x = x + std::sqrt(double(i));
  double b;
  xal::cpusecs(b);
  EXPECT_GT(b, a);
}

TEST(HostShell, EightyCharacters) {
  // Starts empty, so the call itself must bring the text to 80 characters.
  std::string t;
  xal::hostshell(t);
  EXPECT_EQ(t.size(), 80u);
  EXPECT_NE(t[0], ' ');
}

}  // namespace
