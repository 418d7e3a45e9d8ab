/*
 * Builds small windows with a progress bar and a cancel button, and keeps a Progress record in
 * step with each. In the timer and watch forms a main loop source calls back into the user's code,
 * and the record is freed after its window goes. In the simple and live forms the caller holds the
 * record, advances steps_done itself and calls update_simple_progress between steps. A null window
 * in the record tells both kinds that the window is gone, so it is tested again after running
 * callbacks or events.
 */
#include "viewer/gui/progress.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "viewer/core/launch.h"

namespace orvane {

namespace {

void stop_child(Progress& p) {
  if (p.pid != 0) kill_ext_app(p.pid);
}

// Runs for a finished window as well as a cancelled one, so a pid still set at that point is
// stopped too. The record stays with the caller.
void destroy_progress_simple(GtkWidget*, gpointer data) {
  Progress& p = *static_cast<Progress*>(data);
  p.window = nullptr;
  stop_child(p);
}

void cancel_progress_simple(GtkButton*, gpointer data) {
  Progress& p = *static_cast<Progress*>(data);
  // A negative total marks the cancel: show_simple_progress then draws nothing and
  // update_simple_progress returns -1.
  p.total = -1;
  stop_child(p);
  if (p.window) gtk_widget_destroy(p.window);
}

void place_beside(GtkWindow* w, GtkWindow* other) {
  int x = 0, y = 0, width = 0, height = 0;
  gtk_window_get_position(other, &x, &y);
  gtk_window_get_size(other, &width, &height);
  constexpr int kGap = 40, kHeight = 60;  // the frame of a window manager, the bar's height
  GdkScreen* screen = gtk_window_get_screen(other);
  const int screen_h = screen ? gdk_screen_get_height(screen) : 0;
  int top = y + height + kGap;
  // On a screen 1080 high, a window at y 500 with height 500 gives top 1040; 1040 + 60 passes the
  // edge, so the bar goes to 500 - 40 - 60 = 400.
  if (screen_h > 0 && top + kHeight > screen_h) top = std::max(0, y - kGap - kHeight);
  gtk_window_set_position(w, GTK_WIN_POS_NONE);
  gtk_window_move(w, x, top);
}

// The window of every form: the bar and " Cancel " side by side.
// A live window (not modal) goes below the window it must not cover, or
// above it where the screen ends.
void build_window(Progress& p, GtkWindow* parent, const std::string& title,
                  GCallback on_destroy_cb, GCallback on_cancel_cb, GtkWindow* beside = nullptr) {
  p.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* w = GTK_WINDOW(p.window);
  gtk_widget_set_size_request(p.window, 350, -1);
  gtk_window_set_modal(w, beside ? FALSE : TRUE);
  if (parent) gtk_window_set_transient_for(w, parent);
  if (beside) place_beside(w, beside);
  else gtk_window_set_position(w, GTK_WIN_POS_CENTER);
  gtk_window_set_title(w, title.c_str());
  // The handlers keep the record's address, so it must not move or be freed while the window
  // lives.
  g_signal_connect(p.window, "destroy", on_destroy_cb, &p);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  p.pbar = gtk_progress_bar_new();
  gtk_progress_bar_set_show_text(GTK_PROGRESS_BAR(p.pbar), TRUE);
  gtk_progress_bar_set_text(GTK_PROGRESS_BAR(p.pbar), "0%");
  gtk_box_pack_start(GTK_BOX(box), p.pbar, TRUE, TRUE, 0);
  p.cancel_button = gtk_button_new_with_label(" Cancel ");
  gtk_widget_set_can_default(p.cancel_button, TRUE);
  gtk_box_pack_start(GTK_BOX(box), p.cancel_button, FALSE, FALSE, 0);
  g_signal_connect(p.cancel_button, "clicked", on_cancel_cb, &p);
  gtk_container_add(GTK_CONTAINER(p.window), box);
  // Grabbing the default needs the button inside its toplevel and able to be default, hence after
  // the packing.
  gtk_widget_grab_default(p.cancel_button);
  g_object_set_data(G_OBJECT(p.window), "progress", &p);
  gtk_widget_show_all(p.window);
}

// Timer and watch forms: the window owns the record.
gboolean free_later(gpointer data) {
  // The unnamed pointer deletes the record at the end of this statement.
  std::unique_ptr<Progress>(static_cast<Progress*>(data));
  return G_SOURCE_REMOVE;
}

// The "destroy" handlers of the timer and the watch form.
void forget_source(gpointer data) {
  Progress* p = static_cast<Progress*>(data);
  // Removing the source keeps it from firing on a freed record; an id of 0 means it has already
  // ended.
  if (p->source_id) g_source_remove(p->source_id);
  p->source_id = 0;
  p->window = nullptr;
  // a callback that destroyed the window may still read the record
  g_idle_add(free_later, p);
}

void destroy_progress(GtkWidget*, gpointer data) { forget_source(data); }
void destroy_progress_io(GtkWidget*, gpointer data) { forget_source(data); }

void cancel_progress(GtkButton* b, gpointer data) {
  Progress* p = static_cast<Progress*>(data);
  // The callback runs while the window still stands and may destroy it itself, so the window is
  // tested again below.
  if (p->on_cancel) p->on_cancel(GTK_WIDGET(b), p);
  if (p->window) gtk_widget_destroy(p->window);
}

gboolean timer_tick(gpointer data) {
  Progress* p = static_cast<Progress*>(data);
  if (!p->window || !p->on_timer) return G_SOURCE_REMOVE;
  // A true result keeps the timer going unless the callback destroyed the window. A false one ends
  // the timer but leaves the window open.
  if (p->on_timer(p)) return p->window ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
  // GLib drops the source on return, so the id is cleared lest forget_source remove it a second
  // time.
  p->source_id = 0;
  return G_SOURCE_REMOVE;
}

gboolean input_ready(GIOChannel*, GIOCondition cond, gpointer data) {
  Progress* p = static_cast<Progress*>(data);
  if (!p->window || !p->on_input) return G_SOURCE_REMOVE;
  // Follows the same protocol as timer_tick, with cond telling the callback whether data, a
  // hang-up or an error woke it.
  if (p->on_input(p, p->input_fd, cond)) return p->window ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
  p->source_id = 0;
  return G_SOURCE_REMOVE;
}

void set_bar(Progress& p, int max_value, const char* text) {
  GtkProgressBar* bar = GTK_PROGRESS_BAR(p.pbar);
  // The upper bound and the format live on the bar itself and must be stored before
  // set_progress_value reads them back. The bar owns the copied format.
  g_object_set_data(G_OBJECT(p.pbar), "max_value", GINT_TO_POINTER(max_value));
  g_object_set_data_full(G_OBJECT(p.pbar), "format", g_strdup(text), g_free);
  gtk_progress_bar_set_fraction(bar, 0.0);
  set_progress_value(&p, 0);
}

// A record of the timer or watch form, owned by its window from here on.
Progress* owned_progress(GtkWindow* parent, int max_value, int input_fd, const std::string& title,
                         void* user_object, ProgressCancelFn on_cancel, GCallback on_destroy,
                         const char* format) {
  auto owned = std::make_unique<Progress>();
  owned->input_fd = input_fd;
  owned->user_object = user_object;
  owned->on_cancel = on_cancel;
  Progress* p = owned.release();  // freed after the window's destruction
  build_window(*p, parent, title, on_destroy, G_CALLBACK(cancel_progress));
  set_bar(*p, max_value, format);
  return p;
}

}  // namespace

Progress* create_progress(GtkWindow* parent, int max_value, int input_fd,
                          const std::string& title, void* user_object, guint interval_ms,
                          ProgressTimerFn on_timer, ProgressCancelFn on_cancel) {
  Progress* p = owned_progress(parent, max_value, input_fd, title, user_object, on_cancel,
                               G_CALLBACK(destroy_progress), "%p%%");
  p->on_timer = on_timer;
  // With interval 0 the callback runs whenever the main loop is idle, otherwise at the given
  // interval.
  p->source_id = interval_ms == 0 ? g_idle_add(timer_tick, p)
                                  : g_timeout_add(interval_ms, timer_tick, p);
  return p;
}

Progress* create_progress_io(GtkWindow* parent, int max_value, int input_fd,
                             const std::string& title, void* user_object,
                             ProgressInputFn on_input, ProgressCancelFn on_cancel) {
  Progress* p = owned_progress(parent, max_value, input_fd, title, user_object, on_cancel,
                               G_CALLBACK(destroy_progress_io), "Cycle %v of %u [%p%%]");
  p->on_input = on_input;
  GIOChannel* ch = g_io_channel_unix_new(input_fd);
  p->source_id = g_io_add_watch(ch, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), input_ready, p);
  // The watch holds its own reference to the channel, which lives until the source is removed.
  // Dropping this one does not close input_fd.
  g_io_channel_unref(ch);
  gtk_widget_realize(p->window);
  return p;
}

