#include "viewer/gui/progress.h"

#include <cstdio>
#include <iostream>

#include "viewer/core/launch.h"

namespace orvane {

namespace {

void stop_child(Progress& p) {
  if (p.pid != 0) kill_ext_app(p.pid);
}

void on_destroy(GtkWidget*, gpointer data) {
  Progress& p = *static_cast<Progress*>(data);
  p.window = nullptr;
  stop_child(p);
}

void on_cancel(GtkButton*, gpointer data) {
  Progress& p = *static_cast<Progress*>(data);
  p.total = -1;
  stop_child(p);
  if (p.window) gtk_widget_destroy(p.window);
}

}  // namespace

std::unique_ptr<Progress> create_simple_progress(GtkWindow* parent, int steps,
                                                 const std::string& title) {
  auto p = std::make_unique<Progress>();
  p->total = steps;
  p->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* w = GTK_WINDOW(p->window);
  gtk_widget_set_size_request(p->window, 350, -1);
  gtk_window_set_modal(w, TRUE);
  if (parent) gtk_window_set_transient_for(w, parent);
  gtk_window_set_position(w, GTK_WIN_POS_CENTER);
  gtk_window_set_title(w, title.c_str());
  g_signal_connect(p->window, "destroy", G_CALLBACK(on_destroy), p.get());
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  p->pbar = gtk_progress_bar_new();
  gtk_progress_bar_set_show_text(GTK_PROGRESS_BAR(p->pbar), TRUE);
  gtk_progress_bar_set_text(GTK_PROGRESS_BAR(p->pbar), "0%");
  gtk_box_pack_start(GTK_BOX(box), p->pbar, TRUE, TRUE, 0);
  p->cancel_button = gtk_button_new_with_label(" Cancel ");
  gtk_widget_set_can_default(p->cancel_button, TRUE);
  gtk_box_pack_start(GTK_BOX(box), p->cancel_button, FALSE, FALSE, 0);
  g_signal_connect(p->cancel_button, "clicked", G_CALLBACK(on_cancel), p.get());
  gtk_container_add(GTK_CONTAINER(p->window), box);
  gtk_widget_grab_default(p->cancel_button);
  g_object_set_data(G_OBJECT(p->window), "progress", p.get());
  gtk_widget_show_all(p->window);
  return p;
}

int update_simple_progress(Progress* p, const std::string& label) {
  if (!p || !p->window) return -1;
  gtk_widget_show(p->pbar);
  while (gtk_events_pending()) gtk_main_iteration();
  if (!p->window) return -1;
  if (p->steps_done < p->total) {
    const int percent = int(100.0 * p->steps_done / p->total);
    char text[256];
    std::snprintf(text, sizeof text, "%.200s %d%%", label.c_str(), percent);
    gtk_progress_bar_set_text(GTK_PROGRESS_BAR(p->pbar), text);
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(p->pbar), double(p->steps_done) / p->total);
    return 0;
  }
  gtk_widget_destroy(p->window);
  return p->total < 0 ? -1 : 0;
}

}  // namespace orvane
