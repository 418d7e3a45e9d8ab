/*
 * Builds the shared pieces of the result windows and returns each as a plain widget for the caller
 * to pack and show. A graph area sets up its GL state only once it is realized, and a list passes
 * selection changes on to the caller's handler.
 */
#include "viewer/gui/dialogs.h"
#include "viewer/gui/resultui.h"

#include "viewer/core/config.h"
#include "viewer/gui/draw.h"
#include "viewer/gui/gl.h"
#include "viewer/gui/treeview.h"

namespace orvane {

GtkWidget* result_window(const char* title, int width) {
  GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(w), title);
  gtk_widget_set_size_request(w, width, -1);
  set_program_icon(w);
  place_result_window(w);
  return w;
}

void place_result_window(GtkWidget* window) {
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
}

GtkWidget* graph_area(int height) {
  GtkWidget* a = gtk_gl_area_new();
  gtk_gl_area_set_has_depth_buffer(GTK_GL_AREA(a), TRUE);
  // With auto render off, a plain redraw shows the last frame again; new graph data appears only
  // after gtk_gl_area_queue_render.
  gtk_gl_area_set_auto_render(GTK_GL_AREA(a), FALSE);
  gtk_widget_set_size_request(a, -1, height);
  gtk_widget_add_events(a, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK |
                               GDK_BUTTON_RELEASE_MASK);
  g_signal_connect(a, "realize", G_CALLBACK(+[](GtkGLArea* g, gpointer) {
                     gtk_gl_area_make_current(g);
                     // If the context could not be made there is nothing current for the two GL
                     // calls below to act on.
                     if (gtk_gl_area_get_error(g)) return;
                     init_fonts();
                     initgl_graphs();
                   }),
                   nullptr);
  return a;
}

GtkWidget* row_list(const char* title, int min_width, const std::vector<std::string>& rows,
                    GCallback on_changed, GtkWidget** view) {
  *view = create_column_list({title}, GTK_SELECTION_SINGLE);
  for (const std::string& r : rows) column_list_append(*view, {r});
  gtk_tree_view_column_set_min_width(gtk_tree_view_get_column(GTK_TREE_VIEW(*view), 0), min_width);
  // Connected after the rows are in, so the handler cannot run while the list is being filled. It
  // gets null as user data.
  g_signal_connect(gtk_tree_view_get_selection(GTK_TREE_VIEW(*view)), "changed", on_changed, nullptr);
  GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  gtk_container_add(GTK_CONTAINER(scroll), *view);
  return scroll;
}

}  // namespace orvane
