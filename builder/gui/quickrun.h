// The quick force-field optimisation: the configured zazar_uff or
// zazar_sybyl relaxes the builder molecule while a progress window shows
// the cycles and the atoms move with the reported geometry. The child's
// output is read by a main-loop watch on its descriptor; every end of the
// run (success, the builder's cycle limit, a failure, Cancel, quitting)
// leaves no child running.
#pragma once
#include <gtk/gtk.h>
#include <sys/types.h>

#include "builder/gui/bwindow.h"

namespace orvane {

// "/Optimize/Optimize/Quick" and the toolbar's Optimize in quick mode.
void call_optimizer(BuilderWindow& b);

// The run now shown, for the window's handlers and the tests.
struct QuickRunView {
  pid_t pid = -1;             // the optimiser, -1 before the first start
  bool reading = false;       // its output is still followed
  GtkWidget* window = nullptr;  // the progress window while it is open
  GtkWidget* pbar = nullptr;
  GtkWidget* button = nullptr;  // " Cancel ", or "   OK   " after success
};
QuickRunView quick_run_view();

// Ends a run still going as Cancel does (the geometry from before comes
// back) and closes its window; the builder calls it before it quits.
void end_quick_run(BuilderWindow& b);

}  // namespace orvane
