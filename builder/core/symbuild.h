// The symmetrizer run on the builder molecule: its input (threshold, print
// level, atoms in angstrom, 1-based bonds) and its answer, read line by
// line ("!" coordinate lines in atom order, summary lines) into a copy
// that is applied to the model only once every atom has its coordinates.
#pragma once
#include <iosfwd>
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

inline constexpr int kSuperimposerAtoms = 1000;

// The superimposer's input: the builder molecule's block, then the
// segment molecule's ("$natoms", "$coordinates", the atom lines, "$end").
std::vector<std::string> superimpose_lines(const BModel& m, const Molecule& segment);
int superimpose_output(const BModel& m, const Molecule& segment, int fd);

class SuperimposeAnswer {
 public:
  explicit SuperimposeAnswer(int segment_atoms);
  // Takes one line (without its end): "!" lines are fitted atoms (up to
  // the segment's count), "  RMS deviation:" ends the answer; true then.
  bool add_line(const std::string& line);
  // Complete: the deviation line came after a fitted line for every atom.
  bool complete() const { return done_ && taken_ == n_ && !bad_; }
  // Appends the fitted segment (elements and types of the segment's atoms,
  // its bonds shifted by the model's atom count) when complete; the model
  // unchanged otherwise or when it cannot grow. `close_contacts` is 1 when
  // two atoms then lie closer than 0.3 bohr.
  bool apply(BModel& m, const Molecule& segment, int& close_contacts, std::ostream& err) const;
  // "RMS deviation: %lf", or "Superimpose operation failed.\n".
  std::string message() const;

 private:
  int n_, taken_ = 0;
  bool done_ = false, bad_ = false;
  double rms_ = 0;
  std::vector<double> coords_;
};

}  // namespace orvane
