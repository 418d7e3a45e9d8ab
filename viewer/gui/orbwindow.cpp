/*
 * Builds the orbital window and turns its controls into changes of the model's display block,
 * followed by redraws through the caller's hooks. Choosing a list row leads through orb_selection
 * to idle_calcmos, which hands the grid computation to a worker that a timer polls on the GTK
 * thread. The potential takes a similar path, with an outside program in place of the worker and a
 * grid file as its result. Clicks in the diagram and the test entries act through the same widgets
 * as the user, so the signal handlers hold the logic. Teardown has to stop timers and runs before
 * the widgets go.
 */
#include "viewer/gui/orbwindow.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

#include "viewer/core/config.h"
#include "viewer/gui/dialogs.h"
#include "viewer/gui/draw.h"
#include "viewer/gui/gl.h"
#include "viewer/gui/image.h"
#include "viewer/gui/offscreen.h"
#include "viewer/gui/orbdiagram.h"
#include "viewer/gui/progress.h"
#include "viewer/gui/resultui.h"
#include "viewer/surf/elepot.h"
#include "viewer/surf/gridvalues.h"
#include "viewer/surf/gridworker.h"
#include "viewer/surf/orbwin.h"

namespace orvane {

// Its address is the user data of the signal handlers and timers, so it must stay in place, and
// both timers must be gone before it is freed.
struct OrbitalWindow {
  Model* model = nullptr;
  GtkWindow* viewer = nullptr;
  OrbitalHooks hooks;
  // The shown file gives the key and base name of a potential run, xalpoint is the path of the
  // program to start, and grid_dir receives the grid files.
  std::string shown_file, xalpoint, grid_dir;
  GtkWidget* window = nullptr;
  GtkWidget* diagram = nullptr;
  GtkWidget* list = nullptr;
  GtkListStore* store = nullptr;
  // Indexed by the "val" of each button: 0 and 1 molecular alpha and beta, 2 and 3 localized alpha
  // and beta, 4 natural.
  GtkWidget* radio[5] = {};
  GtkWidget* iso_radio = nullptr;
  GtkWidget* plane_radio = nullptr;
  GtkWidget* iso_frame = nullptr;
  GtkWidget* plane_frame = nullptr;
  GtkWidget* level_label = nullptr;
  GtkAdjustment* iso_adj = nullptr;
  GtkAdjustment* plane_adj = nullptr;
  GtkAdjustment* cross_adj[3] = {};
  GtkWidget* elepot_but = nullptr;
  // The previous selection, which level_resets compares with the new one to decide whether the
  // slider returns to the middle.
  int last_orbital_type = -100;
  // Which of the two row sets the list holds now; a press on the button of the same view only
  // resets the zoom.
  bool full_view = false;
  bool quiet = false;  // rows being changed by the program, not the user
  DiagramView view;
  // First listed orbital as of the last fill or drawing, handed to pick_level so that a click is
  // matched with what is on screen.
  int orbs_shown = 0;
  // the potential run
  std::unique_ptr<ElepotRun> run;
  // Can outlast run: after a finished or failed calculation the window may stay open with its
  // message, so its window pointer is tested before use.
  std::unique_ptr<Progress> run_progress;
  std::string run_grid;
  // Shared by two polls that follow each other, elepot_progress_timeout and then reread_tick; 0
  // means that neither is scheduled.
  guint run_timer = 0;
  // the grid computation under way, its progress window and its poll
  std::unique_ptr<GridWorker> calc;
  std::unique_ptr<Progress> calc_progress;
  guint calc_timer = 0;
};

namespace {

// kColSel holds what orb_selection receives: an orbital's index from 0, or a negative value for a
// row that is not an orbital.
enum { kColText, kColColour, kColSel, kCols };

// Needs a model whose props and disp are both set; nothing is tested here.
DispBlock& disp(OrbitalWindow& w) { return *w.model->props->disp; }

void redraw(OrbitalWindow& w) {
  if (w.hooks.redraw) w.hooks.redraw(w.hooks.data);
}
// Only queues a render, which diagram_render carries out later. An area that is not realized yet
// is skipped.
void redraw_diagram(OrbitalWindow& w) {
  if (w.diagram && gtk_widget_get_realized(w.diagram)) gtk_gl_area_queue_render(GTK_GL_AREA(w.diagram));
}

// Refills the list without starting a computation: clearing the store changes the selection, and
// quiet makes on_selection_changed ignore that. The selection is lost, so a caller that wants it
// back must select the row again. The view's top and bot become the first and last orbital listed:
// rows with sel -1, 5, 6, 7 give 5 and 7, and a list without orbitals gives 0 and 0.
void fill_list(OrbitalWindow& w) {
  w.quiet = true;
  gtk_list_store_clear(w.store);
  const PropBlock& p = *w.model->props;
  const auto rows = orbital_rows(p, w.full_view);
  int top = -1, bot = -1;
  for (const OrbitalRow& r : rows) {
    GtkTreeIter it;
    gtk_list_store_append(w.store, &it);
    gtk_list_store_set(w.store, &it, kColText, r.text.c_str(), kColColour,
                       r.unoccupied ? "#0000ff" : nullptr, kColSel, r.sel, -1);
    if (r.sel >= 0) {
      if (top < 0) top = r.sel;
      bot = r.sel;
    }
  }
  w.view.top = top < 0 ? 0 : top;
  w.view.bot = bot < 0 ? 0 : bot;
  w.orbs_shown = w.view.top;
  w.quiet = false;
}

int row_count(OrbitalWindow& w) {
  return gtk_tree_model_iter_n_children(GTK_TREE_MODEL(w.store), nullptr);
}

// Unselecting first makes this a change even if the row is already the current one, so
// on_selection_changed runs orb_selection again. The empty selection in between is ignored there.
// Unless quiet is set, a call can therefore start or stop a computation.
void select_row(OrbitalWindow& w, int row) {
  GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
  GtkTreeSelection* s = gtk_tree_view_get_selection(GTK_TREE_VIEW(w.list));
  gtk_tree_selection_unselect_all(s);
  gtk_tree_selection_select_path(s, path);
  gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(w.list), path, nullptr, TRUE, 0.5f, 0.0f);
  gtk_tree_path_free(path);
}

// The row showing orbital m, or -1.
int row_of(OrbitalWindow& w, int sel) {
  GtkTreeIter it;
  int n = 0;
  for (gboolean ok = gtk_tree_model_get_iter_first(GTK_TREE_MODEL(w.store), &it); ok;
       ok = gtk_tree_model_iter_next(GTK_TREE_MODEL(w.store), &it), ++n) {
    int s = 0;
    gtk_tree_model_get(GTK_TREE_MODEL(w.store), &it, kColSel, &s, -1);
    if (s == sel) return n;
  }
  return -1;
}

// Keeps the slider's value but lets GTK clamp it to the new limits, the highest being 1.0 less
// page_size: 0.995 for a page_size of 0.005. If the limits differ, "changed" is emitted and
// orb_level_changed runs within this call.
void set_iso_adjustment(OrbitalWindow& w, double lower, double step, double page, double page_size) {
  gtk_adjustment_configure(w.iso_adj, gtk_adjustment_get_value(w.iso_adj), lower, 1.0, step, page,
                           page_size);
}

void reset_level(OrbitalWindow& w) {
  gtk_adjustment_set_value(w.iso_adj, 0.5);
  // Setting a value the slider already has emits nothing, so the signal is sent by hand to make
  // sure the level and its label are brought up to date.
  g_signal_emit_by_name(w.iso_adj, "value-changed");
}

void elepot_off(OrbitalWindow& w);

// ---- the grid computation, on a thread of its own

void close_calc_progress(OrbitalWindow& w) {
  if (w.calc_progress && w.calc_progress->window) gtk_widget_destroy(w.calc_progress->window);
  w.calc_progress.reset();
}

// Ends the computation under way, if any; keep: what is still good of it
// (a complete basis table) goes to the grid for the next request.
void stop_calc(OrbitalWindow& w, bool keep = true) {
  // Does nothing when no computation is under way, so callers need not test first.
  if (!w.calc) return;
  // The poll goes first, because calc_tick uses w.calc without testing it.
  if (w.calc_timer) g_source_remove(w.calc_timer);
  w.calc_timer = 0;
  w.calc->stop();
  if (keep) w.calc->finish()->apply(*w.model);
  w.calc.reset();
  close_calc_progress(w);
}

// After a computation (or none): the panel, then the redraws; a cancelled
// one sets the list back to "OFF".
void calc_ended(Model& m, OrbitalWindow* w, const OrbitalHooks& hooks, bool cancelled) {
  // Shared end of a finished, a cancelled and an unneeded computation; w may be null for a caller
  // without an orbital window.
  m.props->disp->surface_dirty = 1;
  if (hooks.info_update) hooks.info_update(hooks.data);
  if (cancelled && w) {
    // Selecting row 0 runs orb_selection, which queues the diagram's redraw itself. The caller
    // must have released w.calc by now, or the stop_calc reached from there would act on it again.
    select_row(*w, 0);
    if (hooks.redraw) hooks.redraw(hooks.data);
  } else {
    if (hooks.redraw) hooks.redraw(hooks.data);
    if (w) redraw_diagram(*w);
  }
}

// Runs every 50 ms on the GTK thread. While the worker is busy it only copies the step count and
// label to the progress window; once it is done or cancelled, the results are applied to the model
// here, so the model is written from this thread.
gboolean calc_tick(gpointer data) {
  OrbitalWindow& w = *static_cast<OrbitalWindow*>(data);
  Progress* p = w.calc_progress.get();
  const bool cancelled = !p || !p->window || p->total < 0;  // Cancel, or the window closed
  if (cancelled) w.calc->stop();
  if (!cancelled && !w.calc->done()) {
    p->steps_done = w.calc->steps();
    show_simple_progress(p, w.calc->label());
    return G_SOURCE_CONTINUE;
  }
  // Cleared before calc_ended, which can reach stop_calc through the list selection; this source
  // ends by its return value instead.
  w.calc_timer = 0;
  const int r = w.calc->finish()->apply(*w.model);
  w.calc.reset();
  close_calc_progress(w);
  // A result of -1 from apply is treated like a press of Cancel.
  calc_ended(*w.model, &w, w.hooks, cancelled || r == -1);
  return G_SOURCE_REMOVE;
}

// Expects no computation to be under way; idle_calcmos stops the old one first. The worker is made
// before the progress window because the total number of steps comes from it.
void start_calc(OrbitalWindow& w, GtkWindow* parent, std::unique_ptr<GridJob> job) {
  w.calc = std::make_unique<GridWorker>(std::move(job));
  w.calc_progress = create_live_progress(parent, GTK_WINDOW(w.window), w.calc->total_steps(),
                                         "Orbital Calculation Progress");
  w.calc_progress->steps_done = w.calc->steps();
  show_simple_progress(w.calc_progress.get(), w.calc->label());
  w.calc_timer = g_timeout_add(50, calc_tick, &w);
}

// "Plane" for the total density alone, the one quantity the section is
// drawn for; any other selection goes back to the isosurface.
constexpr const char* kPlaneTip = "The plane section is drawn for the electron density (Elect. D.) only.";

void plane_choice(OrbitalWindow& w, int sel) {
  const bool density = sel == kSelDensity;
  // Switching the radio runs sur_plane_toggle, which clears sur_plane and swaps the slider frames,
  // so no plane stays drawn for a quantity that has none.
  if (!density && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w.plane_radio)))
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w.iso_radio), TRUE);
  gtk_widget_set_sensitive(w.plane_radio, density);
  gtk_widget_set_tooltip_text(w.plane_radio, density ? nullptr : kPlaneTip);
}

