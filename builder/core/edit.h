// The primitive edits of the builder molecule: adding atoms and bonds,
// connecting terminal atoms, breaking bonds, removing and replacing atoms,
// swapping two branches at a centre, giving a bond its standard length and
// turning free valences into hydrogens. Atom and bond indices 0-based, -1
// for none; coordinates in bohr. None of them records an undo entry except
// `break_bond` and `hydro_fill`; the caller records the others.
#pragma once
#include <functional>
#include <iosfwd>

#include "builder/core/history.h"
#include "builder/core/state.h"
#include "viewer/core/elements.h"
#include "viewer/core/model.h"

namespace orvane {

inline constexpr int kFreeValence = 111;  // element index of "OO"
inline constexpr int kHydrogen = 0;
inline constexpr int kMaxEditAtoms = 32766;  // atoms after an insert or attach
inline constexpr double kValenceLength = 0.525 * kBohrPerAngstrom;  // bohr

// The element and types a new or replaced atom gets.
struct NewAtom {
  int element = 5;
  int sybyl_type = 32;
  int uff_type = 0;
};

// What the edits need from around the molecule: the new-atom settings and
// the window's services. Every hook may be empty.
struct EditEnv {
  NewAtom new_atom;
  UndoHistory* history = nullptr;  // break_bond and hydro_fill record here
  std::ostream* err = nullptr;     // standard error when none
  std::function<void()> redraw;       // between the steps of an animated turn or shift
  std::function<void()> info_update;  // the information window
  std::function<void()> close_ffldsym;  // the type-symbol window, before an insert or attach
  // A message box (title, text).
  std::function<void(const char*, const char*)> message;
  // The torsion about the rotation bond adjusted (auto torsion on).
  std::function<void(BModel&, BuildState&)> auto_torsion_adjust;
  // The fragment inserted at the point (offset).
  std::function<void(BModel&, BuildState&, const Molecule&, const double*)> insert_model;
};

// The services above with their defaults: the error stream (standard
// error without one), the information window, the torsion about the
// rotation bond adjusted when auto torsion is on, and the model centred by
// geometry (the drawing plane's corners moving with it).
std::ostream& edit_err(const EditEnv& env);
void info_refresh(const EditEnv& env);
void auto_torsion(BModel& m, BuildState& s, EditEnv& env);
void center_edited(BModel& m, BuildState& s);

// The builder's single-bond length of an element with itself (bohr; 0
// where the table has none); index 111, the free valence, holds 0.525
// (angstrom). Not the viewer's bonding length of the element table.
float builder_bond_len(int element);
// The standard length of a bond of the two elements with the code (bohr).
double standard_bond_length(int e1, int e2, int code);

// The attachment atom of a fragment: the first free valence; else the first
// terminal atom on a single bond that is not a hydrogen on an oxygen; else
// the first terminal atom on a single bond; else -1.
int find_attach_atom(const Molecule* fragment);
// Whether a bond may be made from the anchor atom to terminal atom t.
int connectable(const BModel& m, const BuildState& s, int t);
// Whether the fragment may be attached at terminal atom t (its attachment
// atom f).
int attachable(const BModel& m, int t, const Molecule* fragment, int f);

// No fragment: a free valence at the point. With one: the fragment is
// inserted at the point (connect_atom -1) or attached at connect_atom; a
// one-atom fragment changes connect_atom's element and types instead.
// `attach_atom` is the fragment's attachment atom, looked up when -1.
void add_atom(BModel& m, BuildState& s, EditEnv& env, const Molecule* fragment, int& attach_atom,
              const double* point);
// Adds bond a-b, or raises an existing one's code by code + 1 (codes above
// 2 stay).
void add_bond(BModel& m, BuildState& s, EditEnv& env, int a, int b, int code);
// Connects anchor a to atom b as the building mode requires.
void create_bond_between(BModel& m, BuildState& s, EditEnv& env, int a, int b);
// A free valence on each side in place of the bond; undo entry 11.
void break_bond(BModel& m, BuildState& s, EditEnv& env, int bond);
// Deletes the atom and its bonds; the last atom moves into its slot.
void remove_atom_force(BModel& m, BuildState& s, EditEnv& env, int atom);
// Deletes the atom, leaving a free valence towards every unselected
// neighbour (a free valence alone goes in unrestricted building).
void remove_atom(BModel& m, BuildState& s, EditEnv& env, int atom);
// The atom takes the new-atom settings; a terminal one gets its bond length.
void replace_atom(BModel& m, BuildState& s, EditEnv& env, int atom);
// Turns the two branches at the shared atom of b1 and b2 by pi about their
// bisector (12 steps of 15 degrees with the animation on).
void change_chirality(BModel& m, BuildState& s, EditEnv& env, int b1, int b2);

// The valence and bond-order tools. add_valence: a free valence on atom a
// at new_valence_position, single-bonded, set to length and left selected
// (orient_atom := a); returns it, -1 for a bad atom. delete_valence: a
// terminal atom on a single bond is removed (anchor cleared); 1 when it was.
// set_bond_order: code `choice` (0..4), or with -1 the next code (4 -> 0);
// the smaller side slides to the new length and the picks are cleared.
int add_valence(BModel& m, BuildState& s, EditEnv& env, int a);
int delete_valence(BModel& m, BuildState& s, EditEnv& env, int atom);
void set_bond_order(BModel& m, BuildState& s, int bond, int choice);

// The bond gets its standard length: the selected side slides along it.
void optimize_bond(BModel& m, BuildState& s, int bond);
// Every free valence on a single bond becomes a hydrogen at its length;
// undo entry 100 when any did. Returns how many.
int hydro_fill(BModel& m, BuildState& s, EditEnv& env);

}  // namespace orvane
