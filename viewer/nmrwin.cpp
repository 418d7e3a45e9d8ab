/*
 * Runs the one NMR spectrum window: a GL graph, entries for range and reference, a half-width
 * slider and an atom list. Widget pointers sit in a process-wide struct, while the numbers live in
 * the model's display block; handlers write there and queue a redraw. Choosing an atom is the
 * central path: a peak click or the window toggle selects a list row, and that row's handler
 * updates the model, the entries and the drawings. Setting an entry from code fires its handler as
 * well, so the order of updates matters.
 */
#include "viewer/nmrwin.h"

#include <cstdlib>
#include <iostream>
#include <sstream>

#include "viewer/calc/nmrgraph.h"
#include "viewer/core/config.h"
#include "viewer/gui/draw.h"
#include "viewer/gui/graphgl.h"
#include "viewer/gui/resultui.h"
#include "viewer/results.h"

namespace orvane {

namespace {

// Borrowed pointers, all null while no window exists. The radio index equals nmr_ref_type: 0 User,
// 1 Auto, 2 By Selection.
struct NmrWin {
  GtkWidget* win = nullptr;
  GtkWidget* area = nullptr;
  GtkWidget* list = nullptr;
  GtkWidget* range_end = nullptr;
  GtkWidget* range_start = nullptr;
  GtkWidget* ref = nullptr;
  GtkWidget* radio[3] = {};
  GtkAdjustment* hw_adj = nullptr;
};

NmrWin g_nmr;
int g_last_type = 10000;  // element of the atom chosen last through the list

Model& model() { return *viewer()->model; }
// Needs a model with props and disp present; nmr_window_toggle checks this before it builds the
// window.
DispBlock& disp() { return *viewer()->model->props->disp; }

// Device pixels, as GL drawing needs: 600 units at scale factor 2 give 1200.
int area_w() { return gtk_widget_get_allocated_width(g_nmr.area) * gtk_widget_get_scale_factor(g_nmr.area); }
int area_h() { return gtk_widget_get_allocated_height(g_nmr.area) * gtk_widget_get_scale_factor(g_nmr.area); }

void redraw_spectrum() {
  if (g_nmr.area && gtk_widget_get_realized(g_nmr.area)) gtk_gl_area_queue_render(GTK_GL_AREA(g_nmr.area));
}

// The range the graph uses, stored as drawing stores it.
NmrRange current_range() {
  Model& m = model();
  DispBlock& d = disp();
  const NmrRange r = nmr_current_range(m);
  // Without a valid first selected atom the range is returned but not stored. Many callers want
  // only the storing, which also records the element the range belongs to.
  const int s = m.sel_atoms[0];
  if (s >= 0 && s < m.n_atoms) {
    d.nmr_range[0] = float(r.lo);
    d.nmr_range[1] = float(r.hi);
    d.nmr_sel = m.atom_types[std::size_t(s)];
  }
  return r;
}

void show_range_entries() {
  const DispBlock& d = disp();
  const double lo = d.nmr_range[0], hi = d.nmr_range[1], ref = d.nmr_ref;
  // Both texts are made before either entry is set, because setting one fires range_changed, which
  // writes the parsed text back into nmr_range.
  const std::string a = nmr_entry_text(lo, ref), b = nmr_entry_text(hi, ref);
  gtk_entry_set_text(GTK_ENTRY(g_nmr.range_start), a.c_str());
  gtk_entry_set_text(GTK_ENTRY(g_nmr.range_end), b.c_str());
}

gboolean render(GtkGLArea* a, GdkGLContext*, gpointer) {
  if (!viewer()->model) return FALSE;
  (void)a;
  const int w = area_w(), h = area_h();
  begin_graph(w, h, conf().menug_RGB.data());
  replay_draw_list(nmr_expose(model(), w, h, conf()));
  return TRUE;
}

// Row 0 is "OFF", so atom i sits in row i + 1. The row must exist.
void select_row(int row) {
  GtkTreePath* p = gtk_tree_path_new_from_indices(row, -1);
  GtkTreeSelection* sel = gtk_tree_view_get_selection(GTK_TREE_VIEW(g_nmr.list));
  gtk_tree_selection_unselect_all(sel);  // the handler runs for the same row again
  gtk_tree_selection_select_path(sel, p);
  gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(g_nmr.list), p, nullptr, TRUE, 0.5f, 0.5f);
  gtk_tree_path_free(p);
}

void selection_changed(GtkTreeSelection* sel, gpointer) {
  GtkTreeModel* tm;
  GtkTreeIter it;
  // The unselect in select_row can fire this signal too, with nothing selected; returning here
  // leaves the model as it was.
  if (!gtk_tree_selection_get_selected(sel, &tm, &it)) return;
  GtkTreePath* p = gtk_tree_model_get_path(tm, &it);
  const int row = gtk_tree_path_get_indices(p)[0];
  gtk_tree_path_free(p);
  const NmrSelection s = nmr_select_row(model(), row, g_last_type);
  current_range();  // as the drawing will store it
  if (s.hw_reset) {
    // The step is 1/2000 of the span, the same ratio as at creation: an upper limit of 4 gives
    // 0.002.
    gtk_adjustment_configure(g_nmr.hw_adj, s.hw, 0, s.upper, s.upper / 2000, 0, 0);
    // Stored directly too, since value-changed stays silent when the slider already has this
    // value.
    disp().nmr_half_width = float(s.hw);
  }
  // Fires the reference entry's handler, so nmr_ref is already new when the range entries are
  // refreshed below.
  if (!s.ref_text.empty()) gtk_entry_set_text(GTK_ENTRY(g_nmr.ref), s.ref_text.c_str());
  draw_glarea(*viewer());
  redraw_spectrum();
  show_range_entries();
  info_win_update(*viewer());
}

// The middle button drags out a range: press sets both corners to one point, motion moves the
// second, release applies it. The left button picks an atom.
gboolean button(GtkWidget*, GdkEventButton* e, gpointer) {
  DispBlock& d = disp();
  if (e->button == 2 && e->type == GDK_BUTTON_PRESS) {
    d.nmr_graph_view[0] = d.nmr_graph_view[2] = float(e->x);
    d.nmr_graph_view[1] = d.nmr_graph_view[3] = float(e->y);
    return FALSE;
  }
  if (e->button == 2 && e->type == GDK_BUTTON_RELEASE) {
    // Brings the stored range up to date before the drag is applied.
    current_range();
    nmr_drag_release(model(), area_w());
    redraw_spectrum();
    show_range_entries();
    return FALSE;
  }
  if (e->button == 1 && e->type == GDK_BUTTON_PRESS) {
    current_range();
    const int i = nmr_pick(model(), e->x, e->y, area_w(), area_h());
    // A negative pick hits nothing; atom 4 selects row 5, past the "OFF" row.
    if (i >= 0) select_row(i + 1);
    return TRUE;
  }
  return FALSE;
}

gboolean motion(GtkWidget*, GdkEventMotion* e, gpointer) {
  if (e->is_hint || !(e->state & GDK_BUTTON2_MASK)) return FALSE;
  DispBlock& d = disp();
  d.nmr_graph_view[2] = float(int(e->x));
  d.nmr_graph_view[3] = float(int(e->y));
  redraw_spectrum();
  return TRUE;
}

// Focus in any of the three entries switches to "User". Text set from code moves no focus and so
// keeps the current mode.
void set_user_mode(GtkWidget*, GdkEvent*, gpointer) {
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(g_nmr.radio[0]), TRUE);
}

