/*
 * Decides whether an output line matches its expected line. compare_line cuts both lines into
 * pieces with split, which asks number_at at each position whether a number starts there, then
 * walks the two lists in step and returns the first difference as a message with its column.
 * Decimal values come from to_number, which also serves callers that hold a single token.
 * tolerance_for picks the tolerance to pass in, and drop_step_timings thins whole line lists
 * before they are paired. No state is kept between calls.
 */
#include "tests/jobs/golden.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>

namespace golden {

std::optional<double> to_number(std::string tok) {
  for (char& c : tok)
    if (c == 'D' || c == 'd') c = 'E';
  if (tok.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(tok.c_str(), &end);
  // The end test rejects trailing characters ("1.5x"), ERANGE a value outside the range of a
  // double, and isfinite the words inf and nan, which strtod would take.
  if (end == tok.c_str() || *end != '\0' || errno == ERANGE || !std::isfinite(v))
    return std::nullopt;
  return v;
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

struct Piece {
  bool number = false;
  std::string lead;  // blanks before a number
  std::string text;  // the text, or the number as printed
  bool integer = false;
  int decimals = 0;
  char exponent = 0;  // 'E', 'D', ... as printed; 0 without
  double value = 0;
  std::size_t width() const { return lead.size() + text.size(); }
};

// Length of the number starting at s[i], or 0. A number does not start
// inside a word ("H2O", "d6", "x_1") nor after a point; a sign may follow
// a digit (fields run together).
std::size_t number_at(std::string_view s, std::size_t i, Piece& p) {
  const char prev = i > 0 ? s[i - 1] : ' ';
  if (is_alpha(prev) || prev == '_' || prev == '.') return 0;
  std::size_t k = i;
  if (s[k] == '-' || s[k] == '+') {
    ++k;
  } else if (is_digit(prev)) {
    // Without a sign, a digit after a digit is the middle of a number; "1.50-2.25" still gives
    // 1.50 and then -2.25.
    return 0;
  }
  std::size_t digits = 0;
  while (k < s.size() && is_digit(s[k])) ++k, ++digits;
  p.integer = true;
  p.decimals = 0;
  if (k < s.size() && s[k] == '.') {
    p.integer = false;
    ++k;
    while (k < s.size() && is_digit(s[k])) ++k, ++digits, ++p.decimals;
  }
  if (digits == 0) return 0;
  p.exponent = 0;
  if (k < s.size() && (s[k] == 'E' || s[k] == 'e' || s[k] == 'D' || s[k] == 'd')) {
    std::size_t e = k + 1;
    if (e < s.size() && (s[e] == '-' || s[e] == '+')) ++e;
    // The letter joins the number only with a digit behind it: "1.5E" is 1.5 followed by the text
    // "E".
    if (e < s.size() && is_digit(s[e])) {
      while (e < s.size() && is_digit(s[e])) ++e;
      p.exponent = s[k];
      p.integer = false;
      k = e;
    }
  }
  p.text = std::string(s.substr(i, k - i));
  // An integer is compared as text and its value stays 0, so it may have more digits than a double
  // can hold.
  if (!p.integer) {
    const auto v = to_number(p.text);
    if (!v) return 0;  // beyond a double: compared as text
    p.value = *v;
  }
  return k - i;
}

std::vector<Piece> split(std::string_view s) {
  std::vector<Piece> out;
  Piece text;
  std::size_t i = 0;
  while (i < s.size()) {
    // Fresh on each round, because number_at writes into it even when it returns 0.
    Piece num;
    const std::size_t n = number_at(s, i, num);
    if (n == 0) {
      text.text += s[i++];
      continue;
    }
    num.number = true;
    // Blanks at the end of the text move to the number: "E =  -1.50" gives the text "E =" and a
    // number of width 7. No character is lost, so the widths add up to the line's length, which
    // compare_line needs for its columns.
    const std::size_t keep = text.text.find_last_not_of(' ') + 1;  // npos + 1 == 0
    num.lead = text.text.substr(keep);
    text.text.erase(keep);
    if (!text.text.empty()) out.push_back(text);
    text = Piece{};
    out.push_back(num);
    i += n;
  }
  if (!text.text.empty()) out.push_back(text);
  return out;
}

// The number as printed without the minus of a zero.
std::string unsigned_zero(const Piece& p) {
  return p.value == 0 && !p.text.empty() && p.text[0] == '-' ? p.text.substr(1) : p.text;
}

std::string fmt(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.3g", v);
  return b;
}

}  // namespace

std::optional<std::string> compare_line(std::string_view want, std::string_view got, double tol) {
  if (want == got) return std::nullopt;
  const std::vector<Piece> w = split(want), g = split(got);
  std::size_t col = 1;  // where the expected field starts
  for (std::size_t k = 0; k < w.size() || k < g.size(); ++k) {
    if (k > 0 && k <= w.size()) col += w[k - 1].width();
    const std::string at = "column " + std::to_string(col) + ": ";
    if (k >= w.size() || k >= g.size())
      return at + (k >= w.size() ? "more" : "fewer") + " fields than expected";
    const Piece& a = w[k];
    const Piece& b = g[k];
    if (a.number != b.number) return at + "text and number differ";
    if (!a.number) {
      if (a.text != b.text) return at + "text differs";
      continue;
    }
    if (a.integer != b.integer) return at + "integer and decimal differ";
    if (a.integer) {
      if (a.width() != b.width()) return at + "width differs";
      if (a.text != b.text) return at + "integer differs";
      continue;
    }
    const bool zeros = a.value == 0 && b.value == 0;
    // "-0.00" against "0.00" is 5 columns against 4, yet 4 against 4 without the minus.
    const bool width_ok = a.width() == b.width() ||
                          (zeros && unsigned_zero(a).size() + a.lead.size() ==
                                        unsigned_zero(b).size() + b.lead.size());
    if (!width_ok) return at + "width differs";
    if (a.decimals != b.decimals || a.exponent != b.exponent) return at + "number form differs";
    // Equal values are not enough here: "0.10E+01" and "1.00E+00" agree in width, decimals and
    // exponent letter, but differ in digits.
    if (tol == 0) {
      if (unsigned_zero(a) != unsigned_zero(b)) return at + "digits differ (exact)";
      continue;
    }
    const double diff = std::abs(a.value - b.value);
    if (!(diff <= tol))
      return at + "difference " + fmt(diff) + " above tolerance " + fmt(tol);
  }
  return std::nullopt;
}

double tolerance_for(std::string_view line, const std::vector<LineTolerance>& patterns,
                     double fallback) {
  const std::string l(line);
  for (const auto& p : patterns)
    if (std::regex_search(l, std::regex(p.regex))) return p.tol;
  return fallback;
}

std::vector<std::string> drop_step_timings(const std::vector<std::string>& lines) {
  const std::string rule(72, '=');
  std::vector<std::string> kept;
  const std::size_t n = lines.size();
  for (std::size_t i = 0; i < n; ++i) {
    // i: the empty line before the rule; the block ends at the empty line after the closing rule.
    if (lines[i].empty() && i + 2 < n && lines[i + 1] == rule && lines[i + 2].starts_with("Program step = ")) {
      // At most three lines may stand between the step line and the closing rule; a longer run is
      // ordinary output and is kept.
      std::size_t k = i + 3;
      while (k < n && k < i + 6 && lines[k] != rule) ++k;
      if (k < n && lines[k] == rule && (k + 1 == n || lines[k + 1].empty())) {
        // Moves to the empty line after the block, so both empty lines go with it; the loop's ++i
        // then steps past.
        i = std::min(k + 1, n - 1);
        continue;
      }
    }
    kept.push_back(lines[i]);
  }
  return kept;
}

}  // namespace golden
