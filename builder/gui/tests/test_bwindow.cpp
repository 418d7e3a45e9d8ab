// The builder window under an X server: titles, status fields, the state of
// the buttons and menus at start, the mode field, undo tooltips, saving and
// one picture per view mode against the committed ones (each channel within
// 8 on at least 99.5 % of the pixels). ORVANE_WRITE_PICTURES=<folder> writes
// the pictures instead of comparing them.
#include <gtest/gtest.h>

#include <cmath>
#include <gtk/gtk.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <functional>
#include <vector>

#include <gdk/gdkx.h>

#include "builder/core/calcmenu.h"
#include "builder/core/geomedit.h"
#include "builder/gui/bwindow.h"
#include "builder/gui/presets.h"
#include "builder/gui/jobwatch.h"
#include "builder/gui/steps.h"
#include "builder/gui/tests/bwinfix.h"
#include "builder/gui/tests/guifix.h"
#include "viewer/core/launch.h"
#include "viewer/core/services.h"
#include "viewer/core/config.h"
#include "viewer/gui/image.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
const std::string kData = BUILDER_TEST_DATA;

std::string read_text(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Answers every message box that opens (with OK unless a test asks for
// another answer), so modal dialogs end.
int g_answer = GTK_RESPONSE_OK;
std::vector<std::string> g_messages;  // "title|text" of each message box answered
gboolean answer_dialogs(gpointer) {
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next)
    if (GTK_IS_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data))) {
      if (GTK_IS_MESSAGE_DIALOG(l->data)) {
        gchar* text = nullptr;
        g_object_get(G_OBJECT(l->data), "text", &text, nullptr);
        const char* title = gtk_window_get_title(GTK_WINDOW(l->data));
        g_messages.push_back(std::string(title ? title : "") + "|" + (text ? text : ""));
        g_free(text);
      }
      gtk_dialog_response(GTK_DIALOG(l->data), g_answer);
    }
  g_list_free(all);
  return G_SOURCE_CONTINUE;
}

using testfix::pump;

using guifix::field;

class BuilderWindowTest : public testfix::BuilderWindowFixture {
 protected:
  static void SetUpTestSuite() { start_gtk(answer_dialogs); }
};

TEST_F(BuilderWindowTest, StartState) {
  BuilderWindow& b = open(dir_ + "/water.xlb");
  EXPECT_EQ(gtk_window_get_title(GTK_WINDOW(b.window)), "Orvane: " + dir_ + "/water.xlb");
  EXPECT_EQ(b.model->n_atoms, 3);
  EXPECT_EQ(field(b.status_tool), " DEFAULT ");
  EXPECT_EQ(field(b.status_mode), " RESTRICTED ");
  EXPECT_EQ(field(b.status_torsion), " Torsion: Auto ");
  EXPECT_EQ(field(b.status_select), " Selection: Auto ");
  EXPECT_EQ(field(b.status_ffld), " FF: Sybyl5.2 ");
  // Only Default pressed; the listed buttons insensitive.
  for (const char* t : {"Default", "Zoom Box", "Info", "Move", "Select", "Bond Order"})
    EXPECT_EQ(gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(builder_button(b, t))),
              std::string(t) == "Default")
        << t;
  for (const char* t : {"Snap To Plane", "Replace", "Add Valence", "Delete Valence", "Bond Order",
                        "Undo", "Redo"})
    EXPECT_FALSE(gtk_widget_get_sensitive(builder_button(b, t))) << t;
  for (const char* t : {"Default", "Select All", "Center All", "Labels"})
    EXPECT_TRUE(gtk_widget_get_sensitive(builder_button(b, t))) << t;
  EXPECT_FALSE(gtk_widget_get_sensitive(b.menu->find("/Edit/Undo")));
  EXPECT_FALSE(gtk_widget_get_sensitive(b.menu->find("/Edit/Redo")));
  EXPECT_TRUE(b.menu->active("/Display/View Mode/Ball&StickII"));
  // A tool button sets the tool and its status texts.
  gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(builder_button(b, "Bond Torsion")), TRUE);
  pump();
  EXPECT_EQ(b.state.build_mode, 9);
  EXPECT_EQ(field(b.status_tool), " BOND TORSION ");
}

TEST_F(BuilderWindowTest, TitlesOfUntitledAndLongNames) {
  {
    BuilderWindow& b = open("");
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(b.window)), "Orvane: untitled");
    EXPECT_EQ(b.model->n_atoms, 0);
    gtk_widget_destroy(b.window);
    b.window = nullptr;
  }
  {
    // "-": the builder file from standard input, an untitled model.
    std::ifstream in(dir_ + "/water.xlb", std::ios::binary);
    std::streambuf* old = std::cin.rdbuf(in.rdbuf());
    BuilderWindow& b = open("-");
    std::cin.rdbuf(old);
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(b.window)), "Orvane: untitled");
    EXPECT_EQ(b.model->n_atoms, 3);
    gtk_widget_destroy(b.window);
    b.window = nullptr;
  }
  // A name that does not exist still names the new model; 60 characters
  // show as "..." and the last 50.
  const std::string longname = dir_ + "/" + std::string(60 - dir_.size() - 5, 'n') + ".xlb";
  ASSERT_EQ(longname.size(), 60u);
  BuilderWindow& b = open(longname);
  EXPECT_EQ(gtk_window_get_title(GTK_WINDOW(b.window)), "Orvane: ..." + longname.substr(10));
  EXPECT_EQ(b.file_name, longname);
}

