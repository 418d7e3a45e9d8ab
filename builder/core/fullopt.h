// Following the main program's output during a full optimisation, one line
// at a time: cycle numbers, energies, geometry blocks (atoms in angstrom
// after the block header, ended by "Point Group:" or after n_atoms atom
// lines; a block may go on across reads), error lines, the cycle limits and
// the normal end.
#pragma once
#include <string>
#include <string_view>

#include "viewer/core/model.h"

namespace orvane {

inline constexpr int kFullOptCycles = 50;  // the builder's cycle limit and bar maximum

struct FullOptProgress {
  int cycle = 0;       // last cycle number read
  int count = 0;       // geometry blocks read
  int finished = 0;    // "Termination on" seen
  int error = 0;       // an error line seen
  int max_cycles = 0;  // a cycle limit reached
  double energy = 0;
  std::string error_text;
  bool in_block = false;
  int block_atom = 0;  // atom lines taken in the open block
};

enum class FullStep {
  passed,    // nothing for the window to do
  block,     // a geometry block is complete: redraw, the bar shows `cycle`
  finished,  // the job ended normally
  failed,    // an error line or a cycle limit: `error_text`
};

// One line (without its end). After `finished` or `failed` further lines
// change nothing.
FullStep full_opt_line(FullOptProgress& p, Molecule& m, std::string_view line);

// "Optimization failed with this error:\n\n" and the error text.
std::string full_opt_failure(const FullOptProgress& p);

}  // namespace orvane
