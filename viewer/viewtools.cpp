/*
 * Builds the view's popup menu, runs the timed spins, fits the camera, drives the symmetrizer and
 * supplies this window's entries of the shared service table. The axis spins and the free spin set
 * flags in the molecule's display block; two timers, tag_spin and tag_spin_free, share one
 * callback that turns the view and redraws until no flag is left. A flick comes in two parts:
 * note_release keeps where and when the button went up, and flick_motion compares later pointer
 * moves with that. The flags belong to the model, so stop_players has to run while the old
 * molecule is still in place.
 */
#include "viewer/viewtools.h"

#include <unistd.h>

#include <csignal>
#include <iostream>
#include <memory>

#include "viewer/calc/motion.h"
#include "viewer/calc/scene.h"
#include "viewer/calc/symmetry.h"
#include "viewer/calc/trackball.h"
#include "viewer/core/bonds.h"
#include "viewer/core/config.h"
#include "viewer/core/jobfiles.h"
#include "viewer/core/launch.h"
#include "viewer/core/services.h"
#include "viewer/gui/childwatch.h"
#include "viewer/gui/dialogs.h"
#include "viewer/gui/draw.h"
#include "viewer/gui/popup.h"
#include "viewer/results.h"

namespace orvane {

namespace {

constexpr double kSymmetrizerSeconds = 30.0;

DispBlock& disp(ViewerWindow& v) { return *v.model->props->disp; }

int spin_speed(const ViewerWindow& v) { return v.model->view ? v.model->view->spin_speed : 10; }

// One step of the spins; the timer ends when none is set.
gboolean idle_spin(gpointer tag) {
  ViewerWindow* v = viewer();
  guint* t = static_cast<guint*>(tag);
  // The tag points at the timer's own id field in the window. Zeroing it as the source ends keeps
  // remove_timer from removing an id GLib has already dropped, and lets a later tick or flick
  // start a new timer.
  if (!v || !v->model || !spin_step(disp(*v), spin_speed(*v), v->view.quat)) {
    *t = 0;
    return G_SOURCE_REMOVE;
  }
  // Pending events are handled right after the frame, so menus and mouse get their turn while the
  // spin runs; one of them may remove this very timer.
  draw_glarea(*v, true);
  while (gtk_events_pending()) gtk_main_iteration();
  return G_SOURCE_CONTINUE;
}

void spin_mode(GtkCheckMenuItem* item, gpointer axis) {
  ViewerWindow* v = viewer();
  if (!v || !v->model) return;
  DispBlock& d = disp(*v);
  const std::uint8_t on = gtk_check_menu_item_get_active(item) ? 1 : 0;
  switch (GPOINTER_TO_INT(axis)) {
    case 1: d.spin_x = on; break;
    case 2: d.spin_y = on; break;
    default: d.spin_z = on; break;
  }
  // Unticking the last axis removes nothing here: the timer finds no flag at its next step and
  // ends itself. A second axis joins the running timer, since tag_spin is then not zero.
  if ((d.spin_x || d.spin_y || d.spin_z) && v->tag_spin == 0)
    v->tag_spin = g_timeout_add(10, idle_spin, &v->tag_spin);
}

void remove_timer(guint& tag) {
  if (tag) g_source_remove(tag);
  tag = 0;
}

}  // namespace

void create_popup_menu(ViewerWindow& v) {
  GtkWidget* menu = gtk_menu_new();
  GtkWidget* capture = gtk_menu_item_new_with_label("Capture");
  // The handler is given only the GL area, so the area carries the mark of which capture is meant.
  g_object_set_data(G_OBJECT(v.glarea), "capture_source",
                    GINT_TO_POINTER(int(CaptureSource::molecule_popup)));
  g_signal_connect(capture, "activate", G_CALLBACK(capture_from_popup), v.glarea);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), capture);
  GtkWidget* spin = gtk_menu_item_new_with_label("Spin");
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), spin);
  GtkWidget* sub = gtk_menu_new();
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(spin), sub);
  const char* names[3] = {"X-axis", "Y-axis", "Z-axis"};
  const char* keys[3] = {"xspin_menu", "yspin_menu", "zspin_menu"};
  for (int k = 0; k < 3; ++k) {
    GtkWidget* item = gtk_check_menu_item_new_with_label(names[k]);
    gtk_menu_shell_append(GTK_MENU_SHELL(sub), item);
    // k + 1 gives spin_mode 1, 2 or 3 for X, Y or Z.
    g_signal_connect(item, "toggled", G_CALLBACK(spin_mode), GINT_TO_POINTER(k + 1));
    g_object_set_data(G_OBJECT(v.window), keys[k], item);
    v.spin_items[k] = item;
  }
  g_object_set_data(G_OBJECT(menu), "Capture", capture);
  v.popup = menu;
  attach_popup_menu(v.window, menu);
}

