/*
 * Builds the atom type window and the three option windows as GTK widgets whose callbacks find
 * their state through data attached to the widgets. The type window carries a SymWindow on its
 * toplevel: its entries start from the molecule, may be rewritten by auto detection, and go back
 * to the molecule on Accept. The option windows pass their texts to setters of the model's
 * BuildDisp, two of them at every change and the torsion one at Close. The attached model pointers
 * are borrowed, so the model must outlive the use of its window.
 */
#include "builder/gui/ffwindows.h"

#include <iostream>
#include <string>
#include <vector>

#include "builder/core/fflist.h"
#include "builder/core/ffopts.h"
#include "builder/core/select.h"
#include "builder/gui/libpages.h"
#include "viewer/core/bonds.h"
#include "viewer/core/config.h"
#include "viewer/core/fileutil.h"
#include "viewer/gui/dialogs.h"

namespace orvane {

namespace {

constexpr const char* kCheckTypes = "/Optimize/Check Atom Types";

GtkWidget* g_ffldsym = nullptr;  // the builder's window, while it exists


// The state of one "Force Field Symbols" window.
struct SymWindow {
  // Borrowed. It also tells ffld_atom_focus whether the builder still holds the model this window
  // was built for.
  Molecule* m = nullptr;
  // Decides how the window closes, and states that m is really a Model, which the cast in
  // ffldsym_accepted relies on.
  bool viewer = false;
  // Read from ff_kind once, when the window is built. The type listings in the rows belong to that
  // one force field, so a later change needs a new window.
  bool uff = false;
  std::vector<GtkWidget*> entries;  // one per atom, atom index as "val"
};

// Accepts the window or a widget placed inside it, because the toplevel of a window is the window
// itself. That toplevel must carry "ffldsym", since the pointer is dereferenced at once.
SymWindow& sym_of(GtkWidget* w) {
  return *static_cast<SymWindow*>(g_object_get_data(G_OBJECT(gtk_widget_get_toplevel(w)), "ffldsym"));
}

// The texts are copied because GTK owns the strings it returns and may replace them when an entry
// is set. Position i is atom i, the order in which the entries were built.
std::vector<std::string> entry_texts(const SymWindow& s) {
  std::vector<std::string> t;
  for (GtkWidget* e : s.entries) t.emplace_back(gtk_entry_get_text(GTK_ENTRY(e)));
  return t;
}

// Makes the atom of the focused entry the selected one in the builder's drawing. Nothing happens
// once the builder holds another model, because the stored index would then point into a different
// atom list. FALSE lets the entry go on with its own focus handling.
gboolean ffld_atom_focus(GtkWidget* entry, GdkEvent*, gpointer) {
  BuilderWindow* b = builder_window();
  const SymWindow& s = sym_of(entry);
  if (!b || s.viewer || s.m != b->model.get()) return FALSE;
  const int i = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(entry), "val"));
  deselect_all(*b->model, b->state);
  if (i >= 0 && i < b->model->n_atoms) b->model->build->sel_full[std::size_t(i)] = 1;
  builder_redraw(*b);
  return FALSE;
}

// Serves both auto detect buttons, which differ only in "chksymb": 0 for the undefined atoms, 1
// for all. Detection gets the texts as they stand in the window, so edits not yet accepted count
// as input. Its results go back into the entries, and accept_ffld_symbols runs only on Accept.
void call_auto_ffld_symb(GtkButton* button, gpointer) {
  SymWindow& s = sym_of(GTK_WIDGET(button));
  const int scope = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "chksymb"));
  std::vector<std::string> texts = entry_texts(s);
  const FfAutoResult r = auto_ffld_symbols(*s.m, texts, s.uff, scope);
  for (std::size_t i = 0; i < s.entries.size() && i < texts.size(); ++i)
    gtk_entry_set_text(GTK_ENTRY(s.entries[i]), texts[i].c_str());
  create_dialog_with_scroll_win(r.summary, r.changes);
}

// Cancel, also after Accept: the builder's window hides through its check
// item, a viewer's goes.
void ffldsym_close(GtkButton* button, gpointer) {
  GtkWidget* w = gtk_widget_get_toplevel(GTK_WIDGET(button));
  const SymWindow& s = sym_of(w);
  BuilderWindow* b = builder_window();
  if (!s.viewer && b && b->window && b->menu) b->menu->set_active(kCheckTypes, false);
  else gtk_widget_destroy(w);
}

