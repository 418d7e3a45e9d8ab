// List-directed reading of one record.
#include "framework/listread.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace xal {
namespace {

// A newline is not a blank here, so one left inside a record becomes part of a value.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The whole text must be one optional sign and digits; v is written only on success. Digits are
// read as unsigned, for which from_chars takes no minus sign, so "+-5" fails.
bool int_text(std::string_view s, std::int64_t& v) {
  if (s.empty()) return false;
  bool neg = false;
  if (s[0] == '+' || s[0] == '-') {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return false;
  std::uint64_t u = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), u);
  if (ec != std::errc() || p != s.data() + s.size()) return false;
  // The negative range reaches one further: 9223372036854775808 is accepted only after a minus
  // sign.
  const std::uint64_t lim = neg ? std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1
                                : std::uint64_t(std::numeric_limits<std::int64_t>::max());
  if (u > lim) return false;
  // Subtracting in unsigned arithmetic wraps instead of overflowing, so the most negative value
  // converts too; u = 5 becomes 2^64 - 5, which reads back as -5.
  v = neg ? std::int64_t(0 - u) : std::int64_t(u);
  return true;
}

// [sign] (digits [. [digits]] | . digits) [(E|D|e|d) [sign] digits]
bool real_text(std::string_view s, double& v) {
  // The text is checked by hand and rebuilt in t because strtod knows no D exponent, needs a
  // terminating zero and would also accept "inf", "nan" and hexadecimal. "1.5D-3" reaches it as
  // "1.5e-3".
  std::string t;
  std::size_t i = 0, n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-')) t.push_back(s[i++]);
  std::size_t mant = 0;
  while (i < n && digit(s[i])) t.push_back(s[i++]), ++mant;
  if (i < n && s[i] == '.') {
    t.push_back(s[i++]);
    while (i < n && digit(s[i])) t.push_back(s[i++]), ++mant;
  }
  // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." and
  // "+" fail.
  if (mant == 0) return false;
  if (i < n) {
    char c = s[i];
    if (c != 'e' && c != 'E' && c != 'd' && c != 'D') return false;
    t.push_back('e');
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) t.push_back(s[i++]);
    std::size_t ed = 0;
    while (i < n && digit(s[i])) t.push_back(s[i++]), ++ed;
    if (ed == 0 || i != n) return false;
  }
  char* end = nullptr;
  double x = std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size() || !std::isfinite(x)) return false;  // 1e309 is no number
  v = x;
  return true;
}

}  // namespace

// Only a view is kept, so the characters of the record must outlive the reader.
ListReader::ListReader(std::string_view record) : rec_(record) {}

bool ListReader::scan_token(std::string& tok, bool& null, bool& quoted) {
  tok.clear();
  null = false;
  quoted = false;
  while (pos_ < rec_.size() && blank(rec_[pos_])) ++pos_;
  // pos_ stays on the "/", and ended_ makes later calls stop here for good.
  if (pos_ >= rec_.size() || rec_[pos_] == '/') {
    ended_ = true;
    return false;
  }
  // In "1,,2" the first comma is eaten along with the 1, so the second one arrives here as a null
  // value. In "1," nothing follows the eaten comma, and the record simply ends.
  if (rec_[pos_] == ',') {  // a comma with no value before it
    ++pos_;
    null = true;
    return true;
  }
  // Optional repeat count r* before the value.
  std::size_t j = pos_;
  while (j < rec_.size() && digit(rec_[j])) ++j;
  // Zero means no repeat count was given. For "3*1.5" rep becomes 3 and pos_ moves to the "1".
  int rep = 0;
  if (j > pos_ && j < rec_.size() && rec_[j] == '*') {
    std::int64_t r = 0;
    // A bad count (0*5) stays part of the value, which then reads as text.
    if (int_text(rec_.substr(pos_, j - pos_), r) && r >= 1 && r <= 1000000000) {
      rep = int(r);
      pos_ = j + 1;
    }
  }
  auto sep = [&](std::size_t k) { return k >= rec_.size() || blank(rec_[k]) || rec_[k] == ',' || rec_[k] == '/'; };
  if (rep > 0 && sep(pos_)) {
    null = true;  // r* : r null values
  } else if (pos_ < rec_.size() && (rec_[pos_] == '\'' || rec_[pos_] == '"')) {
    quoted = true;
    scan_quoted(rec_, pos_, tok);  // an open string runs to the end of the record
  } else {
    while (!sep(pos_)) tok.push_back(rec_[pos_++]);
  }
  // Eat the separator: blanks and at most one comma; "/" stays for later.
  while (pos_ < rec_.size() && blank(rec_[pos_])) ++pos_;
  if (pos_ < rec_.size() && rec_[pos_] == ',') ++pos_;
  // This call delivers the first copy itself, so "3*1.5" leaves two for next_token to hand out.
  if (rep > 1) {
    repeat_left_ = rep - 1;
    repeat_tok_ = tok;
    repeat_null_ = null;
    repeat_quoted_ = quoted;
  }
  return true;
}

