// Helpers of the builder window tests under an X server: every dialog is
// answered (and its texts kept), the main loop is run for a while or until
// a condition holds, and each test gets its own HOME, removed afterwards.
#pragma once
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "builder/gui/bwindow.h"
#include "viewer/core/config.h"
#include "viewer/gui/image.h"
#include "viewer/gui/scriptrun.h"

namespace orvane::guifix {

// "title|text" of each message box answered; for other dialogs "title|"
// and the texts of their labels and text views, joined by "|".
inline std::vector<std::string>& messages() {
  static std::vector<std::string> all;
  return all;
}

inline void collect_texts(GtkWidget* w, std::string& out) {
  if (GTK_IS_LABEL(w)) {
    out += gtk_label_get_text(GTK_LABEL(w));
    out += "|";
  } else if (GTK_IS_TEXT_VIEW(w)) {
    GtkTextBuffer* buf = gtk_text_view_get_buffer(GTK_TEXT_VIEW(w));
    GtkTextIter a, b;
    gtk_text_buffer_get_bounds(buf, &a, &b);
    gchar* t = gtk_text_buffer_get_text(buf, &a, &b, FALSE);
    out += t;
    out += "|";
    g_free(t);
  } else if (GTK_IS_CONTAINER(w) && !GTK_IS_BUTTON(w)) {
    GList* kids = gtk_container_get_children(GTK_CONTAINER(w));
    for (GList* l = kids; l; l = l->next) collect_texts(GTK_WIDGET(l->data), out);
    g_list_free(kids);
  }
}

// The texts of a dialog as it is shown (any timer may answer it).
inline gboolean dialog_mapped(GSignalInvocationHint*, guint, const GValue* params, gpointer) {
  GObject* o = static_cast<GObject*>(g_value_get_object(&params[0]));
  if (!GTK_IS_DIALOG(o)) return TRUE;
  const char* title = gtk_window_get_title(GTK_WINDOW(o));
  std::string m = std::string(title ? title : "") + "|";
  if (GTK_IS_MESSAGE_DIALOG(o)) {
    gchar* text = nullptr;
    g_object_get(o, "text", &text, nullptr);
    m += text ? text : "";
    g_free(text);
  } else {
    collect_texts(gtk_dialog_get_content_area(GTK_DIALOG(o)), m);
  }
  messages().push_back(m);
  return TRUE;
}

// The visible top-level window with this title (the last one listed), or null.
inline GtkWidget* visible_toplevel(const std::string& title) {
  GtkWidget* found = nullptr;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next) {
    const char* t = gtk_window_get_title(GTK_WINDOW(l->data));
    if (t && title == t && gtk_widget_get_visible(GTK_WIDGET(l->data))) found = GTK_WIDGET(l->data);
  }
  g_list_free(all);
  return found;
}

// Answers every dialog that shows with OK.
inline gboolean answer_dialogs(gpointer) {
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next)
    if (GTK_IS_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data)))
      gtk_dialog_response(GTK_DIALOG(l->data), GTK_RESPONSE_OK);
  g_list_free(all);
  return G_SOURCE_CONTINUE;
}

inline void pump() {
  for (int i = 0; i < 50; ++i)
    while (gtk_events_pending()) gtk_main_iteration();
}

// Runs the main loop (sleeping in it while nothing happens) for `seconds`.
inline void pump_for(double seconds) {
  bool over = false;
  const guint id = g_timeout_add(guint(seconds * 1000), +[](gpointer p) -> gboolean {
    *static_cast<bool*>(p) = true;
    return G_SOURCE_REMOVE;
  }, &over);
  while (!over) g_main_context_iteration(nullptr, TRUE);
  (void)id;
}

// Runs the main loop until the condition holds; false at the deadline (a
// stuck run).
inline bool wait_until(const std::function<bool()>& ok, double seconds = kScriptStepSeconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!ok()) {
    if (std::chrono::steady_clock::now() > end) return false;
    pump_for(0.02);
  }
  return true;
}

inline void menu_activate(BuilderWindow& b, const std::string& path) {
  gtk_menu_item_activate(GTK_MENU_ITEM(b.menu->find(path)));
  pump();
}

inline std::string tooltip_of(BuilderWindow& b, const std::string& tip) {
  GtkWidget* w = builder_button(b, tip);
  gchar* t = w ? gtk_widget_get_tooltip_text(w) : nullptr;
  std::string s = t ? t : "";
  g_free(t);
  return s;
}

// Every widget under w, in order.
inline void widgets(GtkWidget* w, std::vector<GtkWidget*>& out) {
  out.push_back(w);
  if (!GTK_IS_CONTAINER(w)) return;
  GList* kids = gtk_container_get_children(GTK_CONTAINER(w));
  for (GList* l = kids; l; l = l->next) widgets(GTK_WIDGET(l->data), out);
  g_list_free(kids);
}

// The window's pixels as the X server shows them.
inline RgbImage window_image(GtkWidget* w) {
  RgbImage img;
  GdkWindow* gw = gtk_widget_get_window(w);
  if (!gw) return img;
  const int width = gdk_window_get_width(gw), height = gdk_window_get_height(gw);
  GdkPixbuf* pb = gdk_pixbuf_get_from_window(gw, 0, 0, width, height);
  if (!pb) return img;
  img.width = width;
  img.height = height;
  const int n = gdk_pixbuf_get_n_channels(pb), stride = gdk_pixbuf_get_rowstride(pb);
  const guchar* px = gdk_pixbuf_get_pixels(pb);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) img.rgb.push_back(px[y * stride + x * n + c]);
  g_object_unref(pb);
  return img;
}