TEST_F(BuilderWindowTest, AnUnreadableStartFileStaysUntitled) {
  g_messages.clear();
  const std::string bad = dir_ + "/bad.xlb";
  std::ofstream(bad) << "$coord 1.0\n0 0 0 C C.3 C_3\n";  // no "$end"
  BuilderWindow& b = open(bad);
  EXPECT_EQ(b.file_name, "untitled");
  EXPECT_EQ(read_text(bad), "$coord 1.0\n0 0 0 C C.3 C_3\n");
  ASSERT_FALSE(g_messages.empty());
  EXPECT_EQ(g_messages.back(), "Orvane: Read|Unable to read the builder file\n" + bad + "\n");
}

TEST_F(BuilderWindowTest, ModeFieldClickAndUndoTooltip) {
  BuilderWindow& b = open(dir_ + "/water.xlb");
  g_messages.clear();
  build_mode_status_clicked(b);  // the message box is answered
  pump();
  EXPECT_EQ(g_messages, std::vector<std::string>{"Orvane: Unrestricted Mode|Unrestricted Mode: "
                                                 "Arbitrary bonding enabled.\nForce field "
                                                 "optimization may fail."});
  EXPECT_EQ(b.state.unrestricted, 1);
  EXPECT_EQ(field(b.status_mode), " UNRESTRICTED ");
  for (const char* t : {"Replace", "Add Valence", "Delete Valence", "Bond Order"})
    EXPECT_TRUE(gtk_widget_get_sensitive(builder_button(b, t))) << t;
  GdkRGBA bg;
  GtkStyleContext* ctx = gtk_widget_get_style_context(b.mode_box);
  GdkRGBA* got = nullptr;
  gtk_style_context_get(ctx, GTK_STATE_FLAG_NORMAL, "background-color", &got, nullptr);
  ASSERT_NE(got, nullptr);
  bg = *got;
  gdk_rgba_free(got);
  EXPECT_NEAR(bg.red, 1.0, 0.01);
  EXPECT_NEAR(bg.green, 0.4, 0.01);
  build_mode_status_clicked(b);
  pump();
  EXPECT_EQ(field(b.status_mode), " RESTRICTED ");
  EXPECT_FALSE(gtk_widget_get_sensitive(builder_button(b, "Replace")));

  // Center All records an entry: Undo names it.
  g_signal_emit_by_name(builder_button(b, "Center All"), "clicked");
  pump();
  GtkWidget* undo = builder_button(b, "Undo");
  EXPECT_TRUE(gtk_widget_get_sensitive(undo));
  gchar* tip = gtk_widget_get_tooltip_text(undo);
  EXPECT_STREQ(tip, "Undo Center All");
  g_free(tip);
  EXPECT_TRUE(gtk_widget_get_sensitive(b.menu->find("/Edit/Undo")));
}

TEST_F(BuilderWindowTest, HydrogenFillFromTheButtonAndTheMenu) {
  // Water's hydrogens made free valences come back as hydrogens at the
  // O-H length sqrt(2.74 * 1.42) bohr, once per command.
  BuilderWindow& b = open(dir_ + "/water.xlb");
  EXPECT_TRUE(gtk_widget_get_sensitive(builder_button(b, "Hydrogen Fill")));
  EXPECT_TRUE(gtk_widget_get_sensitive(b.menu->find("/Build/Hydrogen Fill")));
  for (int i = 1; i <= 2; ++i) b.model->atom_types[std::size_t(i)] = 111;
  g_signal_emit_by_name(builder_button(b, "Hydrogen Fill"), "clicked");
  pump();
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(b.model->atom_types[std::size_t(i)], 0);
    double d = 0;
    for (int c = 0; c < 3; ++c)
      d += std::pow(b.model->atom_coords[i][c] - b.model->atom_coords[0][c], 2);
    EXPECT_NEAR(std::sqrt(d), std::sqrt(2.74 * 1.42), 1e-5);
  }
  gchar* tip = gtk_widget_get_tooltip_text(builder_button(b, "Undo"));
  EXPECT_STREQ(tip, "Undo Hydrogen Fill");
  g_free(tip);
  b.model->atom_types[1] = 111;
  gtk_menu_item_activate(GTK_MENU_ITEM(b.menu->find("/Build/Hydrogen Fill")));
  pump();
  EXPECT_EQ(b.model->atom_types[1], 0);
  EXPECT_EQ(b.state.modified, 1);
}

TEST_F(BuilderWindowTest, SaveAsWritesTheBuilderFile) {
  BuilderWindow& b = open(dir_ + "/water.xlb");
  const std::string out = dir_ + "/copy.xlb";
  ASSERT_EQ(builder_save_as(b, out), 1);
  EXPECT_EQ(read_text(out), read_text(kData + "/water.xlb"));
  EXPECT_EQ(gtk_window_get_title(GTK_WINDOW(b.window)), "Orvane: " + out);
  // An export keeps the name.
  ASSERT_EQ(builder_save_as(b, dir_ + "/copy.inp"), 1);
  EXPECT_EQ(b.file_name, out);
  // A refused name: the "Save" message (answered) and nothing written.
  g_messages.clear();
  EXPECT_EQ(builder_save_as(b, dir_ + "/copy.XLB"), 0);
  EXPECT_EQ(g_messages,
            std::vector<std::string>{"Orvane: Save|Error writing to file " + dir_ + "/copy.XLB\n"});
  EXPECT_FALSE(fs::exists(dir_ + "/copy.XLB"));
}

