// The optimisers' input: the builder molecule as the ffdata text the
// force-field programs read on their standard input (keys, "$coordinates"
// in angstrom with type numbers, "$connectivity" with 1-based atoms and
// bond code + 1), for UFF and for Sybyl 5.2.
#pragma once
#include <string>
#include <vector>

#include "viewer/core/model.h"

namespace orvane {

// The lines of the ffdata text, each ending in "\n"; the settings from the
// molecule's display block (its defaults without one). False, with no
// lines, when an atom slot is emptied (element -1): the atom count would
// not match the atom lines.
bool ffdata_lines(const BModel& m, bool uff, std::vector<std::string>& lines);

// Write the whole ffdata text to the descriptor, one line per write; 1, or
// 0 when the molecule is refused (nothing written) or the descriptor takes
// no more. The caller closes the descriptor.
int uff_output(const BModel& m, int fd);
int sybyl_output(const BModel& m, int fd);

}  // namespace orvane