void set_progress_value(Progress* p, int value) {
  if (!p || !p->window) return;
  const int max = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(p->pbar), "max_value"));
  const char* fmt = static_cast<const char*>(g_object_get_data(G_OBJECT(p->pbar), "format"));
  p->value = value;
  // Value 30 of 40 gives 0.75 and, in the watch form, "Cycle 30 of 40 [75%]". Value 50 fills the
  // bar at 100% but is still printed as 50; a bound of 0 leaves the bar empty.
  const double f = max > 0 ? std::clamp(double(value) / max, 0.0, 1.0) : 0.0;
  gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(p->pbar), f);
  // GTK 2's bar formats: %v the value, %u the upper bound, %p the percentage
  std::string text;
  for (const char* c = fmt ? fmt : "%p%%"; *c; ++c) {
    // A lone percent sign at the end is copied as it is, while a doubled one comes out single
    // through the last branch.
    if (*c != '%' || !c[1]) {
      text += *c;
      continue;
    }
    ++c;
    if (*c == 'v') text += std::to_string(value);
    else if (*c == 'u') text += std::to_string(max);
    else if (*c == 'p') text += std::to_string(int(100.0 * f));
    else text += *c;
  }
  gtk_progress_bar_set_text(GTK_PROGRESS_BAR(p->pbar), text.c_str());
}

