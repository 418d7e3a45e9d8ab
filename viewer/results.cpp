/*
 * Runs the result windows of the viewer: the vibration spectrum, the three step histories and the
 * trajectory player, along with bond detection, image capture and the mode arrows. Menu changes
 * enter through result_window_toggle, which builds a window on first use and later shows or hides
 * it. The widgets' handlers write the user's choice into the model's display and property blocks
 * and then ask for redraws, which read it back from there. Widgets and timer ids sit in one global
 * record, and result_windows_reset must empty it before the model is replaced, since handlers and
 * timers reach into that model.
 */
#include "viewer/results.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "viewer/calc/bonding.h"
#include "viewer/calc/capture.h"
#include "viewer/calc/histgraph.h"
#include "viewer/calc/spectrum.h"
#include "viewer/calc/timers.h"
#include "viewer/calc/vibmode.h"
#include "viewer/core/bonds.h"
#include "viewer/core/config.h"
#include "viewer/core/launch.h"
#include "viewer/core/readers.h"
#include "viewer/core/services.h"
#include "viewer/core/vectors.h"
#include "viewer/gui/draw.h"
#include "viewer/gui/dialogs.h"
#include "viewer/gui/gl.h"
#include "viewer/gui/graphgl.h"
#include "viewer/gui/jpeg.h"
#include "viewer/gui/movie.h"
#include "viewer/gui/popup.h"
#include "viewer/gui/resultui.h"
#include "viewer/gui/shot.h"
#include "viewer/gui/treeview.h"

namespace orvane {

namespace {

// The frequency window. The defaults describe a window that is not built, and result_windows_reset
// returns to that state by assigning a fresh FreqWin, so a new field needs a default that fits it.
struct FreqWin {
  GtkWidget* win = nullptr;
  GtkWidget* area = nullptr;
  GtkWidget* list = nullptr;
  GtkAdjustment* hw_adj = nullptr;
  GtkWidget* radio[3] = {};
  GtkWidget* distort_w[3] = {};  // button, label, scale
  GtkAdjustment* distort_adj = nullptr;
  GtkWidget* std_w[8] = {};      // labels and entries of "Standardize"
  // Source id of the animation timer, 0 when none runs. Whoever ends the timer must also clear it,
  // because a stale id would be taken for a running timer.
  guint anim_tag = 0;
  int interval = 0;  // of the running animation, ms
  long ticks = 0;    // animation steps taken
};

// One history window. Its address is the user data of its signal handlers and its timer, so a
// HistWin has to stay where it is in g_res.hist while either exists.
struct HistWin {
  History kind;
  GtkWidget* win = nullptr;
  GtkWidget* area = nullptr;
  GtkWidget* play = nullptr;
  GtkWidget* loop = nullptr;
  // Source id of the play timer, 0 when the history is not playing.
  guint tag = 0;
};

struct TrajWin {
  GtkWidget* win = nullptr;
  GtkWidget* play = nullptr;
  GtkWidget* loop = nullptr;
  GtkWidget* scale = nullptr;
  GtkAdjustment* adj = nullptr;
  // Source id of the player, an idle source rather than a timer; 0 when stopped.
  guint idle = 0;
};

struct Results {
  FreqWin freq;
  // Kept in the order of kHistTitle, since results_report pairs the two arrays by index.
  HistWin hist[3] = {{History::optimisation}, {History::scan}, {History::path}};
  TrajWin traj;
  // The half-width put aside while the Raman spectrum is shown; -1 means that none has been kept.
  float last_halfwidth = -1.0f;
  CaptureCounters counters;
  MovieWindow* movie = nullptr;
  bool setting = false;  // widgets being set by the program
};

Results g_res;

// These three accessors follow the pointers without a test. Code that can run without a model has
// to check first, as idle_freq and the render handlers do.
Model& model() { return *viewer()->model; }
PropBlock& props() { return *viewer()->model->props; }
DispBlock& disp() { return *viewer()->model->props->disp; }

void redraw_main() { draw_glarea(*viewer()); }
void refresh_info() { info_win_update(*viewer()); }
// A null or unrealized area is skipped, so callers need not know whether the window in question
// has been built.
void redraw_area(GtkWidget* a) {
  if (a && gtk_widget_get_realized(a)) gtk_gl_area_queue_render(GTK_GL_AREA(a));
}

// Widget sizes are in logical pixels, while GL draws in device pixels. A width of 300 at scale
// factor 2 gives 600.
int area_w(GtkWidget* a) { return gtk_widget_get_allocated_width(a) * gtk_widget_get_scale_factor(a); }
int area_h(GtkWidget* a) { return gtk_widget_get_allocated_height(a) * gtk_widget_get_scale_factor(a); }

// Closing a result window unticks its menu item, which hides it.
void close_hides(GtkWidget* w, const char* menu_path) {
  // The path is kept as a bare pointer, not copied, so it must be a string that outlives the
  // window; the callers pass literals.
  g_signal_connect(w, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer p) -> gboolean {
                     viewer()->menu->set_active(static_cast<const char*>(p), false);
                     // TRUE stops GTK's default handling, which would destroy the window and leave
                     // dangling pointers in g_res.
                     return TRUE;
                   }),
                   const_cast<char*>(menu_path));
}

// ---- frequencies -------------------------------------------------------

gboolean freq_render(GtkGLArea* a, GdkGLContext*, gpointer) {
  if (!viewer()->model) return FALSE;
  const int w = area_w(GTK_WIDGET(a)), h = area_h(GTK_WIDGET(a));
  begin_graph(w, h, conf().menug_RGB.data());
  // freq_expose works out the picture as a draw list without touching GL; results_report uses the
  // same call to read the captions.
  replay_draw_list(freq_expose(model(), w, h, conf()));
  return TRUE;
}

// Selecting the row makes the list emit its selection change, so a click in the spectrum takes the
// same way through freq_selection as a click in the list.
void select_list_row(GtkWidget* list, int row) {
  GtkTreePath* p = gtk_tree_path_new_from_indices(row, -1);
  gtk_tree_selection_select_path(gtk_tree_view_get_selection(GTK_TREE_VIEW(list)), p);
  gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(list), p, nullptr, TRUE, 0.5f, 0.5f);
  gtk_tree_path_free(p);
}

