/*
 * Builds radio menus for eight toolbar buttons and turns a chosen item into a builder setting.
 * radio_menu hands each item its index, so the order of the labels decides the stored value. A
 * handler first asks chosen() and then writes its setting; those for hiding, moving, selecting and
 * bonds also click the owning button, while the optimize, center and face-front ones only store.
 * The builder window must exist before any of this runs, because bw() dereferences its pointer.
 */
#include "builder/gui/popups.h"

#include <string>
#include <vector>

#include "builder/core/select.h"
#include "builder/gui/bwindow.h"
#include "viewer/gui/popup.h"

namespace orvane {

namespace {

BuilderWindow& bw() { return *builder_window(); }

// A left click on the owning tool button: its tool is selected as usual.
void click_owner(GtkMenuItem* item, const char* key) {
  // The item keeps the tool button as a plain pointer, without a reference. The click goes to the
  // button inside it when there is one, because that is the widget that takes the presses.
  auto* owner = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(item), key));
  if (!owner) return;
  if (GtkWidget* inner = gtk_bin_get_child(GTK_BIN(owner)); GTK_IS_BUTTON(inner))
    gtk_button_clicked(GTK_BUTTON(inner));
  else
    g_signal_emit_by_name(owner, "clicked");
}

// Choosing a radio item also activates the one that loses its mark; this test lets only the newly
// marked item act.
bool chosen(GtkMenuItem* item) {
  return gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item)) != 0;
}

void hide_changed(GtkMenuItem* item, gpointer index) {
  if (!chosen(item)) return;
  bw().state.hide_style = GPOINTER_TO_INT(index);
  builder_redraw(bw());
  click_owner(item, "tlb_hide");
}

// Move and Select: the variant, the owner clicked, then the tool of the
// variant (plain or other) and the status line.
void tool_variant(GtkMenuItem* item, gpointer index, int BuildState::*field, int plain, int other) {
  if (!chosen(item)) return;
  BuilderWindow& b = bw();
  b.state.*field = GPOINTER_TO_INT(index);
  click_owner(item, "tlb_select");
  // Set after the click, so that the variant's mode stands whatever mode the click selects. For
  // Move, index 0 gives 4 and index 1 gives 25.
  b.state.build_mode = b.state.*field ? other : plain;
  set_status_message(b);
}

void move_changed(GtkMenuItem* item, gpointer index) {
  tool_variant(item, index, &BuildState::move_to, 4, 25);
}

void select_changed(GtkMenuItem* item, gpointer index) {
  tool_variant(item, index, &BuildState::select_segment, 5, 24);
}

void bond_rotation_changed(GtkMenuItem* item, gpointer index) {
  if (!chosen(item)) return;
  BuilderWindow& b = bw();
  const int v = GPOINTER_TO_INT(index);
  const bool changed = v != b.state.rotate_section;
  b.state.rotate_section = v;
  // Runs only when the choice differs and a bond is picked, and after rotate_section is written,
  // so that select_atoms gets the new value.
  if (changed && b.state.rotation_bond >= 0) select_atoms(*b.model, b.state, 3);
  click_owner(item, "tlb_bond_rot");
}

void bond_order_changed(GtkMenuItem* item, gpointer index) {
  if (!chosen(item)) return;
  // One less than the index: "Progressive" is -1, "Single" 0, "Aromatic" 4.
  bw().state.bond_order_choice = GPOINTER_TO_INT(index) - 1;
  click_owner(item, "tlb_bond_order");
}

void optimize_changed(GtkMenuItem* item, gpointer index) {
  if (chosen(item)) bdisp(bw()).opt_type = GPOINTER_TO_INT(index);
}

void center_changed(GtkMenuItem* item, gpointer index) {
  if (chosen(item)) bdisp(bw()).center_method = GPOINTER_TO_INT(index);
}

void facefront_changed(GtkMenuItem* item, gpointer index) {
  if (chosen(item) && bw().model->view) bw().model->view->face_front = GPOINTER_TO_INT(index);
}

