// The orbital window: the orbital sets, the level diagram, the orbital
// list, the isosurface and plane controls, the cross sections and the
// electrostatic potential. It works on one model; the viewer window passes
// the services it needs as hooks.
#pragma once
#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "viewer/core/model.h"

namespace orvane {

struct OrbitalHooks {
  void* data = nullptr;
  void (*redraw)(void* data) = nullptr;       // the main drawing area
  void (*info_update)(void* data) = nullptr;  // the information panel
  void (*untick)(void* data) = nullptr;       // "/Window/Orbitals" off
  void (*view_direction)(void* data, float dir[3]) = nullptr;
  void (*legend)(void* data, bool shown) = nullptr;  // shows (and redraws) or hides it
};

struct OrbitalWindow;
// Ends any potential run and destroys the window.
struct OrbitalWindowDelete {
  void operator()(OrbitalWindow* w) const;
};
using OrbitalWindowPtr = std::unique_ptr<OrbitalWindow, OrbitalWindowDelete>;

// The window for model m over the viewer window; shown_file is the file
// on show (its grid files), xalpoint, grid_dir and the window icon from the
// configuration.
OrbitalWindowPtr create_orbital_window(Model& m, GtkWindow* viewer, const OrbitalHooks& hooks,
                                       const std::string& shown_file, const std::string& xalpoint,
                                       const std::string& grid_dir, const std::string& icon);

// The toggle's work: shown or hidden; either way back to "OFF" and the
// level slider's start.
void orb_win_show(OrbitalWindow* w, bool on);

// Sets the grid's geometry and starts computing the selection on a thread
// of its own under a progress window, in place of any computation under
// way (which ends there); the main loop goes on meanwhile. Once the values
// are in the grid the views are redrawn; after a cancel the list is back at
// "OFF". Returns 0.
int idle_calcmos(Model& m, GtkWindow* parent, OrbitalWindow* w, const OrbitalHooks& hooks);
// Whether the window's grid computation is under way.
bool orb_computing(const OrbitalWindow* w);

// A new resolution from the menu: the potential is unticked and its range
// reset, then the grid is computed again.
void orb_resolution(Model& m, GtkWindow* parent, OrbitalWindow* w, const OrbitalHooks& hooks,
                    int points);

// For the test entry: select list row n (0-based), move a scale ("iso",
// "plane", "x", "y", "z"), press a button ("alpha", "beta", "lalpha",
// "lbeta", "natural", "iso", "plane", "potential"; as a click, an
// insensitive "iso" or "plane" does nothing); false when there is no such
// control.
bool orb_select_row(OrbitalWindow* w, int row);
// The screen point at the middle of a list row; false while it is not shown.
bool orb_row_screen_point(OrbitalWindow* w, int row, int& x, int& y);
bool orb_set_scale(OrbitalWindow* w, const std::string& which, double value);
bool orb_press(OrbitalWindow* w, const std::string& which);
// The list, the controls' states and the level label as text.
std::string orbital_window_report(const OrbitalWindow* w);
// The level diagram's drawing area.
GtkWidget* orbital_diagram_area(OrbitalWindow* w);
// The level diagram's pixels as PNG.
bool orbital_diagram_png(OrbitalWindow* w, const std::string& path);

}  // namespace orvane
