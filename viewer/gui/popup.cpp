/*
 * Ties a popup menu to its owner by signals: a press on the owner runs through popup_menu_handler,
 * the owner's destruction undoes the attachment, and the ready-made capture menu goes through the
 * same attach step.
 */
#include "viewer/gui/popup.h"

namespace orvane {

namespace {

void popup_menu_detacher(GtkWidget*, GtkMenu*) {}

gboolean owner_press(GtkWidget*, GdkEvent* e, gpointer menu) {
  return popup_menu_handler(GTK_WIDGET(menu), e);
}

// The attachment may already be gone when the owner dies, so it is looked up before detaching.
void owner_destroy(GtkWidget*, gpointer menu) {
  if (gtk_menu_get_attach_widget(GTK_MENU(menu))) gtk_menu_detach(GTK_MENU(menu));
}

}  // namespace

gboolean popup_menu_handler(GtkWidget* menu, GdkEvent* event) {
  // A double click also sends GDK_2BUTTON_PRESS, which does not match here and passes on.
  if (event->type != GDK_BUTTON_PRESS || event->button.button != 3) return FALSE;
  gtk_menu_popup_at_pointer(GTK_MENU(menu), event);
  return TRUE;
}

void attach_popup_menu(GtkWidget* owner, GtkWidget* menu) {
  gtk_menu_attach_to_widget(GTK_MENU(menu), owner, popup_menu_detacher);
  gtk_widget_add_events(owner, GDK_BUTTON_PRESS_MASK);
  g_signal_connect_object(owner, "button-press-event", G_CALLBACK(owner_press), menu,
                          GConnectFlags(0));
  // disconnected by itself should the menu go first
  g_signal_connect_object(owner, "destroy", G_CALLBACK(owner_destroy), menu, GConnectFlags(0));
  gtk_widget_show_all(menu);
}

GtkWidget* create_popup_capture_menu(GtkWidget* widget, GCallback on_capture) {
  GtkWidget* menu = gtk_menu_new();
  GtkWidget* item = gtk_menu_item_new_with_label("Capture");
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  if (on_capture) g_signal_connect(item, "activate", on_capture, widget);
  else gtk_widget_set_sensitive(item, FALSE);
  attach_popup_menu(widget, menu);
  return menu;
}

}  // namespace orvane
