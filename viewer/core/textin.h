// Line and field reading of Orvane's text formats.
//
// LineSource reads as the formats prescribe: at most size - 1 characters at
// a time, so a longer line arrives as several lines; a line keeps its line
// end. A line can be given back, to be read again as the next one.
// Scan reads fields as free-format conversions do: numbers as strtod and
// strtol read them (leading blanks skipped), words as blank-free runs.
#pragma once
#include <cstddef>
#include <iostream>
#include <istream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>

namespace orvane {

class LineSource {
 public:
  explicit LineSource(std::istream& in) : in_(in) {}
  // The next line of at most size - 1 characters; false at the end of the stream.
  bool read(std::string& line, int size);
  void unread(const std::string& line);
  bool at_end();

 private:
  std::istream& in_;
  std::string held_;
  bool has_held_ = false;
};

class Scan {
 public:
  explicit Scan(std::string_view text) : s_(text) {}
  bool get(double& v);
  bool get(float& v);
  bool get(int& v);
  bool get(std::string& w);
  std::string_view rest() const { return s_.substr(p_); }

 private:
  void blanks();
  std::string_view s_;
  std::size_t p_ = 0;
};

// Reads fields of `text` into the arguments in order (double, float, int or
// a word); the number converted before the first that fails.
template <class... A>
int scan(std::string_view text, A&... a) {
  Scan s(text);
  int n = 0;
  bool ok = true;
  ((ok = ok && s.get(a), n += ok ? 1 : 0), ...);
  return n;
}

// The text after the first n characters ("" when it is shorter).
std::string_view after(std::string_view text, std::size_t n);

bool starts_with(std::string_view text, std::string_view prefix);
bool blank_line(std::string_view line);  // begins with a line feed or carriage return

// Writes the message with a line end added when it lacks one.
void report(std::ostream& err, const std::string& text);
// "Input error on line:\n %s" with the line as read.
void input_error(std::ostream& err, const std::string& line);

// Reads a file descriptor (a child's output).
class FdReadBuf : public std::streambuf {
 public:
  explicit FdReadBuf(int fd) : fd_(fd) {}
  ~FdReadBuf() override;
  void close();

 protected:
  int_type underflow() override;

 private:
  int fd_;
  char buf_[8192];
};

// Keeps what is written to it and passes it on to standard error: the
// stream a reader reports to, when the caller shows the reports too.
class TeeBuf : public std::stringbuf {
 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
};

// A reader's reports as lines "<file> line N: cannot read "<text>"" (the
// line found by its text in the file), the end of a file without its $end
// as "<file> line N: the file ends without its $end (cut)", other reports
// as they are; the note "Autodetecting connectivity." is left out.
std::string read_problems(const std::string& file, const std::string& messages);

}  // namespace orvane