void ref_type_toggled(GtkToggleButton* b, gpointer which) {
  // GTK also signals the button being switched off; only the newly active one counts.
  if (!gtk_toggle_button_get_active(b)) return;
  Model& m = model();
  DispBlock& d = disp();
  d.nmr_ref_type = GPOINTER_TO_INT(which);
  const int s = m.sel_atoms[0];
  if (s >= 0 && s < m.n_atoms) {
    if (d.nmr_ref_type == 2) {
      d.nmr_ref = m.props->nmr_shifts[std::size_t(s)];
      gtk_entry_set_text(GTK_ENTRY(g_nmr.ref), strf("%f", double(d.nmr_ref)).c_str());
    } else if (d.nmr_ref_type == 1) {
      // nmr_ref is not assigned here; the entry's "changed" handler parses this text and stores
      // it.
      gtk_entry_set_text(GTK_ENTRY(g_nmr.ref), strf("%f", nmr_smallest(m, s)).c_str());
    }
  }
  redraw_spectrum();
}

GtkWidget* entry(const char* text) {
  GtkWidget* e = gtk_entry_new();
  // The limit also cuts text set from code: 1234.567890 has 11 characters and loses its last
  // digit.
  gtk_entry_set_max_length(GTK_ENTRY(e), 10);
  gtk_entry_set_width_chars(GTK_ENTRY(e), 8);
  gtk_entry_set_text(GTK_ENTRY(e), text);
  g_signal_connect(e, "focus-in-event", G_CALLBACK(set_user_mode), nullptr);
  return e;
}

