// The common dialogs and the progress windows under Xvfb, driven from
// main-loop sources the way a user would answer them.
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>
#include <pango/pangofc-font.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "viewer/core/launch.h"
#include "viewer/core/config.h"
#include "viewer/core/services.h"
#include "viewer/core/tests/tmpdir.h"
#include "viewer/gui/childwatch.h"
#include "viewer/gui/cursors.h"
#include "viewer/gui/dialogs.h"
#include "viewer/gui/image.h"
#include "viewer/gui/legend.h"
#include "viewer/gui/popup.h"
#include "viewer/gui/progress.h"
#include "viewer/gui/scriptrun.h"
#include "viewer/gui/treeview.h"
#include "viewer/gui/winlayout.h"

namespace orvane {
namespace {

using testing_support::TempDir;

// Drives the GTK dialogs, progress windows, menus, cursors and fonts with the test acting as the
// user. Where a call blocks in its own main loop, a 20 ms timeout is installed first; it finds the
// top dialog, records what the test wants to see and answers it. Where a window does not block,
// the test clicks or sends the response itself, runs the loop through the fixture's helpers and
// watches weak pointers turn null. Hooks in the service table and the icon path in the config are
// replaced for one test and put back at its end.
class Widgets : public ::testing::Test {
 protected:
  // gtk_init_check returns false without a usable display instead of ending the process; a fatal
  // failure here keeps the test body from running.
  void SetUp() override { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)); }
  void TearDown() override { drain(); }
  static void drain() {
    // The loop ends only when no source is ready, so a source that is always ready, such as a
    // timer of interval 0, must be gone before this runs.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }
  // Runs the loop until the condition holds; false at the step limit.
  static bool until(const std::function<bool()>& ok) {
    const gint64 end = g_get_monotonic_time() + gint64(kScriptStepSeconds * G_USEC_PER_SEC);
    while (!ok()) {
      if (g_get_monotonic_time() > end) return false;
      // The iteration does not block and returns false when it dispatched nothing; the 1 ms sleep
      // then keeps the wait from burning a whole core.
      if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
    }
    return true;
  }
  // Runs the loop for about ms milliseconds (to see that nothing happens).
  static void spin(int ms) {
    // The monotonic clock counts microseconds, hence the factor of 1000.
    const gint64 end = g_get_monotonic_time() + 1000 * gint64(ms);
    while (g_get_monotonic_time() < end) {
      g_main_context_iteration(nullptr, FALSE);
      g_usleep(1000);
    }
  }
};

// Answers the next dialog with a response, recording its buttons and title.
struct Responder {
  // Sent to the dialog as the user's answer; -4 is GTK_RESPONSE_DELETE_EVENT, the closing of the
  // window, which is not one of the buttons.
  int response;
  std::vector<std::string> buttons;
  std::string title;
};

// Timeout callback that stays installed until a dialog is on top, then answers it once and removes
// itself. The Responder is on the caller's stack, so the caller must not return before this has
// fired.
gboolean respond(gpointer data) {
  auto* r = static_cast<Responder*>(data);
  GtkWidget* d = top_dialog();
  if (!d) return G_SOURCE_CONTINUE;
  if (const char* t = gtk_window_get_title(GTK_WINDOW(d))) r->title = t;
  // The button row is reached as the parent of one of its buttons. No button stands for -4, so the
  // Cancel button, -6, is looked up in its place.
  GtkWidget* area = gtk_widget_get_parent(
      gtk_dialog_get_widget_for_response(GTK_DIALOG(d), r->response == -4 ? -6 : r->response));
  if (area) {
    GList* kids = gtk_container_get_children(GTK_CONTAINER(area));
    for (GList* k = kids; k; k = k->next)
      if (GTK_IS_BUTTON(k->data)) r->buttons.emplace_back(gtk_button_get_label(GTK_BUTTON(k->data)));
    // Only the list's links are freed here; the buttons still belong to the dialog and the labels
    // were copied into strings.
    g_list_free(kids);
  }
  // This comes last because the answer ends the dialog's wait and its widgets may then be
  // destroyed.
  gtk_dialog_response(GTK_DIALOG(d), r->response);
  return G_SOURCE_REMOVE;
}

int g_redraws = 0;
// Takes the place of the draw_glarea service, so a test can count repaint requests without a GL
// window.
void count_redraw(Widget) { ++g_redraws; }

TEST_F(Widgets, FourButtonQuestionKeepsOrderAndAnswers) {
  struct Case {
    int response, result;
  };
  // -1 (Tidy) is an answer, not a lost dialog; the close gives -4
  const Case cases[] = {{-6, -6}, {-1, -1}, {-2, -2}, {-3, -3}, {-4, -4}};
  auto& s = builder_services();
  const auto saved = s.draw_glarea;
  s.draw_glarea = count_redraw;
  GtkWidget* parent = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  for (const Case& c : cases) {
    Responder r{c.response, {}, {}};
    g_redraws = 0;
    // The timer has to be in place before the call, since submit_again does not return until the
    // dialog is answered.
    g_timeout_add(20, respond, &r);
    EXPECT_EQ(submit_again("water", parent), c.result);
    EXPECT_EQ(r.title, "Orvane: previous job output found");
    if (c.response != -4) {
      EXPECT_EQ(r.buttons, (std::vector<std::string>{"Cancel", "Tidy", "Backup", "Restart"}));
    }
    EXPECT_EQ(g_redraws, 1);  // the covered window is repainted
  }
  // The service table is reached by reference and outlives this test, so the former hook is put
  // back for the tests that follow.
  s.draw_glarea = saved;
  gtk_widget_destroy(parent);
}

// The About box's logo: the program icon when the configuration names a
// readable one, else none (GTK's default is the theme's missing-image icon).
struct AboutLogo {
  bool shown = false;
  GtkImageType type = GTK_IMAGE_EMPTY;
  // Stays empty unless the image is stored as a named icon, so a pixbuf or an empty image passes
  // the check against "image-missing".
  std::string icon_name;
};

// Walks the widget tree depth first and records the first GtkImage it meets; the shown flag makes
// it ignore later ones. The callback captures nothing, as a C function pointer requires, so the
// result travels through the user data.
void find_logo(GtkWidget* w, AboutLogo& out) {
  if (GTK_IS_IMAGE(w) && !out.shown) {
    out.shown = true;
    out.type = gtk_image_get_storage_type(GTK_IMAGE(w));
    const gchar* name = nullptr;
    if (out.type == GTK_IMAGE_ICON_NAME) gtk_image_get_icon_name(GTK_IMAGE(w), &name, nullptr);
    // The name belongs to the image, so it is copied before the dialog can go away.
    if (name) out.icon_name = name;
  }
  if (GTK_IS_CONTAINER(w))
    gtk_container_foreach(GTK_CONTAINER(w), [](GtkWidget* c, gpointer p) {
      find_logo(c, *static_cast<AboutLogo*>(p));
    }, &out);
}

// Polls like the other responder but waits for an about dialog in particular, and reads the logo
// before closing, while the widgets still exist.
gboolean close_about(gpointer data) {
  GtkWidget* d = top_dialog();
  if (!d || !GTK_IS_ABOUT_DIALOG(d)) return G_SOURCE_CONTINUE;
  find_logo(d, *static_cast<AboutLogo*>(data));
  gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_CLOSE);
  return G_SOURCE_REMOVE;
}

