// The constraint text of a builder molecule: the "$fix" block of frozen
// atoms and the "$constraint" block of the other constraints, composites
// between "#composite" and "#endcomposite". The records keep the atom
// numbers as the constraints file writes them (from 1).
#pragma once
#include <string>

#include "viewer/core/model.h"

namespace orvane {

// Atoms a constraint of the kind names (fix 1, stre 2, bend 3, the rest 4);
// 0 for a kind outside 0..6.
int constraint_atom_count(int kind);

// Writes the text into `text` (emptied first) from the first
// min(n_constraints, 50) records. With `constraint_groups` 0 every
// constraint is a plain line; otherwise group 0 first, then the groups 1
// to 9, a group of one member plain with its value, a larger one as a
// composite carrying the coefficients. A record naming an atom outside
// 1..n_atoms (or of an unknown kind) is left out; the number left out.
int print_constr(std::string& text, const BModel& m, int constraint_groups);

}  // namespace orvane