// Queues a draw of the window and runs the main loop until it has drawn
// itself, then until nothing is left to do.
inline void draw_now(GtkWidget* w) {
  bool drawn = false;
  const gulong id = g_signal_connect(w, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer p) -> gboolean {
                                       *static_cast<bool*>(p) = true;
                                       return FALSE;
                                     }),
                                     &drawn);
  gtk_widget_queue_draw(w);
  EXPECT_TRUE(wait_until([&] { return drawn; })) << "no draw";
  g_signal_handler_disconnect(w, id);
  pump();
}

// The picture `take` gives once the window w, drawn again and again, shows
// the same twice (a first draw may still change the layout).
inline RgbImage steady_image(GtkWidget* w, const std::function<RgbImage()>& take) {
  RgbImage img;
  EXPECT_TRUE(wait_until([&] {
    draw_now(w);
    RgbImage next = take();
    const bool still = next.width == img.width && next.rgb == img.rgb;
    img = std::move(next);
    return still;
  }));
  return img;
}

// A picture against its committed one (each channel within 8 on at least
// 99.5 % of the pixels); ORVANE_WRITE_PICTURES=<folder> writes it.
inline void expect_image(const RgbImage& got, const std::string& name) {
  ASSERT_GT(got.width, 0) << name;
  if (const char* dir = std::getenv("ORVANE_WRITE_PICTURES")) {
    ASSERT_TRUE(write_png(std::string(dir) + "/" + name + ".png", got));
    return;
  }
  RgbImage want;
  ASSERT_TRUE(read_png(std::string(BUILDER_TEST_DATA) + "/pictures/" + name + ".png", want)) << name;
  ASSERT_EQ(got.width, want.width) << name;
  ASSERT_EQ(got.height, want.height) << name;
  EXPECT_GE(share_within(got, want, 8), 0.995) << name;
}

// The window against its committed picture (expect_image).
inline void expect_picture(GtkWidget* w, const std::string& name) {
  gtk_window_move(GTK_WINDOW(w), 0, 0);
  // no focused entry and no selected text: the same picture in any order
  gtk_window_set_focus(GTK_WINDOW(w), nullptr);
  std::vector<GtkWidget*> all;
  widgets(w, all);
  for (GtkWidget* c : all)
    if (GTK_IS_ENTRY(c)) gtk_editable_select_region(GTK_EDITABLE(c), 0, 0);
  expect_image(steady_image(w, [w] { return window_image(w); }), name);
}

// The part of a window's picture that a widget inside it covers.
inline RgbImage widget_image(GtkWidget* window, GtkWidget* w) {
  const RgbImage all = window_image(window);
  RgbImage part;
  int x = 0, y = 0;
  if (!gtk_widget_translate_coordinates(w, window, 0, 0, &x, &y)) return part;
  part.width = std::min(gtk_widget_get_allocated_width(w), all.width - x);
  part.height = std::min(gtk_widget_get_allocated_height(w), all.height - y);
  for (int r = 0; r < part.height; ++r)
    for (int c = 0; c < part.width * 3; ++c)
      part.rgb.push_back(all.rgb[std::size_t(3 * ((y + r) * all.width + x) + c)]);
  return part;
}

class BuilderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("GDK_GL", "legacy", 0);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    // a steady text cursor: pictures do not depend on when they are taken
    g_object_set(gtk_settings_get_default(), "gtk-cursor-blink", FALSE, nullptr);
    static const guint answering = [] {
      g_type_class_ref(GTK_TYPE_WIDGET);
      g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, dialog_mapped,
                                 nullptr, nullptr);
      return g_timeout_add(50, answer_dialogs, nullptr);
    }();
    (void)answering;
    conf().options = Options{};
  }
  void SetUp() override {
    saved_ = conf();
    std::string tmpl = (std::filesystem::temp_directory_path() / "builder-ff-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    setenv("HOME", dir_.c_str(), 1);
    messages().clear();
  }
  void TearDown() override {
    if (BuilderWindow* b = builder_window(); b && b->window) {
      gtk_widget_destroy(b->window);
      b->window = nullptr;
    }
    pump();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    conf() = saved_;
  }
  BuilderWindow& open(const std::string& file) {
    if (BuilderWindow* b = builder_window(); b && b->window) {
      gtk_widget_destroy(b->window);
      b->window = nullptr;
      pump();
    }
    EXPECT_EQ(open_builder(file, 18), 1);
    pump();
    return *builder_window();
  }
  std::string dir_;
  Config saved_;
};

// The message on top of a status bar.
inline std::string field(GtkWidget* bar) {
  GtkWidget* area = gtk_statusbar_get_message_area(GTK_STATUSBAR(bar));
  GList* kids = gtk_container_get_children(GTK_CONTAINER(area));
  std::string text = kids ? gtk_label_get_text(GTK_LABEL(kids->data)) : "";
  g_list_free(kids);
  return text;
}

}  // namespace orvane::guifix
