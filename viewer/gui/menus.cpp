/*
 * Turns a flat table of menu entries into a GTK menu bar and keeps a map from path to widget for
 * later lookups. Each entry is hung under the submenu named by the front part of its path, so a
 * branch must precede its items in the table. Activations pass through a Hook to the single
 * callback. State changes made through set_active take the same route as clicks by the user.
 */
#include "viewer/gui/menus.h"

#include <memory>
#include <vector>

namespace orvane {

namespace {

// One per item, check or radio entry; the signal connection owns it and free_hook deletes it when
// the connection goes.
struct Hook {
  MenuCallback cb;
  void* data;
  int action;
  ItemKind kind;
};

void on_activate(GtkMenuItem* item, gpointer p) {
  const Hook* h = static_cast<const Hook*>(p);
  // a radio item reports both the item left and the item chosen: only the
  // chosen one calls back
  if (h->kind == ItemKind::radio && !gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item)))
    return;
  h->cb(h->data, h->action, GTK_WIDGET(item));
}

void free_hook(gpointer p, GClosure*) { delete static_cast<Hook*>(p); }

// "/Help/Contents" gives "/Help"; "/Help" gives an empty string, which means the bar itself.
std::string parent_of(const std::string& path) {
  const auto s = path.rfind('/');
  return s == 0 || s == std::string::npos ? std::string() : path.substr(0, s);
}

std::string label_of(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

std::string strip_mnemonics(const std::string& path) {
  std::string s;
  for (char c : path)
    if (c != '_') s += c;
  return s;
}

MenuBar::MenuBar(std::span<const MenuEntry> entries, GtkWindow* window, MenuCallback cb,
                 void* data) {
  bar_ = gtk_menu_bar_new();
  GtkAccelGroup* accel = gtk_accel_group_new();
  gtk_window_add_accel_group(window, accel);
  std::map<std::string, GtkWidget*> submenus;  // branch path (stripped) -> GtkMenu
  std::map<std::string, GSList*> groups;
  for (const MenuEntry& e : entries) {
    // Lookups use the stripped path while the label keeps its underscore: "/_File/_Open" is filed
    // as "/File/Open" under "/File" and labelled "_Open".
    const std::string path = strip_mnemonics(e.path);
    const std::string parent = parent_of(path);
    GtkWidget* shell = parent.empty() ? bar_ : nullptr;
    if (!shell) {
      auto it = submenus.find(parent);
      if (it == submenus.end()) continue;  // a branch comes before its items
      shell = it->second;
    }
    const std::string label = label_of(e.path);  // keeps the mnemonic
    GtkWidget* w = nullptr;
    switch (e.kind) {
      case ItemKind::branch:
      case ItemKind::last_branch: {
        w = gtk_menu_item_new_with_mnemonic(label.c_str());
        GtkWidget* sub = gtk_menu_new();
        gtk_menu_set_accel_group(GTK_MENU(sub), accel);
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(w), sub);
        submenus[path] = sub;
        break;
      }
      case ItemKind::separator: w = gtk_separator_menu_item_new(); break;
      case ItemKind::item: w = gtk_menu_item_new_with_mnemonic(label.c_str()); break;
      case ItemKind::check: w = gtk_check_menu_item_new_with_mnemonic(label.c_str()); break;
      case ItemKind::radio: {
        // The first item of a group names no group and is filed under its own path, which the
        // later items then refer to.
        const std::string g = e.group ? strip_mnemonics(e.group) : path;
        GSList* grp = groups.count(g) ? groups[g] : nullptr;
        w = gtk_radio_menu_item_new_with_mnemonic(grp, label.c_str());
        // Adding an item changes the head of GTK's group list, so the head is stored anew for the
        // next item.
        groups[g] = gtk_radio_menu_item_get_group(GTK_RADIO_MENU_ITEM(w));
        break;
      }
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(shell), w);
    // Separators cannot be looked up, and of several entries with the same path the first is the
    // one found.
    if (e.kind != ItemKind::separator && !items_.count(path)) items_[path] = w;
    if (e.kind == ItemKind::item || e.kind == ItemKind::check || e.kind == ItemKind::radio) {
      auto* h = new Hook{cb, data, e.action, e.kind};
      g_signal_connect_data(w, "activate", G_CALLBACK(on_activate), h, free_hook,
                            GConnectFlags(0));
    }
    if (e.accel) {
      guint key = 0;
      GdkModifierType mods{};
      gtk_accelerator_parse(e.accel, &key, &mods);
      // The key is 0 when the text cannot be parsed; the item then has no accelerator.
      if (key) gtk_widget_add_accelerator(w, "activate", accel, key, mods, GTK_ACCEL_VISIBLE);
    }
  }
  // The window holds its own reference to the group.
  g_object_unref(accel);
}

GtkWidget* MenuBar::find(const std::string& path) const {
  auto it = items_.find(strip_mnemonics(path));
  return it == items_.end() ? nullptr : it->second;
}

void MenuBar::set_sensitive(const std::string& path, bool on) const {
  if (GtkWidget* w = find(path)) gtk_widget_set_sensitive(w, on);
}

void MenuBar::set_active(const std::string& path, bool on) const {
  GtkWidget* w = find(path);
  // GTK emits "activate" when this changes the state, so the menu callback can run before the call
  // returns.
  if (w && GTK_IS_CHECK_MENU_ITEM(w)) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(w), on);
}

bool MenuBar::active(const std::string& path) const {
  GtkWidget* w = find(path);
  return w && GTK_IS_CHECK_MENU_ITEM(w) && gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(w));
}

}  // namespace orvane
