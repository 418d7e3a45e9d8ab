// The right-button menus of eight toolbar buttons: radio items choosing a
// variant of the button's tool or command. Each creating function takes
// the owning tool button; button 3 opens the menu, other buttons pass on.
#pragma once
#include <gtk/gtk.h>

namespace orvane {

GtkWidget* create_popup_hide_menu(GtkWidget* button);
GtkWidget* create_popup_move_menu(GtkWidget* button);
GtkWidget* create_popup_select_menu(GtkWidget* button);
GtkWidget* create_popup_bond_rotation_menu(GtkWidget* button);
GtkWidget* create_popup_bond_order_menu(GtkWidget* button);
GtkWidget* create_popup_optimize_menu(GtkWidget* button);
GtkWidget* create_popup_center_menu(GtkWidget* button);
GtkWidget* create_popup_facefront_menu(GtkWidget* button);

// Attaches the eight menus to their buttons of the builder window.
void create_builder_popups();

}  // namespace orvane
