// The builder's linear history of whole-model snapshots. Every change
// records the model after it, tagged with its action code; Undo and Redo
// move the cursor and copy the snapshot there back into the existing rows
// (the tables only grow while a history lives, so every snapshot fits).
// The state of the Undo and Redo controls is kept here for the window.
#pragma once
#include <iosfwd>
#include <memory>
#include <string>

#include "builder/core/state.h"
#include "viewer/core/model.h"

namespace orvane {

struct UndoControls {
  bool undo_sensitive = false, redo_sensitive = false;
  std::string undo_tip, redo_tip;  // "Undo %s" and "Redo %s"; empty until set
};

struct UndoHistory {
  std::unique_ptr<UndoNode> first;  // the oldest entry; owns the list
  UndoNode* cur = nullptr;          // the entry the model shows
  UndoNode* last = nullptr;         // the entry recorded last
  UndoControls controls;
};

// Records a snapshot after the current entry; the redo branch is released.
// False (nothing changed) when the snapshot cannot be made.
bool save_to_undo(UndoHistory& h, const BModel& m, BuildState& s, int code, std::ostream& err);
// Steps back one entry and copies it into the model; false when there is none.
bool restore_from_undo(UndoHistory& h, BModel& m, BuildState& s);
// Steps forward one entry; false when there is none.
bool redo(UndoHistory& h, BModel& m, BuildState& s);
// Releases every entry; the controls go insensitive.
void destroy_history(UndoHistory& h);

}  // namespace orvane