bool ListReader::next_token(std::string& tok, bool& null) {
  // Pending copies come before the ended_ test and without moving pos_, which already lies behind
  // the repeated value.
  if (repeat_left_ > 0) {
    --repeat_left_;
    tok = repeat_tok_;
    null = repeat_null_;
    quoted_ = repeat_quoted_;
    return true;
  }
  if (ended_) return false;
  return scan_token(tok, null, quoted_);
}

int ListReader::next_int64(std::int64_t& v) {
  std::string tok;
  bool null = false;
  if (!next_token(tok, null)) return -1;
  if (null) return 0;
  std::int64_t x = 0;
  // A quoted '12' is refused as a number even though its text would parse; quoted_ is remembered
  // for repeated copies as well.
  if (quoted_ || !int_text(tok, x)) return 1;
  v = x;
  return 0;
}

int ListReader::next_int(int& v) {
  // x starts from v so that a null value, which leaves x alone, writes the old v back.
  std::int64_t x = v;
  int rc = next_int64(x);
  if (rc != 0) return rc;
  if (x < std::numeric_limits<int>::min() || x > std::numeric_limits<int>::max()) return 1;
  v = int(x);
  return 0;
}

int ListReader::next_real(double& v) {
  std::string tok;
  bool null = false;
  if (!next_token(tok, null)) return -1;
  if (null) return 0;
  double x = 0;
  if (quoted_ || !real_text(tok, x)) return 1;
  v = x;
  return 0;
}

// Any value will do as text, so 1 is never returned, and a string with no closing quote is
// accepted too.
int ListReader::next_string(std::string& v) {
  std::string tok;
  bool null = false;
  if (!next_token(tok, null)) return -1;
  if (null) return 0;
  v = std::move(tok);
  return 0;
}

// Looks ahead without changing the reader. A waiting comma counts as a further value, since it
// would be read as null.
bool ListReader::at_end() {
  if (repeat_left_ > 0) return false;
  if (ended_) return true;
  std::size_t k = pos_;
  while (k < rec_.size() && blank(rec_[k])) ++k;
  return k >= rec_.size() || rec_[k] == '/';
}

bool parse_int(std::string_view s, int& v) {
  std::int64_t x = 0;
  if (!int_text(trim(s), x)) return false;
  if (x < std::numeric_limits<int>::min() || x > std::numeric_limits<int>::max()) return false;
  v = int(x);
  return true;
}

bool parse_real(std::string_view s, double& v) { return real_text(trim(s), v); }

// pos must already be on the opening quote. Only that same character closes or doubles, so 'it''s'
// gives it's and a double quote inside it is plain text.
bool scan_quoted(std::string_view s, std::size_t& pos, std::string& text) {
  const char q = s[pos++];
  while (pos < s.size()) {
    if (s[pos] != q) {
      text.push_back(s[pos++]);
    } else if (pos + 1 < s.size() && s[pos + 1] == q) {
      text.push_back(q);
      pos += 2;
    } else {
      ++pos;
      return true;
    }
  }
  return false;
}

}  // namespace xal