// Runs once per window. The list is filled from the model of that moment, so another model needs
// nmr_window_reset first.
void create_window() {
  Model& m = model();
  NmrWin& n = g_nmr;
  n.win = result_window("NMR", 700);
  g_signal_connect(n.win, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
                     viewer()->menu->set_active("/Window/NMR", false);
                     // TRUE stops GTK from destroying the window, so the pointers in g_nmr stay
                     // valid for the next showing.
                     return TRUE;
                   }),
                   nullptr);
  GtkWidget* frame = gtk_frame_new(nullptr);
  gtk_container_set_border_width(GTK_CONTAINER(frame), 7);
  gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_NONE);
  GtkWidget* hbox = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 7);
  GtkWidget* vbox = gtk_box_new(GTK_ORIENTATION_VERTICAL, 7);
  gtk_box_pack_start(GTK_BOX(hbox), vbox, TRUE, TRUE, 0);
  n.area = framed_graph_area(vbox, GTK_SHADOW_OUT, G_CALLBACK(render), G_CALLBACK(button), G_CALLBACK(motion),
                             CaptureSource::nmr);

  GtkWidget* row1 = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 3);
  n.range_end = entry("0.0");
  n.range_start = entry("0.0");
  gtk_box_pack_start(GTK_BOX(row1), gtk_label_new("Range End:"), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row1), n.range_end, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row1), gtk_label_new("Range Start:"), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row1), n.range_start, FALSE, FALSE, 0);
  // Entries are relative to the reference, the stored range is absolute: with nmr_ref 30, typing 5
  // stores 35. Empty or unreadable text counts as 0 and stores 30. The user data is the index, 0
  // for start and 1 for end.
  auto range_changed = +[](GtkEditable* e, gpointer end) {
    DispBlock& d = disp();
    d.nmr_range[GPOINTER_TO_INT(end)] = float(std::atof(gtk_entry_get_text(GTK_ENTRY(e))) + d.nmr_ref);
    redraw_spectrum();
  };
  g_signal_connect(n.range_start, "changed", G_CALLBACK(range_changed), GINT_TO_POINTER(0));
  g_signal_connect(n.range_end, "changed", G_CALLBACK(range_changed), GINT_TO_POINTER(1));
  GtkWidget* zoom = gtk_button_new_with_label("  Zoom Out  ");
  g_signal_connect(zoom, "clicked", G_CALLBACK(+[](GtkButton*, gpointer) {
                     // Discards the stored ends; current_range must refill them before the entries
                     // are rewritten.
                     disp().nmr_range[0] = disp().nmr_range[1] = 0.0f;
                     current_range();
                     redraw_spectrum();
                     show_range_entries();
                   }),
                   nullptr);
  gtk_box_pack_start(GTK_BOX(row1), zoom, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row1), gtk_label_new("Halfwidth:"), FALSE, TRUE, 0);
  const double D = nmr_initial_spread(m);
  // For D = 200 the slider starts at 2, runs from 0 to 4 and steps by 0.002.
  n.hw_adj = gtk_adjustment_new(D * 0.01, 0, D * 0.02, D * 0.00001, 0, 0);
  g_signal_connect(n.hw_adj, "value-changed", G_CALLBACK(+[](GtkAdjustment* a, gpointer) {
                     disp().nmr_half_width = float(gtk_adjustment_get_value(a));
                     redraw_spectrum();
                   }),
                   nullptr);
  GtkWidget* scale = gtk_scale_new(GTK_ORIENTATION_HORIZONTAL, n.hw_adj);
  gtk_scale_set_digits(GTK_SCALE(scale), 3);
  gtk_scale_set_value_pos(GTK_SCALE(scale), GTK_POS_LEFT);
  gtk_box_pack_start(GTK_BOX(row1), scale, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(vbox), row1, FALSE, FALSE, 0);

  GtkWidget* row2 = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 3);
  gtk_box_pack_start(GTK_BOX(row2), gtk_label_new("Reference Shift:"), FALSE, FALSE, 0);
  n.ref = entry("0.0");
  g_signal_connect(n.ref, "changed", G_CALLBACK(+[](GtkEditable* e, gpointer) {
                     disp().nmr_ref = float(std::atof(gtk_entry_get_text(GTK_ENTRY(e))));
                     // The absolute range stays put, so its relative texts must be rewritten for
                     // the new reference.
                     show_range_entries();
                     redraw_spectrum();
                   }),
                   nullptr);
  gtk_box_pack_start(GTK_BOX(row2), n.ref, FALSE, FALSE, 0);
  GSList* group = nullptr;
  const char* labels[3] = {"User", "Auto", "By Selection"};
  for (int k = 0; k < 3; ++k) {
    n.radio[k] = gtk_radio_button_new_with_label(group, labels[k]);
    // Fetched again after each button, because joining changes the head of the group list.
    group = gtk_radio_button_get_group(GTK_RADIO_BUTTON(n.radio[k]));
    g_signal_connect(n.radio[k], "toggled", G_CALLBACK(ref_type_toggled), GINT_TO_POINTER(k));
    gtk_box_pack_start(GTK_BOX(row2), n.radio[k], FALSE, FALSE, 0);
  }
  gtk_box_pack_start(GTK_BOX(vbox), row2, FALSE, FALSE, 0);

  std::vector<std::string> rows{"OFF"};
  for (int i = 0; i < m.n_atoms; ++i) rows.push_back(nmr_list_row(m, i));
  GtkWidget* scroll = row_list("Atom", 45, rows, G_CALLBACK(selection_changed), &n.list);
  gtk_box_pack_start(GTK_BOX(hbox), scroll, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(frame), hbox);
  gtk_container_add(GTK_CONTAINER(n.win), frame);
  gtk_widget_show_all(frame);
}

}  // namespace