TEST_F(BuilderWindowTest, PicturesOfTheNineViewModes) {
  BuilderWindow& b = open(dir_ + "/water.xlb");
  gtk_window_resize(GTK_WINDOW(b.window), 1028, 750);
  pump();
  const char* names[9] = {"CPK", "Stick", "Ball&Stick", "Tube", "Ball", "Ball&StickII",
                          "Carcass", "TubeII", "Ball&StickIII"};
  const char* write = std::getenv("ORVANE_WRITE_PICTURES");
  for (int mode = 0; mode < 9; ++mode) {
    b.menu->set_active(std::string("/Display/View Mode/") + names[mode], true);
    pump();
    ASSERT_EQ(b.model->build->bdisp->mol_mode, mode);
    const std::string file = "builder_water_" + std::to_string(mode) + ".png";
    const std::string shot = dir_ + "/" + file;
    ASSERT_TRUE(save_builder_png(b, shot));
    if (write) {
      fs::copy_file(shot, std::string(write) + "/" + file, fs::copy_options::overwrite_existing);
      continue;
    }
    RgbImage got, want;
    ASSERT_TRUE(read_png(shot, got));
    ASSERT_TRUE(read_png(kData + "/pictures/" + file, want)) << file;
    EXPECT_GE(share_within(got, want, 8), 0.995) << names[mode];
  }
}

TEST_F(BuilderWindowTest, ClosingAQuestionCancels) {
  BuilderWindow& b = open(dir_ + "/water.xlb");
  b.state.modified = 1;
  // The answer is no button of the question: New goes on neither way.
  gtk_menu_item_activate(GTK_MENU_ITEM(b.menu->find("/File/New")));
  pump();
  EXPECT_EQ(b.model->n_atoms, 3);
  EXPECT_EQ(b.file_name, dir_ + "/water.xlb");
  gtk_menu_item_activate(GTK_MENU_ITEM(b.menu->find("/File/Quit")));
  pump();
  EXPECT_TRUE(gtk_widget_get_visible(b.window));
  // Without changes New empties the model at once.
  b.state.modified = 0;
  gtk_menu_item_activate(GTK_MENU_ITEM(b.menu->find("/File/New")));
  pump();
  EXPECT_EQ(b.model->n_atoms, 0);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(b.window)), "Orvane: untitled");
  EXPECT_FALSE(gtk_widget_get_sensitive(b.menu->find("/Edit/Undo")));
}

TEST_F(BuilderWindowTest, SaveSettingsWritesTheSwitches) {
  BuilderWindow& b = open(dir_ + "/water.xlb");
  b.menu->set_active("/Build/Zoom Animation", false);
  gtk_menu_item_activate(GTK_MENU_ITEM(b.menu->find("/Display/Save Settings")));
  pump();
  const std::string text = read_text(dir_ + "/.orvane/orvane.conf");
  EXPECT_NE(text.find("\nzoom_anim\t0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nconnect_anim\t1\n"), std::string::npos) << text;
  conf().options.zoom_anim = 1;
}

TEST_F(BuilderWindowTest, CalculationMenuStartsDeckProgramsWithoutAShell) {
  // The input generator stand-in records its arguments, one a line.
  const std::string rec = dir_ + "/args.txt", prog = dir_ + "/inpmaker";
  std::ofstream(prog) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > " << rec << "\n";
  fs::permissions(prog, fs::perms::owner_all);
  std::ofstream(dir_ + "/water.ils") << "a.inp\nx; touch hacked.inp\n";
  conf().inpmaker_path = prog;
  BuilderWindow& b = open(dir_ + "/water.xlb");
  update_calc_menu(b);
  ASSERT_EQ(b.calc_entries.size(), 2u);
  EXPECT_TRUE(gtk_widget_get_sensitive(b.menu->find("/Calculation/New")));
  GtkWidget* second = b.calc_items[1];
  GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(second));
  GList* items = gtk_container_get_children(GTK_CONTAINER(sub));
  ASSERT_EQ(g_list_length(items), 6u);
  GtkWidget* edit = GTK_WIDGET(items->data);
  EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(edit)), "Edit");
  EXPECT_TRUE(gtk_widget_get_sensitive(edit));
  EXPECT_FALSE(gtk_widget_get_sensitive(GTK_WIDGET(g_list_nth_data(items, 1))));  // no serial program
  gtk_menu_item_activate(GTK_MENU_ITEM(edit));
  g_list_free(items);
  // the editor's stand-in records its arguments after it has started
  const std::string args = dir_ + "/water.xlb\n" + dir_ + "/x; touch hacked.inp\n";
  const gint64 end = g_get_monotonic_time() + gint64(kScriptStepSeconds * G_USEC_PER_SEC);
  while (read_text(rec) != args && g_get_monotonic_time() < end) g_usleep(20000);
  EXPECT_EQ(read_text(rec), args);
  EXPECT_FALSE(fs::exists(dir_ + "/hacked.inp"));
  EXPECT_FALSE(fs::exists("hacked.inp"));
  // Opening the menu again does not add the entries twice.
  update_calc_menu(b);
  EXPECT_EQ(b.calc_items.size(), 2u);
  conf().inpmaker_path.clear();
}

