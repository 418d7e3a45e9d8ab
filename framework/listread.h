// List-directed (free-format) reading of one record: blanks and commas
// separate values, "/" ends the record, D or E exponents, n*value repeats,
// a lone comma between commas is a null value (the variable keeps its value).
// A real beyond the range of a double (1e309) cannot be read, like "nan".
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace xal {

class ListReader {
 public:
  explicit ListReader(std::string_view record);
  // Each returns 0 on success, -1 when the record has no further value
  // (end or "/"), 1 when the next value cannot be read as the type asked.
  // A null value returns 0 and leaves `v` unchanged. A value that cannot be
  // read is consumed all the same.
  int next_int(int& v);
  int next_int64(std::int64_t& v);
  int next_real(double& v);
  // Undelimited strings end at a blank, comma or "/"; quoted strings take
  // ' or " with doubled quotes inside.
  int next_string(std::string& v);
  bool at_end();
  std::size_t position() const { return pos_; }

 private:
  // Next value text; false at the end of the record. `null` for a null
  // value, `quoted_` when the value was a quoted string.
  bool next_token(std::string& tok, bool& null);
  bool scan_token(std::string& tok, bool& null, bool& quoted);
  std::string_view rec_;
  std::size_t pos_ = 0;
  int repeat_left_ = 0;
  std::string repeat_tok_;
  bool repeat_null_ = false;
  bool repeat_quoted_ = false;
  bool quoted_ = false;
  bool ended_ = false;
};

// Parses a whole text as one number (free form, D/E exponents, surrounding
// blanks allowed). Return true when the text is exactly one number.
bool parse_int(std::string_view s, int& v);
bool parse_real(std::string_view s, double& v);

// A Fortran quoted string starting at s[pos] (its quote character, ' or
// "): appends its text to `text`, a doubled quote read as one quote, and
// moves pos past the closing quote (to the end when there is none). False
// when the string is not closed.
bool scan_quoted(std::string_view s, std::size_t& pos, std::string& text);

}  // namespace xal
