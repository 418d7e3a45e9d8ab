// The force-field windows of the builder: the choice of the force field,
// "Force Field Symbols" (the type of every atom, for the builder's model
// and for the viewer's), and the three option windows ("Force Field
// Options", "Optimization Options", "Torsion Optimization Options").
#pragma once
#include <gtk/gtk.h>

#include "builder/gui/bwindow.h"
#include "viewer/core/model.h"

namespace orvane {

// "/Optimize/Force Field/...": 0 Sybyl 5.2, 1 UFF; the status fields and
// the bond configuration frame follow.
void optimizer_ffld_changed(BuilderWindow& b, int uff);

// "Force Field Symbols" for the molecule (the builder's, or a viewer model
// with its property record), built and not shown; modal, transient for the
// parent. The builder's window hides through "/Optimize/Check Atom Types".
GtkWidget* create_ffldsym_window(Molecule* m, bool viewer_model, GtkWidget* parent);

// "/Optimize/Check Atom Types": a new window when it becomes active, the
// window hidden when it becomes inactive.
void ffldsym_toggle(BuilderWindow& b, bool active);
// The builder's window while it exists.
GtkWidget* ffldsym_window();

// The option windows of the builder's model, built and shown.
GtkWidget* force_field_options(BuilderWindow& b);
GtkWidget* optimize_options(BuilderWindow& b);
GtkWidget* torsion_options(BuilderWindow& b);

}  // namespace orvane
