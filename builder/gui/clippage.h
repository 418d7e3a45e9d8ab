// The builder window's clipboard: Copy, Cut and Paste with their undo
// entries, the clipboard shown as the segment, an imported molecule made
// the segment and the clipboard, and the Clipboard page of the segment
// notebook ("Import Geometry From:" and "Save Fragment As:").
#pragma once
#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "builder/core/state.h"
#include "viewer/core/model.h"

namespace orvane {

struct BuilderWindow;

inline constexpr int kClipCopy = 0, kClipCut = 1, kClipPaste = 2;
// "/Edit/_Copy", "/Edit/Cut", "/Edit/Paste" and their top buttons: the
// clipboard from the selection (the segment shows it, the import entry is
// emptied) or pasted into the model; Cut records undo entry 109 and Paste
// 110; then the drawing is redrawn.
void clipboard_command(BuilderWindow& b, int action);

// The Clipboard page shown: the clipboard copied into the segment (emptied
// while there is no clipboard), centred and fitted, its attachment atom
// chosen again.
void clipboard_page_shown(BuilderWindow& b);

// An imported molecule becomes the segment and the clipboard; the import
// entry shows `path`. With undefined bonds the conversion question is asked
// (Yes: code -2 becomes single in both).
void model_into_clipboard(BuilderWindow& b, std::unique_ptr<Model> m, int undefined_bonds,
                          const std::string& path);

// The insert hook of the edits (EditEnv::insert_model): the segment added
// at the point; "Too many atoms" shown when the model would pass the limit.
void insert_segment_at(BuilderWindow& b, BModel& m, BuildState& s, const Molecule& seg,
                       const double* point);

// The Clipboard page (the window keeps its entry as "entry_import_file").
GtkWidget* create_import_frame(BuilderWindow& b);

}  // namespace orvane
