// The reply of the symmetrizer, read line by line from its standard output.
#pragma once
#include <string>

namespace orvane {

// A summary line of the symmetrizer: the point group is the word from its
// 14th character, the degrees of freedom the number from its 46th; true,
// with "Point Group: %s\nDegrees of Freedom: %d" in `text`, when both read.
bool symmetry_summary(const std::string& line, std::string& text);

class SymmetryReply {
 public:
  enum State { reading, found, failed };
  explicit SymmetryReply(int n_atoms) : limit_(n_atoms) {}
  // Takes the next line: the reply is found at a line beginning with "*"
  // (point group the word from its 14th character, degrees of freedom the
  // number from its 46th) within the first n_atoms lines, failed after
  // n_atoms lines without one or at a "*" line without both values.
  State add_line(const std::string& line);
  State state() const { return state_; }
  // "Point Group: %s\nDegrees of Freedom: %d" once found.
  const std::string& text() const { return text_; }

 private:
  int limit_, lines_ = 0;
  State state_ = reading;
  std::string text_;
};

}  // namespace orvane
