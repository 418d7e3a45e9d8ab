/*
 * Cuts text input into lines and fields, and turns the readers' reports into messages for the
 * user. LineSource takes characters straight from the stream buffer, and Scan walks a view of one
 * text, moving past a field only once it has converted. read_problems recognises the exact wording
 * that input_error writes, so the two must change together. FdReadBuf feeds a descriptor to an
 * input stream, while TeeBuf collects reports for a later read_problems.
 */
#include "viewer/core/textin.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <vector>

namespace orvane {

// A held line comes back whole, whatever the size. Otherwise size 4 splits "abcdef\n" into "abc",
// "def" and "\n".
bool LineSource::read(std::string& line, int size) {
  if (has_held_) {
    has_held_ = false;
    line = held_;
    return true;
  }
  line.clear();
  std::streambuf* sb = in_.rdbuf();
  // Room for at least one character: with none, the empty line would look like the end of the
  // stream.
  const int room = size > 1 ? size - 1 : 1;
  while (int(line.size()) < room) {
    const int c = sb->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      // sbumpc bypasses the stream's own state, so the end has to be recorded by hand.
      in_.setstate(std::ios::eofbit);
      break;
    }
    line.push_back(char(c));
    if (c == '\n') break;
  }
  return !line.empty();
}

// There is one slot: a second unread before the next read replaces the first line.
void LineSource::unread(const std::string& line) {
  held_ = line;
  has_held_ = true;
}

bool LineSource::at_end() {
  return !has_held_ && in_.rdbuf()->sgetc() == std::char_traits<char>::eof();
}

void Scan::blanks() {
  while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\n' || s_[p_] == '\r' ||
                            s_[p_] == '\v' || s_[p_] == '\f'))
    ++p_;
}

namespace {
// strtod and friends need a terminated text: the run of characters that can
// belong to a number, copied.
std::string number_text(std::string_view s, std::size_t p) {
  std::size_t q = p;
  while (q < s.size() && s[q] != ' ' && s[q] != '\t' && s[q] != '\n' && s[q] != '\r' &&
         s[q] != '\v' && s[q] != '\f')
    ++q;
  return std::string(s.substr(p, q - p));
}
}  // namespace

bool Scan::get(double& v) {
  blanks();
  const std::string t = number_text(s_, p_);
  char* end = nullptr;
  const double x = std::strtod(t.c_str(), &end);
  // Nothing converted: v keeps its value. A partial match counts, so "12abc" gives 12 and leaves
  // "abc" for the next field.
  if (end == t.c_str()) return false;
  v = x;
  p_ += std::size_t(end - t.c_str());
  return true;
}

bool Scan::get(float& v) {
  blanks();
  const std::string t = number_text(s_, p_);
  char* end = nullptr;
  const float x = std::strtof(t.c_str(), &end);
  if (end == t.c_str()) return false;
  v = x;
  p_ += std::size_t(end - t.c_str());
  return true;
}

bool Scan::get(int& v) {
  blanks();
  const std::string t = number_text(s_, p_);
  char* end = nullptr;
  errno = 0;
  const long x = std::strtol(t.c_str(), &end, 10);
  // Where long is wider than int, 3000000000 raises no ERANGE, hence the separate limits.
  if (end == t.c_str() || errno == ERANGE || x > INT_MAX || x < INT_MIN) return false;
  v = int(x);
  p_ += std::size_t(end - t.c_str());
  return true;
}

bool Scan::get(std::string& w) {
  blanks();
  std::size_t q = p_;
  while (q < s_.size() && s_[q] != ' ' && s_[q] != '\t' && s_[q] != '\n' && s_[q] != '\r' &&
         s_[q] != '\v' && s_[q] != '\f')
    ++q;
  if (q == p_) return false;
  w.assign(s_.substr(p_, q - p_));
  p_ = q;
  return true;
}

std::string_view after(std::string_view text, std::size_t n) {
  // substr throws when the start lies beyond the end.
  return n < text.size() ? text.substr(n) : std::string_view();
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool blank_line(std::string_view line) {
  return !line.empty() && (line[0] == '\n' || line[0] == '\r');
}

void report(std::ostream& err, const std::string& text) {
  err << text;
  if (text.empty() || text.back() != '\n') err << '\n';
  err.flush();
}

void input_error(std::ostream& err, const std::string& line) {
  report(err, "Input error on line:\n " + line);
}

FdReadBuf::~FdReadBuf() { close(); }

void FdReadBuf::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

FdReadBuf::int_type FdReadBuf::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (fd_ < 0) return traits_type::eof();
  ssize_t n;
  do {
    n = ::read(fd_, buf_, sizeof buf_);
  } while (n < 0 && errno == EINTR);
  // An end of input and a read error both end the stream; only an interrupted read is tried again.
  if (n <= 0) return traits_type::eof();
  setg(buf_, buf_, buf_ + n);
  return traits_type::to_int_type(*gptr());
}

TeeBuf::int_type TeeBuf::overflow(int_type c) {
  if (c != traits_type::eof()) std::cerr.put(char(c));
  return std::stringbuf::overflow(c);
}

std::streamsize TeeBuf::xsputn(const char* s, std::streamsize n) {
  std::cerr.write(s, n);
  return std::stringbuf::xsputn(s, n);
}

std::string read_problems(const std::string& file, const std::string& messages) {
  std::vector<std::string> lines;
  {
    std::ifstream in(file, std::ios::binary);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
  }
  std::string out;
  std::istringstream m(messages);
  for (std::string l; std::getline(m, l);) {
    if (l == "Autodetecting connectivity." || l.empty()) continue;
    // input_error writes two lines, so the second is fetched here and loses its one leading space
    // below.
    if (l == "Input error on line:" && std::getline(m, l)) {
      const std::string text = l.substr(l.empty() ? 0 : 1);
      int n = 0;
      // The first equal line wins; n stays 0 when none matches, and the message then has no line
      // number.
      for (std::size_t k = 0; k < lines.size() && !n; ++k)
        if (lines[k] == text) n = int(k) + 1;
      out += file + (n ? " line " + std::to_string(n) : std::string()) + ": cannot read \"" + text + "\"\n";
    } else if (l == "orvane: Input error.") {
      out += file + " line " + std::to_string(lines.size()) + ": the file ends without its $end (cut)\n";
    } else {
      out += l + "\n";
    }
  }
  return out;
}


}  // namespace orvane