// Connected to both press and release, hence the tests of the event type. The middle button drags
// over the spectrum, with freq_motion following between press and release; the left button picks a
// peak.
gboolean freq_button(GtkWidget* a, GdkEventButton* e, gpointer) {
  const int w = area_w(a), h = area_h(a);
  if (e->button == 2) {
    if (e->type == GDK_BUTTON_PRESS) freq_drag_press(disp(), e->x, e->y, h);
    else if (e->type == GDK_BUTTON_RELEASE) freq_drag_release(model(), e->x, e->y, w, h);
    else return FALSE;
    redraw_area(a);
    return TRUE;
  }
  if (e->button == 1 && e->type == GDK_BUTTON_PRESS) {
    const int k = freq_pick(model(), e->x, e->y, w, h);
    // Row 0 of the list is "OFF", so mode k stands on row k + 1. A pick that hits nothing is
    // negative and leaves the selection alone.
    if (k >= 0) select_list_row(g_res.freq.list, k + 1);
    return TRUE;
  }
  return FALSE;
}

gboolean freq_motion(GtkWidget* a, GdkEventMotion* e, gpointer) {
  if (e->state & GDK_BUTTON2_MASK) {
    freq_drag_motion(disp(), e->x, e->y, area_h(a));
    redraw_area(a);
  }
  return TRUE;
}

// Takes over the selected row as the current mode. With no row selected, row stays 0, which counts
// the same as "OFF".
void freq_selection(GtkTreeSelection* sel, gpointer) {
  GtkTreeModel* tm;
  GtkTreeIter it;
  int row = 0;
  if (gtk_tree_selection_get_selected(sel, &tm, &it)) {
    GtkTreePath* p = gtk_tree_model_get_path(tm, &it);
    row = gtk_tree_path_get_indices(p)[0];
    gtk_tree_path_free(p);
  }
  DispBlock& d = disp();
  // Turns a row into a mode index, with -1 for no mode. With 3 modes, row 0 gives -1, rows 1 to 3
  // give 0 to 2, and a row beyond them gives -1 again.
  d.freq_sel = row - 1 > props().n_modes - 1 ? -1 : row - 1;
  // Distorting needs a mode to distort along, so its button, label and scale are live just while
  // one is selected.
  for (GtkWidget* w : g_res.freq.distort_w) gtk_widget_set_sensitive(w, d.freq_sel != -1);
  redraw_main();
  redraw_area(g_res.freq.area);
  refresh_info();
}

void freq_type_toggle(GtkToggleButton* b, gpointer val) {
  // A switch of radio buttons emits "toggled" twice, once for the button going off and once for
  // the one coming on. Only the second carries the new type.
  if (!gtk_toggle_button_get_active(b)) return;
  DispBlock& d = disp();
  d.freq_type = GPOINTER_TO_INT(val);
  if (d.freq_type == 1) {
    if (raman_uniform(props())) {
      // The width has to be kept before the adjustment is set to 0, because that runs the
      // value-changed handler, which overwrites freq_half_width.
      g_res.last_halfwidth = d.freq_half_width;
      gtk_adjustment_set_value(g_res.freq.hw_adj, 0.0);
      // Set directly as well, since the adjustment emits nothing when it already stands at 0.
      d.freq_half_width = 0.0f;
      redraw_area(g_res.freq.area);
      quick_message("No Raman intensities found.\nDisplaying a uniform spectrum.", "Raman Spectrum",
                    1, GTK_WINDOW(g_res.freq.win));
    } else if (g_res.last_halfwidth == -1.0f) {
      // With real intensities the width stays as it is on the way in; it is noted once so that a
      // later switch to another type can return to it.
      g_res.last_halfwidth = d.freq_half_width;
    }
  } else if (g_res.last_halfwidth != -1.0f) {
    // Puts the kept width back. A width of 8 that became 0 for a uniform Raman spectrum is 8 again
    // after switching to Infrared. As above, the field is also written directly in case the
    // adjustment does not change.
    gtk_adjustment_set_value(g_res.freq.hw_adj, g_res.last_halfwidth);
    d.freq_half_width = g_res.last_halfwidth;
  }
  redraw_main();
  redraw_area(g_res.freq.area);
}

gboolean idle_freq(gpointer) {
  ViewerWindow* v = viewer();
  // Has to come before disp(), which would follow a null pointer here.
  if (!v || !v->model || !v->glarea) {
    g_res.freq.anim_tag = 0;
    return G_SOURCE_REMOVE;
  }
  DispBlock& d = disp();
  // Unticking "Animate" just clears this flag; the timer notices it at its next tick and ends
  // itself. The id is cleared along with it, as returning G_SOURCE_REMOVE destroys the source.
  if (!d.freq_anim) {
    g_res.freq.anim_tag = 0;
    return G_SOURCE_REMOVE;
  }
  freq_anim_advance(d, v->model->view->anim_speed);
  ++g_res.freq.ticks;
  // Antialiasing is switched off around the redraw of an animation step, and the user's setting is
  // put back straight afterwards.
  const auto aa = d.antialias_on;
  d.antialias_on = 0;
  redraw_main();
  d.antialias_on = aa;
  refresh_info();
  return G_SOURCE_CONTINUE;
}

// An earlier timer is removed first. Otherwise unticking and ticking "Animate" within one interval
// would leave two timers advancing the same phase. The interval is kept because results_report
// prints it.
void start_freq_timer() {
  if (g_res.freq.anim_tag) g_source_remove(g_res.freq.anim_tag);
  g_res.freq.interval = freq_anim_interval(model().view->anim_speed);
  g_res.freq.anim_tag = g_timeout_add(guint(g_res.freq.interval), idle_freq, nullptr);
}

