// The colour legend strip under the view: a GL area of 400 x 30 pixels,
// hidden until a painter shows it. The painter draws with the area's
// context current and its viewport set.
#pragma once
#include <gtk/gtk.h>

#include <functional>

namespace orvane {

using LegendPainter = std::function<void(int width, int height)>;

// The hidden legend area (it stays hidden through gtk_widget_show_all).
GtkWidget* create_legend_area();
// The painter of the strip; an empty one clears it to the background.
void set_legend_painter(GtkWidget* legend, LegendPainter painter);
void show_legend(GtkWidget* legend, bool on);
// Draws the strip again when it is shown.
void redraw_legend(GtkWidget* legend);

}  // namespace orvane