// Stores the types first, so that a viewer model already has them when its bonds are detected
// again. Closing comes last because it can destroy the window, and with it the SymWindow that s
// refers to.
void ffldsym_accepted(GtkButton* button, gpointer) {
  SymWindow& s = sym_of(GTK_WIDGET(button));
  accept_ffld_symbols(*s.m, entry_texts(s), s.uff);
  if (s.viewer) {
    // The downcast holds only because the viewer flag is set; create_ffldsym_window must get
    // viewer_model true for nothing but a Model.
    autodetect_bonds(static_cast<Model&>(*s.m), s.uff ? 1 : 0, std::cerr);
    if (GtkWindow* p = gtk_window_get_transient_for(GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(button)))))
      gtk_widget_queue_draw(GTK_WIDGET(p));
  }
  ffldsym_close(button, nullptr);
}

// Clearing the check item keeps the menu in step with a window closed from its title bar.
gboolean ffldsym_delete(GtkWidget* w, GdkEvent*, gpointer) {
  const SymWindow& s = sym_of(w);
  BuilderWindow* b = builder_window();
  if (!s.viewer && b && b->window && b->menu) b->menu->set_active(kCheckTypes, false);
  return FALSE;  // destroyed; the next activation builds a new one
}

// Compares before clearing, so the end of one window cannot drop the pointer to another.
void forget_builder_window(GtkWidget* w, gpointer) {
  if (g_ffldsym == w) g_ffldsym = nullptr;
}

GtkWidget* button(const char* label, GCallback cb) {
  GtkWidget* bt = gtk_button_new_with_label(label);
  g_signal_connect(bt, "clicked", cb, nullptr);
  return bt;
}

// The common form of the option windows: a modal, fixed-size window with a
// frame of its title around a table; "  Close  " below.
GtkWidget* option_window(const char* title, BuilderWindow& b, GtkWidget** table) {
  GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(w), title);
  gtk_window_set_modal(GTK_WINDOW(w), TRUE);
  gtk_window_set_resizable(GTK_WINDOW(w), FALSE);
  gtk_window_set_transient_for(GTK_WINDOW(w), GTK_WINDOW(b.window));
  set_program_icon(w);
  g_object_set_data(G_OBJECT(w), "model_data", b.model.get());
  GtkWidget* frame = gtk_frame_new(title);
  gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_IN);
  gtk_container_set_border_width(GTK_CONTAINER(frame), 5);
  *table = gtk_grid_new();
  gtk_container_set_border_width(GTK_CONTAINER(*table), 5);
  gtk_grid_set_row_spacing(GTK_GRID(*table), 2);
  gtk_grid_set_column_spacing(GTK_GRID(*table), 4);
  gtk_container_add(GTK_CONTAINER(frame), *table);
  gtk_container_add(GTK_CONTAINER(w), frame);
  return w;
}

GtkWidget* right_label(const char* text) {
  GtkWidget* l = gtk_label_new(text);
  gtk_label_set_xalign(GTK_LABEL(l), 1.0f);
  return l;
}

// The swapped connection hands the window, not the button, to gtk_widget_destroy. It suits windows
// whose values are stored as they change, since closing then has nothing left to save.
GtkWidget* close_button(GtkWidget* window, GtkWidget* table, int row, int width) {
  GtkWidget* c = gtk_button_new_with_label("  Close  ");
  gtk_grid_attach(GTK_GRID(table), c, 0, row, width, 1);
  g_signal_connect_swapped(c, "clicked", G_CALLBACK(gtk_widget_destroy), window);
  return c;
}

// Looks at the widget itself and not at its toplevel, so a widget whose callback comes here must
// have been through mark_model. The result is null when the model, its build record or the display
// record is absent, and the callers then drop the change.
BuildDisp* disp_of(GtkWidget* w) {
  auto* m = static_cast<BModel*>(g_object_get_data(G_OBJECT(w), "model_data"));
  return m && m->build && m->build->bdisp ? m->build->bdisp.get() : nullptr;
}

// Runs at every edit, so unfinished numbers arrive too: typing 12 into an empty entry passes "1"
// and then "12".
void force_field_opt_changed(GtkEditable* e, gpointer) {
  if (BuildDisp* d = disp_of(GTK_WIDGET(e))) set_vdw_cutoff(*d, gtk_entry_get_text(GTK_ENTRY(e)));
}