TEST_F(Widgets, AboutShowsTheProgramIconOrNoLogo) {
  TempDir dir;
  const std::string icon = dir / "icon.png";
  // 4 x 4 pixels at three bytes each make the 48 values.
  ASSERT_TRUE(write_png(icon, RgbImage{4, 4, std::vector<unsigned char>(48, 200)}));
  // A reference into the shared configuration: each assignment in the loop changes what the About
  // box reads, and the saved value has to be restored.
  std::string& path = conf().icon_path;
  const std::string saved = path;
  // No path, a path to a file that does not exist and a readable PNG: only the last may give a
  // pixbuf.
  for (const std::string& p : {std::string(), dir / "none.png", icon}) {
    path = p;
    AboutLogo logo;
    g_timeout_add(20, close_about, &logo);
    show_about_window(nullptr);
    ASSERT_TRUE(logo.shown) << p;
    EXPECT_NE(logo.icon_name, "image-missing") << p;
    EXPECT_EQ(logo.type, p == icon ? GTK_IMAGE_PIXBUF : GTK_IMAGE_EMPTY) << p;
  }
  path = saved;
}

TEST_F(Widgets, UnsavedChangesQuestionOnlyForAReferencingDeck) {
  TempDir dir;
  testing_support::write_file(dir / "job.inp", " $title\n");
  // The reference to mol.xlb is in job.ils, beside job.inp and with the same stem; other.inp has
  // no such companion, so it raises no question.
  testing_support::write_file(dir / "job.ils", "mol.xlb\n");
  testing_support::write_file(dir / "other.inp", " $title\n");
  // not referenced: -1 and no dialog
  EXPECT_EQ(submit_with_unsaved_changes_dialog(dir / "other.inp", dir / "mol.xlb", nullptr), -1);
  EXPECT_EQ(top_dialog(), nullptr);
  // -9 is GTK_RESPONSE_NO, and the call must hand it back unchanged.
  Responder r{-9, {}, {}};
  g_timeout_add(20, respond, &r);
  EXPECT_EQ(submit_with_unsaved_changes_dialog(dir / "job.inp", dir / "mol.xlb", nullptr), -9);
  ASSERT_EQ(r.buttons.size(), 3u);
}

