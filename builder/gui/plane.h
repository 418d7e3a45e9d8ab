// The drawing plane's switches on the builder window: the "Drawing Plane"
// toggle and the plane shift window ("User Plane Shift"), whose slider
// moves the plane along its normal in Angstrom.
#pragma once
#include <gtk/gtk.h>

#include "builder/gui/bwindow.h"

namespace orvane {

inline constexpr double kAngstromToBohr = 1.88972666351;

// Switches the plane on or off from the "Drawing Plane" toggle; action 2
// turns it on from the program (no message when points are missing).
void toggle_drawing_plane(BuilderWindow& b, int action);
// "/Build/Show Plane Shift".
void plane_shift_toggle(BuilderWindow& b, bool on);
// show 0 hides the window; otherwise, with the plane_shift switch on, it is
// made on first use and shown.
void show_plane_shift_window(BuilderWindow& b, int show);
// The window once made (kept on the builder window as "shift_window"), or
// none.
GtkWidget* plane_shift_window(const BuilderWindow& b);
GtkWidget* create_plane_shift_window(BuilderWindow& b);
// The slider's value in Angstrom becomes the plane offset; Reset sets 0.
void user_plane_shifted(GtkAdjustment* adj, gpointer);
void plane_shift_reset_clicked(GtkButton* button, gpointer adj);

}  // namespace orvane
