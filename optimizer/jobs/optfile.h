// Internal: reading the optimizer's options file (unit 40) line by line.
#pragma once
#include <string>
#include <string_view>

namespace xal::intc {

// The first len(key) characters of line equal key (line blank-padded).
bool starts(std::string_view line, std::string_view key);

// One pass of a reader over a file on unit 40: lines of 80 columns,
// blank-padded; the unit is closed (kept) when the pass ends, also when the
// job stops inside it. Values that cannot be read, and an end of file where
// a record must follow, stop the job with a message naming the routine, the
// file and the line (fatal 0, "OPTIMIZE module").
class OptFile {
 public:
  explicit OptFile(std::string_view routine) : routine_(routine) {}
  ~OptFile();
  OptFile(const OptFile&) = delete;
  OptFile& operator=(const OptFile&) = delete;

  // Opens path, or the job's options file <job>.opt; false when it cannot
  // be opened (no error).
  bool open();
  bool open(const std::string& path);
  // The next line; false at the end of the file. A read error stops.
  bool next(std::string& line);
  // The next line, which must be there (an end of file stops).
  void need(std::string& line);
  // Reads up to and including the first line beginning with key; false at
  // the end of the file.
  bool find(std::string_view key);
  void backspace();
  int line_no() const { return line_; }

  // Free-format values from column col (1-based) of line to its end.
  int int_at(std::string_view line, int col);
  double real_at(std::string_view line, int col);
  // Fixed integer field Iw at column col: blanks ignored, all blank 0.
  int field(std::string_view line, int col, int w);

  [[noreturn]] void bad_value();
  [[noreturn]] void eof();

 private:
  std::string routine_;
  std::string path_;
  int line_ = 0;
  bool open_ = false;
};

// Parses an Iw field as a formatted read does (blanks ignored, an all-blank
// field 0, an optional sign and digits); false when it is not a number.
bool read_iw(std::string_view field, int& v);

}  // namespace xal::intc