// A menu sits in a popup window of its own, so following parents from the item would end there;
// the widget the menu is attached to leads back to the main window.
TEST_F(Widgets, ToplevelThroughAPopupMenu) {
  GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* area = gtk_drawing_area_new();
  gtk_container_add(GTK_CONTAINER(box), area);
  gtk_container_add(GTK_CONTAINER(win), box);
  GtkWidget* menu = gtk_menu_new();
  GtkWidget* item = gtk_menu_item_new_with_label("Capture");
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  gtk_menu_attach_to_widget(GTK_MENU(menu), area, nullptr);
  EXPECT_EQ(get_toplevel_widget(item), win);
  EXPECT_EQ(get_toplevel_widget(area), win);
  GtkWidget* lone = gtk_label_new("x");
  // A new widget has only a floating reference and this one gets no parent; sinking it makes the
  // test the owner, so the unref below frees it.
  g_object_ref_sink(lone);
  EXPECT_EQ(get_toplevel_widget(lone), lone);
  EXPECT_EQ(get_toplevel_widget(nullptr), nullptr);
  g_object_unref(lone);
  gtk_widget_destroy(win);
}

TEST_F(Widgets, ComboShowsTheInitialOrFirstItem) {
  struct Case {
    std::vector<std::string> items;
    const char* initial;
    std::string shown;
  };
  const Case cases[] = {{{"Sybyl", "UFF"}, nullptr, "Sybyl"},
                        {{"Sybyl", "UFF"}, "UFF", "UFF"},
                        {{}, nullptr, ""}};
  for (const Case& c : cases) {
    GtkWidget* owner = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget *combo = nullptr, *entry = nullptr;
    create_combo(&combo, &entry, c.items, c.initial, owner);
    gtk_container_add(GTK_CONTAINER(owner), combo);
    // The expected text is a std::string, so this compares characters and not pointers; with no
    // items the entry must be empty.
    EXPECT_EQ(gtk_entry_get_text(GTK_ENTRY(entry)), c.shown);
    EXPECT_FALSE(gtk_editable_get_editable(GTK_EDITABLE(entry)));
    // Both widgets must also be reachable by name from the owner, not just through the two output
    // pointers.
    EXPECT_EQ(g_object_get_data(G_OBJECT(owner), "combo"), combo);
    EXPECT_EQ(g_object_get_data(G_OBJECT(owner), "combo_entry"), entry);
    gtk_widget_destroy(owner);
  }
}

TEST_F(Widgets, MessagesThatDoNotWait) {
  GtkWidget* m = quick_message_with_handle("Done.", "Symmetry", 0, nullptr);
  ASSERT_TRUE(m);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(m)), "Orvane: Symmetry");
  // GObject sets the variable to null when the object goes away, which is how the test sees the
  // destruction; the variable must stay in scope until then.
  g_object_add_weak_pointer(G_OBJECT(m), reinterpret_cast<gpointer*>(&m));
  gtk_dialog_response(GTK_DIALOG(m), GTK_RESPONSE_OK);
  drain();
  EXPECT_EQ(m, nullptr);  // any response destroys it

  struct Case {
    std::string detail;
    bool frame;
  };
  for (const Case& c : {Case{"C.3 -> C.ar\n", true}, Case{"", false}}) {
    GtkWidget* d = create_dialog_with_scroll_win("Symbols changed.", c.detail);
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(d)), "Orvane");
    // The "text" entry must be there only when there is detail to show, so an empty detail gives a
    // plain message.
    EXPECT_EQ(g_object_get_data(G_OBJECT(d), "text") != nullptr, c.frame);
    GtkWidget* ok = gtk_dialog_get_widget_for_response(GTK_DIALOG(d), GTK_RESPONSE_OK);
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(ok)), "          OK          ");
    g_object_add_weak_pointer(G_OBJECT(d), reinterpret_cast<gpointer*>(&d));
    gtk_button_clicked(GTK_BUTTON(ok));
    drain();
    EXPECT_EQ(d, nullptr);
  }
}

int g_clicks = 0;
// Adds its user data to the counter, so a total of exactly 10 shows that the handler got its own
// data and ran once.
void on_click(GtkButton*, gpointer data) { g_clicks += GPOINTER_TO_INT(data); }

TEST_F(Widgets, CallbackQuestionRunsTheButtonAndCloses) {
  // Responses are numbered from 1 over the buttons really made: "Yes" is 1, the entry with an
  // empty label makes no button and uses no number, and "No" is 2.
  GtkWidget* d = question_dialog(nullptr, "Replace?",
                                 {{"Yes", G_CALLBACK(on_click), GINT_TO_POINTER(10)},
                                  {"", nullptr, nullptr},
                                  {"No", nullptr, nullptr}});
  g_object_add_weak_pointer(G_OBJECT(d), reinterpret_cast<gpointer*>(&d));
  GtkWidget* yes = gtk_dialog_get_widget_for_response(GTK_DIALOG(d), 1);
  GtkWidget* no = gtk_dialog_get_widget_for_response(GTK_DIALOG(d), 2);
  ASSERT_TRUE(yes && no);
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(no)), "No");
  g_clicks = 0;
  gtk_button_clicked(GTK_BUTTON(yes));
  drain();
  EXPECT_EQ(g_clicks, 10);
  EXPECT_EQ(d, nullptr);
}

