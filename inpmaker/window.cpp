/*
 * Builds the job window in GTK and keeps its controls, the settings record and the deck preview in
 * step. A user action runs a signal handler, which applies one rule to the record and window state
 * of the Session and then calls changed(); that sets the controls from the result and makes the
 * preview text anew. Since GTK also sends signals for changes made by code, a shared flag,
 * g_ui.syncing, is raised around such updates and the handlers return early while it is set.
 * Saving takes the text from the preview, so edits made there by hand are what gets written. A
 * test script can drive the same controls by name.
 */
#include "inpmaker/window.h"

#include <gtk/gtk.h>

#include <deque>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <utility>

#include "inpmaker/decks.h"
#include "inpmaker/restore.h"
#include "inpmaker/save.h"
#include "viewer/core/config.h"
#include "viewer/core/fileutil.h"
#include "viewer/gui/dialogs.h"
#include "viewer/gui/scriptrun.h"

namespace inpmaker {

namespace {

// The position in this list is passed to choose_method() as it is and comes back as ws.method, so
// the order must match the kChoose constants.
const char* const kMethods[] = {"Select type ...", "Semiempirical", "Hartree-Fock", "DFT", "MP2"};
// Ordered by the Button values: the index serves as the Button in on_property() and as the index
// into ws.on and the sensitivity table. The labels are also the names a script uses.
const char* const kButtonLabels[kButtons] = {
    "Vibrational Frequencies", "Electric Field Gradient", "Charge/Spin Density",
    "Population Analysis",     "NMR Chemical Shifts",     "VCD", "COSMO"};

// The widgets the handlers reach. sync() touches nearly all of them, so they must have been
// created before anything calls it.
struct Ui {
  Session* s = nullptr;
  GtkWidget* window = nullptr;
  GtkWidget *title, *memory, *charge, *symmetry, *mult;
  GtkWidget *sp_radio, *opt_radio, *sp_combo, *opt_combo;
  GtkWidget *basis_label, *basis_combo, *dft_label, *dft_combo, *semi_label, *semi_combo;
  GtkWidget* buttons[kButtons];
  GtkWidget *ok, *cancel, *browse, *file_entry;
  GtkWidget *preview;
  GtkWidget *input_label, *xal_radio, *tamsel_radio, *geom_label, *ref_radio, *inc_radio;
  // True while code sets the controls. It is a plain flag and not a counter, so guarded sections
  // must not be nested: the inner one would lower it for the outer.
  bool syncing = false;
  std::map<std::string, GtkWidget*> by_name;  // for the test script
};

// One instance for the process, so there can be one job window at a time. The handlers find the
// session through it.
Ui g_ui;

// A modal message dialog titled "Job Parameters: <title>" with the buttons
// given (label, response); the response chosen.
int run_dialog(const std::string& title, const std::string& text, GtkMessageType type,
               std::initializer_list<std::pair<const char*, int>> buttons) {
  // The text goes through a "%s" format, so a percent sign in a file name is shown and not read as
  // a conversion.
  GtkWidget* d = gtk_message_dialog_new(GTK_WINDOW(g_ui.window), GTK_DIALOG_MODAL, type,
                                        GTK_BUTTONS_NONE, "%s", text.c_str());
  for (const auto& [label, response] : buttons) gtk_dialog_add_button(GTK_DIALOG(d), label, response);
  gtk_window_set_title(GTK_WINDOW(d), ("Job Parameters: " + title).c_str());
  if (!orvane::conf().icon_path.empty())
    gtk_window_set_icon_from_file(GTK_WINDOW(d), orvane::conf().icon_path.c_str(), nullptr);
  // Runs a main loop of its own until the dialog is answered. Closing the dialog gives a response
  // that belongs to none of the buttons, so callers should test for the answer they need.
  const int r = gtk_dialog_run(GTK_DIALOG(d));
  gtk_widget_destroy(d);
  return r;
}

void message_dialog(const std::string& title, const std::string& text, GtkMessageType type) {
  run_dialog(title, text, type, {{"          OK          ", GTK_RESPONSE_OK}});
}

// Makes the deck from the record and puts it in the preview. This replaces whatever was there,
// edits made by hand included.
void update_preview() {
  Session& s = *g_ui.s;
  std::string text;
  std::ostringstream err;
  make_input_text(text, s.js, s.g, s.ws.included, s.ws.style, err);
  std::cerr << err.str();
  GtkTextBuffer* b = gtk_text_view_get_buffer(GTK_TEXT_VIEW(g_ui.preview));
  // Without the flag, on_preview_edit() would take the new text for an edit by the user and mark
  // the deck as modified.
  g_ui.syncing = true;
  gtk_text_buffer_set_text(b, text.c_str(), int(text.size()));
  g_ui.syncing = false;
  // The insertion mark ends up behind the inserted text, so the view scrolls to the end of the
  // deck.
  gtk_text_view_scroll_mark_onscreen(GTK_TEXT_VIEW(g_ui.preview), gtk_text_buffer_get_insert(b));
}

// The controls from the record and the window state.
void sync() {
  Session& s = *g_ui.s;
  const Sensitivity sens = sensitivity(s.js, s.ws);
  g_ui.syncing = true;
  // Activating one button of a group releases the other, so setting the chosen one is enough.
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(s.ws.calc_type ? g_ui.opt_radio : g_ui.sp_radio), TRUE);
  // The method belongs to the combo of the current calculation type; the other one goes back to
  // "Select type ...".
  gtk_combo_box_set_active(GTK_COMBO_BOX(g_ui.sp_combo), s.ws.calc_type == 0 ? s.ws.method : 0);
  gtk_combo_box_set_active(GTK_COMBO_BOX(g_ui.opt_combo), s.ws.calc_type == 1 ? s.ws.method : 0);
  gtk_widget_set_sensitive(g_ui.sp_combo, sens.sp_combo);
  gtk_widget_set_sensitive(g_ui.opt_combo, sens.opt_combo);
  // Only a cleared basis is carried over to the combo. A chosen one needs no update here, because
  // the combo is where it came from or show_settings() has set it.
  if (s.js.step(1).basis.empty()) gtk_combo_box_set_active(GTK_COMBO_BOX(g_ui.basis_combo), 0);
  for (GtkWidget* w : {g_ui.basis_label, g_ui.basis_combo}) gtk_widget_set_sensitive(w, sens.basis);
  for (GtkWidget* w : {g_ui.dft_label, g_ui.dft_combo}) gtk_widget_set_sensitive(w, sens.dft);
  for (GtkWidget* w : {g_ui.semi_label, g_ui.semi_combo}) gtk_widget_set_sensitive(w, sens.semi);
  for (int b = 0; b < kButtons; ++b) {
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(g_ui.buttons[b]), s.ws.on[std::size_t(b)]);
    gtk_widget_set_sensitive(g_ui.buttons[b], sens.button[std::size_t(b)]);
  }
  for (GtkWidget* w : {g_ui.input_label, g_ui.xal_radio, g_ui.tamsel_radio})
    gtk_widget_set_sensitive(w, sens.input_row);
  for (GtkWidget* w : {g_ui.geom_label, g_ui.ref_radio, g_ui.inc_radio})
    gtk_widget_set_sensitive(w, sens.geom_row);
  // The label tells what a click will do: on_save() writes a modified deck and merely closes the
  // window otherwise.
  gtk_button_set_label(GTK_BUTTON(g_ui.ok), s.ws.modified ? "Save" : "OK");
  g_ui.syncing = false;
}