// Applies a new selection in a fixed order: the display block, the slider limits, the level, the
// controls that suit only the density, and last the computation.
void orb_selection(OrbitalWindow& w, int sel) {
  DispBlock& d = disp(w);
  d.surface_dirty = 1;
  d.orb_grid_sel = sel;
  // Must be set before the slider is touched: changing its limits can call orb_level_changed at
  // once, and that converts the slider value according to orb_sel.
  d.orb_sel = sel;
  if (sel == kSelDensity)
    set_iso_adjustment(w, 0.000001, 0.000001, 0.00005, 0.0);
  else if (sel == kSelSpin)
    set_iso_adjustment(w, 0.00001, 0.000001, 0.00005, 0.0);
  else
    set_iso_adjustment(w, 0.00001, 0.0001, 0.005, 0.005);
  // The previous selection is replaced whether or not the level resets, so the next comparison is
  // with this one.
  const bool reset = level_resets(w.last_orbital_type, sel);
  w.last_orbital_type = sel;
  if (reset) {
    // The same value that orb_level_changed derives from the slider at 0.5, as orb_sel already
    // equals sel.
    d.iso_level = iso_from_slider(0.5, sel);
    reset_level(w);
  }
  if (sel != kSelDensity) {
    if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w.elepot_but)))
      gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w.elepot_but), FALSE);
    gtk_widget_set_sensitive(w.elepot_but, FALSE);
  } else {
    gtk_widget_set_sensitive(w.elepot_but, TRUE);
  }
  plane_choice(w, sel);
  if (sel == kSelNone) {
    // Nothing has to be computed for this choice, so idle_calcmos is bypassed and its stop and
    // redraws are done here.
    stop_calc(w);
    redraw(w);
    redraw_diagram(w);
    if (w.hooks.info_update) w.hooks.info_update(w.hooks.data);
    return;
  }
  idle_calcmos(*w.model, w.viewer, &w, w.hooks);
}

