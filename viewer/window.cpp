/*
 * Holds the one viewer window and its molecule: reads the file, builds the widgets, turns menu,
 * toolbar and mouse input into changes of the display block and the view, and draws. Menu items
 * are the centre of control: a toolbar toggle only sets its item, menu_cb does the work, and
 * sync_toggle brings the button in line under the syncing flag. Display flags live in the model
 * and camera state in the window, so a new molecule needs both set again. GTK callbacks find the
 * window through viewer(), so show_molecule stores the model before the widgets are shown.
 */
#include "viewer/window.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "viewer/calc/infopanel.h"
#include "viewer/calc/geometry.h"
#include "viewer/calc/menustate.h"
#include "viewer/calc/projection.h"
#include "viewer/calc/scene.h"
#include "viewer/calc/selection.h"
#include "viewer/calc/trackball.h"
#include "viewer/core/bonds.h"
#include "viewer/core/config.h"
#include "viewer/core/fileutil.h"
#include "viewer/core/jobfiles.h"
#include "viewer/core/readers.h"
#include "viewer/core/services.h"
#include "viewer/core/textin.h"
#include "viewer/gui/dialogs.h"
#include "viewer/gui/gl.h"
#include "viewer/gui/image.h"
#include "viewer/gui/legend.h"
#include "viewer/gui/offscreen.h"
#include "viewer/gui/resultui.h"
#include "viewer/gui/winlayout.h"
#include "viewer/viewtools.h"
#include "viewer/graphics.h"
#include "viewer/nmrwin.h"
#include "viewer/results.h"
#include "viewer/orbitals.h"

