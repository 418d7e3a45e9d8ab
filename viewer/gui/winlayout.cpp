/*
 * Moves the toolbar handle between two boxes when a configure event brings a new width, comparing
 * it with the width of the previous event.
 */
#include "viewer/gui/winlayout.h"

#include "viewer/calc/motion.h"

namespace orvane {

gboolean resize_window(GtkWidget* window, GdkEventConfigure* e, gpointer) {
  static int last_width = 1028;  // process-wide, as the windows share it
  const int w = e->width;
  auto* handle = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window), "bot_toolbar_handle"));
  auto* main_box = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window), "main_vbox"));
  auto* top_box = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window), "top_vbox"));
  if (handle && main_box && top_box) {
    const int move = lower_toolbar_move(w, last_width);
    GtkWidget* from = move == 1 ? main_box : top_box;
    GtkWidget* to = move == 1 ? top_box : main_box;
    // The parent check skips a handle that is already in its target box.
    if (move != 0 && gtk_widget_get_parent(handle) == from) {
      // Removal drops the box's reference; without this extra one the handle could be destroyed
      // before it is packed again.
      g_object_ref(handle);
      gtk_container_remove(GTK_CONTAINER(from), handle);
      gtk_box_pack_start(GTK_BOX(to), handle, FALSE, FALSE, 0);
      if (move == 1) gtk_box_reorder_child(GTK_BOX(to), handle, 1);
      g_object_unref(handle);
    }
  }
  last_width = w;
  // FALSE lets other handlers of the event run.
  return FALSE;
}

}  // namespace orvane
