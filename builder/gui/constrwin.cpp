/*
 * Shows the builder model's constraints as an editable table and writes edits straight into their
 * records. The entries carry the index of their constraint as object data, and the signal handlers
 * use it to find the record, asking for the builder window anew because they get no user data.
 * Adding, removing, grouping or clearing leads to constraints_win_update, which makes the window
 * if there is none and builds the whole grid again from constraint_table. The widgets in use sit
 * in one static ConstrUi, which is reset when the window is destroyed, except for the "Show All"
 * choice.
 */
#include "builder/gui/constrwin.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "builder/core/constr.h"
#include "viewer/core/config.h"
#include "viewer/gui/dialogs.h"

namespace orvane {

namespace {

// A null `window` means the constraints window is not open, and the other pointers are then null
// as well. `rebuild_id` is nonzero while an idle rebuild is queued.
struct ConstrUi {
  GtkWidget* window = nullptr;
  GtkWidget* scrolled = nullptr;
  GtkWidget* table = nullptr;
  GtkWidget* optimize = nullptr;
  int show_all = 0;
  guint rebuild_id = 0;
};

ConstrUi& ui() {
  static ConstrUi u;
  return u;
}

const std::vector<std::string> kComponents = {"X", "Y", "Z", "XY", "XZ", "YZ", "XYZ"};
// The position in this list is the group number: "" is 0, no group, and "C3" is 3. Stored group
// numbers index it directly in build_row, so they must stay within 0 to 9.
const std::vector<std::string> kGroups = {"", "C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8", "C9"};

BuilderWindow* bw() { return builder_window(); }

// Null without a built model or for an index out of range. The upper bound is inclusive, in line
// with new_constr_type_changed, which uses slot kMaxConstraints for the pending constraint when
// the table is full.
Constraint* record(BuilderWindow& b, int i) {
  if (!b.model || !b.model->build || i < 0 || i > kMaxConstraints) return nullptr;
  return &b.model->build->constraints[std::size_t(i)];
}

// A widget without the number reads as 0, the first constraint, so set_num has to run before a
// handler that uses this is connected.
int num(GtkWidget* w) { return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), "constr_num")); }
std::string text_of(GtkWidget* entry) { return gtk_entry_get_text(GTK_ENTRY(entry)); }

void attach(GtkWidget* grid, GtkWidget* w, int col, int row, int width = 1) {
  gtk_widget_set_margin_start(w, 2);
  gtk_widget_set_margin_end(w, 2);
  gtk_widget_set_margin_top(w, 2);
  gtk_widget_set_margin_bottom(w, 2);
  gtk_grid_attach(GTK_GRID(grid), w, col, row, width, 1);
}

// Returns the combo for placing in the grid and hands back its inner entry through `entry`; the
// callers attach the row number and the "changed" handlers to that entry.
GtkWidget* combo(const std::vector<std::string>& items, const std::string& current, int width,
                 GtkWidget** entry, int chars = 4) {
  GtkWidget* c = nullptr;
  create_combo(&c, entry, items, current.c_str(), nullptr);
  gtk_widget_set_size_request(c, width, -1);
  gtk_entry_set_width_chars(GTK_ENTRY(*entry), chars);
  return c;
}

GtkWidget* number_entry(const std::string& text, int width) {
  GtkWidget* e = gtk_entry_new();
  // The limit is set before the text, so a longer value is cut on display: "-12345.67890" shows as
  // "-12345.678". The record keeps its own value until the entry is edited.
  gtk_entry_set_max_length(GTK_ENTRY(e), 10);
  gtk_entry_set_width_chars(GTK_ENTRY(e), 6);
  gtk_widget_set_size_request(e, width, -1);
  gtk_entry_set_text(GTK_ENTRY(e), text.c_str());
  return e;
}

void set_num(GtkWidget* w, int i) { g_object_set_data(G_OBJECT(w), "constr_num", GINT_TO_POINTER(i)); }

