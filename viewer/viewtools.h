// The view's popup menu and spins, the symmetrizer run and the window
// services the shared code calls.
#pragma once
#include "viewer/window.h"

namespace orvane {

// "Capture" and "Spin" (X-axis, Y-axis, Z-axis) on the right button.
void create_popup_menu(ViewerWindow& v);

// Ends the free spin (a press of button 1 or 3).
void stop_free_spin(ViewerWindow& v);
// A running free spin's timer again at the interval of the present speed.
void restart_free_spin(ViewerWindow& v);
// Ends every player before the molecule is replaced: the spin items are
// unticked, the spin timers removed and the registered player stops run.
void stop_players(ViewerWindow& v);
// Pan to the origin and the camera distance fitted to the molecule's box.
void zoom_out(ViewerWindow& v);
// A motion without buttons: starts the free spin after a flick.
void flick_motion(ViewerWindow& v, int x, int y);
// Records the release position (and, for button 1, its time).
void note_release(ViewerWindow& v, int button, int x, int y);

// Runs the configured symmetrizer on the molecule; its point group and
// degrees of freedom, or the failure, are shown when it has answered.
void call_symm(ViewerWindow& v);

// Fills the shared table: redraw, zoom out, world coordinates, tori, the
// settings, About and help.
void install_window_services();

}  // namespace orvane