TEST_F(Widgets, SplashShowsForThreeSeconds) {
  TempDir dir;
  RgbImage img{8, 8, std::vector<std::uint8_t>(8 * 8 * 3, 200)};
  ASSERT_TRUE(write_png(dir / "splash.png", img));
  GtkWidget* shown = show_splash(nullptr, dir / "splash.png");
  // A picture that cannot be loaded still gives a widget, but a hidden one, and it must go away
  // like the other.
  GtkWidget* empty = show_splash(nullptr, dir / "missing.xpm");
  EXPECT_TRUE(gtk_widget_get_visible(shown));
  EXPECT_FALSE(gtk_widget_get_visible(empty));
  g_object_add_weak_pointer(G_OBJECT(shown), reinterpret_cast<gpointer*>(&shown));
  g_object_add_weak_pointer(G_OBJECT(empty), reinterpret_cast<gpointer*>(&empty));
  // 2.5 seconds is short of the three, so the splash must still exist; the wait after it covers
  // the rest.
  spin(2500);
  EXPECT_NE(shown, nullptr);
  EXPECT_TRUE(until([&] { return shown == nullptr && empty == nullptr; }));
  EXPECT_EQ(empty, nullptr);
}

TEST_F(Widgets, ZoomAnimationsDrawEveryStep) {
  ViewState v;
  v.dist = 30.0f;
  int draws = 0;
  // The box spans 11 to 13 in x, so zooming in must end with pan[0] at its middle, (11 + 13) / 2 =
  // 12.
  const float lo[3] = {11, -1, -1}, hi[3] = {13, 1, 1};
  zoom_in_animate(v, lo, hi, 45, [&] { ++draws; });
  EXPECT_EQ(draws, 100);
  EXPECT_NEAR(v.pan[0], 12.0, 1e-4);
  Molecule m;
  m.box_min[0] = m.box_min[1] = m.box_min[2] = -1;
  m.box_max[0] = m.box_max[1] = m.box_max[2] = 1;
  // The counter is not reset between the two animations, so the final number is the sum of both.
  zoom_out_animate(v, m, 45, [&] { ++draws; });
  EXPECT_NEAR(v.dist, 25.0, 1e-3);
  EXPECT_NEAR(v.pan[0], 0.0, 1e-4);
  // out from about 7.5 to 25 (more than 10): 20 steps; the pan of 12: 50
  EXPECT_EQ(draws, 100 + 20 + 50);
}

// Timer form: a counting callback.
gboolean count_tick(Progress* p) {
  ++*static_cast<int*>(p->user_object);
  // TRUE keeps the timer installed, so it goes on until closing the window removes it.
  return TRUE;
}

TEST_F(Widgets, TimerProgressRunsOnlyWhileTheWindowIsOpen) {
  int ticks = 0;
  Progress* p = create_progress(nullptr, 4, -1, "Potential", &ticks, 0, count_tick, nullptr);
  ASSERT_TRUE(p && p->window);
  // interval 0: whenever the loop is idle (a loaded machine may idle seldom)
  EXPECT_TRUE(until([&] { return ticks > 5; }));
  // 3 of the total of 4 gives the 75% that the bar must show.
  set_progress_value(p, 3);
  EXPECT_STREQ(gtk_progress_bar_get_text(GTK_PROGRESS_BAR(p->pbar)), "75%");
  // The timer writes to ticks, a local of this test, so closing the window has to remove it; the
  // spin below gives a leftover timer the chance to show itself.
  gtk_widget_destroy(p->window);
  const int at_close = ticks;
  spin(50);
  EXPECT_EQ(ticks, at_close);
}

// Watch form: reads one byte a call, ends at the end of the input.
gboolean read_byte(Progress* p, int fd, GIOCondition) {
  char c;
  // The watch fires again while data is left in the pipe, so reading one byte a call gives a
  // progress step for each byte. Once the write end is closed and the pipe is empty, read returns
  // 0 and the function falls through to the end.
  if (::read(fd, &c, 1) == 1) {
    set_progress_value(p, p->value + 1);
    static_cast<std::string*>(p->user_object)->append(
        gtk_progress_bar_get_text(GTK_PROGRESS_BAR(p->pbar))).append("\n");
    return TRUE;
  }
  // The progress is not touched after its window is destroyed, and FALSE then removes the watch.
  gtk_widget_destroy(p->window);
  return FALSE;
}