void stop_free_spin(ViewerWindow& v) {
  if (v.tag_spin_free == 0) return;
  if (v.model) disp(v).spin_free = 0;
  remove_timer(v.tag_spin_free);
}

void restart_free_spin(ViewerWindow& v) {
  if (!v.model) return;
  DispBlock& d = disp(v);
  // With no free spin running, the flag is cleared and no timer starts. A GLib timeout keeps the
  // interval it was made with, so a new speed takes a new timer.
  if (v.tag_spin_free == 0 || !d.spin_free) {
    d.spin_free = 0;
    return;
  }
  remove_timer(v.tag_spin_free);
  v.spin_free_ms = guint(free_spin_interval(spin_speed(v)));
  v.tag_spin_free = g_timeout_add(v.spin_free_ms, idle_spin, &v.tag_spin_free);
}

void stop_players(ViewerWindow& v) {
  // Unticking comes before the timers go: with X and Y ticked, unticking X runs spin_mode while Y
  // is still set, which would start a new timer if tag_spin were already zero.
  for (GtkWidget* item : v.spin_items)
    if (item) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), FALSE);
  if (v.model) {
    DispBlock& d = disp(v);
    d.spin_x = d.spin_y = d.spin_z = d.spin_free = 0;
  }
  remove_timer(v.tag_spin);
  remove_timer(v.tag_spin_free);
  for (const auto& stop : v.player_stops)
    if (stop) stop();
}

void zoom_out(ViewerWindow& v) {
  for (float& p : v.view.pan) p = 0.0f;
  const int zoom = v.model->view ? v.model->view->zoom : 45;
  double lo[3], hi[3];
  fit_box(*v.model, lo, hi);
  const ViewFit f = fit_view_to_box(lo, hi, zoom);
  for (int k = 0; k < 3; ++k) v.view.centre[k] = f.centre[k];
  // fit_dist keeps the fitted distance as the reference for later zoom drags.
  v.view.dist = v.view.fit_dist = float(f.dist);
}

void note_release(ViewerWindow& v, int button, int x, int y) {
  v.release_x = x;
  v.release_y = y;
  // Only button 1 sets the time, so a flick is timed from the last left release.
  if (button != 1) return;
  TimeVal t{};
  gettimeofday(&t, nullptr);
  v.release_sec = t.tv_sec;
  v.release_usec = t.tv_usec;
}

void flick_motion(ViewerWindow& v, int x, int y) {
  if (!v.model) return;
  DispBlock& d = disp(v);
  TimeVal t{};
  gettimeofday(&t, nullptr);
  const bool spinning = d.spin_free || d.spin_x || d.spin_y || d.spin_z;
  if (!flick_starts(v.release_sec, v.release_usec, t.tv_sec, t.tv_usec, v.release_x, v.release_y,
                    x, y, spinning))
    return;
  const float aw = float(gtk_widget_get_allocated_width(v.glarea));
  const float ah = float(gtk_widget_get_allocated_height(v.glarea));
  d.spin_free = 1;
  // The free spin repeats the turn from the release point to the present one. Pixels become -1 to
  // 1 with y upward: in a width of 400, x = 300 gives (600 - 400) / 400 = 0.5.
  trackball(d.spin_quat, (2.0f * v.release_x - aw) / aw, (ah - 2.0f * v.release_y) / ah,
            (2.0f * x - aw) / aw, (ah - 2.0f * y) / ah);
  v.spin_free_ms = guint(free_spin_interval(spin_speed(v)));
  v.tag_spin_free = g_timeout_add(v.spin_free_ms, idle_spin, &v.tag_spin_free);
}