namespace orvane {

namespace {

// Owns the window record for the run; viewer() hands out the bare pointer, which is null until
// show_molecule has read a first molecule.
std::unique_ptr<ViewerWindow> g_viewer;

// Indexed by mol_mode, 0 to 8. Each name is at once the last part of a View Mode menu path, a
// toolbar label and the key of the button in the window's data, so the spellings must agree with
// kMenu.
const char* const kStyleNames[9] = {"CPK",  "Stick",        "Ball&Stick", "Tube",
                                    "Ball", "Ball&StickII", "Carcass",    "TubeII",
                                    "Ball&StickIII"};
const char* const kStatusText =
    "   [LMB]-Rotate   [CMB]-Zoom   [LMB]+[SHIFT]-Z Rotate   [LMB]-Select (double click-deselect) ";

// Callbacks of the menu table: the action word is callback * 1000 + action.
enum Cb {
  // Counting from 1 leaves the action word 0 to branches and separators.
  kOpen = 1, kQuit, kSelColor, kGraphicsOpt, kViewMode, kOrbMode, kOrbInterpol, kOrbResolution,
  kBonding, kLabels, kCoords, kNics, kDipole, kLongAxis, kSymm, kHHide, kCenter, kCapture,
  kMovie, kSaveSettings, kInfo, kOrbWin, kFreqWin, kNmrWin, kTrajWin, kOptWin, kScanWin,
  kPathWin, kOutput, kAbout, kHelp
};
// The action must stay below 1000: act(kViewMode, 4) is 5004, which menu_cb splits into callback 5
// and action 4.
constexpr int act(int cb, int a = 0) { return cb * 1000 + a; }

using K = ItemKind;
// Each row has path, accelerator, kind, action word and, for a radio item, the path of the item
// whose group it joins; the first of a group has null there. Paths are also lookup keys elsewhere
// in this code, down to the space at the end of "Linear ", so a changed label has to be changed at
// its uses too.
const MenuEntry kMenu[] = {
    {"/_File", nullptr, K::branch, 0, nullptr},
    {"/File/_Open...", "<control>O", K::item, act(kOpen), nullptr},
    {"/File/sep1", nullptr, K::separator, 0, nullptr},
    {"/File/Quit", "<control>Q", K::item, act(kQuit), nullptr},
    {"/_Options", nullptr, K::branch, 0, nullptr},
    {"/Options/Background", nullptr, K::item, act(kSelColor, 0), nullptr},
    {"/Options/Graph Background", nullptr, K::item, act(kSelColor, 1), nullptr},
    {"/Options/Graph Plot", nullptr, K::item, act(kSelColor, 2), nullptr},
    {"/Options/Graphics", nullptr, K::check, act(kGraphicsOpt), nullptr},
    {"/_Display", nullptr, K::branch, 0, nullptr},
    {"/Display/View Mode", nullptr, K::branch, 0, nullptr},
    {"/Display/View Mode/Ball", nullptr, K::radio, act(kViewMode, 4), nullptr},
    {"/Display/View Mode/CPK", nullptr, K::radio, act(kViewMode, 0), "/Display/View Mode/Ball"},
    {"/Display/View Mode/Ball&Stick", nullptr, K::radio, act(kViewMode, 2), "/Display/View Mode/Ball"},
    {"/Display/View Mode/Ball&StickII", nullptr, K::radio, act(kViewMode, 5), "/Display/View Mode/Ball"},
    {"/Display/View Mode/Ball&StickIII", nullptr, K::radio, act(kViewMode, 8), "/Display/View Mode/Ball"},
    {"/Display/View Mode/Tube", nullptr, K::radio, act(kViewMode, 3), "/Display/View Mode/Ball"},
    {"/Display/View Mode/TubeII", nullptr, K::radio, act(kViewMode, 7), "/Display/View Mode/Ball"},
    {"/Display/View Mode/Stick", nullptr, K::radio, act(kViewMode, 1), "/Display/View Mode/Ball"},
    {"/Display/View Mode/Carcass", nullptr, K::radio, act(kViewMode, 6), "/Display/View Mode/Ball"},
    {"/Display/Orbital", nullptr, K::branch, 0, nullptr},
    {"/Display/Orbital/Mode", nullptr, K::branch, 0, nullptr},
    {"/Display/Orbital/Mode/Wire", nullptr, K::radio, act(kOrbMode, 0), nullptr},
    {"/Display/Orbital/Mode/Points", nullptr, K::radio, act(kOrbMode, 1), "/Display/Orbital/Mode/Wire"},
    {"/Display/Orbital/Mode/Transparent", nullptr, K::radio, act(kOrbMode, 2), "/Display/Orbital/Mode/Wire"},
    {"/Display/Orbital/Mode/Solid", nullptr, K::radio, act(kOrbMode, 3), "/Display/Orbital/Mode/Wire"},
    {"/Display/Orbital/Interpolation", nullptr, K::branch, 0, nullptr},
    {"/Display/Orbital/Interpolation/None", nullptr, K::radio, act(kOrbInterpol, 1), nullptr},
    // the walk over the grid reads 2 as linear and 3 as logarithmic
    {"/Display/Orbital/Interpolation/Log", nullptr, K::radio, act(kOrbInterpol, 3), "/Display/Orbital/Interpolation/None"},
    {"/Display/Orbital/Interpolation/Linear ", nullptr, K::radio, act(kOrbInterpol, 2), "/Display/Orbital/Interpolation/None"},
    {"/Display/Orbital/Grid Resolution", nullptr, K::branch, 0, nullptr},
    {"/Display/Orbital/Grid Resolution/10", nullptr, K::radio, act(kOrbResolution, 10), nullptr},
    {"/Display/Orbital/Grid Resolution/20", nullptr, K::radio, act(kOrbResolution, 20), "/Display/Orbital/Grid Resolution/10"},
    {"/Display/Orbital/Grid Resolution/30", nullptr, K::radio, act(kOrbResolution, 30), "/Display/Orbital/Grid Resolution/10"},
    {"/Display/Orbital/Grid Resolution/40", nullptr, K::radio, act(kOrbResolution, 40), "/Display/Orbital/Grid Resolution/10"},
    {"/Display/Orbital/Grid Resolution/50", nullptr, K::radio, act(kOrbResolution, 50), "/Display/Orbital/Grid Resolution/10"},
    {"/Display/Orbital/Grid Resolution/100", nullptr, K::radio, act(kOrbResolution, 100), "/Display/Orbital/Grid Resolution/10"},
    {"/Display/Bonding", nullptr, K::branch, 0, nullptr},
    {"/Display/Bonding/File data", nullptr, K::radio, act(kBonding, 0), nullptr},
    {"/Display/Bonding/Sybyl based", nullptr, K::radio, act(kBonding, 1), "/Display/Bonding/File data"},
    {"/Display/Bonding/UFF based", nullptr, K::radio, act(kBonding, 2), "/Display/Bonding/File data"},
    {"/Display/Bonding/Distance based", nullptr, K::radio, act(kBonding, 3), "/Display/Bonding/File data"},
    {"/Display/Bonding/Distance based II", nullptr, K::radio, act(kBonding, 4), "/Display/Bonding/File data"},
    {"/Display/Labels", nullptr, K::check, act(kLabels), nullptr},
    {"/Display/Coordinates", nullptr, K::check, act(kCoords), nullptr},
    {"/Display/NICS", nullptr, K::check, act(kNics), nullptr},
    {"/Display/Dipole Moment", nullptr, K::check, act(kDipole), nullptr},
    {"/Display/Molecular Long Axis", nullptr, K::check, act(kLongAxis), nullptr},
    {"/Display/sep2", nullptr, K::separator, 0, nullptr},
    {"/Display/Symmetry", nullptr, K::item, act(kSymm), nullptr},
    {"/Display/sep2", nullptr, K::separator, 0, nullptr},
    {"/Display/Hydrogen Hide", nullptr, K::check, act(kHHide), nullptr},
    {"/Display/Center", nullptr, K::check, act(kCenter), nullptr},
    {"/Display/sep", nullptr, K::separator, 0, nullptr},
    {"/Display/Capture", nullptr, K::branch, 0, nullptr},
    {"/Display/Capture/Screen Shot", nullptr, K::item, act(kCapture), nullptr},
    {"/Display/Capture/Movie", nullptr, K::check, act(kMovie), nullptr},
    {"/Display/sep", nullptr, K::separator, 0, nullptr},
    {"/Display/Save Settings", nullptr, K::item, act(kSaveSettings, 1), nullptr},
    {"/_Window", nullptr, K::branch, 0, nullptr},
    {"/Window/Info", nullptr, K::check, act(kInfo), nullptr},
    {"/Window/Orbitals", nullptr, K::check, act(kOrbWin), nullptr},
    {"/Window/Vib. Frequencies", nullptr, K::check, act(kFreqWin), nullptr},
    {"/Window/NMR", nullptr, K::check, act(kNmrWin), nullptr},
    {"/Window/Dynamics Trajectory", nullptr, K::check, act(kTrajWin), nullptr},
    {"/Window/Optimization Hist.", nullptr, K::check, act(kOptWin), nullptr},
    {"/Window/Potential Scan", nullptr, K::check, act(kScanWin), nullptr},
    {"/Window/Reaction Path", nullptr, K::check, act(kPathWin), nullptr},
    {"/Window/sep2", nullptr, K::separator, 0, nullptr},
    {"/Window/Job Output", nullptr, K::check, act(kOutput), nullptr},
    {"/_Help", nullptr, K::last_branch, 0, nullptr},
    {"/_Help/About", nullptr, K::item, act(kAbout), nullptr},
    {"/_Help/Contents", nullptr, K::item, act(kHelp), nullptr},
};

// The result windows of this program, in the order of ResultWindow.
const char* const kResultButtons[] = {"Vibrational Frequencies", "Optimization History",
                                      "Potential Scan", "Reaction Path", "Dynamics Trajectory"};
// Runs parallel to kResultButtons: the same index means the same window in both and in
// ResultWindow. tool_toggled counts on 1 to 3 being the histories and 4 the trajectory.
const char* const kResultItems[] = {"/Window/Vib. Frequencies", "/Window/Optimization Hist.",
                                    "/Window/Potential Scan", "/Window/Reaction Path",
                                    "/Window/Dynamics Trajectory"};

// Needs a loaded model; callers that may run without one test v.model first.
DispBlock& disp(ViewerWindow& v) { return *v.model->props->disp; }

// Popping before pushing keeps one message under this context, so the stack does not grow with
// each file read.
void set_status(ViewerWindow& v, const char* text) {
  const guint ctx = gtk_statusbar_get_context_id(GTK_STATUSBAR(v.status), "glarea");
  gtk_statusbar_pop(GTK_STATUSBAR(v.status), ctx);
  gtk_statusbar_push(GTK_STATUSBAR(v.status), ctx, text);
}

// The status line: what a file read in part could not give, else the help.
void status_after_read(ViewerWindow& v, const std::string& problems) {
  if (problems.empty()) {
    set_status(v, kStatusText);
    return;
  }
  // The bar shows a single line, so trailing newlines are dropped and inner ones become
  // semicolons: the problems "a", "b", each ending in a newline, show as "Read in part: a;b".
  std::string text = "Read in part: " + problems;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  for (char& c : text)
    if (c == '\n') c = ';';
  set_status(v, text.c_str());
}

// Buttons are found by label in the window's data, where create_toolbar_viewer put them; an
// unknown label gives null, which callers must expect.
GtkToolItem* tool_button(ViewerWindow& v, const char* label) {
  GtkWidget* w = GTK_WIDGET(g_object_get_data(G_OBJECT(v.window), label));
  return w ? GTK_TOOL_ITEM(w) : nullptr;
}

void sync_toggle(ViewerWindow& v, const char* button, bool on) {
  if (GtkToolItem* t = tool_button(v, button)) {
    // Setting the button emits "toggled" at once, and tool_toggled would set the menu item again.
    // The flag makes it return for the length of this call.
    v.syncing = true;
    gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(t), on);
    v.syncing = false;
  }
}

void fit_view(ViewerWindow& v) {
  zoom_out(v);
  // 0, 0, 0, 1 is the unit quaternion, so a fitted view starts unrotated.
  v.view.quat[0] = v.view.quat[1] = v.view.quat[2] = 0.0f;
  v.view.quat[3] = 1.0f;
}

// Null means the file cannot be shown: no model, no atoms, an incomplete atom list or a coordinate
// that is not finite. problems is filled in either case, so a usable model can still bring
// messages for the status line. connectivity is written only once the model has been accepted.
std::unique_ptr<Model> read_molecule(const std::string& file, int& connectivity, std::string& problems) {
  ReadFlags flags;
  // The reader's messages are collected here, and read_problems makes the text for the user out of
  // them.
  TeeBuf tee;
  std::ostream err(&tee);
  auto m = get_input(file, flags, conf(), std::cout, err);
  problems = read_problems(file, tee.str());
  bool finite = true;
  for (int i = 0; m && i < m->n_atoms; ++i)
    for (int k = 0; k < 3; ++k) finite = finite && std::isfinite(m->atom_coords[i][k]);
  if (m && !finite) problems += file + ": atom coordinates that are not numbers\n";
  if (!m || m->n_atoms == 0 || flags.atoms_incomplete || !finite) return nullptr;
  connectivity = flags.connectivity;
  // bonds of the builder file the job deck beside it names, when its atoms
  // are the same
  std::string deck = file, xlb;
  const auto dot = deck.rfind('.');
  const auto slash = deck.rfind('/');
  // Only a dot after the last slash begins an extension: /a/job.out leads to /a/job.inp, and
  // /a.b/job to /a.b/job.inp.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) deck.erase(dot);
  deck += ".inp";
  if (isafile(deck) && get_referenced_xlb_file(deck, xlb, std::cerr) == 1) {
    ReadFlags bf;
    auto b = get_input(xlb, bf, conf(), std::cout, std::cerr);
    // The bonds are copied as they stand, so they fit only when the count and the type at every
    // index agree; the same atoms in another order are refused.
    bool same = b && b->n_atoms == m->n_atoms;
    for (int i = 0; same && i < m->n_atoms; ++i)
      same = b->atom_types[std::size_t(i)] == m->atom_types[std::size_t(i)];
    // Room for the bonds is made before anything is copied; if that fails, the molecule keeps the
    // bonds it was read with.
    if (same && grow_model_to(*m, m->n_atoms, b->n_bonds, std::cerr)) {
      for (int j = 0; j < b->n_bonds; ++j)
        for (int c = 0; c < 3; ++c) m->bonds[j][c] = b->bonds[j][c];
      m->n_bonds = b->n_bonds;
      // the types the typing gives with these bonds
      autodetect_ff_symbols(*m, 0, std::cerr);
      autodetect_ff_symbols(*m, 1, std::cerr);
    }
  }
  return m;
}

// Brings menu, toolbar and display block to one state for a newly loaded molecule. The menu, the
// toolbar and v.model must exist, as the ticks act through the menu items and the sensitivities
// reach the buttons as well.
void set_viewer_defaults_and_cap(ViewerWindow& v) {
  DispBlock& d = disp(v);
  // kStyleNames ends at 8, so a larger style would index past it; it becomes 5, Ball&StickII.
  if (d.mol_mode > 8) d.mol_mode = 5;
  const MenuBar& mb = *v.menu;
  mb.set_active(std::string("/Display/View Mode/") + kStyleNames[d.mol_mode], true);
  mb.set_active("/Display/Orbital/Grid Resolution/30", true);
  mb.set_active("/Display/Orbital/Interpolation/Linear ", true);
  mb.set_active("/Display/Orbital/Mode/Solid", true);
  // Labels, coordinates and hidden hydrogens follow the user's configuration, while the three
  // items after them follow the molecule's own display block.
  const Options& o = conf().options;
  mb.set_active("/Display/Labels", o.labels);
  mb.set_active("/Display/Coordinates", o.coordinates);
  mb.set_active("/Display/Hydrogen Hide", o.hydro_hide);
  mb.set_active("/Display/NICS", d.show_nics);
  mb.set_active("/Display/Dipole Moment", d.show_dipole);
  mb.set_active("/Display/Molecular Long Axis", d.show_long_axis);
  for (const ItemState& s : result_item_states(*v.model, v.connectivity != 0)) {
    mb.set_sensitive(s.menu_path, s.sensitive);
    // An entry with an empty button name has a menu item only.
    if (*s.button)
      if (GtkToolItem* t = tool_button(v, s.button)) gtk_widget_set_sensitive(GTK_WIDGET(t), s.sensitive);
  }
  // Without connectivity from the file the bonds are taken from distances; ticking the item leads
  // to bonding() with 3.
  if (!v.connectivity) mb.set_active("/Display/Bonding/Distance based", true);
  orbital_sensitivity(v);
  mb.set_sensitive("/Help/Contents", readable(conf().help_path) != 0);
  mb.set_sensitive("/Window/Job Output", isafile(job_output_name(v.filename)) != 0);
}

void set_title(ViewerWindow& v, const std::string& name) {
  const std::string t = "Orvane: " + name;
  gtk_window_set_title(GTK_WINDOW(v.window), t.c_str());
}

void toggle_output(ViewerWindow& v, bool on) {
  if (!on) {
    if (v.output_window) gtk_widget_hide(v.output_window);
    return;
  }
  // Made at the first showing and afterwards only hidden and shown. Its close button hides it too,
  // so output_window and the text view stored on it stay valid for later calls and for
  // window_report.
  if (!v.output_window) {
    v.output_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(v.output_window), 640, 480);
    place_result_window(v.output_window);
    GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
    GtkWidget* text = gtk_text_view_new();
    gtk_text_view_set_editable(GTK_TEXT_VIEW(text), FALSE);
    gtk_text_view_set_monospace(GTK_TEXT_VIEW(text), TRUE);
    gtk_container_add(GTK_CONTAINER(scroll), text);
    gtk_container_add(GTK_CONTAINER(v.output_window), scroll);
    g_object_set_data(G_OBJECT(v.output_window), "text", text);
    g_signal_connect(v.output_window, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
  }
  // The file is read anew at each showing, so the text is as recent as the tick. A file that does
  // not open leaves the stream empty and gives a blank window under the same title.
  const std::string name = job_output_name(v.filename);
  std::ifstream in(name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  GtkWidget* text = GTK_WIDGET(g_object_get_data(G_OBJECT(v.output_window), "text"));
  const std::string s = ss.str();
  // the text view takes UTF-8 only
  gchar* valid = g_utf8_make_valid(s.c_str(), gssize(s.size()));
  // The buffer takes its own copy, so the converted string can be freed at once.
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(text)), valid, -1);
  g_free(valid);
  const std::string t = "Orvane: " + name;
  gtk_window_set_title(GTK_WINDOW(v.output_window), t.c_str());
  gtk_widget_show_all(v.output_window);
}

