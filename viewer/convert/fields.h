// Number fields of the viewer file as the converter writes them.
#pragma once
#include <charconv>
#include <cstdio>
#include <string>

namespace xalconv {

// A float field: the value rounded to a float, in the shortest text that
// gives that float back.
inline std::string g9(double v) {
  char b[40];
  const auto r = std::to_chars(b, b + sizeof b, float(v));
  return std::string(b, r.ptr);
}

// A double field, all 17 digits.
inline std::string g17(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.17g", v);
  return b;
}

// A double field read from printed text: the shortest text that gives the
// value back.
inline std::string gshort(double v) {
  char b[40];
  const auto r = std::to_chars(b, b + sizeof b, v);
  return std::string(b, r.ptr);
}

}  // namespace xalconv