// "/Display/Options/Background": the colour follows the chooser, OK keeps
// it, Cancel puts back the colour from before.
TEST_F(BuilderWindowTest, BackgroundColourChooser) {
  BuilderWindow& b = open(dir_ + "/water.xlb");
  const RGB before = conf().builder_RGB;
  const auto choose = [&](double r, double g, double bl, int answer) {
    g_answer = answer;
    gtk_menu_item_activate(GTK_MENU_ITEM(b.menu->find("/Display/Options/Background")));
    GtkWidget* d = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* l = all; l; l = l->next)
      if (GTK_IS_COLOR_CHOOSER_DIALOG(l->data)) d = GTK_WIDGET(l->data);
    g_list_free(all);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(d)), "Background Color");
    const GdkRGBA c{r, g, bl, 1.0};
    gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(d), &c);
    EXPECT_FLOAT_EQ(conf().builder_RGB[0], float(r));  // live
    // answered by the dialog handler, which destroys the dialog
    g_object_add_weak_pointer(G_OBJECT(d), reinterpret_cast<gpointer*>(&d));
    EXPECT_TRUE(guifix::wait_until([&] { return d == nullptr; })) << "not answered";
    if (d) g_object_remove_weak_pointer(G_OBJECT(d), reinterpret_cast<gpointer*>(&d));
  };
  choose(0.25, 0.5, 0.75, GTK_RESPONSE_OK);
  EXPECT_EQ(conf().builder_RGB, (RGB{0.25f, 0.5f, 0.75f}));
  choose(1.0, 0.0, 0.0, GTK_RESPONSE_CANCEL);
  EXPECT_EQ(conf().builder_RGB, (RGB{0.25f, 0.5f, 0.75f}));
  g_answer = GTK_RESPONSE_OK;
  conf().builder_RGB = before;
}

TEST_F(BuilderWindowTest, GraphicsOptionsAndTheServiceTable) {
  BuilderWindow& b = open(dir_ + "/water.xlb");
  BuildDisp& d = *b.model->build->bdisp;
  d.sphere_quality = 40;
  b.menu->set_active("/Display/Options/Graphics", true);
  pump();
  ASSERT_NE(b.graphics_window, nullptr);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(b.graphics_window)), "Graphics Options");
  EXPECT_TRUE(gtk_widget_get_visible(b.graphics_window));
  // The scales start at their fixed values, not the model's.
  std::vector<GtkWidget*> scales;
  std::function<void(GtkWidget*)> walk = [&](GtkWidget* w) {
    if (GTK_IS_SCALE(w)) scales.push_back(w);
    if (GTK_IS_CONTAINER(w)) {
      GList* kids = gtk_container_get_children(GTK_CONTAINER(w));
      for (GList* l = kids; l; l = l->next) walk(GTK_WIDGET(l->data));
      g_list_free(kids);
    }
  };
  walk(b.graphics_window);
  ASSERT_EQ(scales.size(), 5u);
  EXPECT_EQ(gtk_range_get_value(GTK_RANGE(scales[1])), 26.0);
  gtk_range_set_value(GTK_RANGE(scales[1]), 30.0);
  EXPECT_EQ(d.sphere_quality, 30);
  gtk_range_set_value(GTK_RANGE(scales[4]), 60.0);
  EXPECT_EQ(b.view.fov, 60);
  b.menu->set_active("/Display/Options/Graphics", false);
  EXPECT_FALSE(gtk_widget_get_visible(b.graphics_window));
  gtk_widget_destroy(b.graphics_window);
  b.graphics_window = nullptr;
  // The program's table: the builder's entries are filled.
  const BuilderServices& t = builder_services();
  ASSERT_NE(t.build_molecule, nullptr);
  ASSERT_NE(t.current_action, nullptr);
  EXPECT_NE(t.create_graphics_opt_builder_window, nullptr);
  b.state.build_mode = 0;
  EXPECT_EQ(t.current_action(1, 0, b.model.get()), 30);
  EXPECT_EQ(t.current_action(1, 1, b.model.get()), 33);
  EXPECT_EQ(t.current_action(2, 4, b.model.get()), 4);
  EXPECT_EQ(t.current_action(3, 0, b.model.get()), 3);
}

using testfix::all_flags;
using testfix::run_pumping;

TEST_F(BuilderWindowTest, ToolbarClickAndAcceleratorThroughTheXServer) {
  BuilderWindow& b = open(dir_ + "/water.xlb");
  gtk_window_move(GTK_WINDOW(b.window), 0, 0);
  pump();
  GtkWidget* button = builder_button(b, "Select All");
  GtkAllocation a;
  gtk_widget_get_allocation(button, &a);
  int ox = 0, oy = 0;
  gdk_window_get_origin(gtk_widget_get_window(button), &ox, &oy);
  const std::string xid = std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(b.window)));
  const std::string x = std::to_string(ox + a.x + a.width / 2), y = std::to_string(oy + a.y + a.height / 2);
  ASSERT_EQ(run_pumping({XDOTOOL, "windowfocus", "--sync", xid, "mousemove", "--sync", x, y,
                         "click", "1"}),
            0);
  EXPECT_EQ(all_flags(*b.model), "111");
  // "/Edit/Select None" by its accelerator, Ctrl+N.
  ASSERT_EQ(run_pumping({XDOTOOL, "windowfocus", "--sync", xid, "key", "--clearmodifiers",
                         "ctrl+n"}),
            0);
  EXPECT_EQ(all_flags(*b.model), "000");
}