// Moves the middle of the molecule's box to the origin, or moves it back. A box from 2 to 6 on x
// gives a shift of -4 and becomes -2 to 2; switching off adds 4 again. The shift is stored because
// the centred box no longer tells where it came from.
void center_toggle(ViewerWindow& v, bool on) {
  Model& m = *v.model;
  double s[3];
  if (on) {
    for (int c = 0; c < 3; ++c) v.center_shift[c] = -(m.box_min[c] + m.box_max[c]) / 2.0;
    for (int c = 0; c < 3; ++c) s[c] = v.center_shift[c];
  } else {
    for (int c = 0; c < 3; ++c) s[c] = -v.center_shift[c];
    // Cleared after use, so switching off once more moves nothing.
    for (double& c : v.center_shift) c = 0.0;
  }
  for (int i = 0; i < m.n_atoms; ++i)
    for (int c = 0; c < 3; ++c) m.atom_coords[i][c] += s[c];
  for (int c = 0; c < 3; ++c) {
    m.box_min[c] += s[c];
    m.box_max[c] += s[c];
    // the view and the orbital grid go with the molecule: the picture and
    // the grid's values stay as they are
    v.view.centre[c] += s[c];
  }
  // The grid takes the same shift as the atoms; otherwise the orbital surface would stay behind.
  if (m.props && m.props->disp && m.props->disp->mo_grid) shift_grid(*m.props->disp->mo_grid, s);
}