// Rebuilding destroys the combo whose signal is still running, so the work waits for the idle
// loop. Several changes before then share one rebuild, because a nonzero id stops a second
// request.
void rebuild_later() {
  if (ui().rebuild_id) return;
  ui().rebuild_id = g_idle_add(
      [](gpointer) -> gboolean {
        // Cleared first, so that a change made during the update can queue another rebuild.
        ui().rebuild_id = 0;
        if (BuilderWindow* b = bw(); b && ui().window) constraints_win_update(*b);
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

void constr_type_changed(GtkEditable* e, gpointer) {
  BuilderWindow* b = bw();
  const int code = constraint_type_code(text_of(GTK_WIDGET(e)));
  Constraint* c = b ? record(*b, num(GTK_WIDGET(e))) : nullptr;
  // Text that names no type gives a negative code, as may happen halfway through typing; the
  // record then keeps its last valid kind.
  if (!c || code < 0) return;
  c->constr_kind = code;
  b->state.current_constraint = num(GTK_WIDGET(e));
}

gboolean constr_focus(GtkWidget* w, GdkEvent*, gpointer) {
  if (BuilderWindow* b = bw()) {
    b->state.current_constraint = num(w);
    builder_redraw(*b);
  }
  // FALSE lets the entry carry on with its own focus handling.
  return FALSE;
}

void constr_val_changed(GtkEditable* e, gpointer) {
  BuilderWindow* b = bw();
  Constraint* c = b ? record(*b, num(GTK_WIDGET(e))) : nullptr;
  if (!c) return;
  const std::string t = text_of(GTK_WIDGET(e));
  // For kind 0 the text names a component such as "XY" and is stored as its index; other kinds
  // store the number. strtod gives 0 for text that does not start with a number, so an emptied
  // entry stores 0.
  c->constr_value = c->constr_kind == 0 ? fix_component_index(t) : std::strtod(t.c_str(), nullptr);
}

void comp_val_changed(GtkEditable* e, gpointer) {
  BuilderWindow* b = bw();
  if (Constraint* c = b ? record(*b, num(GTK_WIDGET(e))) : nullptr)
    c->constr_coef = std::strtod(text_of(GTK_WIDGET(e)).c_str(), nullptr);
}

// The group decides the type list and the factor entry: the table is
// built again from the records once the combo's signal is over.
void constr_group_changed(GtkEditable* e, gpointer) {
  BuilderWindow* b = bw();
  Constraint* c = b ? record(*b, num(GTK_WIDGET(e))) : nullptr;
  if (!c) return;
  const std::string t = text_of(GTK_WIDGET(e));
  // Text that matches no group leaves `g` at 0, which takes the constraint out of its group.
  int g = 0;
  for (int k = 1; k < int(kGroups.size()); ++k)
    if (t == kGroups[std::size_t(k)]) g = k;
  c->constr_group = g;
  rebuild_later();
}

void new_constr_type_changed(GtkEditable* e, gpointer) {
  BuilderWindow* b = bw();
  if (!b || !b->model->build) return;
  const std::string t = text_of(GTK_WIDGET(e));
  // Other types, and half-typed names, leave the value entry as it is.
  if (t != "Torsion" && t != "Out-p-bend") return;
  // The pending constraint uses the slot after the stored ones: with 3 stored in 0 to 2, it is
  // slot 3. The count is not raised here; the row becomes a stored constraint through Add.
  const int n = std::clamp(b->model->build->n_constraints, 0, kMaxConstraints);
  Constraint& p = b->model->build->constraints[std::size_t(n)];
  p.constr_value = pending_type_value(*b->model, t);
  char buf[64];
  // The slot keeps the full value, but the entry shows four decimals, and add_clicked passes on
  // the entry's text. So 120.123456 is handed to add_constraint as "120.1235".
  std::snprintf(buf, sizeof buf, "%.4lf", p.constr_value);
  if (auto* val = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(e), "val_entry")))
    gtk_entry_set_text(GTK_ENTRY(val), buf);
  b->state.current_constraint = n;
}

void add_clicked(GtkButton* button, gpointer) {
  BuilderWindow* b = bw();
  if (!b) return;
  auto* type = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(button), "cmb_entry"));
  auto* val = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(button), "val_entry"));
  if (!type || !val) return;
  // Only `added` falls through to the rebuild. The other two results return with the window as it
  // was, so the type and value typed are still there to correct.
  switch (add_constraint(*b->model, text_of(type), text_of(val), b->model->sel_atoms,
                         b->state.modified)) {
    case ConstrAdd::unknown_type:
      std::cerr << "Unknown constraint type!\n";
      return;
    case ConstrAdd::full:
      quick_message("The constraint table is full (" + std::to_string(kMaxConstraints) +
                        " constraints).\nRemove one to add another.",
                    "Constraints", 1, GTK_WINDOW(ui().window));
      return;
    case ConstrAdd::added:
      break;
  }
  constraints_win_update(*b);
}