// Writes the distorted geometry to a new builder's standard input.
void distort_pressed(GtkButton*, gpointer) {
  std::string text;
  if (!distortion_handoff_text(model(), text, std::cerr)) return;
  // An empty command means there is no builder to start, and it is caught before a pipe is opened
  // that would then need closing.
  const std::vector<std::string> argv = builder_handoff_argv(conf());
  if (argv.empty()) {
    std::cerr << "CreateProcess failed\n";
    return;
  }
  int fds[2];
  // With close-on-exec the builder does not inherit the raw pipe ends. If it held a copy of the
  // write end, it would never see the end of its input.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    std::cerr << "Unable to write to builder process' stdin.\n";
    return;
  }
  const pid_t pid = CreateChildProcess(argv, -1, fds[0], -1, std::cerr);
  ::close(fds[0]);
  // The parent's copy of the read end is closed by now. Once the builder has gone no reader is
  // left, so a write fails instead of blocking on a full pipe.
  if (pid > 0) {
    // a builder that ends without reading gives EPIPE here, not a signal
    const SigpipeIgnored quiet;
    std::size_t done = 0;
    // A write may take just a part of the text. If 4096 of 10000 bytes went through, the next
    // round starts at offset 4096. An interrupted write is repeated; any other failure gives up
    // the rest.
    while (done < text.size()) {
      const ssize_t n = ::write(fds[1], text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        std::cerr << "Unable to write to builder process' stdin.\n";
        break;
      }
      done += std::size_t(n);
    }
    // Reached after a complete and after a broken transfer alike. Closing the write end below then
    // tells the builder that its input is finished.
    release_child(pid);
  }
  ::close(fds[1]);
}

// The state is set before the handler is connected, so building a box that starts ticked does not
// run its callback.
GtkWidget* check(const char* label, bool on, GCallback cb, gpointer data = nullptr) {
  GtkWidget* b = gtk_check_button_new_with_label(label);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(b), on);
  g_signal_connect(b, "toggled", cb, data);
  return b;
}

GtkWidget* hscale(GtkAdjustment* adj, int digits) {
  GtkWidget* s = gtk_scale_new(GTK_ORIENTATION_HORIZONTAL, adj);
  gtk_scale_set_digits(GTK_SCALE(s), digits);
  gtk_scale_set_value_pos(GTK_SCALE(s), GTK_POS_LEFT);
  return s;
}

// Stores the entry's number at the address given as user data. Text that does not start with a
// number counts as 0, so an entry that is being cleared passes through 0. The target must live as
// long as the entry does.
void entry_to_float(GtkEditable* e, gpointer target) {
  *static_cast<float*>(target) = float(std::atof(gtk_entry_get_text(GTK_ENTRY(e))));
  redraw_area(g_res.freq.area);
}