std::unique_ptr<Progress> create_simple_progress(GtkWindow* parent, int steps,
                                                 const std::string& title) {
  auto p = std::make_unique<Progress>();
  p->total = steps;
  build_window(*p, parent, title, G_CALLBACK(destroy_progress_simple),
               G_CALLBACK(cancel_progress_simple));
  return p;
}

// Without a beside window this gives the same modal, centred window as the simple form.
std::unique_ptr<Progress> create_live_progress(GtkWindow* parent, GtkWindow* beside, int steps,
                                               const std::string& title) {
  auto p = std::make_unique<Progress>();
  p->total = steps;
  build_window(*p, parent, title, G_CALLBACK(destroy_progress_simple),
               G_CALLBACK(cancel_progress_simple), beside);
  return p;
}

void show_simple_progress(Progress* p, const std::string& label) {
  // A total of zero or less would break the division below, and is also the mark of a cancel.
  if (!p || !p->window || p->total <= 0) return;
  const int done = std::clamp(p->steps_done, 0, p->total);
  const int percent = int(100.0 * done / p->total);
  char text[256];
  // The label is cut at 200 bytes to leave room for the percentage, which is rounded down: 3 of 8
  // steps shows 37%.
  std::snprintf(text, sizeof text, "%.200s %d%%", label.c_str(), percent);
  gtk_progress_bar_set_text(GTK_PROGRESS_BAR(p->pbar), text);
  gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(p->pbar), double(done) / p->total);
}

int update_simple_progress(Progress* p, const std::string& label) {
  if (!p || !p->window) return -1;
  gtk_widget_show(p->pbar);
  while (gtk_events_pending()) gtk_main_iteration();
  // The events just run may include a click on Cancel, which destroys the window.
  if (!p->window) return -1;
  if (p->steps_done < p->total) {
    show_simple_progress(p, label);
    return 0;
  }
  // Reached once steps_done equals total, as with 5 of 5: the window closes and 0 is returned, but
  // a further call finds no window and returns -1.
  gtk_widget_destroy(p->window);
  return p->total < 0 ? -1 : 0;
}

}  // namespace orvane