// The lower toolbar moves into the main box above the coordinate row at
// 1158 pixels and more, and back above the status row when narrower.
TEST_F(BuilderWindowTest, LowerToolbarFollowsTheWindowWidth) {
  BuilderWindow& b = open(dir_ + "/water.xlb");
  auto data = [&](const char* key) {
    return static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(b.window), key));
  };
  GtkWidget* handle = data("bot_toolbar_handle");
  GtkWidget* main_box = data("main_vbox");
  GtkWidget* top_box = data("top_vbox");
  ASSERT_TRUE(handle && main_box && top_box && data("top_hbox"));
  GtkWidget* coords = gtk_widget_get_parent(
      static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(b.glarea), "Xentry")));
  auto position = [](GtkWidget* box, GtkWidget* child) {
    GList* kids = gtk_container_get_children(GTK_CONTAINER(box));
    const int at = g_list_index(kids, child);
    g_list_free(kids);
    return at;
  };
  auto width_to = [&](int w, GtkWidget* parent) {
    gtk_window_resize(GTK_WINDOW(b.window), w, 750);
    const gint64 end = g_get_monotonic_time() + gint64(kScriptStepSeconds * G_USEC_PER_SEC);
    while (gtk_widget_get_parent(handle) != parent && g_get_monotonic_time() < end)
      gtk_main_iteration_do(FALSE) || (g_usleep(2000), true);
    return gtk_widget_get_parent(handle) == parent;
  };
  EXPECT_EQ(gtk_widget_get_parent(handle), top_box);
  struct Case { int width; GtkWidget* parent; };
  for (const Case& c : {Case{1158, main_box}, Case{1300, main_box}, Case{1157, top_box},
                        Case{1200, main_box}, Case{1028, top_box}}) {
    ASSERT_TRUE(width_to(c.width, c.parent)) << c.width;
    pump();
    EXPECT_EQ(gtk_widget_get_parent(handle), c.parent) << c.width;
    if (c.parent == main_box) {
      // below the drawing area's frame, above the coordinate row
      GtkAllocation frame, bar, row;
      gtk_widget_get_allocation(gtk_widget_get_parent(b.glarea), &frame);
      gtk_widget_get_allocation(handle, &bar);
      gtk_widget_get_allocation(coords, &row);
      EXPECT_GE(bar.y, frame.y + frame.height) << c.width;
      EXPECT_LE(bar.y + bar.height, row.y) << c.width;
      EXPECT_GE(position(main_box, coords), 0);
    } else {
      EXPECT_EQ(position(top_box, handle), 1) << c.width;  // above the status row
    }
  }
}

// A widget below w whose label is text (buttons and labels), or none.
GtkWidget* find_labelled(GtkWidget* w, const std::string& text) {
  if (GTK_IS_BUTTON(w) && gtk_button_get_label(GTK_BUTTON(w)) &&
      text == gtk_button_get_label(GTK_BUTTON(w)))
    return w;
  if (!GTK_IS_CONTAINER(w)) return nullptr;
  GList* kids = gtk_container_get_children(GTK_CONTAINER(w));
  GtkWidget* found = nullptr;
  for (GList* k = kids; k && !found; k = k->next) found = find_labelled(GTK_WIDGET(k->data), text);
  g_list_free(kids);
  return found;
}

GtkWidget* toplevel_titled(const std::string& title) {
  GList* all = gtk_window_list_toplevels();
  GtkWidget* found = nullptr;
  for (GList* l = all; l; l = l->next) {
    const char* t = gtk_window_get_title(GTK_WINDOW(l->data));
    if (t && title == t) found = GTK_WIDGET(l->data);
  }
  g_list_free(all);
  return found;
}

// "/Display/Capture/Movie" shows the Frame Capture window; with Max Frames 3
// recording writes orvane00000.jpg to orvane00002.jpg from the drawing
// area's frames, then stops and releases Record.
TEST_F(BuilderWindowTest, MovieCaptureWritesMaxFramesFrames) {
  const std::string frames = dir_ + "/frames";
  fs::create_directory(frames);
  conf().record_dir_path = frames;
  BuilderWindow& b = open(dir_ + "/water.xlb");
  EXPECT_TRUE(gtk_widget_get_sensitive(b.menu->find("/Display/Capture/Screen Shot")));
  GtkWidget* win = toplevel_titled("Frame Capture");
  ASSERT_NE(win, nullptr);
  EXPECT_FALSE(gtk_widget_get_visible(win));
  b.menu->set_active("/Display/Capture/Movie", true);
  pump();
  EXPECT_TRUE(gtk_widget_get_visible(win));
  b.model->view->max_frames = 3;
  GtkWidget* record = find_labelled(win, " Record ");
  ASSERT_NE(record, nullptr);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(record), TRUE);
  EXPECT_EQ(b.model->view->recording, 1);
  // each redraw records a frame once drawn, up to Max Frames
  for (int k = 0; k < 6 && b.model->view->recording; ++k) {
    const int had = b.model->view->frames_recorded;
    builder_redraw(b);
    ASSERT_TRUE(guifix::wait_until(
        [&] { return b.model->view->frames_recorded > had || !b.model->view->recording; }));
  }
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(frames)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"orvane00000.jpg", "orvane00001.jpg",
                                             "orvane00002.jpg"}));
  EXPECT_EQ(b.model->view->recording, 0);
  EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(record)));
  // the frames are JPEG pictures of the drawing area, whole multiples of 16
  GdkPixbuf* pic = gdk_pixbuf_new_from_file((frames + "/orvane00000.jpg").c_str(), nullptr);
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(pic) % 16, 0);
  EXPECT_GT(gdk_pixbuf_get_width(pic), 300);
  g_object_unref(pic);
  // Close unticks the menu item, which hides the window.
  gtk_button_clicked(GTK_BUTTON(find_labelled(win, "Close")));
  pump();
  EXPECT_FALSE(b.menu->active("/Display/Capture/Movie"));
  EXPECT_FALSE(gtk_widget_get_visible(win));
  conf().record_dir_path.clear();
}

