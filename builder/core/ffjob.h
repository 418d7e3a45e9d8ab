// The deck of a full optimisation by the main program with its force field:
// memory and geometry cards, the atoms in angstrom, the optimisation card,
// the constraint text and the force-field card, closed by "JUMP".
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

#include "viewer/core/model.h"

namespace orvane {

// The deck in the pieces it is sent in: the first two cards, each atom
// line, the optimisation card, the constraint text (none without
// constraints), the last two cards. `constraint_groups` as for
// print_constr; atoms of element -1 are left out.
std::vector<std::string> ffjob_deck(const BModel& m, int constraint_groups);

// Writes the pieces to the descriptor, each then echoed to `echo` (may be
// null) and flushed; 1, or 0 when the descriptor takes no more. The caller
// closes the descriptor.
int constrained_output(const BModel& m, int fd, int constraint_groups, std::ostream* echo);

}  // namespace orvane