// The tag picks the option. It is the same number optimize_option_text was given for the starting
// text, so an entry shows and stores one and the same value.
void ffldopt_changed(GtkEditable* e, gpointer tag) {
  if (BuildDisp* d = disp_of(GTK_WIDGET(e)))
    set_optimize_option(*d, GPOINTER_TO_INT(tag), gtk_entry_get_text(GTK_ENTRY(e)));
}

void ffld_hessian_clicked(GtkToggleButton* t, gpointer) {
  if (BuildDisp* d = disp_of(GTK_WIDGET(t))) d->ff_calc_hessian = gtk_toggle_button_get_active(t) ? 1 : 0;
}

// Takes the three torsion values together, so closing the window in another way leaves them as
// they were. They must be read before the destroy, which takes the entries down with the window.
void toropt_changed(GtkButton* close, gpointer window) {
  auto* step = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(close), "step_entry"));
  auto* vdw = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(close), "vdw_entry"));
  auto* anim = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(close), "animate_button"));
  if (BuildDisp* d = disp_of(GTK_WIDGET(close)))
    set_torsion_options(*d, gtk_entry_get_text(GTK_ENTRY(step)), gtk_entry_get_text(GTK_ENTRY(vdw)),
                        gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(anim)));
  gtk_widget_destroy(GTK_WIDGET(window));
}

void mark_model(GtkWidget* w, BuilderWindow& b) {
  g_object_set_data(G_OBJECT(w), "model_data", b.model.get());
}

// A right-aligned label and its short entry in the table; `changed` gets
// the tag as its data.
struct EntryRow {
  // The label goes into column col and its entry into col + 1, so two pairs side by side use col 0
  // and 2. max_chars limits the text, and width is a minimum in pixels.
  const char* label;
  int row, col, max_chars, width, tag;
};
// A check button across `width` columns of the row.
GtkWidget* check_row(BuilderWindow& b, GtkWidget* table, const char* label, bool active, int row,
                     int width) {
  GtkWidget* c = gtk_check_button_new_with_label(label);
  // Set before the caller connects its handler, because GTK emits "clicked" for a change made by
  // code as well.
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(c), active);
  mark_model(c, b);
  gtk_grid_attach(GTK_GRID(table), c, 0, row, width, 1);
  return c;
}

// With a null `changed` the entry reports nothing, and its text has to be fetched later, as
// torsion_options arranges.
GtkWidget* entry_row(BuilderWindow& b, GtkWidget* table, const EntryRow& r, const std::string& text,
                     GCallback changed) {
  gtk_grid_attach(GTK_GRID(table), right_label(r.label), r.col, r.row, 1, 1);
  GtkWidget* e = gtk_entry_new();
  gtk_entry_set_max_length(GTK_ENTRY(e), r.max_chars);
  // the given width at least, and room for every character it takes
  gtk_entry_set_width_chars(GTK_ENTRY(e), r.max_chars);
  gtk_widget_set_size_request(e, r.width, -1);
  gtk_entry_set_text(GTK_ENTRY(e), text.c_str());
  mark_model(e, b);
  // Connected after the text is set, so that filling in the starting value does not count as an
  // edit.
  if (changed) g_signal_connect(e, "changed", changed, GINT_TO_POINTER(r.tag));
  gtk_grid_attach(GTK_GRID(table), e, r.col + 1, r.row, 1, 1);
  return e;
}

}  // namespace

// The kind is stored first, because the two refreshes receive only the window and not the new
// value.
void optimizer_ffld_changed(BuilderWindow& b, int uff) {
  b.model->ff_kind = uff;
  set_status_message(b);
  blocks_force_field_changed(b);  // element buttons, frame label, new atom types
}