void remove_clicked(GtkButton* button, gpointer) {
  BuilderWindow* b = bw();
  const int i = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "remove_constr"));
  // The table is rebuilt only if something was removed, which also gives the remaining rows their
  // current numbers.
  if (b && remove_constraint(*b->model, i, b->state.modified)) constraints_win_update(*b);
}

void clear_clicked(GtkButton*, gpointer) {
  BuilderWindow* b = bw();
  if (!b || !b->model->build || b->model->build->n_constraints <= 0) return;
  const std::string q = "Are you sure you want to clear all " +
                        std::to_string(b->model->build->n_constraints) + " constraints?";
  if (question_dialog_2b(GTK_WINDOW(ui().window), q, "gtk-cancel", GTK_RESPONSE_CANCEL, "gtk-ok",
                         GTK_RESPONSE_OK) == GTK_RESPONSE_CANCEL)
    return;
  clear_constraints(*b->model, b->state.current_constraint);
  constraints_win_update(*b);
}

void show_all_toggled(GtkToggleButton* t, gpointer) {
  ui().show_all = gtk_toggle_button_get_active(t);
  if (BuilderWindow* b = bw()) constraints_win_update(*b);
}

void groups_toggled(GtkToggleButton* t, gpointer) {
  BuilderWindow* b = bw();
  if (!b) return;
  b->state.constraint_groups = gtk_toggle_button_get_active(t);
  constraints_win_update(*b);
}

void optimize_clicked(GtkButton*, gpointer) {
  BuilderWindow* b = bw();
  // Runs the optimization through its menu item, after the check for constraints on removed atoms,
  // and only if that item is sensitive at the moment of the click.
  if (!b || !constraints_allow_full_run(*b)) return;
  GtkWidget* full = b->menu->find("/Optimize/Optimize/Full");
  if (full && gtk_widget_is_sensitive(full)) gtk_menu_item_activate(GTK_MENU_ITEM(full));
}

void close_clicked(GtkButton*, gpointer) {
  if (BuilderWindow* b = bw()) constraints_destroy(*b);
}

void window_destroyed(GtkWidget* w, gpointer) {
  ConstrUi& u = ui();
  // Acts only for the window on record, so the destruction of another one cannot wipe the current
  // pointers.
  if (u.window != w) return;
  // The reset below would lose the id of a queued rebuild, so it is cancelled first.
  if (u.rebuild_id) g_source_remove(u.rebuild_id);
  const int keep = u.show_all;
  u = ConstrUi{};
  u.show_all = keep;
}

gboolean delete_event(GtkWidget*, GdkEvent*, gpointer) {
  if (BuilderWindow* b = bw()) constraints_destroy(*b);
  // TRUE stops GTK's default handling of the close, since constraints_destroy has already
  // destroyed the window.
  return TRUE;
}