void changed() {
  sync();
  update_preview();
}

// The entries and combos from the record, as when the deck was made.
void show_settings(int basis_entry) {
  // Fills in what sync() leaves alone: the entries, the basis, functional and semiempirical
  // combos, and the radio buttons for style and geometry. Needed once, when the record was
  // replaced by that of a restored deck.
  const Session& s = *g_ui.s;
  g_ui.syncing = true;
  gtk_entry_set_text(GTK_ENTRY(g_ui.title), s.js.title.c_str());
  gtk_entry_set_text(GTK_ENTRY(g_ui.memory), s.js.memory.c_str());
  gtk_entry_set_text(GTK_ENTRY(g_ui.charge), s.js.geom_opts[kCharge].c_str());
  gtk_entry_set_text(GTK_ENTRY(g_ui.symmetry), s.js.geom_opts[kSymm].c_str());
  gtk_entry_set_text(GTK_ENTRY(g_ui.mult), s.js.geom_opts[kMult].c_str());
  gtk_combo_box_set_active(GTK_COMBO_BOX(g_ui.basis_combo), basis_entry);
  // The combos are set by index, so the name is looked up in the same table that filled them. If
  // no name matches, the combo keeps its entry.
  for (std::size_t k = 0; k < kFunctionals.size(); ++k)
    if (s.ws.dft == kFunctionals[k]) gtk_combo_box_set_active(GTK_COMBO_BOX(g_ui.dft_combo), int(k));
  for (std::size_t k = 0; k < kSemiMethods.size(); ++k)
    if (s.ws.semi == kSemiMethods[k]) gtk_combo_box_set_active(GTK_COMBO_BOX(g_ui.semi_combo), int(k));
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(s.ws.style ? g_ui.tamsel_radio : g_ui.xal_radio), TRUE);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(s.ws.included ? g_ui.inc_radio : g_ui.ref_radio), TRUE);
  g_ui.syncing = false;
  // Called after the flag is lowered because sync() raises and lowers it itself.
  sync();
}