void call_symm(ViewerWindow& v) {
  if (!v.model) return;
  const std::string& command = conf().symmetrizer_path;
  // Shared by the line reader and the end callback, which both run after this function has
  // returned.
  auto reply = std::make_shared<SymmetryReply>(v.model->n_atoms);
  GtkWidget* window = v.window;
  const Model& model = *v.model;
  const bool started = start_child_watch(
      command, [&model](int in) { sym_output(model, in); }, kSymmetrizerSeconds,
      [reply](const std::string& line) {
        switch (reply->add_line(line)) {
          case SymmetryReply::found: return WatchEnd::done;
          case SymmetryReply::failed: return WatchEnd::failed;
          default: return WatchEnd::eof;
        }
      },
      [reply, window](WatchEnd) {
        // Judged by the reply's state and not by how the watch ended, so an answer that stops
        // halfway counts as a failure.
        if (reply->state() == SymmetryReply::found)
          quick_message(reply->text(), "Symmetry", 0, GTK_WINDOW(window));
        else
          quick_message("Symmetry operation failed.\n", "Symmetry", 3, GTK_WINDOW(window));
      });
  if (!started)
    quick_message(
        start_failure_text("symmetrizer", command, "Unable to launch symmetrizer:\n" + command + "\n"),
        "Symmetry", 3, GTK_WINDOW(v.window));
}

namespace {

void service_draw_glarea(Widget w) {
  ViewerWindow* v = viewer();
  if (v && (w == v->window || w == v->glarea)) draw_glarea(*v);
  else if (w) gtk_widget_queue_draw(GTK_WIDGET(w));
}

void service_zoom_out(void* record) {
  ViewerWindow* v = viewer();
  // The record is compared as a bare address before use, so a pointer to anything but this window
  // is ignored.
  if (v && record == v && v->model) zoom_out(*v);
}

void service_about(void*, int, Widget w) {
  GtkWidget* top = get_toplevel_widget(GTK_WIDGET(w));
  show_about_window(top && GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr);
}

void service_help(void*, int, Widget) { launch_help_window(conf(), std::cerr); }

void service_save_settings(void*, int, Widget w) {
  ViewerWindow* v = viewer();
  if (!v || !v->model) return;
  Config& c = conf();
  const DispBlock& d = disp(*v);
  // The running configuration takes the values before the file is written, and keeps them even if
  // writing fails.
  c.options.mol_mode = d.mol_mode;
  c.options.labels = std::uint8_t(d.labels);
  c.options.coordinates = std::uint8_t(d.coordinates);
  c.options.hydro_hide = std::uint8_t(d.hydro_hide);
  std::string out;
  const bool ok = write_conf_file(v->conf_name, out, c, process_env(), std::cerr) == 0;
  GtkWidget* top = get_toplevel_widget(GTK_WIDGET(w));
  GtkWindow* parent = top && GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
  if (ok)
    quick_message("Custom configuration written to file:\n\n" + out + "\n",
                  "Configuration Settings", 0, parent);
  else
    quick_message("Cannot write custom configuration file:\n\n" + out + "\n",
                  "Configuration Settings", 3, parent);
}

}  // namespace

void install_window_services() {
  BuilderServices& s = builder_services();
  s.draw_glarea = service_draw_glarea;
  s.zoom_out = service_zoom_out;
  s.about = service_about;
  s.help = service_help;
  s.save_settings = service_save_settings;
  s.get_world_coords_auto = get_world_coords_auto;
  s.draw_torus_around = draw_torus_around;
  s.draw_torus_horizontal = draw_torus_horizontal;
}

}  // namespace orvane
