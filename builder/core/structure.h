// Queries and traversals over a builder molecule's bond table (every
// query scans the rows; there is no adjacency index). Atom and bond
// indices 0-based; indices outside the tables give -1, 0 or "no".
// Traversals mark atoms in the selection flags `sel_full`.
#pragma once
#include <span>

#include "builder/core/state.h"
#include "viewer/core/model.h"

namespace orvane {

inline constexpr int kMaxBondList = 100;

int get_bond_pair(const Molecule& m, int atom);   // other atom of its first bond, -1
int get_bond_count(const Molecule& m, int atom);  // rows touching the atom
// Rows touching the atom in table order, at most kMaxBondList; their number.
int get_bond_list(const Molecule& m, int atom, std::span<int, kMaxBondList> out);
int get_bond_number(const Molecule& m, int a, int b);  // row a-b or b-a, -1

int is_atom(const Molecule& m, int i);
int is_h(const Molecule& m, int i);      // element name starts with "h" (any case)
int is_dummy(const Molecule& m, int i);  // element name starts with "OO"
int is_valence_atom(const Molecule& m, int i);  // one bond, of code 0
// Pick category of a picked item (atom i, or n_atoms + b for bond b): 0
// nothing, 1 bond, 2 atom, 3 terminal atom with no other anchor, 4 terminal
// atom while another atom is the anchor.
int selection_is(const BModel& m, const BuildState& s, int picked);
int atoms_selected(const BModel& m);

void clear_selection(BModel& m);
void t_select(BModel& m, int a);  // marks a's segment
// Marks everything reachable from a without crossing bond `skip`.
void t_branch_select(BModel& m, int a, int skip);
// Whether bond x-y can take part in a chirality swap: not in a ring, and x
// or y with more than three bonds. Clears the selection.
int chiral_bond(BModel& m, int bond);
// Where a new free valence on atom a goes (bohr).
void new_valence_position(const Molecule& m, int a, double* p);

// box_min := min(9, every coordinate), box_max := max(-9, ...), per axis.
void get_bounding_box(Molecule& m);
// Over the selected atoms, from 10000 and -10000 (kept when none is selected).
void get_sel_bounding_box(const BModel& m, float* min, float* max);

}  // namespace orvane