// A radio button of a group: its rule with the button's value.
using RadioRule = void (*)(JobSettings&, WindowState&, int);
// What a radio button does when it becomes active. All the groups share on_radio() and differ only
// in this data.
struct RadioTarget {
  RadioRule rule;
  int value;
};
std::deque<RadioTarget> g_radio_targets;  // stable addresses for the signal data

// A click sends "toggled" twice, for the button released and for the one pressed. Only the active
// one runs its rule, so the rule is applied once.
void on_radio(GtkToggleButton* b, gpointer target) {
  if (g_ui.syncing || !gtk_toggle_button_get_active(b)) return;
  const auto* t = static_cast<const RadioTarget*>(target);
  t->rule(g_ui.s->js, g_ui.s->ws, t->value);
  changed();
}

// Shared by the single point and the optimization combo. The combo index is the method value.
void on_method(GtkComboBox* c, gpointer) {
  if (g_ui.syncing) return;
  const std::string msg = choose_method(g_ui.s->js, g_ui.s->ws, gtk_combo_box_get_active(c));
  changed();
  // Shown after changed(), so that behind the message the combo is already back at the method in
  // force. With multiplicity 2, choosing MP2 returns it to "Select type ...".
  if (!msg.empty()) message_dialog("XAL Input Builder", msg, GTK_MESSAGE_WARNING);
}

// The text of the chosen entry, or an empty string when none is active. GTK hands over a copy,
// which is freed here.
std::string combo_text(GtkWidget* c) {
  gchar* t = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(c));
  std::string s = t ? t : "";
  g_free(t);
  return s;
}

void on_basis(GtkComboBox* c, gpointer) {
  if (g_ui.syncing) return;
  const int k = gtk_combo_box_get_active(c);
  const auto& v = g_ui.s->basis.values;
  // Passes on the value and not the name shown, as the two can differ. With no active entry the
  // index is -1, and the basis is then set to empty.
  choose_basis(g_ui.s->js, g_ui.s->ws, k >= 0 && std::size_t(k) < v.size() ? v[std::size_t(k)] : "");
  changed();
}

void on_dft(GtkComboBox*, gpointer) {
  if (g_ui.syncing) return;
  choose_dft(g_ui.s->js, g_ui.s->ws, combo_text(g_ui.dft_combo));
  changed();
}

void on_semi(GtkComboBox*, gpointer) {
  if (g_ui.syncing) return;
  choose_semi(g_ui.s->js, g_ui.s->ws, combo_text(g_ui.semi_combo));
  changed();
}

// The signal data is the Button number itself, packed into the pointer by left_column().
void on_property(GtkToggleButton* b, gpointer which) {
  if (g_ui.syncing) return;
  toggle_property(g_ui.s->js, g_ui.s->ws, Button(GPOINTER_TO_INT(which)), gtk_toggle_button_get_active(b));
  changed();
}

// Entries store their text; the multiplicity also runs its rule.
void on_entry(GtkEditable* e, gpointer) {
  if (g_ui.syncing) return;
  Session& s = *g_ui.s;
  // Each field is cut to a fixed length in bytes before it is stored. The entry itself is left as
  // typed, since sync() does not write to the entries and so does not disturb the cursor.
  const std::string t = gtk_entry_get_text(GTK_ENTRY(e));
  GtkWidget* w = GTK_WIDGET(e);
  if (w == g_ui.title) s.js.title = t.substr(0, 500);
  else if (w == g_ui.memory) s.js.memory = t.substr(0, 50);
  else if (w == g_ui.charge) s.js.geom_opts[kCharge] = t.substr(0, 11);
  else if (w == g_ui.symmetry) s.js.geom_opts[kSymm] = t.substr(0, 11);
  // A separate test, so that the multiplicity goes through its rule, which can drop the method and
  // the properties. The other fields are stored as they are and mark the deck as modified here.
  if (w == g_ui.mult)
    change_multiplicity(s.js, s.ws, t.substr(0, 11));
  else
    s.ws.modified = true;
  changed();
}

