/*
 * Reads an options file from unit 40 line by line and turns its columns into integers and reals.
 * open attaches the unit, next reads, pads and counts a line, and need and find are loops or
 * checks built on next. Unreadable values and a missing record end in fatal messages made from the
 * stored path, routine name and line counter, so the counter has to move with the file position.
 * The destructor ends the pass by closing the unit.
 */
#include "optimizer/jobs/optfile.h"

#include <climits>
#include <cstdlib>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/listread.h"
#include "framework/units.h"

namespace xal::intc {
namespace {

constexpr int kUnit = 40;
constexpr std::size_t kCols = 80;

}  // namespace

bool starts(std::string_view line, std::string_view key) {
  // Columns past the end of line count as blanks, so key "ab " matches the line "ab"; an empty key
  // matches every line.
  for (std::size_t k = 0; k < key.size(); ++k)
    if ((k < line.size() ? line[k] : ' ') != key[k]) return false;
  return true;
}

bool read_iw(std::string_view field, int& v) {
  std::string d;
  // Blanks go even between digits and after the sign, so "- 1 2" reads as -12.
  for (char c : field)
    if (c != ' ') d += c;
  v = 0;
  if (d.empty()) return true;
  std::size_t k = 0;
  const bool neg = d[0] == '-';
  if (d[0] == '+' || d[0] == '-') k = 1;
  if (k == d.size()) return false;
  long long r = 0;
  for (; k < d.size(); ++k) {
    if (d[k] < '0' || d[k] > '9') return false;
    r = 10 * r + (d[k] - '0');
    // Testing after every digit keeps r far from long long overflow. The limit applies before the
    // sign, so -2147483647 is the lowest value accepted.
    if (r > INT_MAX) return false;
  }
  v = int(neg ? -r : r);
  return true;
}

OptFile::~OptFile() {
  if (open_) io::close(kUnit);
}

bool OptFile::open() { return open(getchtrim(key::jobname) + ".opt"); }

bool OptFile::open(const std::string& path) {
  path_ = path;
  io::OpenSpec spec;
  spec.status = io::Status::Old;
  // A failed open leaves open_ false, and the destructor then does not close the unit.
  open_ = io::open(kUnit, path, spec) == 0;
  return open_;
}

bool OptFile::next(std::string& line) {
  const int rc = io::read_line(kUnit, line);
  if (rc == io::kEof) return false;
  // Counted before the error test, so the message names the line that failed.
  ++line_;
  if (rc != 0) bad_value();
  // Longer lines are cut to 80 columns here as well.
  line.resize(kCols, ' ');
  return true;
}

void OptFile::need(std::string& line) {
  if (!next(line)) eof();
}

bool OptFile::find(std::string_view key) {
  std::string line;
  while (next(line))
    if (starts(line, key)) return true;
  return false;
}

void OptFile::backspace() {
  io::backspace(kUnit);
  // Keeps the counter level with the file, since the next read counts this line again.
  --line_;
}

int OptFile::int_at(std::string_view line, int col) {
  // The start is clamped because substr throws when it lies beyond the end of the line.
  ListReader r(line.substr(std::min(line.size(), std::size_t(col - 1))));
  int v = 0;
  if (r.next_int(v) != 0) bad_value();
  return v;
}

double OptFile::real_at(std::string_view line, int col) {
  ListReader r(line.substr(std::min(line.size(), std::size_t(col - 1))));
  double v = 0.0;
  if (r.next_real(v) != 0) bad_value();
  return v;
}

int OptFile::field(std::string_view line, int col, int w) {
  const std::size_t a = std::min(line.size(), std::size_t(col - 1));
  int v = 0;
  if (!read_iw(line.substr(a, std::size_t(w)), v)) bad_value();
  return v;
}

void OptFile::bad_value() {
  fatalerr(0, "OPTIMIZE module",
           "Unreadable line " + std::to_string(line_) + " of " + path_ + " in <" + routine_ + ">");
}

void OptFile::eof() {
  fatalerr(0, "OPTIMIZE module",
           "End of file after line " + std::to_string(line_) + " of " + path_ + " in <" +
               routine_ + ">");
}

}  // namespace xal::intc