int g_cancelled = 0;
// Records 1 if the total is already 0 when the handler runs and 2 if not. The window is created
// with a total of 4, so the expected 1 shows that the cancel zeroes it before calling the handler.
void on_cancel(GtkWidget*, Progress* p) { g_cancelled = p->total == 0 ? 1 : 2; }

TEST_F(Widgets, WatchProgressReadsUntilTheEnd) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string seen;
  Progress* p = create_progress_io(nullptr, 4, fds[0], "Optimization", &seen, read_byte, nullptr);
  // The window is kept in a variable of its own, because the weak pointer needs an address that
  // does not depend on the progress object.
  GtkWidget* w = p->window;
  ASSERT_TRUE(gtk_widget_get_realized(w));
  g_object_add_weak_pointer(G_OBJECT(w), reinterpret_cast<gpointer*>(&w));
  // Two bytes fit in the pipe's buffer, so the write does not block although nobody is reading
  // yet; closing the end after it makes the reader see the end of input.
  ASSERT_EQ(::write(fds[1], "ab", 2), 2);
  ::close(fds[1]);
  EXPECT_TRUE(until([&] { return w == nullptr; }));
  // The value goes to 1 and then 2 of 4, hence 25% and 50%; the end of input adds no line.
  EXPECT_EQ(seen, "Cycle 1 of 4 [25%]\nCycle 2 of 4 [50%]\n");
  EXPECT_EQ(w, nullptr);
  ::close(fds[0]);
}

TEST_F(Widgets, CancelRunsTheCallerThenCloses) {
  int ticks = 0;
  g_cancelled = 0;
  Progress* p = create_progress(nullptr, 4, -1, "Potential", &ticks, 10, count_tick, on_cancel);
  GtkWidget* w = p->window;
  g_object_add_weak_pointer(G_OBJECT(w), reinterpret_cast<gpointer*>(&w));
  gtk_button_clicked(GTK_BUTTON(p->cancel_button));
  drain();
  EXPECT_EQ(g_cancelled, 1);
  EXPECT_EQ(w, nullptr);
  const int at_close = ticks;
  spin(40);
  EXPECT_EQ(ticks, at_close);
}

TEST_F(Widgets, LegendStaysHiddenUntilShown) {
  GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* legend = create_legend_area();
  gtk_box_pack_start(GTK_BOX(box), gtk_label_new("view"), TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(box), legend, FALSE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(win), box);
  // show_all goes down through the children, so this checks that the legend stays hidden even
  // then.
  gtk_widget_show_all(win);
  spin(50);
  EXPECT_FALSE(gtk_widget_get_visible(legend));
  int w = 0, h = 0, calls = 0;
  // The painter captures locals of this test by reference, so the window is destroyed before they
  // go out of scope.
  set_legend_painter(legend, [&](int pw, int ph) {
    w = pw;
    h = ph;
    ++calls;
  });
  EXPECT_EQ(calls, 0);  // not drawn while hidden
  show_legend(legend, true);
  EXPECT_TRUE(until([&] { return calls >= 1; }));
  EXPECT_TRUE(gtk_widget_get_visible(legend));
  EXPECT_GE(calls, 1);
  EXPECT_GE(w, 400);
  // The height is fixed at 30, while the width may grow with the window and only has a lower
  // bound.
  EXPECT_EQ(h, 30);
  show_legend(legend, false);
  EXPECT_FALSE(gtk_widget_get_visible(legend));
  gtk_widget_destroy(win);
}

TEST_F(Widgets, LowerToolbarFollowsTheWidth) {
  GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* main_box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* top_box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* handle = gtk_label_new("tools");
  gtk_box_pack_start(GTK_BOX(top_box), gtk_label_new("first"), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(top_box), gtk_label_new("second"), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(top_box), handle, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(main_box), top_box, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(win), main_box);
  // resize_window is given just the window, so it has to find the three widgets under these names.
  g_object_set_data(G_OBJECT(win), "bot_toolbar_handle", handle);
  g_object_set_data(G_OBJECT(win), "main_vbox", main_box);
  g_object_set_data(G_OBJECT(win), "top_vbox", top_box);
  // Reads the handle's index in the given box, counted from 0; -1 is left if the box does not
  // supply one.
  const auto position = [&](GtkWidget* box) {
    int at = -1;
    gtk_container_child_get(GTK_CONTAINER(box), handle, "position", &at, nullptr);
    return at;
  };
  GdkEventConfigure e{};
  struct Step {
    int width;
    GtkWidget* parent;
    int at;
  };
  // from the start width 1028: wide moves it down, narrow back to slot 1
  const Step steps[] = {{1100, top_box, 2}, {1200, main_box, 1}, {1300, main_box, 1},
                        {1000, top_box, 1}};
  // The steps build on each other: at 1100 the handle is still in slot 2, where it was packed
  // after the two labels; 1200 moves it below the top box, 1300 leaves it there, and 1000 brings
  // it back between the labels.
  for (const Step& s : steps) {
    e.width = s.width;
    // FALSE lets GTK go on with its own handling of the configure event.
    EXPECT_FALSE(resize_window(win, &e, nullptr));
    EXPECT_EQ(gtk_widget_get_parent(handle), s.parent) << s.width;
    EXPECT_EQ(position(s.parent), s.at) << s.width;
  }
  gtk_widget_destroy(win);
}