GtkWidget* create_ffldsym_window(Molecule* m, bool viewer_model, GtkWidget* parent) {
  GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(w), "Force Field Symbols");
  set_program_icon(w);
  gtk_window_set_resizable(GTK_WINDOW(w), FALSE);
  gtk_window_set_modal(GTK_WINDOW(w), TRUE);
  if (parent) gtk_window_set_transient_for(GTK_WINDOW(w), GTK_WINDOW(gtk_widget_get_toplevel(parent)));
  gtk_widget_set_size_request(w, -1, 750);
  g_object_set_data(G_OBJECT(w), "model_data", m);
  auto* s = new SymWindow;  // owned by the window
  s->m = m;
  s->viewer = viewer_model;
  s->uff = m->ff_kind != 0;
  g_object_set_data_full(G_OBJECT(w), "ffldsym", s,
                         [](gpointer p) { delete static_cast<SymWindow*>(p); });
  g_signal_connect(w, "delete-event", G_CALLBACK(ffldsym_delete), nullptr);

  GtkWidget* frame = gtk_frame_new("Force Field Symbols");
  gtk_container_set_border_width(GTK_CONTAINER(frame), 5);
  gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_NONE);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 1);
  GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
  // Without horizontal scrolling the window must be as wide as the table, while rows beyond the
  // requested height of 750 are reached with the vertical bar.
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll), GTK_POLICY_NEVER,
                                 GTK_POLICY_AUTOMATIC);
  GtkWidget* table = gtk_grid_new();
  gtk_container_set_border_width(GTK_CONTAINER(table), 5);
  gtk_grid_set_column_spacing(GTK_GRID(table), 4);
  g_object_set_data(G_OBJECT(w), "table", table);
  gtk_grid_attach(GTK_GRID(table),
                  gtk_label_new(s->uff ? "Atom Type: Universal" : "Atom Type: Sybyl5.2"), 0, 0, 2, 1);
  // Row 0 holds the heading, so atom i sits in row i + 1: atom 0 in row 1, atom 4 in row 5.
  // Entries are appended in atom order, which entry_texts depends on.
  for (int i = 0; i < m->n_atoms; ++i) {
    bool dummy = false;
    GtkWidget* label = gtk_label_new(ffldsym_row_label(*m, i, dummy).c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 1.0f);
    // Dummy atoms get a red label. The list takes over the colour attribute and the label keeps
    // its own reference to the list, so only the local reference is released.
    if (dummy) {
      PangoAttrList* red = pango_attr_list_new();
      pango_attr_list_insert(red, pango_attr_foreground_new(65535, 0, 0));
      gtk_label_set_attributes(GTK_LABEL(label), red);
      pango_attr_list_unref(red);
    }
    std::vector<std::string> list;
    if (s->uff) get_uff_type_listing(*m, i, list);
    else get_sybyl_type_listing(*m, i, list);
    GtkWidget *combo = nullptr, *entry = nullptr;
    const std::string now = ffld_current_text(*m, i, s->uff);
    create_combo(&combo, &entry, list, now.c_str(), nullptr);
    gtk_entry_set_width_chars(GTK_ENTRY(entry), 26);  // a whole table name
    g_object_set_data(G_OBJECT(entry), "val", GINT_TO_POINTER(i));
    // Only the builder's window follows the focus, since the handler changes the selection of the
    // builder's model.
    if (!viewer_model) g_signal_connect(entry, "focus-in-event", G_CALLBACK(ffld_atom_focus), nullptr);
    s->entries.push_back(entry);
    gtk_grid_attach(GTK_GRID(table), label, 0, i + 1, 1, 1);
    gtk_grid_attach(GTK_GRID(table), combo, 1, i + 1, 1, 1);
  }
  gtk_container_add(GTK_CONTAINER(scroll), table);
  gtk_box_pack_start(GTK_BOX(box), scroll, TRUE, TRUE, 0);
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
  GtkWidget* undefined = button("  Auto Detect Undefined  ", G_CALLBACK(call_auto_ffld_symb));
  GtkWidget* all = button("  Auto Detect All  ", G_CALLBACK(call_auto_ffld_symb));
  // Stored as a null pointer, which reads back as 0, the same as if no data were set.
  g_object_set_data(G_OBJECT(undefined), "chksymb", GINT_TO_POINTER(0));
  g_object_set_data(G_OBJECT(all), "chksymb", GINT_TO_POINTER(1));
  g_object_set_data(G_OBJECT(undefined), "model_data", m);
  g_object_set_data(G_OBJECT(all), "model_data", m);
  for (GtkWidget* bt : {undefined, all, button("  Accept  ", G_CALLBACK(ffldsym_accepted)),
                        button("  Cancel  ", G_CALLBACK(ffldsym_close))})
    gtk_box_pack_start(GTK_BOX(row), bt, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(box), row, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(frame), box);
  gtk_container_add(GTK_CONTAINER(w), frame);
  // Shows the contents but not the window, which stays hidden until the caller shows it.
  gtk_widget_show_all(frame);
  return w;
}

