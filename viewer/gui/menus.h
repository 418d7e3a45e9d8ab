// GTK 3 menus from item-factory style tables: branches, items, check and
// radio items, separators, accelerators. Items are found by path with the
// mnemonic underscores removed ("/_Help/Contents" as "/Help/Contents").
#pragma once
#include <gtk/gtk.h>

#include <map>
#include <span>
#include <string>

namespace orvane {

enum class ItemKind { branch, last_branch, item, check, radio, separator };

struct MenuEntry {
  const char* path;
  const char* accel;     // "<control>O" or nullptr
  ItemKind kind;
  int action;            // handed to the callback
  const char* group;     // radio items: path of the group's first item
};

using MenuCallback = void (*)(void* data, int action, GtkWidget* item);

class MenuBar {
 public:
  // Builds the bar; activations call cb(data, action, item).
  MenuBar(std::span<const MenuEntry> entries, GtkWindow* window, MenuCallback cb, void* data);
  GtkWidget* widget() const { return bar_; }
  GtkWidget* find(const std::string& path) const;  // nullptr when absent
  void set_sensitive(const std::string& path, bool on) const;
  // Sets a check or radio item; its callback runs when the state changes.
  void set_active(const std::string& path, bool on) const;
  bool active(const std::string& path) const;
  const std::map<std::string, GtkWidget*>& items() const { return items_; }

 private:
  GtkWidget* bar_;
  std::map<std::string, GtkWidget*> items_;
};

// A path without its mnemonic underscores.
std::string strip_mnemonics(const std::string& path);

}  // namespace orvane