// The splash: "splash.xpm" of the building-blocks folder shown in a
// borderless popup at start; none without the picture. The popups are seen
// as they are shown: the splash's timer may take it down before open returns
// on a slow machine.
TEST_F(BuilderWindowTest, SplashFromTheBuildingBlocksFolder) {
  std::vector<std::pair<int, int>> shown;  // the pictures of the popups shown
  const guint show = g_signal_lookup("show", GTK_TYPE_WIDGET);
  const gulong hook = g_signal_add_emission_hook(
      show, 0,
      +[](GSignalInvocationHint*, guint, const GValue* args, gpointer data) -> gboolean {
        GtkWidget* w = GTK_WIDGET(g_value_get_object(&args[0]));
        GtkWidget* child = GTK_IS_WINDOW(w) ? gtk_bin_get_child(GTK_BIN(w)) : nullptr;
        if (child && GTK_IS_IMAGE(child) && gtk_window_get_window_type(GTK_WINDOW(w)) == GTK_WINDOW_POPUP)
          if (GdkPixbuf* p = gtk_image_get_pixbuf(GTK_IMAGE(child)))
            static_cast<std::vector<std::pair<int, int>>*>(data)->emplace_back(gdk_pixbuf_get_width(p),
                                                                                gdk_pixbuf_get_height(p));
        return TRUE;
      },
      &shown, nullptr);
  conf().basic_blocks_path = dir_ + "/nothing";  // no picture there: no splash
  open(dir_ + "/water.xlb");
  EXPECT_TRUE(shown.empty());
  gtk_widget_destroy(builder_window()->window);
  builder_window()->window = nullptr;
  std::ofstream(dir_ + "/splash.xpm") << "/* XPM */\nstatic char* s[] = {\n\"5 3 1 1\",\n"
                                         "\"a c #FF0000\",\n\"aaaaa\",\n\"aaaaa\",\n\"aaaaa\"};\n";
  conf().basic_blocks_path = dir_;
  open(dir_ + "/water.xlb");
  g_signal_remove_emission_hook(show, hook);
  conf().basic_blocks_path.clear();
  EXPECT_EQ(shown, (std::vector<std::pair<int, int>>{{5, 3}}));
}

// The info text under the drawing area: hidden at start; "/Window/Info",
// the "Info Window" toggle and the "Info" tool show it and keep each other in
// step; showing it asks the service table for the text.
TEST_F(BuilderWindowTest, InfoTextFollowsItsMenuItemAndButtons) {
  static int updates = 0;
  updates = 0;
  auto& services = builder_services();
  const auto old_update = services.binfo_win_update;
  services.binfo_win_update = [](void*, int, Widget) { ++updates; };
  BuilderWindow& b = open(dir_ + "/water.xlb");
  auto* text = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(b.window), "info_text"));
  ASSERT_NE(text, nullptr);
  ASSERT_TRUE(GTK_IS_TEXT_VIEW(text));
  GtkWidget* box = gtk_widget_get_parent(text);
  GtkWidget* toggle = builder_button(b, "Info Window");
  auto state = [&] {
    return std::string(gtk_widget_get_visible(box) ? "shown" : "hidden") +
           (b.menu->active("/Window/Info") ? " item" : "") +
           (gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(toggle)) ? " toggle" : "");
  };
  EXPECT_EQ(state(), "hidden");
  EXPECT_TRUE(gtk_widget_get_sensitive(toggle));
  EXPECT_TRUE(gtk_widget_get_sensitive(b.menu->find("/Window/Info")));
  PangoFontDescription* fd = nullptr;
  gtk_style_context_get(gtk_widget_get_style_context(text), GTK_STATE_FLAG_NORMAL, "font", &fd,
                        nullptr);
  ASSERT_NE(fd, nullptr);
  EXPECT_STREQ(pango_font_description_get_family(fd), "monospace");
  EXPECT_EQ(pango_font_description_get_size(fd), 9 * PANGO_SCALE);
  pango_font_description_free(fd);

  struct Step {
    std::function<void()> act;
    const char* want;
    int updates;
  };
  const std::vector<Step> steps = {
      {[&] { b.menu->set_active("/Window/Info", true); }, "shown item toggle", 1},
      {[&] { gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(toggle), FALSE); }, "hidden", 1},
      {[&] { gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(toggle), TRUE); },
       "shown item toggle", 2},
      {[&] { b.menu->set_active("/Window/Info", false); }, "hidden", 2},
      {[&] {
         gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(builder_button(b, "Info")), TRUE);
       },
       "shown item toggle", 3},
  };
  for (std::size_t k = 0; k < steps.size(); ++k) {
    steps[k].act();
    pump();
    EXPECT_EQ(state(), steps[k].want) << "step " << k;
    EXPECT_EQ(updates, steps[k].updates) << "step " << k;
  }
  EXPECT_EQ(b.state.build_mode, 2);
  GtkAllocation a;
  gtk_widget_get_allocation(box, &a);
  EXPECT_GE(a.height, 80);
  services.binfo_win_update = old_update;
}

TEST_F(BuilderWindowTest, OpeningAMoleculeThatIsNoBuilderFile) {
  fs::copy_file(std::string(ORVANE_VIEWER_TEST_DATA) + "/water.xlr", dir_ + "/job.xlr");
  BuilderWindow& b = open("");
  // Cancel (any answer but the new file) keeps the model.
  EXPECT_EQ(open_builder_path(b, dir_ + "/job.xlr"), 1);
  EXPECT_EQ(b.model->n_atoms, 0);
  g_answer = kAnswerNewFile;
  EXPECT_EQ(open_builder_path(b, dir_ + "/job.xlr"), 1);
  g_answer = GTK_RESPONSE_OK;
  EXPECT_EQ(b.model->n_atoms, 3);
  EXPECT_EQ(b.file_name, dir_ + "/job.xlb");
  EXPECT_FALSE(fs::exists(dir_ + "/job.xlb"));  // not written until saved
  EXPECT_FALSE(gtk_widget_get_sensitive(b.menu->find("/Edit/Undo")));
  // Nothing readable: 0, so the dialog would open again; the box says why.
  std::ofstream(dir_ + "/junk.mol2") << "@<TRIPOS>MOLECULE\n";
  g_messages.clear();
  EXPECT_EQ(open_builder_path(b, dir_ + "/junk.mol2"), 0);
  EXPECT_EQ(b.model->n_atoms, 3);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].rfind("Orvane: Read|Unable to extract any geometry from file \n" + dir_ +
                                    "/junk.mol2\nunknown file kind \"mol2\" (xlr, xlb, xlf",
                                0),
            0u)
      << g_messages[0];
}

