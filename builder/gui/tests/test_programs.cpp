// The programs the configuration names, in the builder under an X server:
// the installed configuration's bare names found on PATH as a shell finds
// them, and every item whose program is missing either insensitive or saying
// so in a message that names the configuration key. Pictures of the deck
// submenu with and without the programs (each channel within 8 on 99.5 % of
// the pixels; ORVANE_WRITE_PICTURES=<folder> writes them instead).
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "builder/core/calcmenu.h"
#include "builder/gui/bwindow.h"
#include "builder/gui/fullrun.h"
#include "builder/gui/symrun.h"
#include "builder/gui/tests/guifix.h"
#include "tests/support/envguard.h"
#include "viewer/core/config.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

std::string read_text(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

class ProgramsTest : public guifix::BuilderTest {
 protected:
  void SetUp() override {
    guifix::BuilderTest::SetUp();
    // the installed configuration
    std::ostringstream err;
    read_conf_file(ORVANE_SOURCE_CONF_FOR_TESTS, conf(), process_env(), err);
    ASSERT_EQ(err.str(), "");
    fs::copy_file(std::string(BUILDER_TEST_DATA) + "/water.xlb", dir_ + "/water.xlb");
    std::ofstream(dir_ + "/water.ils") << "water.inp\n";
    std::ofstream(dir_ + "/water.inp") << "GEOM=XLB FILE=water.xlb\nBASIS=3-21g\nSCF\n";
    fs::create_directories(dir_ + "/bin");
    fs::create_directories(dir_ + "/elsewhere");
    // stand-ins under the installed names: each writes its folder and arguments
    for (const char* name : {"inpmaker", "XALv33"}) {
      const std::string path = dir_ + "/bin/" + name;
      const std::string args = dir_ + "/" + name + ".args";
      std::ofstream(path) << "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"$a\"; done; } > " << args
                          << ".part && mv " << args << ".part " << args << "\n";
      fs::permissions(path, fs::perms::owner_all);
    }
  }
  // The six items of the deck entry's submenu, after the menu was made again.
  std::vector<GtkWidget*> deck_items(BuilderWindow& b) {
    update_calc_menu(b);
    std::vector<GtkWidget*> items;
    if (b.calc_items.empty()) return items;
    GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(b.calc_items[0]));
    GList* kids = gtk_container_get_children(GTK_CONTAINER(sub));
    for (GList* l = kids; l; l = l->next) items.push_back(GTK_WIDGET(l->data));
    g_list_free(kids);
    return items;
  }
  // The submenu shown on its own, against its picture.
  void expect_submenu_picture(BuilderWindow& b, const std::string& name) {
    GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(b.calc_items[0]));
    gtk_menu_popup_at_widget(GTK_MENU(sub), b.window, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST,
                             nullptr);
    GtkWidget* top = gtk_widget_get_toplevel(sub);
    ASSERT_TRUE(guifix::wait_until([top] { return gtk_widget_get_mapped(top); }));
    guifix::expect_picture(top, name);
    gtk_menu_popdown(GTK_MENU(sub));
    guifix::pump();
  }
  // Runs the main loop until the stand-in has written its arguments (whole,
  // renamed into place).
  std::string args_of(const char* name) {
    const std::string f = dir_ + "/" + name + ".args";
    EXPECT_TRUE(guifix::wait_until([&] { return fs::exists(f); })) << f;
    return read_text(f);
  }
};

TEST_F(ProgramsTest, DeckItemsRunTheProgramsFoundOnPath) {
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  drvtest::EnvGuard env;
  env.set("PATH", dir_ + "/bin:" + path);
  BuilderWindow& b = open(dir_ + "/water.xlb");
  std::vector<GtkWidget*> items = deck_items(b);
  ASSERT_EQ(items.size(), 6u);
  const bool want[6] = {true, true, false, false, false, false};  // no submit tools, no output yet
  for (int k = 0; k < 6; ++k)
    EXPECT_EQ(gtk_widget_get_sensitive(items[std::size_t(k)]), want[k]) << kDeckItems[k];
  expect_submenu_picture(b, "deck_items_found");
  // Edit: the input generator on the builder file and the deck
  gtk_menu_item_activate(GTK_MENU_ITEM(items[kDeckEdit]));
  EXPECT_EQ(args_of("inpmaker"), fs::current_path().string() + "\n" + dir_ + "/water.xlb\n" + dir_ +
                                     "/water.inp\n");
  // Submit Serial Job: the main program on the deck, in the deck's folder
  const auto here = fs::current_path();
  fs::current_path(dir_ + "/elsewhere");
  gtk_menu_item_activate(GTK_MENU_ITEM(items[kDeckSerial]));
  EXPECT_EQ(args_of("XALv33"), dir_ + "\n" + dir_ + "/water.inp\n");
  fs::current_path(here);
  EXPECT_EQ(fs::current_path(), here);
}

TEST_F(ProgramsTest, MissingProgramsAreInsensitiveOrNamed) {
  drvtest::EnvGuard env;
  env.set("PATH", dir_ + "/elsewhere");
  BuilderWindow& b = open(dir_ + "/water.xlb");
  std::vector<GtkWidget*> items = deck_items(b);
  ASSERT_EQ(items.size(), 6u);
  for (int k = 0; k < 4; ++k) EXPECT_FALSE(gtk_widget_get_sensitive(items[std::size_t(k)])) << kDeckItems[k];
  expect_submenu_picture(b, "deck_items_missing");
  // the items that stay sensitive say which key names their program
  const struct {
    std::function<void()> choose;
    std::string message;
  } items_left[] = {
      {[&] { guifix::menu_activate(b, "/Calculation/New"); },
       "Orvane: New|Cannot start inpmaker!\nThe program \"inpmaker\" named by the key \"inpmaker\" in "
       "orvane.conf is not found on PATH.\n"},
      {[&] { start_full_optimization(b, 0); },
       "Orvane: Optimize|Cannot start XALv33!\nThe program \"XALv33\" named by the key \"xalserial\" in "
       "orvane.conf is not found on PATH.\n"},
      {[&] { call_symmetrizer(b, 1.0); },
       "Orvane: Symmetry|No program is configured: name one with the key \"symmetrizer\" in the $paths "
       "section of orvane.conf.\n"},
  };
  for (const auto& item : items_left) {
    guifix::messages().clear();
    item.choose();
    ASSERT_TRUE(guifix::wait_until([] { return !guifix::messages().empty(); })) << item.message;
    EXPECT_EQ(guifix::messages().back(), item.message);
  }
  EXPECT_FALSE(fs::exists(dir_ + "/inpmaker.args"));
  EXPECT_FALSE(fs::exists(dir_ + "/XALv33.args"));
}

}  // namespace
}  // namespace orvane