// The edit stays in the text buffer and does not reach the record. The next change of a control
// makes the text from the record again.
void on_preview_edit(GtkTextBuffer*, gpointer) {
  if (g_ui.syncing) return;
  g_ui.s->ws.modified = true;
  // Set directly, because changed() would overwrite the text being edited.
  gtk_button_set_label(GTK_BUTTON(g_ui.ok), "Save");
}

// Closes the window at once when nothing was modified. Otherwise it saves the preview text, asks
// before replacing a deck the window cannot show, and leaves the main loop only if the save
// reported no problem.
void on_save(GtkButton*, gpointer) {
  Session& s = *g_ui.s;
  if (!s.ws.modified) {
    gtk_main_quit();
    return;
  }
  GtkTextBuffer* b = gtk_text_view_get_buffer(GTK_TEXT_VIEW(g_ui.preview));
  GtkTextIter a, z;
  gtk_text_buffer_get_bounds(b, &a, &z);
  gchar* text = gtk_text_buffer_get_text(b, &a, &z, FALSE);
  SaveRequest r;
  r.entry = gtk_entry_get_text(GTK_ENTRY(g_ui.file_entry));
  r.builder_path = s.builder_path;
  r.start_deck = s.deck_path;
  r.included = s.ws.included;
  r.style = s.ws.style;
  r.memory = s.js.memory;
  r.text = text ? text : "";
  g_free(text);
  // Applies to the deck on disk the same test that create_job_window() uses for loading. It holds
  // the session by reference, which is fine as r does not outlive this call.
  r.ours = [&s](const std::string& deck) {
    return restore_settings(deck, s.g, s.basis, s.js.builder_name, s.ws.has_builder).has_value();
  };
  // The first try has replace unset. If it returns a question, nothing has been written yet.
  SaveResult res = save_deck(r, std::cerr);
  if (!res.question.empty()) {
    // Any answer but Yes, closing the dialog included, keeps the old file and the window open.
    if (run_dialog("Replace Input File", res.question, GTK_MESSAGE_QUESTION,
                   {{"Yes", GTK_RESPONSE_YES}, {"No", GTK_RESPONSE_NO}}) != GTK_RESPONSE_YES)
      return;
    r.replace = true;
    res = save_deck(r, std::cerr);
  }
  // The note on a standalone deck is left out when the problem text already speaks of the same
  // directory, so the user does not get two messages on one matter.
  if (res.standalone && res.problem.find("same directory") == std::string::npos)
    message_dialog("Standalone Input File", standalone_note(res.deck), GTK_MESSAGE_INFO);
  if (!res.problem.empty()) {
    message_dialog("Input File Problem", res.problem, GTK_MESSAGE_ERROR);
    // The window stays open, so the name can be corrected and the save tried again.
    return;
  }
  gtk_main_quit();
}

void on_browse(GtkButton*, gpointer) {
  std::string path;
  // Repeats the dialog when it was accepted without a path; any other answer leaves the entry as
  // it was. The name is copied afresh on each round, because the dialog gets a pointer to it.
  for (;;) {
    std::string name = g_ui.s->deck_path;
    const int r = orvane::call_file_dialog(3, path, GTK_WINDOW(g_ui.window), &name);
    if (r != GTK_RESPONSE_ACCEPT) return;
    if (!path.empty()) break;
  }
  gtk_entry_set_text(GTK_ENTRY(g_ui.file_entry), path.c_str());
}

// The border goes on the child, which keeps the contents clear of the frame's line.
GtkWidget* frame(const char* title, GtkWidget* child) {
  GtkWidget* f = gtk_frame_new(title);
  gtk_container_set_border_width(GTK_CONTAINER(child), 4);
  gtk_container_add(GTK_CONTAINER(f), child);
  return f;
}

GtkWidget* label(const char* text) {
  GtkWidget* l = gtk_label_new(text);
  gtk_label_set_xalign(GTK_LABEL(l), 0.0f);
  return l;
}