void on_selection_changed(GtkTreeSelection* s, gpointer data) {
  OrbitalWindow& w = *static_cast<OrbitalWindow*>(data);
  // Changes made by the program while it refills or reselects rows must not start a computation.
  if (w.quiet) return;
  GtkTreeModel* model;
  GtkTreeIter it;
  // Also reached with nothing selected, for instance from the unselect step of select_row; that is
  // no request.
  if (!gtk_tree_selection_get_selected(s, &model, &it)) return;
  int sel = 0;
  gtk_tree_model_get(model, &it, kColSel, &sel, -1);
  orb_selection(w, sel);
}

// The H and L marks at the chosen spin's highest occupied and next orbital.
void move_marks(OrbitalWindow& w) {
  const PropBlock& p = *w.model->props;
  const int homo = homo_of(p, disp(w).orb_type);
  GtkTreeIter it;
  for (gboolean ok = gtk_tree_model_get_iter_first(GTK_TREE_MODEL(w.store), &it); ok;
       ok = gtk_tree_model_iter_next(GTK_TREE_MODEL(w.store), &it)) {
    int s = 0;
    gtk_tree_model_get(GTK_TREE_MODEL(w.store), &it, kColSel, &s, -1);
    if (s < 0) continue;
    char text[32];
    // Orbitals are numbered from 1 on screen: with homo = 4 the marked rows read " 5 H" and " 6
    // L". Only the text is rewritten, so the selection stays and no new request arises from it.
    std::snprintf(text, sizeof text, " %d %s", s + 1, s == homo ? "H" : s == homo + 1 ? "L" : "");
    gtk_list_store_set(w.store, &it, kColText, text, -1);
  }
}

void orb_type_toggle(GtkToggleButton* b, gpointer data) {
  OrbitalWindow& w = *static_cast<OrbitalWindow*>(data);
  // A click toggles two buttons of the group; only the one that becomes active counts, or the set
  // would be applied twice.
  if (!gtk_toggle_button_get_active(b)) return;
  const int val = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(b), "val"));
  DispBlock& d = disp(w);
  // The five values split into spin and kind: 0 gives (0, 0), 1 (1, 0), 2 (0, 1), 3 (1, 1) and 4
  // (1, 2).
  d.orb_type = (val == 1 || val == 3 || val == 4) ? 1 : 0;
  d.orb_kind = val <= 1 ? 0 : val <= 3 ? 1 : 2;
  d.surface_dirty = 1;
  move_marks(w);
  redraw(w);
  redraw_diagram(w);
  // The selected row keeps its meaning but now refers to another orbital set, so its grid has to
  // be requested again.
  idle_calcmos(*w.model, w.viewer, &w, w.hooks);
}

void orb_zoomout_pressed(GtkButton* b, gpointer data) {
  OrbitalWindow& w = *static_cast<OrbitalWindow*>(data);
  // The label is what tells the two buttons apart, so this text, spaces included, must match the
  // one given in create_orbital_window.
  const bool full = std::string(gtk_button_get_label(b)) == " Full View ";
  const float z = full ? kFullZoom : 0.0f;
  DispBlock& d = disp(w);
  // The pair is kept both in the display block and in the view; writing it here also drops a zoom
  // made with the rubber band, which sets the view's copy alone.
  d.orb_graph_view[4] = d.orb_graph_view[5] = z;
  w.view.zoom[0] = w.view.zoom[1] = z;
  if (full != w.full_view) {
    w.full_view = full;
    d.orb_zoomed = full;
    // The row number may differ in the new list, so the orbital is looked up again by its index.
    // It is reselected under quiet because its grid has not changed. If the shorter list lacks it,
    // no row is selected while orb_grid_sel keeps its value.
    const int sel = d.orb_grid_sel;
    fill_list(w);
    const int r = row_of(w, sel);
    if (r >= 0) {
      w.quiet = true;
      select_row(w, r);
      w.quiet = false;
    }
  }
  redraw_diagram(w);
}

// Serves both "value-changed" and "changed" of the slider, so it also runs when orb_selection only
// alters the limits.
void orb_level_changed(GtkAdjustment* a, gpointer data) {
  OrbitalWindow& w = *static_cast<OrbitalWindow*>(data);
  DispBlock& d = disp(w);
  d.iso_level = iso_from_slider(gtk_adjustment_get_value(a), d.orb_sel);
  char text[32];
  std::snprintf(text, sizeof text, "%f", d.iso_level);
  gtk_label_set_text(GTK_LABEL(w.level_label), text);
  d.surface_dirty = 1;
  // Antialiasing is off just for this redraw call, which a dragged slider repeats many times; the
  // user's setting is put back right after.
  const auto aa = d.antialias_on;
  d.antialias_on = 0;
  redraw(w);
  d.antialias_on = aa;
  // The legend is refreshed along with the level while the potential is displayed.
  if (d.potential_shown && w.hooks.legend) w.hooks.legend(w.hooks.data, true);
}

void plane_level_changed(GtkAdjustment* a, gpointer data) {
  OrbitalWindow& w = *static_cast<OrbitalWindow*>(data);
  DispBlock& d = disp(w);
  d.plane_level = gtk_adjustment_get_value(a);
  d.surface_dirty = 1;
  const auto aa = d.antialias_on;
  d.antialias_on = 0;
  redraw(w);
  d.antialias_on = aa;
}

void cross_level_changed(GtkAdjustment* a, gpointer data) {
  OrbitalWindow& w = *static_cast<OrbitalWindow*>(data);
  const int axis = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(a), "axis"));
  DispBlock& d = disp(w);
  d.surface_dirty = 1;
  const double v = gtk_adjustment_get_value(a);
  if (d.mo_grid) {
    // The slider's fraction becomes an index on the axis, cut to a whole number: with 41 points,
    // 1.0 gives 40, 0.5 gives 20 and 0.99 gives 39. Without a grid the fraction is not stored.
    d.mo_grid->cube_limit[axis] = int((d.mo_grid->points[axis] - 1) * v);
    d.mo_grid_scale[axis] = float(v);
  }
  redraw(w);
}

// Runs for both radios on each switch; the one being left only marks the surface and redraws,
// while the one being entered sets the mode and shows its slider.
void sur_plane_toggle(GtkToggleButton* b, gpointer data) {
  OrbitalWindow& w = *static_cast<OrbitalWindow*>(data);
  DispBlock& d = disp(w);
  d.surface_dirty = 1;
  if (gtk_toggle_button_get_active(b)) {
    d.sur_plane = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(b), "val"));
    if (d.sur_plane) {
      // the plane faces the viewer as the view is now
      float dir[3] = {0, 0, 1};
      // The direction is sampled once, at the switch to "Plane"; without the hook the normal stays
      // (0, 0, 1).
      if (w.hooks.view_direction) w.hooks.view_direction(w.hooks.data, dir);
      for (int k = 0; k < 3; ++k) d.plane_normal[k] = dir[k];
      gtk_widget_show(w.plane_frame);
      gtk_widget_hide(w.iso_frame);
    } else {
      gtk_widget_hide(w.plane_frame);
      gtk_widget_show(w.iso_frame);
    }
  }
  redraw(w);
}

