// The viewer window: menus, toolbar, the 3-D view with its events, the
// information panel, the status bar and the job output window.
#pragma once
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "viewer/core/model.h"
#include "viewer/gui/draw.h"
#include "viewer/gui/menus.h"
#include "viewer/gui/orbwindow.h"

namespace orvane {

struct ViewerWindow {
  std::unique_ptr<Model> model;
  ViewState view;
  std::string filename;
  int connectivity = 0;
  int gl_mode = 18;
  GtkWidget* window = nullptr;
  GtkWidget* glarea = nullptr;
  GtkWidget* info = nullptr;
  GtkWidget* status = nullptr;
  GtkWidget* toolbar = nullptr;
  GtkWidget* output_window = nullptr;
  std::unique_ptr<MenuBar> menu;
  double begin_x = 0, begin_y = 0;
  int press_x = 0, press_y = 0, last_x = 0, last_y = 0;
  bool double_click = false;
  bool syncing = false;      // menu and toolbar being set from each other
  double center_shift[3] = {0, 0, 0};
  std::string conf_name;     // the configuration read at start
  int release_x = 0, release_y = 0;     // the last release
  long release_sec = 0, release_usec = 0;  // time of the last left release
  guint tag_spin = 0, tag_spin_free = 0;   // the axis and flick spin timers
  guint spin_free_ms = 0;                  // the free spin timer's interval
  GtkWidget* popup = nullptr;              // the view's right-button menu
  GtkWidget* spin_items[3] = {nullptr, nullptr, nullptr};
  GtkWidget* legend = nullptr;             // the colour legend strip, hidden
  // Stops of the players that result windows run (timers, idle sources);
  // all run before the molecule is replaced.
  std::vector<std::function<void()>> player_stops;
  OrbitalWindowPtr orbitals;  // made on first opening
};

// The one viewer window of the process.
ViewerWindow* viewer();

// Opens the window on a file; 1 when it is open, 0 when the file gave no
// molecule (the user has been told).
int show_molecule(const std::string& file, const std::string* title, int gl_mode);

// The open dialog until a file is shown; 1 with a window open, 0 when left.
int select_molecule_and_show(int gl_mode);

// Redraws the view at once (make current, draw, queue the widget's draw);
// without antialiasing when plain.
void draw_glarea(ViewerWindow& v, bool plain = false);

// Rewrites the information panel from the model.
void info_win_update(ViewerWindow& v);

// The panel's text, the status bar's message and the window titles.
std::string window_report(const ViewerWindow& v);

// Writes the GL area's pixels as PNG.
bool save_glarea_png(ViewerWindow& v, const std::string& path);

// Window position (pixels from the top left) of atom i (0-based) as drawn.
bool atom_window_position(const ViewerWindow& v, int i, int& x, int& y);

// The view drawn, then every atom through the GL matrices of that drawing:
// "area <w> <h>", then per atom "<x> <y> <depth>" (pixels from the top left,
// window depth 0 at the near and 1 at the far plane).
std::string atom_positions_report(ViewerWindow& v);

// Event handlers of the view, also used by the test entry.
gboolean glarea_button_press(GtkWidget* w, GdkEventButton* e, gpointer);
gboolean glarea_button_release(GtkWidget* w, GdkEventButton* e, gpointer);
gboolean glarea_motion_notify(GtkWidget* w, GdkEventMotion* e, gpointer);

}  // namespace orvane
