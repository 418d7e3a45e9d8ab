// The builder window: menus, toolbars, status fields, the drawing area and
// the life of the builder molecule. The logic is builder_core's; this layer
// builds the widgets and passes their signals on.
#pragma once
#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

#include "builder/core/calcmenu.h"
#include "builder/core/history.h"
#include "builder/core/moves.h"
#include "builder/core/state.h"
#include "viewer/core/model.h"
#include "viewer/gui/menus.h"
#include "viewer/gui/movie.h"

namespace orvane {

struct BuilderWindow {
  std::unique_ptr<BModel> model;
  BuildState state;
  UndoHistory history;
  BuilderView view;
  std::string file_name = "untitled";
  int gl_mode = 18;
  GtkWidget* window = nullptr;
  GtkWidget* glarea = nullptr;
  GtkWidget* status_tool = nullptr;
  GtkWidget* status_bar = nullptr;
  GtkWidget* status_mode = nullptr;
  GtkWidget* mode_box = nullptr;
  GtkWidget* status_torsion = nullptr;
  GtkWidget* status_select = nullptr;
  GtkWidget* status_ffld = nullptr;
  GtkCssProvider* mode_css = nullptr;
  std::unique_ptr<MenuBar> menu;
  bool syncing = false;  // menu and toolbar being set from each other
  std::vector<CalcEntry> calc_entries;   // the Calculation menu's decks
  std::vector<GtkWidget*> calc_items;    // their menu items
  pid_t serial_pid = -1;                 // the serial job last started
  int coords_atom = -1;                  // the atom the X, Y, Z entries show
  GtkWidget* graphics_window = nullptr;  // "Graphics Options" once made
  MovieWindow* movie = nullptr;          // "Frame Capture", made at start
  std::string conf_name;
  std::unique_ptr<Clipboard> clipboard;  // the program's; none until a copy, cut or import
};

// The one builder window of the process (none before build_molecule).
BuilderWindow* builder_window();

// Opens the builder on a builder file ("-": standard input; empty: a new
// molecule) with the GL mode flags of the command line; 1 when it shows.
int open_builder(const std::string& file, int gl_mode);

// The answers of the question on a file that is no builder file.
inline constexpr int kAnswerNewFile = 1, kAnswerImport = 2;
// Opens a file for the builder: a builder file replaces the model; a deck
// naming a builder file, or any molecule the viewer reads, after the
// question becomes a new builder model named after the file with ".xlb".
// 0 when nothing could be read (the message has been shown), else 1.
// The status line's text.
void push_status(BuilderWindow& b, const std::string& text);

int open_builder_path(BuilderWindow& b, const std::string& path);
// A button of a toolbar by its tooltip (the window's object data).
GtkWidget* builder_button(const BuilderWindow& b, const std::string& tooltip);
// Rewrites the six status fields from the tool and the modes.
void set_status_message(BuilderWindow& b);
// The drawing area's pixels drawn now, as PNG.
bool save_builder_png(BuilderWindow& b, const std::string& path);
// Free valences on single bonds become hydrogens (undo entry 100 when
// any did); how many.
int builder_hydro_fill(BuilderWindow& b);
// A top-level window of the builder: the icon, the title, transient for
// the builder window (and destroyed with it), "model_data" the window.
GtkWidget* builder_subwindow(BuilderWindow& b, const char* title);
// Keeps `win` as the builder window's object data `key` (a string that
// lives as long as the program) until it is destroyed; closing it calls
// `on_delete` (which hides it and returns TRUE).
void keep_subwindow(BuilderWindow& b, GtkWidget* win, const char* key, GCallback on_delete);
// The Undo and Redo controls (sensitivity, tooltips) from the history.
void sync_controls(BuilderWindow& b);
// The display and optimisation settings of the window's model.
inline BuildDisp& bdisp(BuilderWindow& b) { return *b.model->build->bdisp; }
// Draws the view again.
void builder_redraw(BuilderWindow& b);
// After the atoms moved: the view, the Info panel and the X, Y, Z entries.
void builder_atoms_moved(BuilderWindow& b);
// Rebuilds the Calculation menu's deck entries.
void update_calc_menu(BuilderWindow& b);
// The "Graphics Options" window of the model (built, not shown).
GtkWidget* create_graphics_opt_builder_window(BModel* model, GtkWidget* glarea);
// A click on the mode field (restricted and unrestricted building).
void build_mode_status_clicked(BuilderWindow& b);
// Saves under the name; the "Save" message on failure.
int builder_save_as(BuilderWindow& b, const std::string& path);
// Records undo entry `code` and keeps the Undo and Redo controls in step.
void builder_record_undo(BuilderWindow& b, int code);
// The unsaved-changes question before the model is replaced: false when
// cancelled (or a chosen save did not happen).
bool builder_may_discard(BuilderWindow& b);
// The model read from a file, named `name`, replaces the window's.
void builder_replace_model(BuilderWindow& b, std::unique_ptr<BModel> m, const std::string& name);
// An empty, untitled model as "/File/New" gives.
void builder_new_model(BuilderWindow& b);

}  // namespace orvane
