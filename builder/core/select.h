// The builder's selection: atom and bond flags of the model and the
// special selections of the pick state. Atom indices 0-based.
#pragma once
#include <iosfwd>
#include <vector>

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

// Atoms marked from a without crossing bond `skip` (t_branch_select's
// marking); 1 for a terminal atom.
int t_branch_size(BModel& m, int a, int skip);
// Appends to `list` the atoms beyond `bond` from `atom` that lie on
// branches ending in terminal atoms (marking as it goes); whether any did.
bool make_nonlooping_selection(BModel& m, int bond, int atom, std::vector<int>& list);

// The moving side of a change: of a bond length (the smaller side, the
// first atom's on a tie), of an angle (beyond bond 2), of a torsion (beyond
// bond 3). Each sets its special selection; bad indices do nothing.
void select_bond_length_selection(BModel& m, BuildState& s, int bond);
void select_bond_angle_selection(BModel& m, BuildState& s, int b1, int b2);
void select_bond_torsion_selection(BModel& m, BuildState& s, int b1, int b2, int b3);
// Sets the rotation bond and its info bonds; with `flag` also selects the
// smaller side (the larger with rotate_section 1; the first atom's on a tie).
void select_rotation_bond(BModel& m, BuildState& s, int bond, int flag, int rotate_section);
// The torsion shown about rotation bond r: rotate_info_bonds := (the
// neighbour bond with the largest branch, r, the largest one at r's other
// atom), -1 where there is none; the selection is kept.
void select_rotate_about_bond_info_bonds(BModel& m, BuildState& s, int r);
// The three info bonds shown for bond b (the model's sel_bonds).
void select_info_bonds(BModel& m, const BuildState& s, int b);

}  // namespace orvane
