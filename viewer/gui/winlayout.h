// The builder window's lower toolbar follows the window width: below 1158
// pixels it moves into the top box, at 1158 and more back into the main box.
// A window without those boxes (the viewer's) only records its width.
#pragma once
#include <gtk/gtk.h>

namespace orvane {

// "configure-event" handler of the viewer and builder windows; the window
// data "bot_toolbar_handle", "main_vbox" and "top_vbox" name the widgets.
gboolean resize_window(GtkWidget* window, GdkEventConfigure* e, gpointer);

}  // namespace orvane