// One row of widgets; `pending` rows get the Add button, stored ones the
// Remove button and, with "Composites", the group combo and factor entry.
void build_row(GtkWidget* grid, const ConstraintRow& r, int row, bool pending, bool groups,
               GtkWidget* factor_heading) {
  GtkWidget* type_entry = nullptr;
  GtkWidget* type = combo(r.type_items, r.type_text, 120, &type_entry, 10);  // "Freeze Atom" whole
  set_num(type_entry, r.index);
  attach(grid, type, 0, row);
  GtkWidget* atoms = gtk_label_new(r.atoms.c_str());
  gtk_label_set_xalign(GTK_LABEL(atoms), 1.0f);
  gtk_widget_set_margin_start(atoms, 10);
  attach(grid, atoms, 1, row);
  GtkWidget* val_entry = nullptr;
  GtkWidget* value = nullptr;
  // Rows marked `fix` choose their value from the component list; the others get a number entry,
  // which is then both the widget placed and the entry read.
  if (r.fix) {
    value = combo(kComponents, r.value, 70, &val_entry);
  } else {
    value = val_entry = number_entry(r.value, 70);
  }
  set_num(val_entry, r.index);
  attach(grid, value, 2, row);
  if (pending) {
    // The pending row links its type entry and Add button to the value entry through object data.
    // Its value entry gets no "changed" handler, so typing there touches no record before Add.
    g_object_set_data(G_OBJECT(type_entry), "val_entry", val_entry);
    g_signal_connect(type_entry, "changed", G_CALLBACK(new_constr_type_changed), nullptr);
    GtkWidget* add = gtk_button_new_with_label("Add");
    g_object_set_data(G_OBJECT(add), "cmb_entry", type_entry);
    g_object_set_data(G_OBJECT(add), "val_entry", val_entry);
    g_signal_connect(add, "clicked", G_CALLBACK(add_clicked), nullptr);
    attach(grid, add, 5, row);
    return;
  }
  // Handlers are connected after the texts are set, so filling the row from the records does not
  // write back into them.
  g_signal_connect(type_entry, "changed", G_CALLBACK(constr_type_changed), nullptr);
  g_signal_connect(type_entry, "focus-in-event", G_CALLBACK(constr_focus), nullptr);
  g_signal_connect(val_entry, "changed", G_CALLBACK(constr_val_changed), nullptr);
  GtkWidget* remove = gtk_button_new_with_label("Remove");
  g_object_set_data(G_OBJECT(remove), "remove_constr", GINT_TO_POINTER(r.index));
  g_signal_connect(remove, "clicked", G_CALLBACK(remove_clicked), nullptr);
  attach(grid, remove, 5, row);
  if (!groups || !r.group_combo) return;
  GtkWidget* group_entry = nullptr;
  GtkWidget* group = combo(kGroups, kGroups[std::size_t(r.group)], 60, &group_entry);
  set_num(group_entry, r.index);
  GtkWidget* factor = number_entry(r.factor, 70);
  set_num(factor, r.index);
  g_object_set_data(G_OBJECT(group_entry), "cmb_t_entry", type_entry);
  g_object_set_data(G_OBJECT(group_entry), "cmb_t", type);
  g_object_set_data(G_OBJECT(group_entry), "val_entry", factor);
  g_object_set_data(G_OBJECT(group_entry), "label_factor", factor_heading);
  g_signal_connect(group_entry, "changed", G_CALLBACK(constr_group_changed), nullptr);
  g_signal_connect(factor, "changed", G_CALLBACK(comp_val_changed), nullptr);
  attach(grid, group, 6, row);
  attach(grid, factor, 7, row);
  // constraints_win_update ends with gtk_widget_show_all, which would reveal every child; this
  // flag keeps the factor entry hidden where it does not apply.
  gtk_widget_set_no_show_all(factor, !r.show_factor);
}

}  // namespace

GtkWidget* constraint_window() { return ui().window; }
// False while the window is closed, even if "Show All" was left on; the choice takes effect again
// when the window reopens.
bool show_all_constraints() { return ui().window && ui().show_all; }

// Builds the frame, the empty scrolled area and the button row. It records `scrolled` and
// `optimize` but not the window itself, which constraints_win_update stores from the return value
// before filling in the table.
GtkWidget* create_constr_window(BuilderWindow& b) {
  GtkWidget* w = builder_subwindow(b, "Optimization Constraints");
  gtk_window_set_resizable(GTK_WINDOW(w), TRUE);
  gtk_widget_set_size_request(w, -1, 375);
  g_signal_connect(w, "delete-event", G_CALLBACK(delete_event), nullptr);
  g_signal_connect(w, "destroy", G_CALLBACK(window_destroyed), nullptr);
  GtkWidget* frame = gtk_frame_new("Constraints");
  gtk_container_set_border_width(GTK_CONTAINER(frame), 5);
  gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_NONE);
  gtk_container_add(GTK_CONTAINER(w), frame);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
  gtk_container_add(GTK_CONTAINER(frame), box);
  GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER,
                                 GTK_POLICY_AUTOMATIC);
  gtk_box_pack_start(GTK_BOX(box), scrolled, TRUE, TRUE, 0);
  g_object_set_data(G_OBJECT(w), "v_scrolled_window", scrolled);
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
  gtk_box_pack_start(GTK_BOX(box), row, FALSE, FALSE, 2);
  GtkWidget* optimize = gtk_button_new_with_label("  Optimize  ");
  gtk_widget_set_tooltip_text(optimize, "with these constraints");
  g_signal_connect(optimize, "clicked", G_CALLBACK(optimize_clicked), nullptr);
  GtkWidget* groups = gtk_toggle_button_new_with_label("  Composites  ");
  gtk_widget_set_tooltip_text(groups, "composite constraints grouping");
  // Both toggles are set before their handlers are connected. The handlers call
  // constraints_win_update, which would find no window on record at this point and start making
  // another.
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(groups), b.state.constraint_groups != 0);
  g_signal_connect(groups, "toggled", G_CALLBACK(groups_toggled), nullptr);
  GtkWidget* all = gtk_check_button_new_with_label("Show All");
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(all), ui().show_all != 0);
  g_signal_connect(all, "toggled", G_CALLBACK(show_all_toggled), nullptr);
  GtkWidget* clear = gtk_button_new_with_label("  Clear All  ");
  g_signal_connect(clear, "clicked", G_CALLBACK(clear_clicked), nullptr);
  GtkWidget* close = gtk_button_new_with_label("  Close  ");
  g_signal_connect(close, "clicked", G_CALLBACK(close_clicked), nullptr);
  for (GtkWidget* c : {optimize, groups, all, clear, close})
    gtk_box_pack_start(GTK_BOX(row), c, FALSE, FALSE, 2);
  ui().scrolled = scrolled;
  ui().optimize = optimize;
  return w;
}