void change_current_view_model(ViewerWindow& v) {
  // A failed read shows its message and asks again; the loop ends when the chooser is left without
  // a file or a file has been read. Until then the present molecule is untouched.
  for (;;) {
    std::string path;
    if (call_file_dialog(1, path, GTK_WINDOW(v.window), nullptr) != GTK_RESPONSE_ACCEPT) return;
    int conn = 0;
    std::string problems;
    auto m = read_molecule(path, conn, problems);
    if (!m) {
      quick_message("Unable to read geometry from file\n" + path + "\n" + problems, "Read", 3,
                    GTK_WINDOW(v.window));
      continue;
    }
    // Whatever works on the old molecule is ended before v.model is replaced: timers and players,
    // then the orbital, result and NMR windows. Unticking the menu items runs their callbacks,
    // which still use the old display block.
    stop_players(v);
    if (v.output_window) gtk_widget_hide(v.output_window);
    orbital_forget(v);
    // Unticking also zeroes center_shift; left in place, it would later be applied to a molecule
    // that was never moved by it.
    if (v.menu->active("/Display/Center")) v.menu->set_active("/Display/Center", false);
    for (const char* r : kResultItems) v.menu->set_active(r, false);
    for (const char* r : {"/Display/Capture/Movie", "/Options/Graphics"}) v.menu->set_active(r, false);
    result_windows_reset(v);
    graphics_opt_reset();
    v.menu->set_active("/Window/NMR", false);
    nmr_window_reset();
    // The view mode is carried over from the old block, which goes away with the old model, so it
    // is read before the move below.
    const int style = disp(v).mol_mode;
    m->props->disp->mol_mode = style;
    m->props->disp->viewer_window = v.window;
    m->props->disp->antialias_on = (v.gl_mode & 64) != 0;
    v.model = std::move(m);
    v.connectivity = conn;
    v.filename = path;
    set_title(v, path);
    status_after_read(v, problems);
    // The camera is fitted before the defaults are set, because ticking items can already draw
    // frames.
    fit_view(v);
    set_viewer_defaults_and_cap(v);
    info_win_update(v);
    draw_glarea(v);
    return;
  }
}

// data is the window passed to MenuBar. Cases that break go on to the common refresh of panel and
// picture at the end; cases that return skip it.
void menu_cb(void* data, int action, GtkWidget* item) {
  ViewerWindow& v = *static_cast<ViewerWindow*>(data);
  if (!v.model) return;
  const int cb = action / 1000, a = action % 1000;
  DispBlock& d = disp(v);
  // An item without a tick gives false here, so its case must not depend on it.
  const bool on = GTK_IS_CHECK_MENU_ITEM(item) &&
                  gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item));
  switch (cb) {
    case kOpen: change_current_view_model(v); return;
    case kQuit: gtk_main_quit(); return;
    case kViewMode:
      d.mol_mode = a;
      sync_toggle(v, kStyleNames[a], true);
      break;
    case kOrbMode:
      // The surface is marked for rebuilding either way, but the style comes only from the item
      // now ticked; one being unticked must not write its own number. The interpolation below
      // works alike.
      d.surface_dirty = 1;
      if (on) d.surface_style = a;
      break;
    case kOrbInterpol:
      d.surface_dirty = 1;
      if (on) d.surface_interpol = a;
      break;
    case kOrbResolution:
      if (on) orbital_resolution(v, a);
      break;
    case kOrbWin: orbital_toggle(v, on); return;
    case kBonding:
      if (on) bonding(v, a);
      return;
    case kLabels: d.labels = on; sync_toggle(v, "Labels", on); break;
    case kCoords: d.coordinates = on; sync_toggle(v, "Coordinates", on); break;
    case kNics: d.show_nics = on; sync_toggle(v, "Nuclear Independent Chemical Shift", on); break;
    case kDipole: d.show_dipole = on; sync_toggle(v, "Dipole Moment", on); break;
    case kLongAxis: d.show_long_axis = on; sync_toggle(v, "Molecular Long Axis", on); break;
    case kHHide: d.hydro_hide = on; sync_toggle(v, "Hydrogen Hide", on); break;
    case kCenter: center_toggle(v, on); break;
    case kInfo:
      d.show_info = on;
      sync_toggle(v, "Info Window", on);
      // The text is brought up to date before the panel appears, so it does not open with the last
      // molecule's or selection's data.
      if (on) {
        info_win_update(v);
        gtk_widget_show(v.info);
      } else {
        gtk_widget_hide(v.info);
      }
      return;
    case kOutput: toggle_output(v, on); return;
    case kSymm: call_symm(v); return;
    case kFreqWin: case kOptWin: case kScanWin: case kPathWin: case kTrajWin: {
      // Must keep the order of ResultWindow and kResultButtons, since the index found serves for
      // both: kScanWin is at 2, which gives "Potential Scan" and ResultWindow(2). The search needs
      // no bound, as the case labels admit just these five.
      static const Cb order[] = {kFreqWin, kOptWin, kScanWin, kPathWin, kTrajWin};
      int k = 0;
      while (order[k] != cb) ++k;
      sync_toggle(v, kResultButtons[k], on);
      result_window_toggle(v, ResultWindow(k), on);
      return;
    }
    case kCapture: capture_image(v); return;
    case kNmrWin:
      sync_toggle(v, "NMR", on);
      nmr_window_toggle(v, on);
      return;
    case kMovie: movie_toggle(v, on); return;
    case kGraphicsOpt: graphics_opt_toggle(v, on); return;
    case kSelColor: sel_color(v, a); return;
    case kAbout: show_about_window(GTK_WINDOW(v.window)); return;
    case kHelp: launch_help_window(conf(), std::cerr); return;
    case kSaveSettings: builder_services().save_settings(&v, a, v.window); return;
    default: return;
  }
  info_win_update(v);
  draw_glarea(v);
}