void nmr_window_toggle(ViewerWindow& v, bool on) {
  if (!v.model || !v.model->props || !v.model->props->disp) {
    std::cerr << "Unable to find model object.\n";
    return;
  }
  disp().nmr_window_shown = on;
  if (on) {
    if (!g_nmr.win) create_window();
    gtk_widget_show(g_nmr.win);
  } else if (g_nmr.win) {
    gtk_widget_hide(g_nmr.win);
  }
  // Row 1 is the first atom and exists only if the model has atoms. Selecting it runs
  // selection_changed, on hiding as well as on showing.
  if (g_nmr.list && v.model->n_atoms > 0) select_row(1);
  draw_glarea(v);
}

void nmr_window_reset() {
  if (g_nmr.win) gtk_widget_destroy(g_nmr.win);
  // The child widgets die with the window, so the pointers are cleared together; a null win makes
  // the next toggle build afresh.
  g_nmr = NmrWin{};
  g_last_type = 10000;
}

void nmr_redraw() { redraw_spectrum(); }

// Puts entry texts beside the stored values, which can differ by rounding. Empty without a window
// or model.
std::string nmr_report() {
  if (!g_nmr.win || !viewer()->model) return {};
  const DispBlock& d = disp();
  std::ostringstream r;
  r << "nmr_start: " << gtk_entry_get_text(GTK_ENTRY(g_nmr.range_start))
    << "\nnmr_end: " << gtk_entry_get_text(GTK_ENTRY(g_nmr.range_end))
    << "\nnmr_ref_text: " << gtk_entry_get_text(GTK_ENTRY(g_nmr.ref)) << "\nnmr_ref: " << d.nmr_ref
    << "\nnmr_ref_type: " << d.nmr_ref_type << "\nnmr_hw: " << d.nmr_half_width
    << "\nnmr_atom: " << model().sel_atoms[0] << "\nnmr_caption: " << nmr_caption(model()) << "\n";
  return r.str();
}

}  // namespace orvane