// ---- the electrostatic potential

void show_legend(OrbitalWindow& w, bool on) {
  if (w.hooks.legend) w.hooks.legend(w.hooks.data, on);
}

// Works with nothing running too. The timer goes before the run, since its callbacks work on
// w.run.
void end_run(OrbitalWindow& w) {
  if (w.run_timer) g_source_remove(w.run_timer);
  w.run_timer = 0;
  if (w.run) w.run->cancel();
  w.run.reset();
}

// Reached both when a complete grid file was found at once and when a run has delivered one; the
// values must already be in mo_grid.
void potential_ready(OrbitalWindow& w) {
  DispBlock& d = disp(w);
  d.potential_shown = 1;
  d.surface_dirty = 1;
  redraw(w);
  show_legend(w, true);
}

// Called once directly by elepot_progress_timeout and then, if needed, by its own timer. A reread
// result of 0 means try again, 1 means the grid was read, and others count as failure.
gboolean reread_tick(gpointer data) {
  OrbitalWindow& w = *static_cast<OrbitalWindow*>(data);
  if (!w.run) return G_SOURCE_REMOVE;
  const int r = w.run->reread(w.run_grid, *disp(w).mo_grid, std::cerr);
  if (r == 0) return G_SOURCE_CONTINUE;
  w.run_timer = 0;
  Progress* p = w.run_progress.get();
  if (r == 1) {
    potential_ready(w);
    if (p && p->window) {
      gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(p->pbar), 1.0);
      gtk_progress_bar_set_text(GTK_PROGRESS_BAR(p->pbar), "Done.");
      // Presses the button on the user's behalf. It reads OK by now and pid is already 0, so no
      // program is stopped by it. After a failure the window is left open with its message.
      gtk_button_clicked(GTK_BUTTON(p->cancel_button));
    }
  } else if (p && p->window) {
    gtk_progress_bar_set_text(GTK_PROGRESS_BAR(p->pbar),
                              "Electrostatic Potential calculation failed.");
  }
  w.run.reset();
  return G_SOURCE_REMOVE;
}

// Polls the outside program every 100 ms. The order of the tests matters: first whether a run
// still exists, then whether the user cancelled, and only then the program's output.
gboolean elepot_progress_timeout(gpointer data) {
  OrbitalWindow& w = *static_cast<OrbitalWindow*>(data);
  Progress* p = w.run_progress.get();
  if (!w.run) {
    w.run_timer = 0;
    return G_SOURCE_REMOVE;
  }
  if (!p || !p->window || p->total < 0) {
    // cancelled: the progress window has ended the program's process group
    w.run_timer = 0;
    w.run.reset();
    // Unticking enters elepot_but_toggle, whose end_run finds the run and timer already cleared
    // and so has nothing left to end; only the display is switched off.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w.elepot_but), FALSE);
    return G_SOURCE_REMOVE;
  }
  switch (w.run->poll()) {
    case ElepotRun::Event::kNothing:
      return G_SOURCE_CONTINUE;
    case ElepotRun::Event::kProgress:
      // Kept one short of the total, so with the 12 steps given at the start the count stops at 11
      // however many lines arrive. The bar itself follows fraction().
      p->steps_done = std::min(w.run->lines(), p->total - 1);
      gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(p->pbar), w.run->fraction());
      return G_SOURCE_CONTINUE;
    case ElepotRun::Event::kCannotRead:
      w.run_timer = 0;
      // Cleared before the window is destroyed, so that closing it does not try to end the
      // program.
      p->pid = 0;
      w.run.reset();
      gtk_widget_destroy(p->window);
      gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w.elepot_but), FALSE);
      quick_message("Electrostatic Potential calculation failed.", "Electrostatic Potential", 3,
                    w.viewer);
      return G_SOURCE_REMOVE;
    case ElepotRun::Event::kFinished:
      p->pid = 0;  // the program is done: closing the window stops nothing
      gtk_button_set_label(GTK_BUTTON(p->cancel_button), "   OK   ");
      w.run_timer = 0;
      // the file is read at once, then up to nine times more 200 ms apart
      if (reread_tick(&w) == G_SOURCE_CONTINUE) w.run_timer = g_timeout_add(200, reread_tick, &w);
      return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

// Changes only what is displayed. The tick box and a run under way are left to the caller.
void elepot_off(OrbitalWindow& w) {
  show_legend(w, false);
  DispBlock& d = disp(w);
  d.potential_shown = 0;
  d.surface_dirty = 1;
  redraw(w);
}

// Ticking shows the potential from a complete grid file if there is one, and otherwise starts the
// outside program and returns; the timers then carry on until potential_ready. Unticking ends the
// run and hides the result. Other code switches the potential off by unticking the box, so this is
// the one place that does both.
void elepot_but_toggle(GtkToggleButton* b, gpointer data) {
  OrbitalWindow& w = *static_cast<OrbitalWindow*>(data);
  DispBlock& d = disp(w);
  if (!ensure_grid_dir(w.grid_dir)) {
    quick_message("Unable to create directory:\n" + w.grid_dir +
                      "\nfor grid files.  Please update the orvane.conf file.",
                  "Electrostatic Potential", 3, GTK_WINDOW(w.window));
    return;
  }
  if (!gtk_toggle_button_get_active(b)) {
    end_run(w);
    elepot_off(w);
    return;
  }
  if (!d.mo_grid) return;
  ValueGrid& g = *d.mo_grid;
  // The marks belong to the previous potential and are cleared before new values are read.
  g.range_mark[0] = g.range_mark[1] = 0.0;
  // The key is made from the shown file and the number of grid points on the first axis, and an
  // empty one means the file could not be read.
  const std::string key = elepot_key(w.shown_file, g.points[0]);
  if (key.empty()) {
    d.potential_shown = 0;
    std::cerr << "error reading .out file\n";
    return;
  }
  w.run_grid = elepot_grid_path(w.grid_dir, key);
  // A grid file left by an earlier run spares starting the program again.
  if (read_complete_grid(w.run_grid, g, std::cerr)) {
    potential_ready(w);
    return;
  }
  // A program still running is cancelled before its ElepotRun is replaced, and its timer is
  // removed with it.
  end_run(w);
  w.run = std::make_unique<ElepotRun>();
  if (!w.run->start(elepot_command(w.xalpoint, elepot_base(w.shown_file), w.grid_dir, g, key),
                    std::cerr)) {
    // Dropped before the box is unticked, because that calls this handler again and its end_run
    // would otherwise cancel a run that never started.
    w.run.reset();
    gtk_toggle_button_set_active(b, FALSE);
    quick_message(start_failure_text("xalpoint", w.xalpoint,
                                     "Unable to start the point-property program:\n" + w.xalpoint + "\n"),
                  "Electrostatic Potential", 3, GTK_WINDOW(w.window));
    return;
  }
  w.run_progress = create_simple_progress(GTK_WINDOW(w.window), 12,
                                          "Electrostatic Potential Calculation Progress");
  // Gives the progress window the process to end when the user cancels.
  w.run_progress->pid = w.run->pid();
  w.run_timer = g_timeout_add(100, elepot_progress_timeout, &w);
  d.surface_dirty = 1;
  redraw(w);
}