// The text is set before the signal is connected, so filling in the first value does not run
// on_entry() and mark the deck as modified.
GtkWidget* entry(const char* name, const std::string& text, int width_chars) {
  GtkWidget* e = gtk_entry_new();
  gtk_entry_set_text(GTK_ENTRY(e), text.c_str());
  if (width_chars > 0) gtk_entry_set_width_chars(GTK_ENTRY(e), width_chars);
  g_signal_connect(e, "changed", G_CALLBACK(on_entry), nullptr);
  g_ui.by_name[name] = e;
  return e;
}

// The active entry is set here, and callers connect their handler afterwards, so building the
// combo applies no rule.
GtkWidget* text_combo(const char* name, const char* const* items, int n, int active) {
  GtkWidget* c = gtk_combo_box_text_new();
  for (int k = 0; k < n; ++k) gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(c), items[k]);
  gtk_combo_box_set_active(GTK_COMBO_BOX(c), active);
  g_ui.by_name[name] = c;
  return c;
}

// A null group starts a new one, whose first button is active from the beginning. The label
// doubles as the script name.
GtkWidget* radio(GtkWidget* group, const char* text, RadioRule rule, int value) {
  GtkWidget* r = group ? gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(group), text)
                       : gtk_radio_button_new_with_label(nullptr, text);
  // The target's address is given to the signal, so it must not move. Adding to the end of a deque
  // keeps the earlier elements in place, which a vector would not.
  g_radio_targets.push_back({rule, value});
  g_signal_connect(r, "toggled", G_CALLBACK(on_radio), &g_radio_targets.back());
  g_ui.by_name[text] = r;
  return r;
}