// Toolbar toggles set their menu item, which does the work.
void tool_toggled(GtkToggleToolButton* b, gpointer path) {
  ViewerWindow& v = *viewer();
  // The button was set from the menu, which has done the work already.
  if (v.syncing) return;
  const bool on = gtk_toggle_tool_button_get_active(b);
  const std::string p = static_cast<const char*>(path);
  // In a radio group the button going off reports as well as the one going on; only the latter may
  // choose the mode.
  if (p.starts_with("/Display/View Mode/")) {
    if (on) v.menu->set_active(p, true);
    return;
  }
  v.menu->set_active(p, on);
  // a history shown from the toolbar closes the trajectory player
  if (on && (p == kResultItems[1] || p == kResultItems[2] || p == kResultItems[3]))
    v.menu->set_active(kResultItems[4], false);
}

GtkWidget* create_toolbar_viewer(ViewerWindow& v) {
  GtkWidget* bar = gtk_toolbar_new();
  gtk_toolbar_set_style(GTK_TOOLBAR(bar), GTK_TOOLBAR_TEXT);
  static std::vector<std::string> paths;  // toggle targets live for the run
  GSList* group = nullptr;
  // Style numbers in toolbar sequence: 4, 0, 2 puts Ball, CPK and Ball&Stick first, as in the View
  // Mode menu.
  const int order[9] = {4, 0, 2, 5, 8, 3, 7, 1, 6};
  for (int s : order) {
    GtkToolItem* t = gtk_radio_tool_button_new(group);
    // The group is fetched again after each button, because adding a member changes the head of
    // the list.
    group = gtk_radio_tool_button_get_group(GTK_RADIO_TOOL_BUTTON(t));
    gtk_tool_button_set_label(GTK_TOOL_BUTTON(t), kStyleNames[s]);
    paths.push_back(std::string("/Display/View Mode/") + kStyleNames[s]);
    g_object_set_data(G_OBJECT(v.window), kStyleNames[s], t);
    gtk_toolbar_insert(GTK_TOOLBAR(bar), t, -1);
  }
  struct Toggle {
    const char* label;
    const char* path;
  };
  const Toggle toggles[] = {
      {"Labels", "/Display/Labels"},
      {"Coordinates", "/Display/Coordinates"},
      {"Hydrogen Hide", "/Display/Hydrogen Hide"},
      {"Info Window", "/Window/Info"},
      {"Orbitals", "/Window/Orbitals"},
      {"Vibrational Frequencies", "/Window/Vib. Frequencies"},
      {"NMR", "/Window/NMR"},
      {"Dynamics Trajectory", "/Window/Dynamics Trajectory"},
      {"Optimization History", "/Window/Optimization Hist."},
      {"Potential Scan", "/Window/Potential Scan"},
      {"Reaction Path", "/Window/Reaction Path"},
      {"Nuclear Independent Chemical Shift", "/Display/NICS"},
      {"Dipole Moment", "/Display/Dipole Moment"},
      {"Molecular Long Axis", "/Display/Molecular Long Axis"},
  };
  for (const Toggle& t : toggles) {
    GtkToolItem* b = gtk_toggle_tool_button_new();
    gtk_tool_button_set_label(GTK_TOOL_BUTTON(b), t.label);
    gtk_widget_set_tooltip_text(GTK_WIDGET(b), t.label);
    g_object_set_data(G_OBJECT(v.window), t.label, b);
    gtk_toolbar_insert(GTK_TOOLBAR(bar), b, -1);
    // These paths are string literals, so the pointer handed to the handler stays valid for the
    // run.
    g_signal_connect(b, "toggled", G_CALLBACK(tool_toggled), const_cast<char*>(t.path));
  }
  // The handlers keep pointers into paths, so they are connected only when this call adds no more
  // strings. size() - 9 is where this call's entries begin, and both loops use the same order, so
  // k matches button and path.
  int k = 0;
  for (int s : order) {
    g_signal_connect(tool_button(v, kStyleNames[s]), "toggled", G_CALLBACK(tool_toggled),
                     const_cast<char*>(paths[paths.size() - 9 + std::size_t(k)].c_str()));
    ++k;
  }
  return bar;
}

// Fonts and GL state belong to the context, which exists from realize on. If the context could not
// be made, nothing is set up, and the drawing functions return on the same error.
void glarea_realize(GtkGLArea* area, gpointer) {
  gtk_gl_area_make_current(area);
  if (gtk_gl_area_get_error(area)) return;
  init_fonts();
  ViewerWindow& v = *viewer();
  initgl(disp(v).fog_density, conf().viewer_RGB.data());
}

gboolean glarea_render(GtkGLArea* area, GdkGLContext*, gpointer) {
  ViewerWindow& v = *viewer();
  if (!v.model) return FALSE;
  // Allocations are in logical pixels and the framebuffer in device pixels: a width of 400 at
  // scale 2 is 800. The drawing and reading functions below scale in the same way.
  const int s = gtk_widget_get_scale_factor(GTK_WIDGET(area));
  const int w = gtk_widget_get_allocated_width(GTK_WIDGET(area)) * s;
  const int h = gtk_widget_get_allocated_height(GTK_WIDGET(area)) * s;
  draw_frame(*v.model, v.view, w, h, disp(v).antialias_on != 0);
  if (disp(v).show_freq_arrows) draw_mode_arrows(v);
  // Comes last, so the recorded frame includes the arrows.
  record_frame(v, w, h);
  return TRUE;
}

void glarea_resize(GtkGLArea*, int w, int h, gpointer) {
  ViewerWindow& v = *viewer();
  // A height of zero would divide by zero, and without a model there is no block to hold the
  // ratio.
  if (v.model && h > 0) disp(v).aspect = float(w) / float(h);
}

}  // namespace

ViewerWindow* viewer() { return g_viewer.get(); }

// Draws at once, outside GTK's "render" signal, so it has to make the context current and attach
// the buffers itself; the queued redraw then brings the finished picture to the screen. Before the
// area is realized, or without a molecule, it does nothing, so callers need not test for that.
void draw_glarea(ViewerWindow& v, bool plain) {
  if (!v.glarea || !gtk_widget_get_realized(v.glarea) || !v.model) return;
  GtkGLArea* a = GTK_GL_AREA(v.glarea);
  gtk_gl_area_make_current(a);
  if (gtk_gl_area_get_error(a)) return;
  gtk_gl_area_attach_buffers(a);
  DispBlock& d = disp(v);
  // plain turns antialiasing off for this frame only; the setting is put back whatever it was.
  const auto aa = d.antialias_on;
  if (plain) d.antialias_on = 0;
  glarea_render(a, nullptr, nullptr);
  d.antialias_on = aa;
  gtk_widget_queue_draw(v.glarea);
}

