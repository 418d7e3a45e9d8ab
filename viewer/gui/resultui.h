// Pieces the result windows share: a titled window with the program's icon,
// a graph area (GL, 2-D) and a one-column list in a scrolled window.
#pragma once
#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace orvane {

GtkWidget* result_window(const char* title, int width);
// Opens a result window centred on the screen, where GTK keeps it inside
// the monitor's work area (a window manager's own placement may put a tall
// window partly below the screen's lower edge).
void place_result_window(GtkWidget* window);
// A GL area of the given height for a 2-D graph: depth buffer, drawn on
// request, pointer and button events; fonts and graph state at realize.
GtkWidget* graph_area(int height);
// A list of rows under a column title in a scrolled window (no horizontal
// bar); *view gets the tree view, whose selection runs on_changed.
GtkWidget* row_list(const char* title, int min_width, const std::vector<std::string>& rows,
                    GCallback on_changed, GtkWidget** view);

}  // namespace orvane