// Builds the settings side, from the job entries down to the Cancel and OK buttons. It has to run
// before right_column(), whose set-up can already call sync().
GtkWidget* left_column(Session& s) {
  GtkWidget* col = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);

  GtkWidget* spec = gtk_grid_new();
  gtk_grid_set_column_spacing(GTK_GRID(spec), 4);
  g_ui.title = entry("title", s.js.title, 0);
  g_ui.memory = entry("memory", s.js.memory, 4);
  gtk_grid_attach(GTK_GRID(spec), label("Title:"), 0, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(spec), g_ui.title, 1, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(spec), label("Memory:"), 0, 1, 1, 1);
  gtk_grid_attach(GTK_GRID(spec), g_ui.memory, 1, 1, 1, 1);
  gtk_widget_set_hexpand(g_ui.title, TRUE);
  gtk_widget_set_halign(g_ui.memory, GTK_ALIGN_START);
  gtk_box_pack_start(GTK_BOX(col), frame("Job Specifications", spec), FALSE, FALSE, 0);

  GtkWidget* mol = gtk_grid_new();
  gtk_grid_set_column_spacing(GTK_GRID(mol), 4);
  g_ui.charge = entry("charge", s.js.geom_opts[kCharge], 4);
  g_ui.symmetry = entry("symmetry", s.js.geom_opts[kSymm], 8);
  g_ui.mult = entry("mult", s.js.geom_opts[kMult], 4);
  gtk_grid_attach(GTK_GRID(mol), label("Charge:"), 0, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(mol), g_ui.charge, 1, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(mol), label("Symmetry:"), 2, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(mol), g_ui.symmetry, 3, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(mol), label("Multiplicity:"), 0, 1, 1, 1);
  gtk_grid_attach(GTK_GRID(mol), g_ui.mult, 1, 1, 1, 1);
  gtk_box_pack_start(GTK_BOX(col), frame("Molecule Characteristics", mol), FALSE, FALSE, 0);

  GtkWidget* calc = gtk_grid_new();
  gtk_grid_set_column_spacing(GTK_GRID(calc), 4);
  g_ui.sp_radio = radio(nullptr, "Single Point Energy", choose_calc_type, 0);
  g_ui.opt_radio = radio(g_ui.sp_radio, "Geometry Optimization", choose_calc_type, 1);
  g_ui.sp_combo = text_combo("sp", kMethods, 5, 0);
  g_ui.opt_combo = text_combo("opt", kMethods, 5, 0);
  for (GtkWidget* c : {g_ui.sp_combo, g_ui.opt_combo})
    g_signal_connect(c, "changed", G_CALLBACK(on_method), nullptr);
  gtk_grid_attach(GTK_GRID(calc), g_ui.sp_radio, 0, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(calc), g_ui.sp_combo, 1, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(calc), g_ui.opt_radio, 0, 1, 1, 1);
  gtk_grid_attach(GTK_GRID(calc), g_ui.opt_combo, 1, 1, 1, 1);
  gtk_box_pack_start(GTK_BOX(col), frame("Calculation Type:", calc), FALSE, FALSE, 0);

  GtkWidget* bm = gtk_grid_new();
  gtk_grid_set_column_spacing(GTK_GRID(bm), 4);
  g_ui.basis_label = label("Basis Set:");
  // Built by hand, as the names come from the session's list and not from a fixed array. The
  // entries stay in the list's order, so an index also finds the value in on_basis().
  g_ui.basis_combo = gtk_combo_box_text_new();
  for (const std::string& n : s.basis.names)
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(g_ui.basis_combo), n.c_str());
  gtk_combo_box_set_active(GTK_COMBO_BOX(g_ui.basis_combo), 0);
  gtk_widget_set_size_request(g_ui.basis_combo, 225, -1);
  g_ui.by_name["basis"] = g_ui.basis_combo;
  g_signal_connect(g_ui.basis_combo, "changed", G_CALLBACK(on_basis), nullptr);
  g_ui.dft_label = label("DFT method:");
  g_ui.dft_combo = text_combo("dft", kFunctionals.data(), int(kFunctionals.size()), kDefaultFunctional);
  g_signal_connect(g_ui.dft_combo, "changed", G_CALLBACK(on_dft), nullptr);
  g_ui.semi_label = label("Semiemp. method:");
  g_ui.semi_combo = text_combo("semi", kSemiMethods.data(), int(kSemiMethods.size()), 0);
  g_signal_connect(g_ui.semi_combo, "changed", G_CALLBACK(on_semi), nullptr);
  gtk_grid_attach(GTK_GRID(bm), g_ui.basis_label, 0, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(bm), g_ui.basis_combo, 1, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(bm), g_ui.dft_label, 0, 1, 1, 1);
  gtk_grid_attach(GTK_GRID(bm), g_ui.dft_combo, 1, 1, 1, 1);
  gtk_grid_attach(GTK_GRID(bm), g_ui.semi_label, 0, 2, 1, 1);
  gtk_grid_attach(GTK_GRID(bm), g_ui.semi_combo, 1, 2, 1, 1);
  gtk_box_pack_start(GTK_BOX(col), frame("Basis Set/Method:", bm), FALSE, FALSE, 0);

  GtkWidget* props = gtk_grid_new();
  gtk_grid_set_column_spacing(GTK_GRID(props), 8);
  for (int b = 0; b < kButtons; ++b) {
    g_ui.buttons[b] = gtk_check_button_new_with_label(kButtonLabels[b]);
    g_ui.by_name[kButtonLabels[b]] = g_ui.buttons[b];
    g_signal_connect(g_ui.buttons[b], "toggled", G_CALLBACK(on_property), GINT_TO_POINTER(b));
    // Four buttons fill the first column and the rest the second: b = 5, VCD, goes to column 1,
    // row 1.
    const int column = b < 4 ? 0 : 1, row = b < 4 ? b : b - 4;
    gtk_grid_attach(GTK_GRID(props), g_ui.buttons[b], column, row, 1, 1);
  }
  gtk_box_pack_start(GTK_BOX(col), frame("Properties:", props), FALSE, FALSE, 0);

  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  g_ui.cancel = gtk_button_new_with_label("Cancel");
  g_ui.ok = gtk_button_new_with_label("OK");
  g_ui.by_name["Cancel"] = g_ui.cancel;
  g_ui.by_name["OK"] = g_ui.ok;
  // Leaves the main loop without saving or asking.
  g_signal_connect(g_ui.cancel, "clicked", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect(g_ui.ok, "clicked", G_CALLBACK(on_save), nullptr);
  gtk_box_pack_start(GTK_BOX(row), g_ui.cancel, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(row), g_ui.ok, TRUE, TRUE, 0);
  gtk_box_pack_end(GTK_BOX(col), row, FALSE, FALSE, 0);
  return col;
}