// Stores the user data on itself, so finding the area under "captured" shows both that the handler
// ran and that it received the area.
void count_capture(GtkMenuItem*, gpointer w) { g_object_set_data(G_OBJECT(w), "captured", w); }

TEST_F(Widgets, PopupOnTheRightButtonOnly) {
  GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* area = gtk_drawing_area_new();
  gtk_widget_set_size_request(area, 100, 100);
  gtk_container_add(GTK_CONTAINER(win), area);
  gtk_widget_show_all(win);
  // The event below needs the area's GdkWindow, so the test waits until the widget is mapped.
  EXPECT_TRUE(until([&] { return gtk_widget_get_mapped(area); }));
  GtkWidget* menu = create_popup_capture_menu(area, G_CALLBACK(count_capture));
  EXPECT_EQ(gtk_menu_get_attach_widget(GTK_MENU(menu)), area);
  GdkEvent* e = gdk_event_new(GDK_BUTTON_PRESS);
  // Freeing the event drops a reference on its window, so one is taken here; without it the area
  // would lose a reference it still needs.
  e->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(area)));
  e->button.x = e->button.y = 10;
  // An event made by hand names no device, so the seat's pointer is filled in as for a real click.
  gdk_event_set_device(e, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
  e->button.button = 1;
  EXPECT_FALSE(popup_menu_handler(menu, e));
  e->button.button = 3;
  EXPECT_TRUE(popup_menu_handler(menu, e));
  gdk_event_free(e);
  gtk_menu_popdown(GTK_MENU(menu));
  GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
  ASSERT_TRUE(items);
  EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(items->data)), "Capture");
  gtk_menu_item_activate(GTK_MENU_ITEM(items->data));
  g_list_free(items);
  EXPECT_EQ(g_object_get_data(G_OBJECT(area), "captured"), area);
  // The menu is not a child of the window but attached to the area inside it, so destroying the
  // window must take the menu along.
  g_object_add_weak_pointer(G_OBJECT(menu), reinterpret_cast<gpointer*>(&menu));
  gtk_widget_destroy(win);
  drain();
  EXPECT_EQ(menu, nullptr);  // gone with its owner
}

// A child writing `text` and then sleeping `sleep` seconds.
pid_t start_child(const std::string& text, int sleep, int& out) {
  int in = -1, err = -1;
  std::ostringstream msg;
  // The text is printf's format inside single quotes: a "\\n" in a case reaches the shell as
  // backslash and n and becomes a line end there. It must therefore hold no quote and no percent
  // sign.
  const pid_t pid = launch_ext_app(
      {"/bin/sh", "-c", "printf '" + text + "'; sleep " + std::to_string(sleep)}, out, in, err, msg);
  ::close(in);
  return pid;
}

TEST_F(Widgets, ChildWatchReadsLinesUntilDoneFailedOrLate) {
  struct Case {
    std::string text;
    int sleep;
    double seconds;
    WatchEnd end;
    std::vector<std::string> lines;
  };
  // The first case checks that a carriage return is dropped and that a last line without a line
  // end still arrives. In the second, "c" must not arrive after the stop line. The sleep of 30
  // seconds exceeds the time limits, so the last three cases cannot end through the child's exit.
  const Case cases[] = {
      {"a\\r\\nb\\nlast", 0, 5.0, WatchEnd::eof, {"a", "b", "last"}},
      {"a\\n* stop\\nc\\n", 30, 5.0, WatchEnd::done, {"a", "* stop"}},
      {"a\\nbad\\n", 30, 5.0, WatchEnd::failed, {"a", "bad"}},
      {"a\\n", 30, 0.3, WatchEnd::timeout, {"a"}},
  };
  for (const Case& c : cases) {
    int out = -1;
    const pid_t pid = start_child(c.text, c.sleep, out);
    ASSERT_GT(pid, 0);
    std::vector<std::string> lines;
    bool ended = false;
    WatchEnd how = WatchEnd::eof;
    watch_child_lines(
        pid, out, c.seconds,
        [&](const std::string& l) {
          lines.push_back(l);
          if (l[0] == '*') return WatchEnd::done;
          // WatchEnd::eof from this callback means keep reading: "a" goes on, "bad" ends the watch
          // as failed.
          return l == "bad" ? WatchEnd::failed : WatchEnd::eof;
        },
        [&](WatchEnd e) {
          ended = true;
          how = e;
        });
    ASSERT_TRUE(until([&] { return ended; })) << c.text;
    EXPECT_EQ(how, c.end) << c.text;
    EXPECT_EQ(lines, c.lines) << c.text;
    EXPECT_EQ(active_child_watches(), 0);
    // a failed or late child is stopped; the one that was done is let go
    if (c.end == WatchEnd::failed || c.end == WatchEnd::timeout) {
      // A stopped child takes a moment to disappear, so the loop runs until it has before the
      // check.
      until([&] { return !process_alive(pid); });
      EXPECT_EQ(process_alive(pid), 0) << c.text;
    } else if (c.sleep > 0) {
      // The watch leaves the finished case's child alone, and its sleep would otherwise outlast
      // the test.
      kill_ext_app(pid);
    }
  }
}

