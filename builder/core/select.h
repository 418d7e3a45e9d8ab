// The builder's selection: atom and bond flags of the model and the
// special selections of the pick state. Atom indices 0-based.
#pragma once
#include <iosfwd>

#include "builder/core/state.h"
#include "viewer/core/model.h"

namespace orvane {

// Every flag 0 and every special selection -1 (the info atoms stay).
void deselect_all(BModel& m, BuildState& s);
// The Edit commands: 0 Select All, 1 Select None, 2 Inverse Selection,
// 3 Inverse Seg. Selection (the segment of the highest selected atom, or of
// atom 0, at most the first 100 atoms reached).
void select_atoms(BModel& m, BuildState& s, int action);
// Keeps a copy of the selection and adds the atom's segment; false with a
// message when the copy cannot be had.
bool auto_select(BModel& m, BuildState& s, int atom, std::ostream& err);
void auto_deselect(BModel& m, BuildState& s);  // back to the copy; nothing without one
int valid_selbox(const BuildState& s);  // all corners >= 0, width and height not 0
// Up to 100 atoms of a's segment, depth first, appended to `list`.
void segment_list(const Molecule& m, int a, std::vector<int>& list);

}  // namespace orvane