// Builds the window but does not show it; result_window_toggle does that. The handlers are lambdas
// without captures, so they fetch the display block anew at each call and keep no reference to p
// or d.
void create_freq_window() {
  FreqWin& f = g_res.freq;
  PropBlock& p = props();
  DispBlock& d = disp();
  f.win = result_window("Vibrational Frequencies", 700);
  close_hides(f.win, "/Window/Vib. Frequencies");
  GtkWidget* frame = gtk_frame_new(nullptr);
  gtk_container_set_border_width(GTK_CONTAINER(frame), 7);
  GtkWidget* hbox = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 7);
  GtkWidget* vbox = gtk_box_new(GTK_ORIENTATION_VERTICAL, 7);
  gtk_box_pack_start(GTK_BOX(hbox), vbox, TRUE, TRUE, 0);
  f.area = framed_graph_area(vbox, GTK_SHADOW_ETCHED_IN, G_CALLBACK(freq_render), G_CALLBACK(freq_button),
                             G_CALLBACK(freq_motion), CaptureSource::frequency);

  // The building sets the half-width from the span of the frequencies.
  const double span = freq_span(p);
  // Proportional to the span, so that peaks look alike for narrow and wide spectra. A span of 4000
  // gives 10.
  d.freq_half_width = float(0.0025 * span);
  GtkWidget* row1 = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 3);
  const char* kinds[3] = {"Infrared", "Raman", "VCD"};
  GSList* group = nullptr;
  for (int k = 0; k < 3; ++k) {
    f.radio[k] = gtk_radio_button_new_with_label(group, kinds[k]);
    group = gtk_radio_button_get_group(GTK_RADIO_BUTTON(f.radio[k]));
    gtk_box_pack_start(GTK_BOX(row1), f.radio[k], FALSE, FALSE, 0);
  }
  // A type without data in the file can't be chosen.
  gtk_widget_set_sensitive(f.radio[1], p.has_raman != 0);
  gtk_widget_set_sensitive(f.radio[2], p.has_vcd != 0);
  // Connected after the group is complete, so that building it does not run freq_type_toggle. The
  // index k becomes freq_type: 0 infrared, 1 Raman, 2 VCD.
  for (int k = 0; k < 3; ++k)
    g_signal_connect(f.radio[k], "toggled", G_CALLBACK(freq_type_toggle), GINT_TO_POINTER(k));
  GtkWidget* zoom = gtk_button_new_with_label("  Zoom Out  ");
  g_signal_connect(zoom, "clicked", G_CALLBACK(+[](GtkButton*, gpointer) {
                     // The zoom is held as two values, and both must be zeroed together.
                     disp().freq_zoom[0] = disp().freq_zoom[1] = 0.0f;
                     redraw_area(g_res.freq.area);
                   }),
                   nullptr);
  gtk_box_pack_start(GTK_BOX(row1), zoom, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row1), gtk_label_new("halfwidth:"), FALSE, FALSE, 0);
  // Starts in the middle of its range, at the value given to freq_half_width above. A span of 4000
  // makes the scale run from 0 to 20 in steps of 0.04.
  f.hw_adj = gtk_adjustment_new(0.0025 * span, 0, 0.005 * span, 0.00001 * span, 0, 0);
  g_signal_connect(f.hw_adj, "value-changed", G_CALLBACK(+[](GtkAdjustment* a, gpointer) {
                     disp().freq_half_width = float(gtk_adjustment_get_value(a));
                     redraw_area(g_res.freq.area);
                   }),
                   nullptr);
  gtk_box_pack_start(GTK_BOX(row1), hscale(f.hw_adj, 2), TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(vbox), row1, FALSE, FALSE, 0);

  GtkWidget* row2 = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 3);
  gtk_box_pack_start(GTK_BOX(row2), check("Vectors", false, G_CALLBACK(+[](GtkToggleButton* b, gpointer) {
                       disp().show_freq_arrows = gtk_toggle_button_get_active(b);
                       redraw_main();
                     })), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row2), check("Reverse", false, G_CALLBACK(+[](GtkToggleButton* b, gpointer) {
                       disp().distort_reverse = gtk_toggle_button_get_active(b);
                       redraw_main();
                       refresh_info();
                     })), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row2), check("Animate", false, G_CALLBACK(+[](GtkToggleButton* b, gpointer) {
                       disp().freq_anim = gtk_toggle_button_get_active(b);
                       // Only ticking acts here; after unticking, idle_freq finds the flag cleared
                       // and stops.
                       if (disp().freq_anim) start_freq_timer();
                     })), FALSE, FALSE, 0);
  f.distort_w[0] = gtk_button_new_with_label("  Distort  ");
  g_signal_connect(f.distort_w[0], "clicked", G_CALLBACK(distort_pressed), nullptr);
  f.distort_w[1] = gtk_label_new("D. factor:");
  f.distort_adj = gtk_adjustment_new(0, 0, 1.0, 0.001, 0, 0);
  g_signal_connect(f.distort_adj, "value-changed", G_CALLBACK(+[](GtkAdjustment* a, gpointer) {
                     // The scale runs from 0 to 1, and its value goes unchanged into the block
                     // that the main view draws from.
                     disp().distort = float(gtk_adjustment_get_value(a));
                     redraw_main();
                     refresh_info();
                   }),
                   nullptr);
  f.distort_w[2] = hscale(f.distort_adj, 2);
  gtk_box_pack_start(GTK_BOX(row2), f.distort_w[0], FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row2), f.distort_w[1], FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row2), f.distort_w[2], TRUE, TRUE, 0);
  // No mode is selected at first; freq_selection makes these live.
  for (GtkWidget* w : f.distort_w) gtk_widget_set_sensitive(w, FALSE);
  GtkWidget* sqm = check("SQM", false, G_CALLBACK(+[](GtkToggleButton* b, gpointer) {
    disp().show_sqm = gtk_toggle_button_get_active(b);
    redraw_area(g_res.freq.area);
    redraw_main();
  }));
  gtk_widget_set_sensitive(sqm, p.n_sqm_modes > 0);
  gtk_box_pack_start(GTK_BOX(row2), sqm, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(vbox), row2, FALSE, FALSE, 0);

  GtkWidget* row3 = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 3);
  GtkWidget* stdb = check("Standardize", false, G_CALLBACK(+[](GtkToggleButton* b, gpointer) {
    disp().freq_standardize = gtk_toggle_button_get_active(b);
    // The limits matter just while the spectrum is standardized, so labels and entries follow the
    // box together.
    for (GtkWidget* w : g_res.freq.std_w) gtk_widget_set_sensitive(w, disp().freq_standardize);
    redraw_area(g_res.freq.area);
  }));
  gtk_box_pack_start(GTK_BOX(row3), stdb, FALSE, FALSE, 0);
  const char* labels[4] = {"Freq.  Min:", "Max:", "Inten.  Min:", "Max:"};
  const char* texts[4] = {"0.0", "3500", "0.0", "500.0"};
  // The labels go into std_w[0] to std_w[3] and their entries into std_w[4] to std_w[7]; entry 4 +
  // k edits freq_range[k].
  for (int k = 0; k < 4; ++k) {
    f.std_w[k] = gtk_label_new(labels[k]);
    f.std_w[4 + k] = gtk_entry_new();
    gtk_entry_set_max_length(GTK_ENTRY(f.std_w[4 + k]), 10);
    gtk_entry_set_width_chars(GTK_ENTRY(f.std_w[4 + k]), 7);
    gtk_entry_set_text(GTK_ENTRY(f.std_w[4 + k]), texts[k]);
    // Connected after the text is set, so filling in the entry does not write to freq_range. The
    // handler holds an address inside the display block, which is why the window has to be
    // destroyed before the block goes.
    g_signal_connect(f.std_w[4 + k], "changed", G_CALLBACK(entry_to_float), &d.freq_range[k]);
    gtk_box_pack_start(GTK_BOX(row3), f.std_w[k], FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row3), f.std_w[4 + k], FALSE, FALSE, 0);
  }
  for (GtkWidget* w : f.std_w) gtk_widget_set_sensitive(w, FALSE);
  // Starts from the stored flag, unlike the other boxes of this window, which start unticked.
  gtk_box_pack_start(GTK_BOX(row3), check("Peaks", d.freq_peaks != 0, G_CALLBACK(+[](GtkToggleButton* b, gpointer) {
                       disp().freq_peaks = gtk_toggle_button_get_active(b);
                       redraw_area(g_res.freq.area);
                     })), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(vbox), row3, FALSE, FALSE, 0);

  // The leading "OFF" row is the reason for the shift by one in freq_button and freq_selection.
  std::vector<std::string> rows{"OFF"};
  for (int k = 0; k < p.n_modes; ++k) rows.push_back(mode_row_text(p, k));
  GtkWidget* scroll = row_list("Freq. #", 25, rows, G_CALLBACK(freq_selection), &f.list);
  gtk_box_pack_start(GTK_BOX(hbox), scroll, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(frame), hbox);
  gtk_container_add(GTK_CONTAINER(f.win), frame);
  gtk_widget_show_all(frame);
}

// ---- histories ----------------------------------------------------------

const char* kHistTitle[3] = {"Geometry Optimization", "Potential Scan", "Reaction Path"};
// This array and its neighbours are indexed by the integer value of History.
const char* kHistFrame[3] = {"Geometry Optimization History", "Potential Scan", "Reaction Path"};
const char* kHistMenu[3] = {"/Window/Optimization Hist.", "/Window/Potential Scan",
                            "/Window/Reaction Path"};

HistWin& hist_of(gpointer p) { return *static_cast<HistWin*>(p); }

// Brings the views up to date after the current step has been changed; the new index must be
// stored before the call. For an optimisation the bonds are detected again too, before the main
// view is drawn with them.
void show_step(HistWin& h) {
  if (h.kind == History::optimisation) redetect_bonding(model(), std::cerr);
  redraw_main();
  redraw_area(h.area);
  refresh_info();
}

gboolean hist_render(GtkGLArea* a, GdkGLContext*, gpointer p) {
  if (!viewer()->model) return FALSE;
  HistWin& h = hist_of(p);
  const int w = area_w(GTK_WIDGET(a)), hh = area_h(GTK_WIDGET(a));
  begin_graph(w, hh, conf().menug_RGB.data());
  replay_draw_list(draw_history_graph(h.kind, history_data(props(), h.kind),
                                      rgba(conf().plotc_RGB, 1.0f), w, hh, conf()));
  return TRUE;
}

