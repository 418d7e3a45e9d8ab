// The builder's clipboard: copy, cut and paste of the selected atoms, the
// copies between the clipboard and a segment molecule, and the insertion of
// a whole segment into the builder molecule. Atom and bond indices 0-based;
// coordinates in bohr. The window layer owns the one clipboard of the
// program (none until the first copy, cut or import), shows the messages
// and records the undo entries (109 cut, 110 paste).
#pragma once
#include <iosfwd>
#include <memory>

#include "builder/core/state.h"
#include "viewer/core/model.h"

namespace orvane {

// A cut bond is marked by a free valence (element 111 "OO", Sybyl 32,
// UFF 0) at 0.525 x 1.88972666351 + 0.6 bohr (about 1.592) from
// its atom.
double cut_bond_length();

// The refusal of an insert past kMaxEditAtoms (edit.h), titled "Too many atoms".
inline constexpr const char* kTooManyAtomsText = "Exceeded the maximum number of atoms!\n";

// Copy: the selected atoms and the bonds among them go into the clipboard
// (made when there is none), each bond to an unselected atom as a free
// valence along the old bond at the cut-bond length, with its code. The
// model is left as it was, except that a selected free valence on a cut
// bond moves to the cut-bond length from its partner (then `modified` is
// set). False (the message on `err`) when memory fails; the clipboard is
// then as before.
bool copy_selection(BModel& m, BuildState& s, std::unique_ptr<Clipboard>& clip,
                    std::ostream& out, std::ostream& err);

// Cut: Copy, then (unrestricted building) every selected bond and every
// selected atom deleted, each unselected neighbour of a deleted atom
// keeping a free valence where the bond was; `modified` set. False when
// the copy failed (nothing deleted).
bool cut_selection(BModel& m, BuildState& s, std::unique_ptr<Clipboard>& clip,
                   std::ostream& out, std::ostream& err);

// Paste: the clipboard's atoms and bonds appended at the clipboard's
// coordinates, the picks cleared and exactly the pasted atoms selected;
// `modified` set. False with no clipboard (nothing changes) or when the
// model cannot grow.
bool paste_clipboard(BModel& m, BuildState& s, const Clipboard* clip, std::ostream& err);

enum class InsertResult { inserted, nothing, too_many_atoms, no_room };

// Appends every atom (moved by `offset`, bohr) and bond of `seg`; the picks
// are cleared and exactly the inserted atoms selected. More than
// kMaxEditAtoms (32766) atoms in all is refused (`too_many_atoms`: the caller
// shows kTooManyAtomsText titled "Too many atoms"); a model that cannot
// grow gives "Error resizing the model." on `out`. The caller redraws and
// records the undo entry.
InsertResult insert_model(BModel& m, BuildState& s, const Molecule* seg, const double offset[3],
                          std::ostream& out, std::ostream& err);

// Copies a segment molecule into the clipboard (made when there is none).
// False with a missing molecule ("fmodel not created.") or a failed growth
// ("Error resizing the clipboard."), both on `out`.
bool segment_to_clipboard(std::unique_ptr<Clipboard>& clip, const Molecule* seg,
                          std::ostream& out, std::ostream& err);
// Copies the clipboard into a segment molecule; its box and attachment atom
// stay. False with "clipboard empty", "fmodel not created." or "Error
// resizing segment." on `out`.
bool clipboard_to_segment(Model* seg, const Clipboard* clip, std::ostream& out,
                          std::ostream& err);

// An import's bonds of undecided order (code -2) become single bonds, in
// the segment and in the clipboard alike; the number changed in `seg`.
int undefined_bonds_to_single(Molecule& seg, Clipboard* clip);

}  // namespace orvane