// ---- the level diagram

void diagram_realize(GtkGLArea* a, gpointer) {
  // GL calls need the area's context to be current; if it could not be created there is nothing to
  // initialise.
  gtk_gl_area_make_current(a);
  if (gtk_gl_area_get_error(a)) return;
  initgl_graphs();
}

gboolean diagram_render(GtkGLArea* a, GdkGLContext*, gpointer data) {
  OrbitalWindow& w = *static_cast<OrbitalWindow*>(data);
  // The allocation is in logical pixels and the framebuffer in device pixels: at scale factor 2 an
  // area of 150 x 500 is drawn as 300 x 1000.
  const int s = gtk_widget_get_scale_factor(GTK_WIDGET(a));
  const int wd = gtk_widget_get_allocated_width(GTK_WIDGET(a)) * s;
  const int h = gtk_widget_get_allocated_height(GTK_WIDGET(a)) * s;
  w.orbs_shown = w.view.top;
  draw_orbital_diagram(*w.model, w.view, wd, h);
  return TRUE;
}

// Handles presses and releases alike: button 1 picks a level, button 2 opens a rubber band and its
// release zooms.
gboolean diagram_button(GtkWidget* a, GdkEventButton* e, gpointer data) {
  OrbitalWindow& w = *static_cast<OrbitalWindow*>(data);
  const int x = int(e->x), y = int(e->y);
  const int wd = gtk_widget_get_allocated_width(a), h = gtk_widget_get_allocated_height(a);
  DispBlock& d = disp(w);
  if (e->button == 1 && e->type == GDK_BUTTON_PRESS) {
    const EnergyRange r = diagram_range(*w.model->props, d.orb_kind, d.orb_type, w.view.zoom,
                                        w.view.top, w.view.bot);
    const int m = pick_level(*w.model->props, d.orb_kind, d.orb_type, r, w.orbs_shown, x, y, wd, h);
    // A hit is passed on through the list, so the highlighted row and the computed orbital agree.
    // A level without a row in the list is ignored.
    const int row = m >= 0 ? row_of(w, m) : -1;
    if (row >= 0) select_row(w, row);
    return TRUE;
  }
  if (e->button == 2 && e->type == GDK_BUTTON_PRESS) {
    // Equal ends mean no band, so nothing is outlined until the pointer moves.
    w.view.band[0] = w.view.band[1] = float(y);
    redraw_diagram(w);
    return TRUE;
  }
  if (e->button == 2 && e->type == GDK_BUTTON_RELEASE) {
    w.view.band[1] = float(y);
    // Both energies are worked out before zoom is written, because diagram_energy_at depends on
    // the zoom in force. A press and release at one height give equal energies and leave the zoom
    // alone.
    double a1 = diagram_energy_at(*w.model, w.view, int(w.view.band[0]), h);
    double a2 = diagram_energy_at(*w.model, w.view, int(w.view.band[1]), h);
    if (a1 > a2) std::swap(a1, a2);
    if (a1 < a2) {
      w.view.zoom[0] = float(a1);
      w.view.zoom[1] = float(a2);
    }
    // Closes the band, so the next drawing is the plain diagram in the new range.
    w.view.band[0] = w.view.band[1];
    redraw_diagram(w);
    return TRUE;
  }
  return FALSE;
}

gboolean diagram_motion(GtkWidget*, GdkEventMotion* e, gpointer data) {
  OrbitalWindow& w = *static_cast<OrbitalWindow*>(data);
  if (e->state & GDK_BUTTON2_MASK) {
    w.view.band[1] = float(int(e->y));
    redraw_diagram(w);
  }
  return TRUE;
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  OrbitalWindow& w = *static_cast<OrbitalWindow*>(data);
  if (w.hooks.untick) w.hooks.untick(w.hooks.data);
  // TRUE keeps GTK from destroying the window, so the widget pointers stay valid and it can be
  // shown again; the untick hook is told instead.
  return TRUE;
}

GtkWidget* framed(const char* title, GtkWidget* child) {
  GtkWidget* f = gtk_frame_new(title);
  gtk_container_add(GTK_CONTAINER(f), child);
  return f;
}

// Returns the adjustment, which belongs to the scale and lives as long as it does. A page size of
// 0 lets the slider reach its upper limit. Without a title the plain box takes the place of the
// frame.
GtkAdjustment* scale_in(GtkWidget* box, const char* title, double value, double lower,
                        double upper, double step, double page, int digits, bool draw_value,
                        GtkWidget** frame_out, GtkWidget* label = nullptr) {
  GtkAdjustment* a = gtk_adjustment_new(value, lower, upper, step, page, 0.0);
  GtkWidget* s = gtk_scale_new(GTK_ORIENTATION_HORIZONTAL, a);
  gtk_scale_set_digits(GTK_SCALE(s), digits);
  gtk_scale_set_draw_value(GTK_SCALE(s), draw_value);
  gtk_scale_set_value_pos(GTK_SCALE(s), GTK_POS_RIGHT);
  GtkWidget* inner = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
  gtk_box_pack_start(GTK_BOX(inner), s, TRUE, TRUE, 0);
  if (label) gtk_box_pack_start(GTK_BOX(inner), label, FALSE, FALSE, 0);
  GtkWidget* f = title ? framed(title, inner) : inner;
  gtk_box_pack_start(GTK_BOX(box), f, FALSE, FALSE, 0);
  if (frame_out) *frame_out = f;
  return a;
}

}  // namespace