void info_win_update(ViewerWindow& v) {
  if (!v.model || !v.info) return;
  const std::string text = info_text(*v.model);
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(v.info)), text.c_str(), -1);
}

// Builds the text line by line from the live widgets, not from stored state. Script steps that
// wait for a text depend on the wording, so a changed prefix can leave them waiting.
std::string window_report(const ViewerWindow& v) {
  std::string r = "title: ";
  r += gtk_window_get_title(GTK_WINDOW(v.window));
  r += "\n";
  if (v.output_window && gtk_widget_get_visible(v.output_window)) {
    r += "output title: ";
    r += gtk_window_get_title(GTK_WINDOW(v.output_window));
    r += "\n";
    GtkWidget* t = GTK_WIDGET(g_object_get_data(G_OBJECT(v.output_window), "text"));
    GtkTextBuffer* b = gtk_text_view_get_buffer(GTK_TEXT_VIEW(t));
    r += "output lines: " + std::to_string(gtk_text_buffer_get_line_count(b)) + "\n";
  }
  GtkStatusbar* sb = GTK_STATUSBAR(v.status);
  // The status bar has no call that returns its text, so it is read from the label in the message
  // area. The list is freed here, but the widgets in it belong to the bar.
  GtkWidget* area = gtk_statusbar_get_message_area(sb);
  GList* kids = gtk_container_get_children(GTK_CONTAINER(area));
  r += "status: ";
  if (kids && GTK_IS_LABEL(kids->data)) r += gtk_label_get_text(GTK_LABEL(kids->data));
  g_list_free(kids);
  r += "\n";
  for (const char* p : {"/Window/Orbitals", "/Display/Orbital", "/Display/NICS",
                        "/Display/Dipole Moment", "/Display/Molecular Long Axis",
                        "/Window/Job Output"})
    r += std::string("sensitive ") + p + ": " +
         (gtk_widget_get_sensitive(v.menu->find(p)) ? "1" : "0") + "\n";
  if (v.model) {
    const DispBlock& d = *v.model->props->disp;
    r += "spin: " + std::to_string(d.spin_x) + " " + std::to_string(d.spin_y) + " " +
         std::to_string(d.spin_z) + " " + std::to_string(d.spin_free) + "\n";
    if (d.spin_free) r += "spin_free_ms: " + std::to_string(v.spin_free_ms) + "\n";
  }
  GtkTextBuffer* b = gtk_text_view_get_buffer(GTK_TEXT_VIEW(v.info));
  GtkTextIter s, e;
  gtk_text_buffer_get_bounds(b, &s, &e);
  // A newly allocated copy of the panel's text, added last under "panel:" and then freed.
  gchar* text = gtk_text_buffer_get_text(b, &s, &e, FALSE);
  r += results_report(v);
  r += nmr_report();
  // the other shown top-level windows: title, position and size
  GList* tops = gtk_window_list_toplevels();
  for (GList* l = tops; l; l = l->next) {
    GtkWindow* w = GTK_WINDOW(l->data);
    const gchar* t = gtk_window_get_title(w);
    // The main window is reported above; hidden and untitled windows are left out. A window "NMR"
    // at 10, 20 of size 300 by 200 gives "window NMR|10 20 300 200".
    if (GTK_WIDGET(w) == v.window || !t || !gtk_widget_get_visible(GTK_WIDGET(w))) continue;
    int x = 0, y = 0, ww = 0, wh = 0;
    gtk_window_get_position(w, &x, &y);
    gtk_window_get_size(w, &ww, &wh);
    r += std::string("window ") + t + "|" + std::to_string(x) + " " + std::to_string(y) + " " +
         std::to_string(ww) + " " + std::to_string(wh) + "\n";
  }
  // The list is the caller's to free, the windows are not.
  g_list_free(tops);
  r += "panel:\n";
  r += text;
  g_free(text);
  return r;
}

// Draws a new frame into the area's own buffers instead of copying the screen, so other windows in
// front do not matter. False means a GL error or a file that could not be written.
bool save_glarea_png(ViewerWindow& v, const std::string& path) {
  GtkGLArea* a = GTK_GL_AREA(v.glarea);
  gtk_gl_area_make_current(a);
  if (gtk_gl_area_get_error(a)) return false;
  gtk_gl_area_attach_buffers(a);
  const int s = gtk_widget_get_scale_factor(v.glarea);
  const int w = gtk_widget_get_allocated_width(v.glarea) * s;
  const int h = gtk_widget_get_allocated_height(v.glarea) * s;
  draw_frame(*v.model, v.view, w, h, disp(v).antialias_on != 0);
  // Waits until the drawing is complete before the pixels are read.
  glFinish();
  return write_png(path, RgbImage{w, h, read_rgb_pixels(w, h)});
}

// Projects each atom with the matrices that are current in GL after a frame has been drawn, in
// contrast to atom_window_position, which computes them. An empty string means a GL error or no
// molecule.
std::string atom_positions_report(ViewerWindow& v) {
  GtkGLArea* a = GTK_GL_AREA(v.glarea);
  gtk_gl_area_make_current(a);
  if (gtk_gl_area_get_error(a) || !v.model) return {};
  gtk_gl_area_attach_buffers(a);
  const int s = gtk_widget_get_scale_factor(v.glarea);
  const int w = gtk_widget_get_allocated_width(v.glarea) * s;
  const int h = gtk_widget_get_allocated_height(v.glarea) * s;
  draw_frame(*v.model, v.view, w, h, false);
  GLdouble mv[16], pm[16];
  GLint vp[4];
  glGetDoublev(GL_MODELVIEW_MATRIX, mv);
  glGetDoublev(GL_PROJECTION_MATRIX, pm);
  glGetIntegerv(GL_VIEWPORT, vp);
  std::string r = "area " + std::to_string(w) + " " + std::to_string(h) + "\n";
  char line[96];
  for (int i = 0; i < v.model->n_atoms; ++i) {
    double p[3], wx, wy, wz;
    displayed_coord(*v.model, i, p);
    gluProject(p[0], p[1], p[2], mv, pm, vp, &wx, &wy, &wz);
    // GL counts y from the bottom and the report from the top: wy 100 in a height of 500 becomes
    // 400. The numbers are device pixels, as is the size in the first line.
    std::snprintf(line, sizeof line, "%.2f %.2f %.6f\n", wx, h - wy, wz);
    r += line;
  }
  return r;
}

