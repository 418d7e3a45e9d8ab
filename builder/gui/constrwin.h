// The "Optimization Constraints" window of the builder molecule: a table
// rebuilt from the constraint records after every change (stored rows with
// their type, atoms, value, group and factor, then the row of the atoms
// picked for a new constraint), and the buttons to add, remove and clear.
#pragma once
#include <gtk/gtk.h>

#include "builder/gui/bwindow.h"

namespace orvane {

// "/Optimize/Constraints" and the constraint pick: opens the window when it
// is not open, then rebuilds its table.
void show_constraints(BuilderWindow& b);
void constraints_win_update(BuilderWindow& b);
// Builds the window (transient for the builder window) and returns it.
GtkWidget* create_constr_window(BuilderWindow& b);
// Closes the window (the "  Close  " button and the window manager).
void constraints_destroy(BuilderWindow& b);

// The open window, or null; while it is open the current constraint is
// drawn, and with "Show All" every stored one.
GtkWidget* constraint_window();
bool show_all_constraints();

// A full optimisation may start only when no constraint names a removed
// atom: false after a message naming the first such constraint.
bool constraints_allow_full_run(BuilderWindow& b);

}  // namespace orvane