// Needs a model with props and disp set and outliving the window, since only its address is kept.
// The window comes back hidden.
OrbitalWindowPtr create_orbital_window(Model& m, GtkWindow* viewer, const OrbitalHooks& hooks,
                                       const std::string& shown_file, const std::string& xalpoint,
                                       const std::string& grid_dir, const std::string& icon) {
  // Owned by the special deleter from the start, so leaving early would also release the widgets
  // made so far.
  OrbitalWindowPtr owner(std::make_unique<OrbitalWindow>().release());
  OrbitalWindow* w = owner.get();
  w->model = &m;
  w->viewer = viewer;
  w->hooks = hooks;
  w->shown_file = shown_file;
  w->xalpoint = xalpoint;
  w->grid_dir = grid_dir;
  DispBlock& d = *m.props->disp;
  d.plane_level = 0.5;  // where its slider starts
  w->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(w->window), "Orbitals");
  gtk_widget_set_size_request(w->window, -1, 600);
  place_result_window(w->window);
  if (!icon.empty()) gtk_window_set_icon_from_file(GTK_WINDOW(w->window), icon.c_str(), nullptr);
  if (viewer) gtk_window_set_transient_for(GTK_WINDOW(w->window), viewer);
  g_signal_connect(w->window, "delete-event", G_CALLBACK(on_delete), w);
  GtkWidget* outer = gtk_frame_new(nullptr);
  gtk_container_set_border_width(GTK_CONTAINER(outer), 7);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
  gtk_container_add(GTK_CONTAINER(outer), box);
  gtk_container_add(GTK_CONTAINER(w->window), outer);

  // the orbital sets
  static const char* kLabels[5] = {"Alpha", "Beta", "Alpha", "Beta", "Natural"};
  GSList* group = nullptr;
  GtkWidget* sets = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
  GtkWidget* pair = nullptr;
  // All five buttons form one group although they sit in three frames; a new box starts at 0, 2
  // and 4. A set without valid coefficients cannot be chosen.
  for (int v = 0; v < 5; ++v) {
    w->radio[v] = gtk_radio_button_new_with_label(group, kLabels[v]);
    group = gtk_radio_button_get_group(GTK_RADIO_BUTTON(w->radio[v]));
    g_object_set_data(G_OBJECT(w->radio[v]), "val", GINT_TO_POINTER(v));
    gtk_widget_set_sensitive(w->radio[v], m.props->mo_coefs[std::size_t(v)].valid());
    if (v % 2 == 0) pair = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
    gtk_box_pack_start(GTK_BOX(pair), w->radio[v], FALSE, FALSE, 0);
    if (v == 1) gtk_box_pack_start(GTK_BOX(sets), framed("Molecular", pair), TRUE, TRUE, 0);
    if (v == 3) gtk_box_pack_start(GTK_BOX(sets), framed("Localized", pair), TRUE, TRUE, 0);
    if (v == 4) gtk_box_pack_start(GTK_BOX(sets), framed("Natural", pair), TRUE, TRUE, 0);
  }
  gtk_box_pack_start(GTK_BOX(box), sets, FALSE, FALSE, 0);
  for (int v = 0; v < 5; ++v) g_signal_connect(w->radio[v], "toggled", G_CALLBACK(orb_type_toggle), w);

  GtkWidget* views = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
  for (const char* label : {" Default View ", " Full View "}) {
    GtkWidget* b = gtk_button_new_with_label(label);
    g_signal_connect(b, "clicked", G_CALLBACK(orb_zoomout_pressed), w);
    gtk_box_pack_start(GTK_BOX(views), b, TRUE, TRUE, 0);
  }
  gtk_box_pack_start(GTK_BOX(box), views, FALSE, FALSE, 0);

  // the diagram beside the list
  GtkWidget* middle = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
  w->diagram = gtk_gl_area_new();
  gtk_gl_area_set_has_depth_buffer(GTK_GL_AREA(w->diagram), TRUE);
  // Without automatic rendering the area keeps its last picture, so code that changes the view
  // must call redraw_diagram.
  gtk_gl_area_set_auto_render(GTK_GL_AREA(w->diagram), FALSE);
  gtk_widget_set_size_request(w->diagram, 150, 500);
  gtk_widget_add_events(w->diagram, GDK_POINTER_MOTION_MASK | GDK_POINTER_MOTION_HINT_MASK |
                                        GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
  g_signal_connect(w->diagram, "realize", G_CALLBACK(diagram_realize), w);
  g_signal_connect(w->diagram, "render", G_CALLBACK(diagram_render), w);
  g_signal_connect(w->diagram, "button-press-event", G_CALLBACK(diagram_button), w);
  g_signal_connect(w->diagram, "button-release-event", G_CALLBACK(diagram_button), w);
  g_signal_connect(w->diagram, "motion-notify-event", G_CALLBACK(diagram_motion), w);
  GtkWidget* df = gtk_frame_new(nullptr);
  gtk_frame_set_shadow_type(GTK_FRAME(df), GTK_SHADOW_OUT);
  gtk_container_add(GTK_CONTAINER(df), w->diagram);
  gtk_box_pack_start(GTK_BOX(middle), df, FALSE, FALSE, 0);

  w->store = gtk_list_store_new(kCols, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_INT);
  w->list = gtk_tree_view_new_with_model(GTK_TREE_MODEL(w->store));
  // The tree view holds its own reference, so w->store stays valid for as long as the list exists.
  g_object_unref(w->store);
  GtkCellRenderer* cell = gtk_cell_renderer_text_new();
  GtkTreeViewColumn* col = gtk_tree_view_column_new_with_attributes(
      "MO #", cell, "text", kColText, "foreground", kColColour, nullptr);
  gtk_tree_view_column_set_min_width(col, 35);
  gtk_tree_view_append_column(GTK_TREE_VIEW(w->list), col);
  // Filled before the selection handler is connected; this also gives the diagram its first top
  // and bot.
  fill_list(*w);
  GtkTreeSelection* sel = gtk_tree_view_get_selection(GTK_TREE_VIEW(w->list));
  gtk_tree_selection_set_mode(sel, GTK_SELECTION_SINGLE);
  g_signal_connect(sel, "changed", G_CALLBACK(on_selection_changed), w);
  GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroll), GTK_SHADOW_OUT);
  gtk_container_add(GTK_CONTAINER(scroll), w->list);
  gtk_box_pack_start(GTK_BOX(middle), scroll, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(box), middle, TRUE, TRUE, 0);

  // surface controls
  GtkWidget* kinds = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
  w->iso_radio = gtk_radio_button_new_with_label(nullptr, "Isosurface");
  w->plane_radio = gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(w->iso_radio), "Plane");
  g_object_set_data(G_OBJECT(w->iso_radio), "val", GINT_TO_POINTER(0));
  g_object_set_data(G_OBJECT(w->plane_radio), "val", GINT_TO_POINTER(1));
  gtk_box_pack_start(GTK_BOX(kinds), w->iso_radio, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(kinds), w->plane_radio, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), kinds, FALSE, FALSE, 0);
  g_signal_connect(w->iso_radio, "toggled", G_CALLBACK(sur_plane_toggle), w);
  g_signal_connect(w->plane_radio, "toggled", G_CALLBACK(sur_plane_toggle), w);
  // The slider frames do not exist yet. That does no harm, as "Isosurface" is the active radio at
  // this point and so no toggle is triggered.
  plane_choice(*w, d.orb_grid_sel);

  w->plane_adj = scale_in(box, "Plane level:", 0.5, 0.0, 1.0, 0.01, 0.001, 2, true, &w->plane_frame);
  g_signal_connect(w->plane_adj, "value-changed", G_CALLBACK(plane_level_changed), w);
  char text[32];
  // A first text only; orb_level_changed overwrites it as soon as it runs, at the latest when
  // orb_win_show emits the signal.
  std::snprintf(text, sizeof text, "%f", std::log(1.0 + d.iso_level) * 0.1);
  w->level_label = gtk_label_new(text);
  w->iso_adj = scale_in(box, "Isosurface level:", 0.5, 0.00001, 1.0, 0.0001, 0.0001, 4, false,
                        &w->iso_frame, w->level_label);
  g_signal_connect(w->iso_adj, "value-changed", G_CALLBACK(orb_level_changed), w);
  g_signal_connect(w->iso_adj, "changed", G_CALLBACK(orb_level_changed), w);
  GtkWidget* cross = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  for (int a = 0; a < 3; ++a) {
    w->cross_adj[a] = scale_in(cross, nullptr, 1.0, 0.0, 1.0, 0.01, 0.01, 3, true, nullptr);
    g_object_set_data(G_OBJECT(w->cross_adj[a]), "axis", GINT_TO_POINTER(a));
    g_signal_connect(w->cross_adj[a], "value-changed", G_CALLBACK(cross_level_changed), w);
  }
  gtk_box_pack_start(GTK_BOX(box), framed("Cross Sections:", cross), FALSE, FALSE, 0);
  w->elepot_but = gtk_check_button_new_with_label("Display Potential");
  gtk_widget_set_sensitive(w->elepot_but, FALSE);
  g_signal_connect(w->elepot_but, "toggled", G_CALLBACK(elepot_but_toggle), w);
  gtk_box_pack_start(GTK_BOX(box), framed("Electrostatic Potential:", w->elepot_but), FALSE, FALSE, 0);
  // Shows the contents but not the window itself, which waits for orb_win_show. The plane frame is
  // hidden afterwards, since this call reveals it as well.
  gtk_widget_show_all(outer);
  gtk_widget_hide(w->plane_frame);
  return owner;
}

