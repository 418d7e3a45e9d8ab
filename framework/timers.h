// CPU and elapsed clocks, date text.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace xal {

double cpusecs();
void cpusecs(double& t);
double wallsecs();
void wallsecs(double& t);
// The 24-character date text of the current local time.
std::string datetxt();
// Writes that text over the first 24 characters of `text` (extended to 24
// when shorter); later characters stay unchanged.
void datetxt(std::string& text);
// The date text of a given local time (tests and the routine itself).
std::string datetxt_of(int year, int month, int day, int hour, int minute, int second);
bool leapyr(int year);
std::string dayname(int month, int day, int year);
// The host name from gethostname(), blank-padded to 80 characters (blank
// when it cannot be read).
void hostshell(std::string& text);

// The system clock behind wallsecs: count, rate and maximum count.
struct ClockReading {
  std::int64_t count, rate, max;
};
// Replaces the system clock (tests); an empty function restores it.
// Resets the elapsed-time state, so the next wallsecs call starts anew.
void set_system_clock(std::function<ClockReading()> clock);

}  // namespace xal
