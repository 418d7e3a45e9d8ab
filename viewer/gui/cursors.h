// The mouse cursors of the builder's actions: standard cursors and small
// drawn ones (25 x 25 pixels with a mask, hot spot (5, 5), black on grey).
#pragma once
#include <gtk/gtk.h>

#include "viewer/calc/motion.h"
#include "viewer/core/model.h"

namespace orvane {

// The cursor of a slot (0..55, made on first use); null where the slot
// leaves the parent window's cursor. Slots outside give slot 0's.
GdkCursor* cursor_of_slot(int slot);
// The drawn cursors by shape, including those no slot uses (bond_length,
// bond_torsion, bond_rotate); null for a standard shape.
GdkCursor* drawn_cursor(const char* name);

// Sets the window's cursor by the mode word (cursor_slot): current is the
// builder's current action; the event's action comes from the builder's
// current_action service for the two event values.
void set_cursor_icon(BModel* m, GdkWindow* w, int button_state, int modifiers, int mode,
                     int current);

}  // namespace orvane