// Builds the preview, the rows for style and geometry, and the file name line.
GtkWidget* right_column(Session& s) {
  GtkWidget* col = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
  GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_widget_set_size_request(scroll, 410, -1);
  g_ui.preview = gtk_text_view_new();
  gtk_text_view_set_monospace(GTK_TEXT_VIEW(g_ui.preview), TRUE);
  gtk_text_view_set_left_margin(GTK_TEXT_VIEW(g_ui.preview), 3);
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(g_ui.preview), GTK_WRAP_NONE);
  g_signal_connect(gtk_text_view_get_buffer(GTK_TEXT_VIEW(g_ui.preview)), "changed",
                   G_CALLBACK(on_preview_edit), nullptr);
  gtk_container_add(GTK_CONTAINER(scroll), g_ui.preview);
  gtk_box_pack_start(GTK_BOX(col), scroll, TRUE, TRUE, 0);

  GtkWidget* t = gtk_grid_new();
  gtk_grid_set_column_spacing(GTK_GRID(t), 4);
  g_ui.input_label = label("Input:");
  g_ui.xal_radio = radio(nullptr, "XAL Style", choose_style, 0);
  g_ui.tamsel_radio = radio(g_ui.xal_radio, "Tamsel Style", choose_style, 1);
  g_ui.geom_label = label("Geometry:");
  g_ui.ref_radio = radio(nullptr, "Referenced", choose_geometry, 0);
  g_ui.inc_radio = radio(g_ui.ref_radio, "Included", choose_geometry, 1);
  // The handlers are already connected, so this runs choose_geometry() and then changed(), which
  // uses the controls of both columns. It has to stay below the creation of the preview and all
  // four radio buttons.
  if (s.ws.included) gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(g_ui.inc_radio), TRUE);
  gtk_grid_attach(GTK_GRID(t), g_ui.input_label, 0, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(t), g_ui.xal_radio, 1, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(t), g_ui.tamsel_radio, 2, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(t), g_ui.geom_label, 0, 1, 1, 1);
  gtk_grid_attach(GTK_GRID(t), g_ui.ref_radio, 1, 1, 1, 1);
  gtk_grid_attach(GTK_GRID(t), g_ui.inc_radio, 2, 1, 1, 1);
  gtk_box_pack_start(GTK_BOX(col), t, FALSE, FALSE, 0);

  GtkWidget* f = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
  // Not made with entry(): a new file name is no change of the settings, and on_save() reads it
  // when needed. Only the last part of the path is shown.
  g_ui.file_entry = gtk_entry_new();
  gtk_entry_set_text(GTK_ENTRY(g_ui.file_entry), orvane::base_part(s.deck_path).c_str());
  g_ui.by_name["file"] = g_ui.file_entry;
  g_ui.browse = gtk_button_new_with_label("Browse");
  g_ui.by_name["Browse"] = g_ui.browse;
  g_signal_connect(g_ui.browse, "clicked", G_CALLBACK(on_browse), nullptr);
  gtk_box_pack_start(GTK_BOX(f), label("Filename:"), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(f), g_ui.file_entry, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(f), g_ui.browse, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(col), f, FALSE, FALSE, 0);
  return col;
}

// Script steps of this window; actions that may open a modal dialog run
// from an idle source so the script keeps ticking (the step is done once
// the call has begun).
struct Deferred {
  // One script step, copied so that it outlives the call that read it.
  std::string op, name, value;
};

void run_deferred(const Deferred* d) {
  // script_step() has checked the name, so the lookup finds a widget and adds no empty entry to
  // the map.
  GtkWidget* w = g_ui.by_name[d->name];
  if (!gtk_widget_is_sensitive(w)) orvane::script_fail("control " + d->name + " is insensitive");
  if (d->op == "select") {
    GtkTreeModel* m = gtk_combo_box_get_model(GTK_COMBO_BOX(w));
    GtkTreeIter it;
    int k = 0;
    // Compares the entries' text with the value wanted and counts along, because the combo is set
    // by index.
    for (gboolean ok = gtk_tree_model_get_iter_first(m, &it); ok; ok = gtk_tree_model_iter_next(m, &it), ++k) {
      gchar* t = nullptr;
      gtk_tree_model_get(m, &it, 0, &t, -1);
      const bool hit = t && d->value == t;
      g_free(t);
      if (hit) {
        gtk_combo_box_set_active(GTK_COMBO_BOX(w), k);
        return;
      }
    }
    orvane::script_fail("no entry " + d->value + " in " + d->name);
  } else if (d->op == "toggle") {
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), !gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w)));
  } else if (d->op == "type") {
    gtk_entry_set_text(GTK_ENTRY(w), d->value.c_str());
  } else {
    gtk_button_clicked(GTK_BUTTON(w));
  }
}

