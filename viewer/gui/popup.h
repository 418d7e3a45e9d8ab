// Right-button popup menus: attached to the widget that owns them, popped
// up at the pointer by a button-3 press, detached when the owner goes.
#pragma once
#include <gtk/gtk.h>

namespace orvane {

// Shows the menu for button 3 (true); other buttons pass on (false).
gboolean popup_menu_handler(GtkWidget* menu, GdkEvent* event);

// Attaches the menu to owner and pops it up on owner's button-3 presses.
void attach_popup_menu(GtkWidget* owner, GtkWidget* menu);

// The one-item "Capture" menu of a graph area; on_capture(item, widget).
GtkWidget* create_popup_capture_menu(GtkWidget* widget, GCallback on_capture);

}  // namespace orvane