// Works without GL from the view state alone, in the logical pixels mouse events use, so the
// result can serve as a click position. i counts from 0; false means an index out of range or an
// atom that cannot be projected, and x and y are then unchanged.
bool atom_window_position(const ViewerWindow& v, int i, int& x, int& y) {
  if (!v.model || i < 0 || i >= v.model->n_atoms) return false;
  const int w = gtk_widget_get_allocated_width(v.glarea), h = gtk_widget_get_allocated_height(v.glarea);
  double p[3];
  displayed_coord(*v.model, i, p);
  for (int k = 0; k < 3; ++k) p[k] -= v.view.centre[k];
  float r[16];
  build_rotmatrix(r, v.view.quat);
  double e[4];  // eye coordinates: translate(0, 0, -dist) * rotation * (p - centre)
  // The matrix is stored by columns: r[row] is the first, r[4 + row] the second and r[8 + row] the
  // third. The projection below is read in the same way.
  for (int row = 0; row < 3; ++row)
    e[row] = r[row] * p[0] + r[4 + row] * p[1] + r[8 + row] * p[2];
  e[2] -= v.view.dist;
  e[3] = 1.0;
  double pm[16];
  const int zoom = v.model->view ? v.model->view->zoom : 45;
  // No jitter, as for a frame without antialiasing; the zoom angle falls back to 45 as in
  // zoom_out, so both agree on the camera.
  jittered_perspective(zoom, double(w) / h, 1.0, 500.0, 0.0, 0.0, w, h, pm);
  double c[4];
  for (int row = 0; row < 4; ++row)
    c[row] = pm[row] * e[0] + pm[4 + row] * e[1] + pm[8 + row] * e[2] + pm[12 + row] * e[3];
  // The division below needs a c[3] other than zero.
  if (c[3] == 0.0) return false;
  // After the division the coordinates run from -1 to 1 across the view, so 0 lands at half the
  // width. y is turned over: 0.5 in a height of 600 gives (1 - 0.75) * 600 = 150.
  x = int((c[0] / c[3] + 1.0) * 0.5 * w);
  y = int((1.0 - (c[1] / c[3] + 1.0) * 0.5) * h);
  return true;
}

// GDK sends a double click as press, release, press, GDK_2BUTTON_PRESS, release, so the flag set
// here is used by the release that follows. Returning FALSE lets the event go on to the window,
// where the popup menu is attached.
gboolean glarea_button_press(GtkWidget*, GdkEventButton* e, gpointer) {
  ViewerWindow& v = *viewer();
  if (e->type == GDK_2BUTTON_PRESS) v.double_click = true;
  if (e->type != GDK_BUTTON_PRESS) return FALSE;
  if (e->button == 1 || e->button == 3) stop_free_spin(v);
  v.begin_x = e->x;
  v.begin_y = e->y;
  // press_x and press_y stay as they are for the test of click or drag at the release, while
  // last_x and last_y move on with each motion event.
  v.press_x = v.last_x = int(e->x);
  v.press_y = v.last_y = int(e->y);
  return FALSE;
}

gboolean glarea_motion_notify(GtkWidget* w, GdkEventMotion* e, gpointer) {
  ViewerWindow& v = *viewer();
  if (!v.model) return TRUE;
  const int x = int(e->x), y = int(e->y);
  const int aw = gtk_widget_get_allocated_width(w), ah = gtk_widget_get_allocated_height(w);
  const GdkModifierType st = GdkModifierType(e->state);
  bool moved = false;
  if ((st & GDK_BUTTON1_MASK) && !(st & GDK_SHIFT_MASK)) {
    float q[4];
    // Both points are mapped to -1 to 1 with y upward, as in flick_motion. The small turn between
    // them is then combined with the view's quaternion in place.
    trackball(q, (2.0f * v.last_x - aw) / aw, (ah - 2.0f * v.last_y) / ah, (2.0f * x - aw) / aw,
              (ah - 2.0f * y) / ah);
    add_quats(q, v.view.quat, v.view.quat);
    moved = true;
  } else if (st & GDK_BUTTON1_MASK) {
    float axis[3] = {0, 0, 1}, q[4];
    // A drag over the full height turns by 400 degrees, and the last factor makes radians of them:
    // 50 pixels in a height of 500 give 40 degrees, about 0.7.
    axis_to_quat(axis, 400.0f * float(y - v.last_y) / float(ah) * 0.017453292f, q);
    add_quats(q, v.view.quat, v.view.quat);
    moved = true;
  } else if (st & GDK_BUTTON2_MASK) {
    // The drag is passed as a fraction of the height, so the same part of the view zooms alike in
    // a small and a large window.
    v.view.dist = float(zoom_drag_distance(v.view.dist, double(y - v.last_y) / double(ah),
                                           v.view.fit_dist));
    moved = true;
  }
  if (moved) {
    // a dragging frame draws with the rotation quality and without antialiasing
    DispBlock& d = disp(v);
    // Kept and put back right after the frame, so that later still frames use the normal quality
    // again.
    const int q = d.sphere_quality;
    d.sphere_quality = d.rotation_quality;
    draw_glarea(v, true);
    d.sphere_quality = q;
  } else if (!(st & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK))) {
    // Reached only with no button down; after a left release these moves decide whether a free
    // spin starts.
    flick_motion(v, x, y);
  }
  // Set on every event, also those without buttons, so that each step of a drag covers just the
  // new part of the way.
  v.last_x = x;
  v.last_y = y;
  return TRUE;
}

gboolean glarea_button_release(GtkWidget* w, GdkEventButton* e, gpointer) {
  ViewerWindow& v = *viewer();
  if (!v.model) return TRUE;
  const int x = int(e->x), y = int(e->y);
  // Recorded before the returns below, because a flick usually ends a drag and would otherwise be
  // missed.
  note_release(v, int(e->button), x, y);
  // More than 3 pixels from the press in x or y is a drag: 3 still counts as a click, 4 does not.
  // The drag's last frame is drawn again with the normal quality and antialiasing setting.
  if (std::abs(x - v.press_x) > 3 || std::abs(y - v.press_y) > 3) {
    draw_glarea(v);
    return TRUE;
  }
  {
    // the ray under the click, for the surface code's next drawing
    GtkGLArea* a = GTK_GL_AREA(w);
    gtk_gl_area_make_current(a);
    if (gtk_gl_area_get_error(a)) return TRUE;
    const int sc = gtk_widget_get_scale_factor(w);
    // Mouse positions are logical pixels and GL works in device pixels, so the point and the
    // height are scaled alike.
    set_pick_ray(x * sc, y * sc, gtk_widget_get_allocated_height(w) * sc, v.view.dist,
                 v.view.centre);
    surface_pick_ray(v);
    // Set for a click of any button, so the surface code takes the new ray into account.
    disp(v).surface_dirty = 1;
  }
  if (v.double_click) {
    v.double_click = false;
    // -1 marks a free place in the selection. The first click of the pair may have picked an atom,
    // and this clears that one too.
    for (auto& s : v.model->sel_atoms) s = -1;
    info_win_update(v);
    draw_glarea(v);
    return TRUE;
  }
  // Other buttons end here with a redraw; picking is for the left button alone.
  if (e->button != 1) {
    draw_glarea(v);
    return TRUE;
  }
  GtkGLArea* a = GTK_GL_AREA(w);
  gtk_gl_area_make_current(a);
  if (gtk_gl_area_get_error(a)) return TRUE;
  const int s = gtk_widget_get_scale_factor(w);
  const int aw = gtk_widget_get_allocated_width(w) * s, ah = gtk_widget_get_allocated_height(w) * s;
  // A negative result means that no atom lies under the pointer. apply_pick is called in that case
  // too, with its hit argument false.
  const int p = pick_at(*v.model, v.view, aw, ah, x * s, y * s);
  apply_pick(*v.model, p >= 0, p);
  info_win_update(v);
  if (disp(v).potential_shown) redraw_legend(v.legend);
  draw_glarea(v);
  return TRUE;
}