// Returns 1 when the step is done, 0 when it has to be tried again, and -1 when the operation is
// not one of this window's.
int script_step(const std::string& op, const std::string& rest) {
  if (op != "select" && op != "toggle" && op != "type" && op != "press") {
    if (op == "preview") {
      // Writes the preview to the file named in rest, at once and even while a dialog is open,
      // since it only reads the text.
      GtkTextBuffer* b = gtk_text_view_get_buffer(GTK_TEXT_VIEW(g_ui.preview));
      GtkTextIter a, z;
      gtk_text_buffer_get_bounds(b, &a, &z);
      gchar* t = gtk_text_buffer_get_text(b, &a, &z, FALSE);
      std::ofstream(rest, std::ios::binary) << (t ? t : "");
      g_free(t);
      return 1;
    }
    return -1;
  }
  // select <name>|<entry>, toggle <label>, type <name>|<text>, press <label>;
  // each waits until no dialog is open (the one answered has gone).
  if (orvane::top_dialog()) return 0;
  // Shared with the idle callback, which runs after this function has returned.
  auto d = std::make_shared<Deferred>();
  d->op = op;
  // Only the first bar divides: "basis|cc-pvdz" gives the name "basis" and the value "cc-pvdz",
  // and text to be typed may hold further bars. Without a bar the whole of rest is the name.
  const auto bar = rest.find('|');
  d->name = rest.substr(0, bar);
  if (bar != std::string::npos) d->value = rest.substr(bar + 1);
  // The button changes its label between OK and Save but stays registered as OK, so a script may
  // use either word.
  if (op == "press" && d->name == "Save") d->name = "OK";
  if (!g_ui.by_name.count(d->name)) orvane::script_fail("no control " + d->name);
  return orvane::idle_call_step([d] { run_deferred(d.get()); }) ? 1 : 0;
}

}  // namespace

// Keeps a pointer to the session, which must therefore outlive the window. The caller runs the
// main loop; Cancel, a finished save and closing the window each leave it.
void create_job_window(Session& s) {
  g_ui.s = &s;
  g_ui.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(g_ui.window), "Job Parameters");
  gtk_window_set_modal(GTK_WINDOW(g_ui.window), TRUE);
  if (!orvane::conf().icon_path.empty())
    gtk_window_set_icon_from_file(GTK_WINDOW(g_ui.window), orvane::conf().icon_path.c_str(), nullptr);
  g_signal_connect(g_ui.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_container_set_border_width(GTK_CONTAINER(box), 6);
  gtk_box_pack_start(GTK_BOX(box), left_column(s), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), right_column(s), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(g_ui.window), box);
  sync();
  // An existing deck of the name: its settings in the controls when the
  // window wrote it, else shown as it is.
  std::string text;
  // Zero means the file was read. If its settings can be restored, they replace the record and the
  // state; if not, the controls keep their first values and only the text is shown.
  if (read_text_file(s.deck_path, text) == 0) {
    if (std::optional<Restored> r =
            restore_settings(text, s.g, s.basis, s.js.builder_name, s.ws.has_builder)) {
      s.js = r->js;
      s.ws = r->ws;
      show_settings(r->basis_entry);
    }
    GtkTextBuffer* b = gtk_text_view_get_buffer(GTK_TEXT_VIEW(g_ui.preview));
    // The file's text is shown as it stands and does not count as an edit, so pressing OK straight
    // away leaves the file untouched.
    g_ui.syncing = true;
    gtk_text_buffer_set_text(b, text.c_str(), int(text.size()));
    g_ui.syncing = false;
  } else {
    update_preview();
  }
  gtk_widget_show_all(g_ui.window);
  // Started after the controls are built and registered, since the script looks them up by name. A
  // script that cannot be read ends the program with status 3, so a test run does not wait for
  // input that will not come.
  if (!orvane::start_script("ORVANE_TEST_SCRIPT", {[] { return g_ui.window; }, script_step})) {
    std::cerr << "test script: cannot read " << std::getenv("ORVANE_TEST_SCRIPT") << "\n";
    std::exit(3);
  }
}

}  // namespace inpmaker