gboolean hist_button(GtkWidget* a, GdkEventButton* e, gpointer p) {
  HistWin& h = hist_of(p);
  // Any button press on the graph makes this history the displayed set, even one that picks no
  // step.
  disp().displayed_set = history_displayed_set(h.kind);
  if (e->button != 1 || e->type != GDK_BUTTON_PRESS) return FALSE;
  // The current step is reached through the pointer cur, so writing to it in this local copy still
  // moves the step that is kept.
  const HistoryData d = history_data(props(), h.kind);
  const int i = history_pick(d.n, e->x, area_w(a));
  if (i >= 0) {
    *d.cur = i;
    show_step(h);
  }
  return TRUE;
}

// Moves one step back or forward for "Prev" and "Next". The displayed set is switched first, so
// the main view shows this history even if another one was in view before.
void hist_step(HistWin& h, int delta) {
  DispBlock& d = disp();
  const auto aa = d.antialias_on;
  d.displayed_set = history_displayed_set(h.kind);
  const HistoryData hd = history_data(props(), h.kind);
  *hd.cur = step_wrap(*hd.cur, delta, hd.n);
  d.antialias_on = 0;
  show_step(h);
  d.antialias_on = aa;
}

gboolean hist_tick(gpointer p) {
  HistWin& h = hist_of(p);
  const HistoryData hd = history_data(props(), h.kind);
  // Play was released or the window closed since the last tick. Step -1 marks that no step is
  // current.
  if (!h.play || !gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(h.play))) {
    *hd.cur = -1;
    h.tag = 0;
    return G_SOURCE_REMOVE;
  }
  DispBlock& d = disp();
  const auto aa = d.antialias_on;
  if (h.kind != History::optimisation) d.antialias_on = 0;
  // Play starts from -1, so the first tick shows step 0. With 5 steps, ticks one to five show 0 to
  // 4; the sixth reaches 5 and either wraps to 0 or goes back to 4 and ends.
  ++*hd.cur;
  bool go_on = true;
  if (*hd.cur > hd.n - 1) {
    if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(h.loop))) {
      *hd.cur = 0;
    } else {
      *hd.cur = hd.n - 1;
      go_on = false;
    }
  }
  show_step(h);
  d.antialias_on = aa;
  if (!go_on) {
    // Cleared before the button is released, because that emits "clicked" and its handler looks at
    // the tag. The last step stays current here, unlike after a stop by hand.
    h.tag = 0;
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(h.play), FALSE);
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

// Each kind has its own scale from the common animation speed to milliseconds.
int hist_interval(History k) {
  const int s = model().view->anim_speed;
  return k == History::optimisation ? geom_opt_play_interval(s)
         : k == History::scan       ? scan_play_interval(s)
                                    : path_play_interval(s);
}

// The handlers get the address of h, so one set of functions serves all three histories. The
// window itself is left hidden for hist_toggle to show.
void create_hist_window(HistWin& h) {
  const int k = int(h.kind);
  const bool path = h.kind == History::path;
  h.win = result_window(kHistTitle[k], path ? 390 : 350);
  close_hides(h.win, kHistMenu[k]);
  GtkWidget* frame = gtk_frame_new(kHistFrame[k]);
  gtk_frame_set_label_align(GTK_FRAME(frame), 1.0f, 1.0f);
  gtk_container_set_border_width(GTK_CONTAINER(frame), 10);
  GtkWidget* vbox = gtk_box_new(GTK_ORIENTATION_VERTICAL, 7);
  gtk_container_set_border_width(GTK_CONTAINER(vbox), 5);
  h.area = graph_area(150);
  g_signal_connect(h.area, "render", G_CALLBACK(hist_render), &h);
  g_signal_connect(h.area, "button-press-event", G_CALLBACK(hist_button), &h);
  gtk_box_pack_start(GTK_BOX(vbox), h.area, TRUE, TRUE, 0);
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 7);
  GtkWidget* prev = gtk_button_new_with_label(path ? " Prev " : "  Prev  ");
  h.play = gtk_toggle_button_new_with_label(path ? "   Play   " : "     Play     ");
  GtkWidget* next = gtk_button_new_with_label(path ? " Next " : "  Next  ");
  h.loop = gtk_check_button_new_with_label("Loop");
  g_signal_connect(prev, "clicked", G_CALLBACK(+[](GtkButton*, gpointer p) { hist_step(hist_of(p), -1); }), &h);
  g_signal_connect(next, "clicked", G_CALLBACK(+[](GtkButton*, gpointer p) { hist_step(hist_of(p), 1); }), &h);
  // Runs for pressing and releasing alike. A release does nothing here, as hist_tick stops by
  // itself. If the button is pressed again before that tick, the old timer is still pending and
  // simply goes on, so there is at most one per window.
  g_signal_connect(h.play, "clicked", G_CALLBACK(+[](GtkButton* b, gpointer p) {
                     HistWin& hw = hist_of(p);
                     if (!gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(b)) || hw.tag) return;
                     disp().displayed_set = history_displayed_set(hw.kind);
                     *history_data(props(), hw.kind).cur = -1;
                     hw.tag = g_timeout_add(guint(hist_interval(hw.kind)), hist_tick, &hw);
                   }),
                   &h);
  for (GtkWidget* w : {prev, h.play, next, h.loop}) gtk_box_pack_start(GTK_BOX(row), w, FALSE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(vbox), row, FALSE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(frame), vbox);
  gtk_container_add(GTK_CONTAINER(h.win), frame);
  gtk_widget_show_all(frame);
}

void hist_toggle(HistWin& h, bool on) {
  PropBlock& p = props();
  DispBlock& d = disp();
  const HistoryData hd = history_data(p, h.kind);
  int* shown = h.kind == History::optimisation ? &d.geom_opt_window_shown
               : h.kind == History::scan       ? &d.scan_window_shown
                                               : &d.path_window_shown;
  *shown = on;
  if (on) {
    if (!h.win) create_hist_window(h);
    // Selects the atoms of the scanned coordinate in the main view, replacing the user's
    // selection.
    if (h.kind == History::scan)
      for (int k = 0; k < 4; ++k) model().sel_atoms[k] = p.scan_atoms[k];
    d.displayed_set = history_displayed_set(h.kind);
    gtk_widget_show(h.win);
    redraw_area(h.area);
  } else {
    // Clears just the slots the scan filled. With scan atoms 4, 7, -1, -1, slots 0 and 1 are
    // emptied and slots 2 and 3 keep what they hold.
    if (h.kind == History::scan)
      for (int k = 0; k < 4; ++k)
        if (p.scan_atoms[k] != -1) model().sel_atoms[k] = -1;
    if (h.win) {
      // Releasing Play is enough to end a running timer, which sees it at its next tick.
      gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(h.play), FALSE);
      gtk_widget_hide(h.win);
      *hd.cur = -1;
    }
  }
  refresh_info();
  redraw_main();
}