// Reads the file before any widget is made, so a failure shows its message and returns 0 without a
// window; 1 means the window is up. title, if given, takes the place of the file name in the title
// bar.
int show_molecule(const std::string& file, const std::string* title, int gl_mode) {
  int conn = 0;
  std::string problems;
  auto m = read_molecule(file, conn, problems);
  if (!m) {
    std::cerr << "Cannot read molecule file " << file << "\n" << std::flush;
    quick_message("Cannot read molecule file " + file + "\n" + problems, "Orvane input error", 3, nullptr);
    return 0;
  }
  if (gl_mode & 4) {
    // the GL areas draw into framebuffer objects, which have no stereo buffers
    std::cerr << "No appropriate OpenGL-capable visual found.\n" << std::flush;
    std::exit(1);
  }
  if (!g_viewer) g_viewer = std::make_unique<ViewerWindow>();
  ViewerWindow& v = *g_viewer;
  // Model, display block and camera are filled in first, since the realize and resize handlers
  // read them as soon as the window is shown.
  v.model = std::move(m);
  v.connectivity = conn;
  v.filename = file;
  v.gl_mode = gl_mode;
  DispBlock& d = disp(v);
  d.stereo_on = 0;
  d.antialias_on = (gl_mode & 64) != 0;
  fit_view(v);

  v.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  d.viewer_window = v.window;
  set_title(v, title ? *title : file);
  gtk_widget_set_size_request(v.window, 878, 750);
  set_program_icon(v.window);
  g_signal_connect(v.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect(v.window, "configure-event", G_CALLBACK(resize_window), nullptr);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 1);
  // From here on the menu can call menu_cb with v; the record is held by g_viewer, so its address
  // stays good.
  v.menu = std::make_unique<MenuBar>(kMenu, GTK_WINDOW(v.window), menu_cb, &v);
  gtk_box_pack_start(GTK_BOX(box), v.menu->widget(), FALSE, TRUE, 0);

  v.glarea = gtk_gl_area_new();
  gtk_gl_area_set_has_depth_buffer(GTK_GL_AREA(v.glarea), TRUE);
  // With auto-render off a plain redraw shows the last picture again instead of drawing the scene,
  // so new frames are up to draw_glarea.
  gtk_gl_area_set_auto_render(GTK_GL_AREA(v.glarea), FALSE);
  gtk_widget_set_size_request(v.glarea, 400, 500);
  // A widget gets pointer events only for the masks it asks for. Motion without buttons is wanted
  // as well, for the flick.
  gtk_widget_add_events(v.glarea, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK |
                                      GDK_BUTTON_RELEASE_MASK);
  g_signal_connect(v.glarea, "realize", G_CALLBACK(glarea_realize), nullptr);
  g_signal_connect(v.glarea, "render", G_CALLBACK(glarea_render), nullptr);
  g_signal_connect(v.glarea, "resize", G_CALLBACK(glarea_resize), nullptr);
  g_signal_connect(v.glarea, "button-press-event", G_CALLBACK(glarea_button_press), nullptr);
  g_signal_connect(v.glarea, "button-release-event", G_CALLBACK(glarea_button_release), nullptr);
  g_signal_connect(v.glarea, "motion-notify-event", G_CALLBACK(glarea_motion_notify), nullptr);
  GtkWidget* frame = gtk_frame_new(nullptr);
  gtk_container_add(GTK_CONTAINER(frame), v.glarea);
  gtk_box_pack_start(GTK_BOX(box), frame, TRUE, TRUE, 0);
  v.legend = create_legend_area();
  gtk_box_pack_start(GTK_BOX(box), v.legend, FALSE, TRUE, 0);

  v.info = gtk_text_view_new();
  gtk_text_view_set_editable(GTK_TEXT_VIEW(v.info), FALSE);
  gtk_widget_set_size_request(v.info, -1, 80);
  // The option is a Pango description, while CSS wants family and size apart. Pango holds sizes in
  // units of 1/PANGO_SCALE point, so "monospace 9" is divided down to 9 and gives "9pt".
  std::string font = conf().options.info_font.empty() ? "monospace 9" : conf().options.info_font;
  PangoFontDescription* fd = pango_font_description_from_string(font.c_str());
  GtkCssProvider* css = gtk_css_provider_new();
  const std::string rule = std::string("textview { font-family: \"") +
                           pango_font_description_get_family(fd) + "\"; font-size: " +
                           std::to_string(pango_font_description_get_size(fd) / PANGO_SCALE) + "pt; }";
  // Freed only now, because the family name used in the rule belongs to the description.
  pango_font_description_free(fd);
  gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(v.info), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The style context holds its own reference to the provider.
  g_object_unref(css);
  gtk_box_pack_start(GTK_BOX(box), v.info, FALSE, TRUE, 0);

  // Needs v.window, in whose data the buttons are stored, and must come before the first tick,
  // whose callback looks them up.
  v.toolbar = create_toolbar_viewer(v);
  gtk_box_pack_start(GTK_BOX(box), v.toolbar, FALSE, FALSE, 0);
  v.status = gtk_statusbar_new();
  gtk_box_pack_start(GTK_BOX(box), v.status, FALSE, TRUE, 0);
  status_after_read(v, problems);
  gtk_container_add(GTK_CONTAINER(v.window), box);
  create_popup_menu(v);
  install_window_services();
  gtk_widget_show_all(v.window);
  // Ticks are set only when panel, toolbar, status bar and services exist, as their callbacks use
  // them. Info is shown by show_all already; the tick brings item, button and display flag in line
  // with it.
  v.menu->set_active("/Window/Info", true);
  set_viewer_defaults_and_cap(v);
  info_win_update(v);
  return 1;
}

// Asks until a file can be read; 0 means that the user left the chooser without one.
int select_molecule_and_show(int gl_mode) {
  for (;;) {
    std::string path;
    if (call_file_dialog(1, path, nullptr, nullptr) != GTK_RESPONSE_ACCEPT) return 0;
    int conn = 0;
    std::string problems;
    // This read is only a test and its model is dropped at once; show_molecule reads the file
    // again and reports its problems itself.
    if (read_molecule(path, conn, problems)) return show_molecule(path, nullptr, gl_mode);
    quick_message("Unable to read geometry from file\n" + path + "\n" + problems, "Read", 3, nullptr);
  }
}

}  // namespace orvane