TEST_F(Widgets, ColumnListRowsAndSelection) {
  GtkWidget* view = create_column_list({"Mode", "Freq."}, GTK_SELECTION_SINGLE);
  // The view is never put into a container, so the test takes over the floating reference and
  // drops it at the end.
  g_object_ref_sink(view);
  EXPECT_EQ(column_list_selected(view), -1);
  column_list_append(view, {"1", "1595.3"});
  column_list_append(view, {"2", "3657.1"});
  column_list_append(view, {"3"});  // a short row leaves the rest empty
  EXPECT_EQ(column_list_rows(view), 3);
  EXPECT_EQ(column_list_text(view, 1, 1), "3657.1");
  EXPECT_EQ(column_list_text(view, 2, 1), "");
  // Row 3 is one past the last row and column 2 one past the last column; both give empty text and
  // not an error.
  EXPECT_EQ(column_list_text(view, 3, 0), "");
  EXPECT_EQ(column_list_text(view, 0, 2), "");
  column_list_select(view, 1);
  EXPECT_EQ(column_list_selected(view), 1);
  // Selecting a row that does not exist clears the selection; row 1 does not stay selected.
  column_list_select(view, 7);
  EXPECT_EQ(column_list_selected(view), -1);
  column_list_clear(view);
  EXPECT_EQ(column_list_rows(view), 0);
  const char* titles[2] = {"Mode", "Freq."};
  for (int c = 0; c < 2; ++c)
    EXPECT_STREQ(gtk_tree_view_column_get_title(gtk_tree_view_get_column(GTK_TREE_VIEW(view), c)),
                 titles[c]);
  g_object_unref(view);
}

int g_event_action = 0;
// Replaces the current_action service and ignores its arguments, so the test decides which action
// lies under the pointer.
int event_action(int, int, BModel*) { return g_event_action; }

TEST_F(Widgets, CursorsOfTheBuilderActions) {
  struct Case {
    int slot;
    GdkCursorType type;  // GDK_CURSOR_IS_PIXMAP for a drawn one
    bool none;
  };
  // Slot 12 gives no cursor at all, while 100, an unknown slot, falls back to the arrow.
  const Case cases[] = {{0, GDK_LEFT_PTR, false},     {1, GDK_CURSOR_IS_PIXMAP, false},
                        {2, GDK_QUESTION_ARROW, false}, {4, GDK_FLEUR, false},
                        {7, GDK_CROSSHAIR, false},     {15, GDK_EXCHANGE, false},
                        {35, GDK_CIRCLE, false},       {32, GDK_CURSOR_IS_PIXMAP, false},
                        {12, GDK_LEFT_PTR, true},      {100, GDK_LEFT_PTR, false}};
  for (const Case& c : cases) {
    GdkCursor* cur = cursor_of_slot(c.slot);
    if (c.none) {
      EXPECT_EQ(cur, nullptr) << c.slot;
      continue;
    }
    ASSERT_NE(cur, nullptr) << c.slot;
    EXPECT_EQ(gdk_cursor_get_cursor_type(cur), c.type) << c.slot;
  }
  EXPECT_NE(drawn_cursor("bond_rotate"), nullptr);
  EXPECT_EQ(drawn_cursor("fleur"), nullptr);

  GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // A cursor is set on the GdkWindow, which exists only once the widget is realized.
  gtk_widget_realize(win);
  GdkWindow* gw = gtk_widget_get_window(win);
  auto& s = builder_services();
  const auto saved = s.current_action;
  s.current_action = event_action;
  g_event_action = 35;
  // Mode -10 gives slot 0 although the current action is 4, -4 gives slot 4 although it is 0, 1
  // follows the current action 3, and 5 takes 35 from the hook. The pointers can be compared
  // because the same slot must return the same cursor object.
  const struct {
    int mode, current;
    GdkCursor* expect;
  } modes[] = {{-10, 4, cursor_of_slot(0)}, {-4, 0, cursor_of_slot(4)}, {1, 3, cursor_of_slot(3)},
               {5, 3, cursor_of_slot(35)}};
  for (const auto& m : modes) {
    set_cursor_icon(nullptr, gw, 0, 0, m.mode, m.current);
    EXPECT_EQ(gdk_window_get_cursor(gw), m.expect) << m.mode;
  }
  s.current_action = saved;
  gtk_widget_destroy(win);
}