// ---- trajectory ---------------------------------------------------------

void traj_show_frame(int value) {
  // The slider counts from 1 and traj_cur from 0. The frame number returned by the reader replaces
  // the one asked for, so traj_cur holds the reader's answer.
  PropBlock& p = props();
  p.traj_cur = value - 1;
  p.traj_cur = read_traj_file("", model(), p.traj_cur, std::cerr);
  redraw_main();
  refresh_info();
}

void traj_set_frame(int frame) {  // 0-based; through the slider
  TrajWin& t = g_res.traj;
  // An adjustment emits value-changed just when its value differs. On a new slider at 1, asking
  // for frame 0 would therefore show nothing, so that case calls traj_show_frame directly; any
  // other frame gets there through the slider's handler.
  if (int(gtk_adjustment_get_value(t.adj)) == frame + 1) traj_show_frame(frame + 1);
  else gtk_adjustment_set_value(t.adj, frame + 1);
}

// Shows one frame for each call from the main loop. As an idle source it has no fixed rate: the
// next frame comes when GTK has nothing more urgent to do.
gboolean idle_play_traj(gpointer) {
  TrajWin& t = g_res.traj;
  PropBlock& p = props();
  DispBlock& d = disp();
  const auto aa = d.antialias_on;
  if (!gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(t.play))) {
    redraw_main();
    t.idle = 0;
    return G_SOURCE_REMOVE;
  }
  ++p.traj_cur;
  d.antialias_on = 0;
  // With 100 frames the last index is 99. On reaching 100 playing either starts over at 0 or
  // returns to 99 and stops.
  if (p.traj_cur >= p.traj_frames) {
    if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(t.loop))) {
      p.traj_cur = 0;
    } else {
      p.traj_cur = p.traj_frames - 1;
      d.antialias_on = aa;
      // One more drawing with antialiasing restored, so the frame that stays on the screen has the
      // user's setting.
      redraw_main();
      // Cleared before the button is released, since that runs the "clicked" handler, which reads
      // this id.
      t.idle = 0;
      gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(t.play), FALSE);
      return G_SOURCE_REMOVE;
    }
  }
  // Goes through the slider, so its position follows the playing.
  traj_set_frame(p.traj_cur);
  d.antialias_on = aa;
  return G_SOURCE_CONTINUE;
}

void create_traj_window() {
  TrajWin& t = g_res.traj;
  PropBlock& p = props();
  t.win = result_window("Dynamics Trajectory", 700);
  close_hides(t.win, "/Window/Dynamics Trajectory");
  GtkWidget* frame = gtk_frame_new(nullptr);
  gtk_container_set_border_width(GTK_CONTAINER(frame), 7);
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 7);
  GtkWidget* prev = gtk_button_new_with_label("  Prev");
  t.play = gtk_toggle_button_new_with_label("     Play");
  GtkWidget* next = gtk_button_new_with_label("  Next");
  t.loop = gtk_check_button_new_with_label("Loop");
  // Shared by both buttons, with the direction packed into the user data. Without frames it leaves
  // before computing a new index.
  auto step = +[](GtkButton*, gpointer delta) {
    PropBlock& pp = props();
    disp().displayed_set = 3;
    if (pp.traj_frames <= 0) return;
    traj_set_frame(step_wrap(pp.traj_cur, GPOINTER_TO_INT(delta), pp.traj_frames));
  };
  g_signal_connect(prev, "clicked", G_CALLBACK(step), GINT_TO_POINTER(-1));
  g_signal_connect(next, "clicked", G_CALLBACK(step), GINT_TO_POINTER(1));
  g_signal_connect(t.play, "clicked", G_CALLBACK(+[](GtkButton* b, gpointer) {
                     if (!gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(b)) || g_res.traj.idle) return;
                     if (props().traj_cur == props().traj_frames) props().traj_cur = -1;
                     g_res.traj.idle = g_idle_add(idle_play_traj, nullptr);
                   }),
                   nullptr);
  // Keeps the upper limit from falling below the lower one when there are no frames; the slider is
  // then shown but greyed.
  const int frames = p.traj_frames > 0 ? p.traj_frames : 1;
  // Runs from 1 to the number of frames, for frame indices 0 to frames - 1. The page size of 0
  // lets it reach the upper end.
  t.adj = gtk_adjustment_new(1, 1, frames, 1, 0, 0);
  g_signal_connect(t.adj, "value-changed", G_CALLBACK(+[](GtkAdjustment* a, gpointer) {
                     traj_show_frame(int(gtk_adjustment_get_value(a)));
                   }),
                   nullptr);
  t.scale = hscale(t.adj, 0);
  gtk_widget_set_sensitive(t.scale, p.traj_frames > 0);
  for (GtkWidget* w : {prev, t.play, next, t.loop}) gtk_box_pack_start(GTK_BOX(row), w, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), gtk_label_new("Dynamics Step:"), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), t.scale, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(frame), row);
  gtk_container_add(GTK_CONTAINER(t.win), frame);
  gtk_widget_show_all(frame);
}

// Opening rewinds to the first frame, also when the window had been open before. Closing releases
// Play, which ends the idle source at its next call, and leaves no frame current.
void traj_toggle(bool on) {
  TrajWin& t = g_res.traj;
  PropBlock& p = props();
  disp().show_traj = on;
  if (on) {
    disp().displayed_set = 3;
    if (!t.win) create_traj_window();
    gtk_widget_show(t.win);
    if (p.traj_frames > 0) traj_set_frame(0);
  } else if (t.win) {
    gtk_widget_hide(t.win);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(t.play), FALSE);
    p.traj_cur = -1;
    redraw_main();
    refresh_info();
  }
}

// Takes the pointer by reference and clears it, so a second call does nothing and the window is
// built anew at the next opening.
void destroy(GtkWidget*& w) {
  if (w) gtk_widget_destroy(w);
  w = nullptr;
}

std::string toggle_state(GtkWidget* w) {
  return w && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w)) ? "1" : "0";
}

}  // namespace