// A menu of radio items in one group; `active` marks the initial item, `key`
// (when given) stores the owning button on every item.
GtkWidget* radio_menu(GtkWidget* button, const std::vector<const char*>& labels, int active,
                      const char* key, GCallback handler) {
  GtkWidget* menu = gtk_menu_new();
  GSList* group = nullptr;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    GtkWidget* item = gtk_radio_menu_item_new_with_label(group, labels[i]);
    group = gtk_radio_menu_item_get_group(GTK_RADIO_MENU_ITEM(item));
    // The mark is set before this item's handler is connected, so the initial choice runs no
    // command. With active 1, marking item 1 unmarks item 0, whose handler is already connected;
    // chosen() is false there and nothing happens.
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), int(i) == active);
    if (key) g_object_set_data(G_OBJECT(item), key, button);
    g_signal_connect(item, "activate", handler, GINT_TO_POINTER(int(i)));
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    gtk_widget_show(item);
  }
  // the tool button's own button takes the presses
  GtkWidget* owner = GTK_IS_BIN(button) && gtk_bin_get_child(GTK_BIN(button))
                         ? gtk_bin_get_child(GTK_BIN(button))
                         : button;
  attach_popup_menu(owner, menu);
  return menu;
}

}  // namespace

GtkWidget* create_popup_hide_menu(GtkWidget* button) {
  // The labels' order gives hide_style, from 0 for "Skeleton" to 3 for "Tube".
  return radio_menu(button, {"Skeleton", "Transparent", "Invisible", "Tube"}, 0, "tlb_hide",
                    G_CALLBACK(hide_changed));
}

GtkWidget* create_popup_move_menu(GtkWidget* button) {
  // The key is the same as in the Select menu, but each item holds its own menu's button, so the
  // two do not mix.
  return radio_menu(button, {"Freehand", "To coordinates"}, 0, "tlb_select",
                    G_CALLBACK(move_changed));
}

GtkWidget* create_popup_select_menu(GtkWidget* button) {
  return radio_menu(button, {"Box", "Segment"}, 0, "tlb_select", G_CALLBACK(select_changed));
}

GtkWidget* create_popup_bond_rotation_menu(GtkWidget* button) {
  return radio_menu(button, {"Smaller Sec.", "Larger Sec."}, 0, "tlb_bond_rot",
                    G_CALLBACK(bond_rotation_changed));
}

GtkWidget* create_popup_bond_order_menu(GtkWidget* button) {
  return radio_menu(button, {"Progressive", "Single", "Double", "Triple", "Amide", "Aromatic"}, 0,
                    "tlb_bond_order", G_CALLBACK(bond_order_changed));
}

GtkWidget* create_popup_optimize_menu(GtkWidget* button) {
  // opt_type is read once, when the menu is made; a later change made elsewhere does not move the
  // mark.
  return radio_menu(button, {"Quick", "Full"}, bdisp(bw()).opt_type, "tlb_optimize",
                    G_CALLBACK(optimize_changed));
}

GtkWidget* create_popup_center_menu(GtkWidget* button) {
  return radio_menu(button, {"Geometry", "Mass", "Charge"}, bdisp(bw()).center_method, nullptr,
                    G_CALLBACK(center_changed));
}

GtkWidget* create_popup_facefront_menu(GtkWidget* button) {
  // Without a view the menu starts at index 0, "Z-Axis".
  const int axis = bw().model->view ? bw().model->view->face_front : 0;
  return radio_menu(button, {"Z-Axis", "Y-Axis", "X-Axis"}, axis, nullptr,
                    G_CALLBACK(facefront_changed));
}

void create_builder_popups() {
  BuilderWindow& b = bw();
  struct Entry {
    const char* tooltip;
    GtkWidget* (*make)(GtkWidget*);
  };
  // A button that the toolbar does not have is skipped, along with its menu.
  for (const Entry& e : {Entry{"Hide Nonessential", create_popup_hide_menu},
                         Entry{"Move", create_popup_move_menu},
                         Entry{"Select", create_popup_select_menu},
                         Entry{"Rotate About a Bond", create_popup_bond_rotation_menu},
                         Entry{"Bond Order", create_popup_bond_order_menu},
                         Entry{"Optimize", create_popup_optimize_menu},
                         Entry{"Center All", create_popup_center_menu},
                         Entry{"Face Front", create_popup_facefront_menu}})
    if (GtkWidget* w = builder_button(b, e.tooltip)) e.make(w);
}

}  // namespace orvane