// The tests' own fonts (tests/support/fonts.conf.in through the wrapper):
// the six files of fonts-dejavu-core only, whatever else the machine has,
// a font cache only in the build tree, and each name the programs use (and
// GTK's default) drawn from its file with grey antialiasing and slight
// hinting, as Pango loads it for a widget.
TEST_F(Widgets, TextInTheTestsOwnFonts) {
  const std::string dir = "/usr/share/fonts/truetype/dejavu/";
  std::set<std::string> files;
  // An empty pattern matches every font, so the list holds all that fontconfig can see.
  FcPattern* any = FcPatternCreate();
  FcObjectSet* os = FcObjectSetBuild(FC_FILE, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, any, os);
  ASSERT_NE(fonts, nullptr);
  for (int i = 0; i < fonts->nfont; ++i) {
    // The name belongs to the font set, so it is copied into the set of strings before the font
    // set is destroyed.
    FcChar8* f = nullptr;
    if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &f) == FcResultMatch)
      files.insert(reinterpret_cast<const char*>(f));
  }
  FcFontSetDestroy(fonts);
  FcObjectSetDestroy(os);
  FcPatternDestroy(any);
  std::set<std::string> want;
  for (const char* f : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf",
                        "DejaVuSansMono-Bold.ttf", "DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf"})
    want.insert(dir + f);
  EXPECT_EQ(files, want);

  std::vector<std::string> caches;
  FcStrList* cl = FcConfigGetCacheDirs(nullptr);
  while (FcChar8* c = FcStrListNext(cl)) caches.emplace_back(reinterpret_cast<const char*>(c));
  FcStrListDone(cl);
  EXPECT_EQ(caches, std::vector<std::string>{XAL_GUI_FONT_CACHE});

  gchar* gtk_font = nullptr;
  g_object_get(gtk_settings_get_default(), "gtk-font-name", &gtk_font, nullptr);
  const struct {
    std::string name, file;
  } cases[] = {{"monospace 9", "DejaVuSansMono.ttf"},  // the info panels' default
               {"Monospace Bold 12", "DejaVuSansMono-Bold.ttf"},
               {"Sans 10", "DejaVuSans.ttf"},
               {"Sans Bold 10", "DejaVuSans-Bold.ttf"},
               {"Serif 10", "DejaVuSerif.ttf"},
               {"Noto Sans Mono 9", "DejaVuSans.ttf"},  // a family not there
               {gtk_font ? gtk_font : "", "DejaVuSans.ttf"}};
  // The cases already hold a copy of the name as a std::string, so it can be freed here.
  g_free(gtk_font);
  GtkWidget* label = gtk_label_new("Aa");
  g_object_ref_sink(label);
  PangoContext* ctx = gtk_widget_get_pango_context(label);
  for (const auto& c : cases) {
    PangoFontDescription* d = pango_font_description_from_string(c.name.c_str());
    PangoFont* font = pango_context_load_font(ctx, d);
    pango_font_description_free(d);
    ASSERT_TRUE(font && PANGO_IS_FC_FONT(font)) << c.name;
    const FcPattern* m = pango_fc_font_get_pattern(PANGO_FC_FONT(font));
    FcChar8* file = nullptr;
    // The start values are ones the checks below refuse, so a property missing from the pattern
    // cannot pass by accident.
    FcBool aa = FcFalse, hinting = FcFalse;
    int style = -1, rgba = -1;
    EXPECT_EQ(FcPatternGetString(m, FC_FILE, 0, &file), FcResultMatch) << c.name;
    EXPECT_EQ(std::string(file ? reinterpret_cast<const char*>(file) : ""), dir + c.file) << c.name;
    EXPECT_EQ(FcPatternGetBool(m, FC_ANTIALIAS, 0, &aa), FcResultMatch);
    EXPECT_EQ(FcPatternGetBool(m, FC_HINTING, 0, &hinting), FcResultMatch);
    EXPECT_EQ(FcPatternGetInteger(m, FC_HINT_STYLE, 0, &style), FcResultMatch);
    EXPECT_EQ(FcPatternGetInteger(m, FC_RGBA, 0, &rgba), FcResultMatch);
    EXPECT_TRUE(aa && hinting) << c.name;
    EXPECT_EQ(style, FC_HINT_SLIGHT) << c.name;
    EXPECT_EQ(rgba, FC_RGBA_NONE) << c.name;
    // The pattern and the file name belong to the font, so it is released after the last check on
    // them.
    g_object_unref(font);
  }
  g_object_unref(label);
}

}  // namespace
}  // namespace orvane