// The checks here are what the accessors used by the functions below rely on. Those reach the
// model through viewer(), so v has to be that same window.
void result_window_toggle(ViewerWindow& v, ResultWindow w, bool on) {
  if (!v.model || !v.model->props || !v.model->props->disp) {
    std::cerr << "Unable to find model object.\n";
    return;
  }
  DispBlock& d = disp();
  switch (w) {
    case ResultWindow::frequencies:
      d.freq_window_shown = on;
      if (on) {
        if (!g_res.freq.win) create_freq_window();
        gtk_widget_show(g_res.freq.win);
      } else if (g_res.freq.win) {
        gtk_widget_hide(g_res.freq.win);
        d.freq_sel = -1;
      }
      redraw_main();
      return;
    case ResultWindow::optimisation: hist_toggle(g_res.hist[0], on); return;
    case ResultWindow::scan: hist_toggle(g_res.hist[1], on); return;
    case ResultWindow::path: hist_toggle(g_res.hist[2], on); return;
    case ResultWindow::trajectory: traj_toggle(on); return;
  }
}

void result_windows_reset(ViewerWindow& v) {
  (void)v;
  // Sources are removed before the widgets are destroyed, since their callbacks use both the
  // widgets and the model.
  if (g_res.freq.anim_tag) g_source_remove(g_res.freq.anim_tag);
  for (HistWin& h : g_res.hist) {
    if (h.tag) g_source_remove(h.tag);
    h.tag = 0;
    destroy(h.win);
    // These were children of the destroyed window. Cleared, they make redraw_area and hist_tick
    // skip them.
    h.area = h.play = h.loop = nullptr;
  }
  if (g_res.traj.idle) g_source_remove(g_res.traj.idle);
  destroy(g_res.freq.win);
  destroy(g_res.traj.win);
  // Also clears the removed timer's id. The history entries are cleared field by field above
  // instead, because they must keep their kind.
  g_res.freq = FreqWin{};
  g_res.traj = TrajWin{};
  g_res.last_halfwidth = -1.0f;
  destroy_movie_window(g_res.movie);
}

// Sets the bonds by the chosen method: 0 takes them from the file, 1 and 2 open the force field
// typing window, 3 uses typed connectivity, and any other value the distance test.
void bonding(ViewerWindow& v, int action) {
  if (!v.model || !v.model->props) return;
  Model& m = *v.model;
  m.props->bond_detect_mode = action;
  // The selected bonds are indices into the list that is about to change, so they are dropped
  // first.
  for (auto& b : m.sel_bonds) b = -1;
  switch (action) {
    case 0: {
      // The file is opened again for its bonds alone. If it can't be read or its bonds can't be
      // taken, the function ends without new types and without a redraw.
      ReadFlags flags;
      auto f = get_input(v.filename, flags, conf(), std::cout, std::cerr);
      if (!f || !take_file_bonds(m, *f, v.filename, std::cerr)) return;
      break;
    }
    case 1:
    case 2:
      // Action 1 gives kind 0 and action 2 gives kind 1.
      m.ff_kind = action - 1;
      // The service may be unset or may return no window; in both cases nothing is shown.
      if (auto make = builder_services().create_ffldsym_window)
        if (GtkWidget* w = static_cast<GtkWidget*>(make(&m, v.window))) gtk_widget_show(w);
      break;
    case 3:
      // the typed connectivity of the builder; the distance test when it finds none
      if (autodetect_bonds(m, -1, std::cerr) <= 0) autodetect_bonds(m, 2, std::cerr);
      break;
    default: autodetect_bonds(m, 2, std::cerr); break;
  }
  if (action != 1 && action != 2) {
    // the types follow the bonds, as the typing window derives them
    autodetect_ff_symbols(m, 0, std::cerr);
    // Both kinds are derived, 0 and 1 being the values ff_kind gets above, so the types fit the
    // new bonds whichever kind is in use.
    autodetect_ff_symbols(m, 1, std::cerr);
  }
  redraw_main();
  refresh_info();
}

// For a change of the animation speed: a GLib timeout keeps the interval it was made with, so
// running timers are replaced. The current step is untouched and playing goes on from there. The
// trajectory player has no interval and is not concerned.
void restart_player_timers(ViewerWindow& v) {
  if (!v.model) return;
  if (g_res.freq.anim_tag) start_freq_timer();
  for (HistWin& h : g_res.hist)
    if (h.tag) {
      g_source_remove(h.tag);
      h.tag = g_timeout_add(guint(hist_interval(h.kind)), hist_tick, &h);
    }
}

// Graphs whose window was never built have a null area and are skipped.
void redraw_graphs() {
  redraw_area(g_res.freq.area);
  for (HistWin& h : g_res.hist) redraw_area(h.area);
}

void movie_toggle(ViewerWindow& v, bool on) {
  if (!v.model || !v.model->view) return;
  // Made on the first call and then kept. Its callback unticks the menu item, so menu and window
  // stay in step.
  if (!g_res.movie)
    g_res.movie = create_movie_window(*v.model->view, [] {
      viewer()->menu->set_active("/Display/Capture/Movie", false);
    });
  movie_show(g_res.movie, on);
}

void record_frame(ViewerWindow& v, int w, int h) {
  (void)v;
  movie_frame(g_res.movie, w, h);
}

void capture_area(GtkWidget* area, CaptureSource src) {
  // The counters supply the proposed file name. They are touched only after a successful save, so
  // a cancelled dialog proposes the same name next time.
  if (save_image_dialog(area, capture_default_name(src, g_res.counters))) capture_saved(src, g_res.counters);
}

// The popup's "Capture" on an area whose "capture_source" names its source;
// the dialog is modal, so it runs from an idle source.
void capture_from_popup(GtkMenuItem*, gpointer area) {
  g_idle_add(
      +[](gpointer w) -> gboolean {
        GtkWidget* aw = GTK_WIDGET(w);
        capture_area(aw, CaptureSource(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(aw), "capture_source"))));
        return G_SOURCE_REMOVE;
      },
      area);
}

void attach_capture_popup(GtkWidget* area, CaptureSource src) {
  // The number is stored in the pointer itself, so there is nothing to free. A source of value 0
  // is stored as null and reads back as 0.
  g_object_set_data(G_OBJECT(area), "capture_source", GINT_TO_POINTER(int(src)));
  create_popup_capture_menu(area, G_CALLBACK(capture_from_popup));
}