// Deactivating only hides the window, while activating always replaces it, so the rows match the
// current atoms and force field.
void ffldsym_toggle(BuilderWindow& b, bool active) {
  if (!active) {
    if (g_ffldsym) gtk_widget_hide(g_ffldsym);
    return;
  }
  // Must come before the window is built, as the rows are made from the atoms present at that
  // moment.
  builder_hydro_fill(b);
  // The "destroy" handler clears g_ffldsym here, before the new window is stored in it.
  if (g_ffldsym) gtk_widget_destroy(g_ffldsym);
  g_ffldsym = create_ffldsym_window(b.model.get(), false, b.window);
  g_signal_connect(g_ffldsym, "destroy", G_CALLBACK(forget_builder_window), nullptr);
  gtk_widget_show(g_ffldsym);
}

GtkWidget* ffldsym_window() { return g_ffldsym; }

GtkWidget* force_field_options(BuilderWindow& b) {
  GtkWidget* table = nullptr;
  GtkWidget* w = option_window("Force Field Options", b, &table);
  entry_row(b, table, {"van der Waals Cutoff:", 0, 0, 7, 50, 0}, vdw_cutoff_text(bdisp(b)),
            G_CALLBACK(force_field_opt_changed));
  close_button(w, table, 1, 2);
  gtk_widget_show_all(w);
  return w;
}

GtkWidget* optimize_options(BuilderWindow& b) {
  GtkWidget* table = nullptr;
  GtkWidget* w = option_window("Optimization Options", b, &table);
  const BuildDisp& d = bdisp(b);
  // Each row is label, row, col, max_chars, width, tag. " Print Flag:" with col 2 puts its label
  // in column 2 and its entry in column 3, which makes the table four columns wide, the width
  // given to the check button and to Close.
  static constexpr EntryRow kRows[] = {
      {"Steps:", 0, 0, 7, 50, 0},  {" Print Flag:", 0, 2, 7, 60, 1},
      {" GTOL:", 1, 0, 10, 50, 3}, {"ETOL:", 1, 2, 10, 60, 2},
      {"Optimization Animation update:", 4, 2, 10, 60, 5}};
  for (const EntryRow& r : kRows)
    entry_row(b, table, r, optimize_option_text(d, r.tag), G_CALLBACK(ffldopt_changed));
  // Checked only for the value 1; the handler writes back 1 or 0.
  GtkWidget* hess = check_row(b, table, "Calculate Hessian", d.ff_calc_hessian == 1, 3, 4);
  g_signal_connect(hess, "clicked", G_CALLBACK(ffld_hessian_clicked), nullptr);
  close_button(w, table, 5, 4);
  gtk_widget_show_all(w);
  return w;
}

GtkWidget* torsion_options(BuilderWindow& b) {
  GtkWidget* table = nullptr;
  GtkWidget* w = option_window("Torsion Optimization Options", b, &table);
  const BuildDisp& d = bdisp(b);
  // nothing is taken while the user types
  GtkWidget* step = entry_row(b, table, {"Degree Step:", 0, 0, 7, 50, 0},
                              torsion_option_text(d.torsion_step), nullptr);
  GtkWidget* vdw = entry_row(b, table, {"van der Waals Cutoff:", 1, 0, 7, 50, 0},
                             torsion_option_text(d.torsion_cutoff), nullptr);
  GtkWidget* anim = check_row(b, table, "Animate Optimization", d.torsion_scan_redraw == 1, 2, 2);
  GtkWidget* close = gtk_button_new_with_label("  Close  ");
  gtk_grid_attach(GTK_GRID(table), close, 0, 3, 2, 1);
  // toropt_changed looks up the model through this button, so the button needs the mark as well as
  // the three widgets attached below.
  mark_model(close, b);
  g_object_set_data(G_OBJECT(close), "step_entry", step);
  g_object_set_data(G_OBJECT(close), "vdw_entry", vdw);
  g_object_set_data(G_OBJECT(close), "animate_button", anim);
  g_signal_connect(close, "clicked", G_CALLBACK(toropt_changed), w);
  gtk_widget_show_all(w);
  return w;
}

}  // namespace orvane