// Stops the work first, then destroys the widgets while the struct still exists, because their
// signals carry its address; the struct is freed last.
void OrbitalWindowDelete::operator()(OrbitalWindow* w) const {
  if (!w) return;
  w->quiet = true;  // the list empties as it goes: no selections then
  stop_calc(*w, false);  // a computation under way ends; its results go with it
  end_run(*w);
  if (w->run_progress && w->run_progress->window) {
    // end_run has already dealt with the program, so closing the window must not end it a second
    // time.
    w->run_progress->pid = 0;
    gtk_widget_destroy(w->run_progress->window);
  }
  if (w->window) gtk_widget_destroy(w->window);
  std::unique_ptr<OrbitalWindow> gone(w);
}

// Both showing and hiding put the window back to its starting state: row 0 selected and the slider
// in the middle. Since the selection goes through the normal handler, hiding also ends a
// computation under way.
void orb_win_show(OrbitalWindow* w, bool on) {
  if (!w) return;
  disp(*w).surface_dirty = 1;
  if (on)
    gtk_widget_show(w->window);
  else
    gtk_widget_hide(w->window);
  select_row(*w, 0);
  // Comes after the row selection, because orb_selection sets limits of its own that these
  // replace. The signal is emitted by hand in case the value was 0.5 already.
  gtk_adjustment_configure(w->iso_adj, 0.5, 0.00001, 1.0, 0.0001, 0.005, 0.0);
  g_signal_emit_by_name(w->iso_adj, "value-changed");
  redraw(*w);
}

// Brings the grid in line with the current selection and always returns 0. It returns at once
// without a grid; otherwise the result arrives later through calc_tick, or immediately through
// calc_ended if there is nothing to compute.
int idle_calcmos(Model& m, GtkWindow* parent, OrbitalWindow* w, const OrbitalHooks& hooks) {
  if (!m.props || !m.props->disp || !m.props->disp->mo_grid) return 0;
  DispBlock& d = *m.props->disp;
  // a request that comes while one is computed replaces it
  if (w) stop_calc(*w);
  // Follows the stop, so what is kept of the old computation is applied before the geometry can
  // change under it.
  set_grid_geometry(m);
  // only the orbital window selects: it owns the computation
  if (d.orb_grid_sel != kSelNone && w) {
    // No job means no computation, and control falls through to calc_ended, which refreshes the
    // panel and the drawing.
    if (auto job = GridJob::plan(m, std::cout, std::cerr)) {
      start_calc(*w, parent, std::move(job));
      return 0;
    }
  }
  calc_ended(m, w, hooks, false);
  return 0;
}

// Changes the number of grid points and requests the grid again. A displayed potential belongs to
// the old points, so its box is unticked first, which also ends its run.
void orb_resolution(Model& m, GtkWindow* parent, OrbitalWindow* w, const OrbitalHooks& hooks,
                    int points) {
  if (!m.props || !m.props->disp) return;
  DispBlock& d = *m.props->disp;
  d.surface_dirty = 1;
  if (w && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w->elepot_but)))
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w->elepot_but), FALSE);
  if (w) gtk_widget_set_sensitive(w->elepot_but, d.orb_grid_sel == kSelDensity);
  if (d.mo_grid) {
    // Leaves the minimum above the maximum, so no range of the old potential remains.
    d.mo_grid->pot_min = 9999999.9;
    d.mo_grid->pot_max = -9999999.9;
  }
  // Must be in the model before idle_calcmos sets the geometry from it.
  d.mo_grid_points = points;
  idle_calcmos(m, parent, w, hooks);
}

// True from start_calc until the result has been applied or dropped.
bool orb_computing(const OrbitalWindow* w) { return w && w->calc; }

// Takes the same route as a click in the list, so it starts the computation for that row.
bool orb_select_row(OrbitalWindow* w, int row) {
  if (!w || row < 0 || row >= row_count(*w)) return false;
  select_row(*w, row);
  return true;
}

// Gives the centre of a row's cell in screen coordinates; x and y are written only on success,
// which needs a mapped list and a row that is fully in view.
bool orb_row_screen_point(OrbitalWindow* w, int row, int& x, int& y) {
  if (!w || row < 0 || row >= row_count(*w) || !gtk_widget_get_mapped(w->list)) return false;
  GtkTreeView* tv = GTK_TREE_VIEW(w->list);
  GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
  GdkRectangle cell, seen;
  gtk_tree_view_get_cell_area(tv, path, nullptr, &cell);
  gtk_tree_path_free(path);
  gtk_tree_view_get_visible_rect(tv, &seen);
  int bx = 0, by = 0;
  // The cell is given in bin window coordinates and the visible part in tree coordinates, so its
  // corner is converted before they are compared. With by = 0 and 400 visible pixels, a cell at
  // 390 of height 20 ends at 410 and is refused.
  gtk_tree_view_convert_tree_to_bin_window_coords(tv, seen.x, seen.y, &bx, &by);
  if (cell.height <= 0 || cell.y < by || cell.y + cell.height > by + seen.height) return false;
  int wx = 0, wy = 0;
  gtk_tree_view_convert_bin_window_to_widget_coords(tv, cell.x + cell.width / 2, cell.y + cell.height / 2,
                                                    &wx, &wy);
  GtkWidget* top = gtk_widget_get_toplevel(w->list);
  int tx = 0, ty = 0, ox = 0, oy = 0;
  if (!gtk_widget_translate_coordinates(w->list, top, wx, wy, &tx, &ty)) return false;
  gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
  x = ox + tx;
  y = oy + ty;
  return true;
}