GtkWidget* framed_graph_area(GtkWidget* box, GtkShadowType shadow, GCallback render, GCallback button,
                             GCallback motion, CaptureSource src) {
  // The same button handler serves press and release and has to tell them apart by the event type.
  // No user data is passed, so the handlers find their state through g_res and viewer().
  GtkWidget* area = graph_area(150);
  g_signal_connect(area, "render", render, nullptr);
  g_signal_connect(area, "button-press-event", button, nullptr);
  g_signal_connect(area, "button-release-event", button, nullptr);
  g_signal_connect(area, "motion-notify-event", motion, nullptr);
  attach_capture_popup(area, src);
  GtkWidget* frame = gtk_frame_new(nullptr);
  gtk_frame_set_shadow_type(GTK_FRAME(frame), shadow);
  gtk_container_add(GTK_CONTAINER(frame), area);
  gtk_box_pack_start(GTK_BOX(box), frame, TRUE, TRUE, 0);
  return area;
}

void capture_image(ViewerWindow& v) {
  if (v.glarea) capture_area(v.glarea, CaptureSource::viewer_menu);
}

// Needs a model with its property and display blocks, and a current GL context with the view's
// transformation already set.
void draw_mode_arrows(const ViewerWindow& v) {
  const Model& m = *v.model;
  const DispBlock& d = *m.props->disp;
  const auto arrows = mode_arrows(m, d.mol_mode);
  if (arrows.empty()) return;
  // Saves the lighting switch, the line width and the colour that are changed below; the matching
  // pop restores them for whatever is drawn next.
  glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
  glDisable(GL_LIGHTING);
  glLineWidth(1);
  const RGB& bg = conf().viewer_RGB;
  // With labels on, the colour is derived from the background so that it stands out. Black gives
  // (1, 1, 0.4); white gives (0, 0, -0.6), whose negative part GL clamps to 0.
  if (d.label_flag) glColor4f(1 - bg[0], 1 - bg[1], 0.4f - bg[2], 1);
  else glColor4f(1, 1, 0, 1);
  GLUquadric* q = gluNewQuadric();
  for (const ModeArrow& a : arrows) {
    glBegin(GL_LINES);
    glVertex3dv(a.from);
    glVertex3dv(a.tip);
    glEnd();
    // the cone's axis (+z) turned onto the arrow
    const double down[3] = {0, 0, -1};
    double axis[3];
    // Axis and angle are taken against -z, so the turn from +z is 180 degrees less that angle. For
    // an arrow along +x the axis is +y and the angle 90, and turning +z by 90 about +y gives +x.
    cross(a.dir, down, axis);
    normalize_v(axis);
    const double ang = vect_ang(a.dir, down) * kRadToDeg;
    glPushMatrix();
    glTranslated(a.tip[0], a.tip[1], a.tip[2]);
    // An arrow parallel to z has no usable axis. Along +z the cone already points the right way;
    // along -z it is turned half round about x.
    if (magnitude(axis) > 0) glRotated(180.0 - ang, axis[0], axis[1], axis[2]);
    else if (a.dir[2] < 0) glRotated(180.0, 1, 0, 0);
    // The base of radius 0.1 sits at the arrow's tip, so the head extends 0.3 beyond it.
    gluCylinder(q, 0.1, 0.0, 0.3, 10, 4);
    glPopMatrix();
  }
  gluDeleteQuadric(q);
  glPopAttrib();
}

// Writes the state of the windows as lines of text. Without a model or its properties the result
// is empty, and windows that were not built leave out their lines.
std::string results_report(const ViewerWindow& v) {
  std::ostringstream r;
  if (!v.model || !v.model->props) return {};
  const PropBlock& p = *v.model->props;
  const DispBlock& d = *p.disp;
  r << "freq_sel: " << d.freq_sel << "\nfreq_half_width: " << d.freq_half_width
    << "\nfreq_type: " << d.freq_type << "\nfreq_anim: " << int(d.freq_anim)
    << "\nanim_phase: " << d.freq_anim_phase << "\ndisplayed_set: " << d.displayed_set
    << "\nn_bonds: " << v.model->n_bonds << "\nopt_cur: " << p.opt_cur << "\nscan_cur: " << p.scan_cur << "\npath_cur: " << p.path_cur
    << "\nanim_timer: " << (g_res.freq.anim_tag ? g_res.freq.interval : 0)
    << "\nanim_ticks: " << g_res.freq.ticks
    << "\nanim_speed: " << v.model->view->anim_speed << "\ntraj_cur: " << p.traj_cur << "\ntraj_frames: " << p.traj_frames << "\n";
  if (g_res.freq.list) {
    // Read from the list widget itself, while freq_sel above comes from the display block, so the
    // text shows whether the two agree.
    r << "freq_row: " << column_list_selected(g_res.freq.list) << "\n";
    // the spectrum's captions as its area would draw them
    if (g_res.freq.area && gtk_widget_get_realized(g_res.freq.area))
      for (const GText& t :
           freq_expose(model(), area_w(g_res.freq.area), area_h(g_res.freq.area), conf()).texts)
        r << "freq_text: " << t.text << "\n";
  }
  for (int k = 0; k < 3; ++k)
    if (g_res.hist[k].win)
      r << kHistTitle[k] << " shown " << gtk_widget_get_visible(g_res.hist[k].win) << " play "
        << toggle_state(g_res.hist[k].play) << "\n";
  r << movie_report(g_res.movie);
  if (g_res.traj.win)
    r << "trajectory shown " << gtk_widget_get_visible(g_res.traj.win) << " play "
      << toggle_state(g_res.traj.play) << " slider " << gtk_adjustment_get_value(g_res.traj.adj)
      << "\n";
  return r.str();
}

// Looks through the application's toplevel windows for a visible one with exactly this title. If
// several match, the last in the list is returned; if none does, null.
GtkWidget* find_shown_window(const std::string& title) {
  GtkWidget* found = nullptr;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next) {
    const gchar* t = gtk_window_get_title(GTK_WINDOW(l->data));
    if (t && title == t && gtk_widget_get_visible(GTK_WIDGET(l->data))) found = GTK_WIDGET(l->data);
  }
  // Frees the list alone. The windows belong to GTK, and the caller gets no reference of its own
  // to the one returned.
  g_list_free(all);
  return found;
}

}  // namespace orvane
