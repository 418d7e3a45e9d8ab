// Text helpers on blank-padded texts. Positions given to and returned by the
// routines count from 1; a length n means the first n characters (at most
// the text's size).
#include "framework/textutil.h"

#include <algorithm>

#include "framework/fatal.h"

namespace xal {

namespace {

// The sign test comes before the cast: a negative n turned into size_t would be huge and select
// the whole text.
std::size_t span_of(const std::string_view s, int n) {
  return n <= 0 ? 0 : std::min<std::size_t>(s.size(), std::size_t(n));
}

// Plain range tests keep this independent of the locale; bytes outside A-Z pass through unchanged.
char to_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
char to_upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

}  // namespace

void lowcase(std::string& s, int n) {
  const std::size_t m = span_of(s, n);
  for (std::size_t i = 0; i < m; ++i) s[i] = to_lower(s[i]);
}
void lowerc(std::string& s, int n) { lowcase(s, n); }

void upcase(std::string& s, int n) {
  const std::size_t m = span_of(s, n);
  for (std::size_t i = 0; i < m; ++i) s[i] = to_upper(s[i]);
}

// The result serves both as position and as trimmed length: "ab  " with n = 4 gives 2, and a blank
// or empty stretch gives 0.
int lastnb(std::string_view s, int n) {
  // i runs one above the index, so the unsigned counter stops at 0 instead of wrapping.
  for (std::size_t i = span_of(s, n); i > 0; --i)
    if (s[i - 1] != ' ') return int(i);
  return 0;
}
int nblen(std::string_view s, int n) { return lastnb(s, n); }

// Only the first `len` characters are meaningful afterwards: "  ab" with n = 4 becomes "abab" with
// len = 2.
void leftjust(std::string& s, int n, int& len) {
  const std::size_t m = span_of(s, n);
  std::size_t b = 0;
  while (b < m && s[b] == ' ') ++b;
  if (b == m) {  // all blank (or nothing to look at)
    len = 0;
    return;
  }
  // Characters after the moved stretch keep their old values.
  std::copy(s.begin() + std::ptrdiff_t(b), s.begin() + std::ptrdiff_t(m), s.begin());
  len = int(m - b);
}

// Unlike the other in-place helpers, this one grows a text shorter than n; characters past n stay.
void blankfill(std::string& s, int n) {
  if (n <= 0) return;
  if (s.size() < std::size_t(n)) s.resize(std::size_t(n), ' ');
  std::fill(s.begin(), s.begin() + n, ' ');
}

void cutbslash(std::string& s, int n) {
  const std::size_t m = span_of(s, n);
  const std::size_t slash = std::string_view(s).substr(0, m).rfind('/');
  // Index of the first character to blank: "dir/file" with n = 8 keeps 4 characters, and the size
  // stays 8.
  const std::size_t keep = slash == std::string::npos ? 0 : slash + 1;
  std::fill(s.begin() + std::ptrdiff_t(keep), s.begin() + std::ptrdiff_t(m), ' ');
}

void Basename(std::string_view path, int ignored, std::string& name, int& len) {
  // At most 256 characters of the path up to its last non-blank one.
  const std::string r = rtrim(path);
  name = ltrim(std::string_view(r).substr(0, std::min<std::size_t>(r.size(), 256)));
  const int n = int(name.size());
  const std::size_t slash = name.rfind('/');
  const int p = slash == std::string::npos ? 0 : int(slash) + 1;
  // Catches both cases at once: a blank path has p = n = 0, and "dir/" has p = n = 4.
  if (p >= n) fatalerr(1, "Basename", "Empty basename: " + name, 0, 0);
  const std::size_t dot = name.rfind('.');
  // The dot counts only after the last slash: "a.b/c" has its dot at position 2 and p = 4, so it
  // stays whole, while "a/b.c" becomes "a/b".
  if (dot != std::string::npos && int(dot) + 1 > p) name.resize(dot);
  len = int(name.size());
}

std::string rtrim(std::string_view s) {
  const auto e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

std::string ltrim(std::string_view s) {
  const auto b = s.find_first_not_of(' ');
  // The npos test is needed because substr throws when it starts beyond the end.
  return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}

std::string trim(std::string_view s) { return ltrim(rtrim(s)); }

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = to_lower(c);
  return r;
}

std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = to_upper(c);
  return r;
}

std::string pad(std::string_view s, std::size_t n) {
  std::string r(s.substr(0, std::min(n, s.size())));
  r.resize(n, ' ');
  return r;
}

}  // namespace xal