void constraints_win_update(BuilderWindow& b) {
  ConstrUi& u = ui();
  if (!u.window) {
    u.window = create_constr_window(b);
    gtk_window_set_default_size(GTK_WINDOW(u.window), 560, 375);
    gtk_widget_show_all(u.window);
  }
  // The table goes first, then whatever the scrolled window still holds, which is the viewport GTK
  // put around the old grid. The scrolled window takes a single child, so it must be empty before
  // the new grid is added.
  if (u.table) gtk_widget_destroy(u.table);
  if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(u.scrolled))) gtk_widget_destroy(child);
  GtkWidget* grid = gtk_grid_new();
  gtk_container_set_border_width(GTK_CONTAINER(grid), 5);
  u.table = grid;
  g_object_set_data(G_OBJECT(u.window), "table", grid);
  GtkWidget* full = b.menu ? b.menu->find("/Optimize/Optimize/Full") : nullptr;
  // The button copies the state of the menu's "Full" item as it is now, and is greyed out if there
  // is no menu or item. It is refreshed at each update, not when the menu changes.
  gtk_widget_set_sensitive(u.optimize, full && gtk_widget_is_sensitive(full));
  const ConstraintTable t = constraint_table(*b.model, b.state.constraint_groups);
  if (t.only_hint) {
    attach(grid, gtk_label_new(t.hint.c_str()), 0, 0, 3);
  } else {
    attach(grid, gtk_label_new("Type"), 0, 0);
    attach(grid, gtk_label_new("Atoms"), 1, 0);
    attach(grid, gtk_label_new("Value"), 2, 0);
    GtkWidget* factor_heading = nullptr;
    if (t.comp_heading) {
      attach(grid, gtk_label_new("Comp."), 6, 0);
      factor_heading = gtk_label_new("Factor");
      attach(grid, factor_heading, 7, 0);
      gtk_widget_set_no_show_all(factor_heading, !t.factor_heading);
    }
    const int n = int(t.rows.size());
    // Row 0 holds the headings, so constraint 0 sits in grid row 1. With 2 stored constraints the
    // separator is in row 3 and the pending row, shown only when atoms are pending, in row 5.
    for (const ConstraintRow& r : t.rows)
      build_row(grid, r, r.index + 1, false, t.comp_heading, factor_heading);
    if (n > 0) attach(grid, gtk_separator_new(GTK_ORIENTATION_HORIZONTAL), 0, n + 1, 9);
    attach(grid, gtk_label_new(t.hint.c_str()), 0, t.hint_row, 7);
    if (t.pending_atoms > 0) build_row(grid, t.pending, n + 3, true, false, nullptr);
  }
  gtk_container_add(GTK_CONTAINER(u.scrolled), grid);  // a viewport comes with it
  gtk_widget_show_all(u.scrolled);
  // The drawing follows the table, so any change that ends here also shows in the builder's view.
  builder_redraw(b);
}

void show_constraints(BuilderWindow& b) { constraints_win_update(b); }

void constraints_destroy(BuilderWindow& b) {
  // The destroy handler has run when this returns, so show_all_constraints is already false for
  // the redraw below.
  if (ui().window) gtk_widget_destroy(ui().window);  // window_destroyed forgets it
  builder_redraw(b);
}

// True when no constraint refers to a removed atom. Otherwise the user is told which one, counted
// from 1 (index 0 is "Constraint 1"), and the caller must not start the run.
bool constraints_allow_full_run(BuilderWindow& b) {
  const int i = first_removed_atom_constraint(*b.model);
  if (i < 0) return true;
  quick_message("Constraint " + std::to_string(i + 1) +
                    " names an atom that no longer exists (\"ERR\").\nRemove it before "
                    "optimizing with constraints.",
                "Constraints", 3, GTK_WINDOW(b.window));
  return false;
}

}  // namespace orvane