// A stand-in program: a shell script at path.
void script(const std::string& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body;
  fs::permissions(path, fs::perms::owner_all);
}

// "New Orvane file" names the model after the file but writes nothing: the
// model counts as unsaved, so "/Calculation/New" first saves it (the Save As
// offers the name in its folder) and then starts the input generator on it;
// the generator's failure is shown with what it wrote.
TEST_F(BuilderWindowTest, AnImportedMoleculeIsSavedBeforeTheInputGenerator) {
  fs::copy_file(std::string(ORVANE_VIEWER_TEST_DATA) + "/water.xlr", dir_ + "/job.xlr");
  const std::string inpmaker_before = conf().inpmaker_path;
  BuilderWindow& b = open("");
  g_answer = kAnswerNewFile;
  EXPECT_EQ(open_builder_path(b, dir_ + "/job.xlr"), 1);
  EXPECT_EQ(b.file_name, dir_ + "/job.xlb");
  EXPECT_EQ(b.state.modified, 1);
  EXPECT_FALSE(fs::exists(dir_ + "/job.xlb"));
  const std::string args = dir_ + "/args.txt";
  conf().inpmaker_path = dir_ + "/inpmaker";
  script(conf().inpmaker_path, "for a in \"$@\"; do echo \"$a\"; done > " + args + ".part && mv " + args +
                                   ".part " + args + "\n");
  g_answer = GTK_RESPONSE_ACCEPT;  // the Save As as offered
  guifix::menu_activate(b, "/Calculation/New");
  EXPECT_TRUE(fs::exists(dir_ + "/job.xlb"));
  EXPECT_EQ(b.state.modified, 0);
  ASSERT_TRUE(guifix::wait_until([&] { return fs::exists(args) && active_program_watches() == 0; }));
  EXPECT_EQ(read_text(args), dir_ + "/job.xlb\n");
  // A generator that refuses the file: its words in a message.
  script(conf().inpmaker_path,
         "echo \"Unable to open $1 file.\" >&2\necho \"Cannot read the $1 file!\"\nexit 1\n");
  g_answer = GTK_RESPONSE_OK;
  g_messages.clear();
  guifix::menu_activate(b, "/Calculation/New");
  ASSERT_TRUE(guifix::wait_until([] { return !g_messages.empty(); }));
  EXPECT_EQ(g_messages, std::vector<std::string>{"Orvane: New|" + conf().inpmaker_path +
                                                 " ended with exit status 1:\n\nUnable to open " + dir_ +
                                                 "/job.xlb file.\nCannot read the " + dir_ + "/job.xlb file!\n"});
  EXPECT_EQ(active_program_watches(), 0);
  conf().inpmaker_path = inpmaker_before;
}

// The builder file's Save As offers a model named relative to the working
// folder in that folder, not in the last folder of the file dialogs.
TEST_F(BuilderWindowTest, SaveAsOffersTheModelsOwnFolder) {
  fs::create_directory(dir_ + "/sub");
  fs::copy_file(dir_ + "/water.xlb", dir_ + "/sub/water.xlb");
  const auto here = fs::current_path();
  fs::current_path(dir_ + "/sub");
  BuilderWindow& b = open("water.xlb");
  guifix::menu_activate(b, "/Build/Center All");
  const std::string before = read_text("water.xlb");
  g_answer = GTK_RESPONSE_ACCEPT;  // the name as offered, replacing the file
  guifix::menu_activate(b, "/File/Save As...");
  g_answer = GTK_RESPONSE_OK;
  fs::current_path(here);
  EXPECT_EQ(b.state.modified, 0);
  EXPECT_NE(read_text(dir_ + "/sub/water.xlb"), before);
  EXPECT_EQ(read_text(dir_ + "/water.xlb"), before);
}

// File/Open and New leave nothing of the old model's picks: the X, Y, Z
// fields back at "0.0", the Info list of the new model; Save As of an
// untitled model offers its name in the current folder.
TEST_F(BuilderWindowTest, OpenClearsPicksAndUntitledSavesHere) {
  fs::copy_file(dir_ + "/water.xlb", dir_ + "/other.xlb");
  BuilderWindow& b = open(dir_ + "/water.xlb");
  auto entry = [&](const char* key) {
    return std::string(gtk_entry_get_text(GTK_ENTRY(g_object_get_data(G_OBJECT(b.glarea), key))));
  };
  auto* text = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(b.window), "info_text"));
  ASSERT_NE(text, nullptr);
  auto info = [&] {
    GtkTextBuffer* buf = gtk_text_view_get_buffer(GTK_TEXT_VIEW(text));
    GtkTextIter a, z;
    gtk_text_buffer_get_bounds(buf, &a, &z);
    gchar* t = gtk_text_buffer_get_text(buf, &a, &z, FALSE);
    std::string r = t;
    g_free(t);
    return r;
  };
  show_coordinates(b, b.glarea, 1, nullptr);
  b.model->sel_atoms[0] = 1;
  binfo_win_update(b);
  const std::string picked = info();
  ASSERT_NE(entry("Xentry") + entry("Yentry") + entry("Zentry"), "0.00.00.0");
  EXPECT_EQ(open_builder_path(b, dir_ + "/other.xlb"), 1);
  pump();
  for (const char* key : {"Xentry", "Yentry", "Zentry"}) EXPECT_EQ(entry(key), "0.0") << key;
  EXPECT_EQ(b.coords_atom, -1);
  EXPECT_EQ(info(), binfo_text(*b.model));
  EXPECT_NE(info(), picked);

  const auto here = fs::current_path();
  fs::create_directory(dir_ + "/here");
  fs::current_path(dir_ + "/here");
  guifix::menu_activate(b, "/File/New");
  g_answer = GTK_RESPONSE_ACCEPT;  // the name as offered
  guifix::menu_activate(b, "/File/Save As...");
  g_answer = GTK_RESPONSE_OK;
  fs::current_path(here);
  EXPECT_TRUE(fs::exists(dir_ + "/here/untitled.xlb"));
}

