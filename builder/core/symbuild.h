// The symmetrizer run on the builder molecule: its input (threshold, print
// level, atoms in angstrom, 1-based bonds) and its answer, read line by
// line ("!" coordinate lines in atom order, summary lines) into a copy
// that is applied to the model only once every atom has its coordinates.
#pragma once
#include <string>
#include <vector>

#include "viewer/core/model.h"

namespace orvane {

inline constexpr int kSymmetrizerAtoms = 500;

// The lines of the input, each ending in "\n".
std::vector<std::string> sym_build_lines(const BModel& m);
// Writes them one by one; 1, or 0 when the descriptor takes no more.
int sym_build_output(const BModel& m, int fd);

class BuildSymmetryAnswer {
 public:
  explicit BuildSymmetryAnswer(int n_atoms);
  // Takes one line (without its end); true once all coordinates are in, and
  // then later lines are not read. A summary line sets the message (the
  // last one read wins; one without both values leaves the earlier one).
  bool add_line(const std::string& line);
  bool complete() const { return complete_; }
  // Moves the coordinates (bohr) into the model; false, model unchanged,
  // unless the answer is complete and the atom count unchanged.
  bool apply(Molecule& m) const;
  // "Point Group: %s\nDegrees of Freedom: %d"; "Symmetry operation
  // failed.\n" for an answer that is not complete; "No point group was
  // reported." for a complete one without a summary.
  std::string message() const;

 private:
  int n_atoms_, taken_ = 0;
  bool complete_ = false, bad_ = false;
  std::vector<double> coords_;
  std::string summary_;
};

}  // namespace orvane
