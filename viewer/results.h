// The viewer's result windows: vibrational frequencies (spectrum, mode list,
// animation, distortion and hand-off), the optimisation, scan and path
// histories, the trajectory player, and screen shots of the views.
#pragma once
#include <string>

#include "viewer/calc/capture.h"
#include "viewer/window.h"

namespace orvane {

enum class ResultWindow { frequencies, optimisation, scan, path, trajectory };

// Shows or hides one result window (created on first use); the menu item's
// callback.
void result_window_toggle(ViewerWindow& v, ResultWindow w, bool on);

// The molecule is being replaced: players stop, the windows go.
void result_windows_reset(ViewerWindow& v);

// "/Display/Bonding" item `action` became active: 0 the file's bonds read
// again, 1 Sybyl and 2 UFF typing (the force-field symbols window), 3 and 4
// the distance tests.
void bonding(ViewerWindow& v, int action);

// A change of speed: the running players' timers start again with their
// new intervals.
void restart_player_timers(ViewerWindow& v);
// Redraws the graph areas of the result windows (a graph colour changed).
void redraw_graphs();

// "/Display/Capture/Movie": the "Frame Capture" window.
void movie_toggle(ViewerWindow& v, bool on);
// The movie step after the view has drawn a frame of w x h pixels.
void record_frame(ViewerWindow& v, int w, int h);

// "/Display/Capture/Screen Shot": the JPEG of the main view.
void capture_image(ViewerWindow& v);
// The file dialog with the source's default name, then the area drawn again
// and saved; the source's counter rises after a save.
void capture_area(GtkWidget* area, CaptureSource src);
// A right click on the area offers "Capture" (capture_area from an idle).
void attach_capture_popup(GtkWidget* area, CaptureSource src);
// That item's handler, for the area given as data.
void capture_from_popup(GtkMenuItem* item, gpointer area);
// A 2-D graph area of a result window in a frame with the given shadow,
// packed into box to grow: its render, button (press and release) and
// motion handlers and the capture popup of src. Returns the area.
GtkWidget* framed_graph_area(GtkWidget* box, GtkShadowType shadow, GCallback render, GCallback button,
                             GCallback motion, CaptureSource src);

// The arrows of the selected mode in the main view (current matrices).
void draw_mode_arrows(const ViewerWindow& v);

// The state of the result windows for the test entry's report.
std::string results_report(const ViewerWindow& v);

// A top-level window by its title; null when none is shown.
GtkWidget* find_shown_window(const std::string& title);

}  // namespace orvane
