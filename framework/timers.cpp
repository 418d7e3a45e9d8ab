// CPU and elapsed clocks, date text, host name.
#include "framework/timers.h"

#include <unistd.h>

#include <chrono>
#include <climits>
#include <ctime>

#include "framework/fortfmt.h"
#include "framework/textutil.h"

namespace xal {

double cpusecs() {
  timespec ts{};
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) != 0) return 0.0;
  return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
}
void cpusecs(double& t) { t = cpusecs(); }

namespace {

// Steady clock in microseconds; its count never wraps in practice.
ClockReading steady_reading() {
  using namespace std::chrono;
  const auto us = duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
  return {static_cast<std::int64_t>(us), 1000000, INT64_MAX};
}

std::function<ClockReading()> sysclock;  // empty: the steady clock

struct WallState {
  bool started = false;
  double start = 0.0;         // seconds at the first call
  std::int64_t last = 0;      // last count seen
  std::int64_t threshold = 0; // a fall-back beyond this many counts is a wrap
  double period = 0.0;        // seconds per wrap of the count
  double accumulated = 0.0;   // seconds of the wraps seen
} wall;

ClockReading read_clock() { return sysclock ? sysclock() : steady_reading(); }

}  // namespace

void set_system_clock(std::function<ClockReading()> clock) {
  sysclock = std::move(clock);
  wall = WallState{};
}

double wallsecs() {
  const ClockReading r = read_clock();
  if (!wall.started) {
    wall.started = true;
    wall.start = double(r.count) / double(r.rate);
    wall.last = r.count;
    wall.threshold = r.rate / 100;
    wall.period = double(r.max) / double(r.rate);
    wall.accumulated = 0.0;
  }
  if (r.count < wall.last - wall.threshold) wall.accumulated += wall.period;
  wall.last = r.count;
  return wall.accumulated - wall.start + double(r.count) / double(r.rate);
}
void wallsecs(double& t) { t = wallsecs(); }

bool leapyr(int year) { return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0); }

namespace {

constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr const char* kDays = "SatSunMonTueWedThuFri";
constexpr const char* kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";

int month_length(int month, int year) {
  return month == 2 && leapyr(year) ? 29 : kMonthDays[month - 1];
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Leap years among 1..y (for y < 1, minus those among y+1..0).
std::int64_t leaps_through(std::int64_t y) {
  return floor_div(y, 4) - floor_div(y, 100) + floor_div(y, 400);
}

// Days of the whole years a..b (none when b < a).
std::int64_t year_days(std::int64_t a, std::int64_t b) {
  if (b < a) return 0;
  return 365 * (b - a + 1) + leaps_through(b) - leaps_through(a - 1);
}

}  // namespace

std::string dayname(int month, int day, int year) {
  if (month < 1 || month > 12 || day < 1 || day > month_length(month, year)) return "???";
  // Days counted from Saturday, 1 January 2000, forwards or backwards.
  int entry;
  if (year >= 2000) {
    std::int64_t d = year_days(2000, std::int64_t(year) - 1) + day - 1;
    for (int m = 1; m < month; ++m) d += month_length(m, year);
    entry = static_cast<int>(d % 7);
  } else {
    std::int64_t r = year_days(std::int64_t(year) + 1, 1999) + (month_length(month, year) - day);
    for (int m = month + 1; m <= 12; ++m) r += month_length(m, year);
    entry = 6 - static_cast<int>(r % 7);
  }
  return std::string(kDays + 3 * entry, 3);
}

std::string datetxt_of(int year, int month, int day, int hour, int minute, int second) {
  const std::string mon = month >= 1 && month <= 12 ? std::string(kMonths + 3 * (month - 1), 3) : "???";
  return dayname(month, day, year) + " " + mon + " " + fmt::I(day, 2) + " " + fmt::I(hour, 2) + ":" +
         fmt::I(minute, 2) + ":" + fmt::I(second, 2) + " " + fmt::I(year, 4);
}

std::string datetxt() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return datetxt_of(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

void datetxt(std::string& text) {
  if (text.size() < 24) text.resize(24, ' ');
  text.replace(0, 24, datetxt());
}

void hostshell(std::string& text) {
  char buf[256] = {};
  if (::gethostname(buf, sizeof buf - 1) != 0) buf[0] = '\0';
  text = pad(buf, 80);
}

}  // namespace xal