// A serial job is reaped when it ends and its end shown in the status line,
// a failure also in a message with its status.
TEST_F(BuilderWindowTest, SerialJobsAreReapedAndTheirEndShown) {
  std::ofstream(dir_ + "/water.ils") << "water.inp\n";
  std::ofstream(dir_ + "/water.inp") << "GEOM=XLB FILE=water.xlb\nOPTI\n";
  const std::string serial_before = conf().xalserial_path;
  conf().xalserial_path = dir_ + "/serial";
  BuilderWindow& b = open(dir_ + "/water.xlb");
  struct Case {
    const char* body;
    std::string status;
    std::vector<std::string> messages;
  };
  const std::string deck = dir_ + "/water.inp";
  // the box gives the job's own stop message: its standard error, else its .err
  const Case cases[] = {
      {"exit 9\n", "Serial job " + deck + " failed (exit status 9)",
       {"Orvane: XAL Job error|Error during execution of XAL Job\n" + deck + "\n(exit status 9)"}},
      {"echo ' Requested Charge/Multiplicity Impossible in this Molecule' >&2\nexit 1\n",
       "Serial job " + deck + " failed (exit status 1)",
       {"Orvane: XAL Job error|Error during execution of XAL Job\n" + deck +
        "\n(exit status 1)\n\n Requested Charge/Multiplicity Impossible in this Molecule\n"}},
      {"echo ' From the err file' > water.err\nexit 2\n", "Serial job " + deck + " failed (exit status 2)",
       {"Orvane: XAL Job error|Error during execution of XAL Job\n" + deck +
        "\n(exit status 2)\n\n From the err file\n"}},
      {"exit 0\n", "Serial job " + deck + " finished (exit status 0)", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    script(conf().xalserial_path, c.body);
    update_calc_menu(b);
    ASSERT_EQ(b.calc_items.size(), 1u);
    GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(b.calc_items[0]));
    GList* kids = gtk_container_get_children(GTK_CONTAINER(sub));
    GtkWidget* serial = GTK_WIDGET(g_list_nth_data(kids, kDeckSerial));
    g_list_free(kids);
    g_messages.clear();
    gtk_menu_item_activate(GTK_MENU_ITEM(serial));
    const pid_t pid = b.serial_pid;
    ASSERT_GT(pid, 0);
    EXPECT_EQ(field(b.status_bar), "Serial job " + deck + " running");
    ASSERT_TRUE(guifix::wait_until([&] { return b.serial_pid == -1 && g_messages.size() == c.messages.size(); }));
    EXPECT_EQ(field(b.status_bar), c.status);
    EXPECT_EQ(g_messages, c.messages);
    errno = 0;
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);  // reaped: no zombie left
    EXPECT_EQ(errno, ECHILD);
    fs::remove(dir_ + "/water.err");
  }
  conf().xalserial_path = serial_before;
}

// The X, Y, Z entries follow the atom they show when an optimisation (or
// any other step) moves it.
TEST_F(BuilderWindowTest, CoordinateEntriesFollowTheirAtom) {
  BuilderWindow& b = open(dir_ + "/water.xlb");
  auto entry = [&](const char* key) {
    return std::string(gtk_entry_get_text(GTK_ENTRY(g_object_get_data(G_OBJECT(b.glarea), key))));
  };
  show_coordinates(b, b.glarea, 1, nullptr);
  EXPECT_EQ(entry("Xentry"), "0.757 ");
  b.model->atom_coords[1][0] = 2.0 / 0.52917706;
  builder_atoms_moved(b);
  EXPECT_EQ(entry("Xentry"), "2.000 ");
  EXPECT_EQ(entry("Yentry"), "-0.469");
}

TEST(BuilderProgram, StereoHasNoVisual) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const char* argv[] = {ORVANE_PROGRAM, "--build", "--stereo", nullptr};
    execv(ORVANE_PROGRAM, const_cast<char* const*>(argv));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// A deck saved while the builder is open (its name added to the deck list):
// the Calculation menu opens at its full height, every entry in view,
// the first time and the next.
TEST_F(BuilderWindowTest, CalculationMenuOpensWithEveryEntryInView) {
  BuilderWindow& b = open(dir_ + "/water.xlb");
  pump();
  std::ofstream(dir_ + "/water.ils") << "a.inp\nb.inp\n";
  GtkWidget* bar = b.menu->widget();
  GtkWidget* calc = b.menu->find("/Calculation");
  GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(calc));
  for (int round = 0; round < 2; ++round) {
    gtk_menu_shell_select_item(GTK_MENU_SHELL(bar), calc);
    pump();
    ASSERT_TRUE(gtk_widget_get_mapped(sub)) << round;
    EXPECT_EQ(b.calc_items.size(), 2u) << round;
    int least = 0, natural = 0;
    gtk_widget_get_preferred_height(sub, &least, &natural);
    EXPECT_GE(gtk_widget_get_allocated_height(sub), natural) << round;
    gtk_menu_shell_deactivate(GTK_MENU_SHELL(bar));
    pump();
  }
}

}  // namespace
}  // namespace orvane
