// The full optimisation of the builder molecule by the configured serial
// main program (`xalserial`) with its force field and the model's
// constraints. The program runs in a private job folder of its own (made
// for the run, mode 0700, removed afterwards), reads the deck on its
// standard input and reports on its standard output, which is followed from
// the main loop line by line in a progress window. The user's folders are
// never written.
#pragma once
#include <gtk/gtk.h>
#include <sys/types.h>

#include <string>

#include "builder/gui/bwindow.h"

namespace orvane {

// Starts a run on the window's model; constraint_groups as for
// print_constr. Nothing while a run goes on.
void start_full_optimization(BuilderWindow& b, int constraint_groups);

// Menu callback form ("/Optimize/Optimize/Full", the toolbar's Optimize):
// data is the BuilderWindow; the composite grouping is the window's
// `state.constraint_groups`.
void call_full_optimizer(void* data, int action, GtkWidget* widget);
// A button's "clicked" handler: user data is the BuilderWindow.
void call_full_optimizer_wrapper(GtkWidget* button, gpointer data);

// The run going on or just finished, for the window's callers and tests.
struct FullRunInfo {
  GtkWidget* window = nullptr;  // the progress window, null once closed
  pid_t pid = 0;                // the main program, 0 once ended and reaped
  std::string folder;           // the job folder, empty once removed
  bool running = false;         // no end seen yet
};
FullRunInfo full_run_info();

// The bar's text and value as shown, for tests.
std::string full_run_bar_text();

}  // namespace orvane
