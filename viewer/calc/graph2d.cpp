/*
 * Formats text into strings of the exact length needed and chooses round axis steps.
 */
#include "viewer/calc/graph2d.h"

#include <cstdarg>
#include <cstdio>

namespace orvane {

std::string strf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  // The measuring pass uses up ap, so the writing pass needs its own copy.
  va_list aq;
  va_copy(aq, ap);
  const int n = std::vsnprintf(nullptr, 0, fmt, ap);
  va_end(ap);
  std::string s;
  if (n > 0) {
    // The extra byte takes the terminating null and is cut off again below.
    s.resize(std::size_t(n) + 1);
    std::vsnprintf(s.data(), s.size(), fmt, aq);
    s.resize(std::size_t(n));
  }
  va_end(aq);
  return s;
}

int minor_tick_step(int n0, double span) {
  int n = n0;
  if (n < 1) return 0;
  const long s = long(span);
  // Rounds down to whole hundreds: span 500 with n = 8 gives 62, hence 0, and n drops to 5 before
  // the step becomes 100.
  long d = 100 * ((s / n) / 100);
  while (d == 0 && n > 1) {
    --n;
    d = 100 * ((s / n) / 100);
  }
  return int(d);
}

}  // namespace orvane