bool orb_set_scale(OrbitalWindow* w, const std::string& which, double value) {
  if (!w) return false;
  GtkAdjustment* a = which == "iso" ? w->iso_adj : which == "plane" ? w->plane_adj
                     : which == "x" ? w->cross_adj[0] : which == "y" ? w->cross_adj[1]
                     : which == "z" ? w->cross_adj[2] : nullptr;
  if (!a) return false;
  // GTK clamps the value to the slider's limits and emits its signal only if the value changes, so
  // repeating a value has no effect.
  gtk_adjustment_set_value(a, value);
  return true;
}

// True means the name is known, not that something happened: a press on an insensitive "plane"
// button also returns true.
bool orb_press(OrbitalWindow* w, const std::string& which) {
  if (!w) return false;
  static const char* kNames[5] = {"alpha", "beta", "lalpha", "lbeta", "natural"};
  for (int v = 0; v < 5; ++v)
    if (which == kNames[v]) {
      gtk_button_clicked(GTK_BUTTON(w->radio[v]));
      return true;
    }
  if (which == "iso" || which == "plane") {
    GtkWidget* b = which == "iso" ? w->iso_radio : w->plane_radio;
    // as a click: an insensitive button does nothing
    if (gtk_widget_is_sensitive(b)) gtk_button_clicked(GTK_BUTTON(b));
    return true;
  }
  if (which == "potential") {
    gtk_button_clicked(GTK_BUTTON(w->elepot_but));
    return true;
  }
  return false;
}

std::string orbital_window_report(const OrbitalWindow* cw) {
  if (!cw) return "no orbital window\n";
  // The cast is there for disp(), which takes a non-const window; the report itself only reads.
  OrbitalWindow& w = *const_cast<OrbitalWindow*>(cw);
  std::ostringstream r;
  r << "shown: " << gtk_widget_get_visible(w.window) << "\n";
  GtkTreeIter it;
  for (gboolean ok = gtk_tree_model_get_iter_first(GTK_TREE_MODEL(w.store), &it); ok;
       ok = gtk_tree_model_iter_next(GTK_TREE_MODEL(w.store), &it)) {
    // GTK hands out copies of the strings, so they are freed after use. A colour of null means the
    // default one.
    gchar* text = nullptr;
    gchar* colour = nullptr;
    gtk_tree_model_get(GTK_TREE_MODEL(w.store), &it, kColText, &text, kColColour, &colour, -1);
    r << "row \"" << text << "\"" << (colour ? " blue" : "") << "\n";
    g_free(text);
    g_free(colour);
  }
  GtkTreeModel* model;
  GtkTreeIter at;
  if (gtk_tree_selection_get_selected(gtk_tree_view_get_selection(GTK_TREE_VIEW(w.list)), &model, &at)) {
    GtkTreePath* path = gtk_tree_model_get_path(model, &at);
    r << "selected row: " << gtk_tree_path_get_indices(path)[0] << "\n";
    gtk_tree_path_free(path);
  }
  static const char* kNames[5] = {"alpha", "beta", "lalpha", "lbeta", "natural"};
  for (int v = 0; v < 5; ++v)
    r << "sensitive " << kNames[v] << ": " << gtk_widget_get_sensitive(w.radio[v]) << "\n";
  r << "level label: " << gtk_label_get_text(GTK_LABEL(w.level_label)) << "\n";
  r << "potential: sensitive " << gtk_widget_get_sensitive(w.elepot_but) << " active "
    << gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w.elepot_but)) << "\n";
  const DispBlock& d = disp(w);
  r << "orb_sel: " << d.orb_sel << "\norb_grid_sel: " << d.orb_grid_sel
    << "\npotential_shown: " << d.potential_shown << "\n";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%f", d.iso_level);
  r << "iso_level: " << buf << "\n";
  r << "diagram: " << gtk_widget_get_allocated_width(w.diagram) << " "
    << gtk_widget_get_allocated_height(w.diagram) << " zoom " << w.view.zoom[0] << " "
    << w.view.zoom[1] << "\n";
  gchar* tip = gtk_widget_get_tooltip_text(w.plane_radio);
  r << "plane: sensitive " << gtk_widget_get_sensitive(w.plane_radio) << " active "
    << gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w.plane_radio)) << " tooltip \""
    << (tip ? tip : "") << "\"\n";
  g_free(tip);
  r << "computing: " << (w.calc ? 1 : 0) << "\n";
  if (d.mo_grid) {
    r << "grid points: " << d.mo_grid->points[0] << "\n";
    std::snprintf(buf, sizeof buf, "%.4f", d.mo_grid->pick_potential);
    r << "pick: " << d.mo_grid->pick_hit << " " << buf << "\n";
  }
  // The line appears only while the progress window is open, so it is absent once that has been
  // closed.
  if (w.run_progress && w.run_progress->window)
    r << "potential bar: " << gtk_progress_bar_get_text(GTK_PROGRESS_BAR(w.run_progress->pbar))
      << "\n";
  return r.str();
}

GtkWidget* orbital_diagram_area(OrbitalWindow* w) { return w ? w->diagram : nullptr; }

// Draws the diagram afresh instead of relying on the last render, so changes still waiting in the
// queue are included.
bool orbital_diagram_png(OrbitalWindow* w, const std::string& path) {
  if (!w || !gtk_widget_get_realized(w->diagram)) return false;
  GtkGLArea* a = GTK_GL_AREA(w->diagram);
  gtk_gl_area_make_current(a);
  if (gtk_gl_area_get_error(a)) return false;
  // Binds the area's own framebuffer, which both the drawing and the reading of pixels below
  // depend on.
  gtk_gl_area_attach_buffers(a);
  const int s = gtk_widget_get_scale_factor(w->diagram);
  const int wd = gtk_widget_get_allocated_width(w->diagram) * s;
  const int h = gtk_widget_get_allocated_height(w->diagram) * s;
  draw_orbital_diagram(*w->model, w->view, wd, h);
  glFinish();
  return write_png(path, RgbImage{wd, h, read_rgb_pixels(wd, h)});
}

}  // namespace orvane
