#include "viewer/gui/scriptrun.h"

#include <algorithm>
#include <functional>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "viewer/gui/dialogs.h"
#include "viewer/gui/image.h"

namespace orvane {

namespace {

struct Script {
  ScriptHost host;
  std::vector<std::string> steps;
  std::size_t next = 0;
  gint64 step_start = 0;
  gint64 wait_until = 0;
  ChooseStep choose;
};

// The one call a step queued from an idle source, and whether it has begun.
struct IdleCall {
  bool queued = false, begun = false;
  std::function<void()> call;
};

IdleCall& idle_call() {
  static IdleCall c;
  return c;
}

// A picture step under way: the widget redrawn since, and whether it has.
struct Shot {
  GtkWidget* widget = nullptr;
  bool drawn = false;
};

Shot& shot() {
  static Shot s;
  return s;
}

Script& script() {
  static Script s;
  return s;
}

bool write_text(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return bool(out);
}

// The texts of the labels inside a widget, in order, one a line.
void label_texts(GtkWidget* w, std::string& out) {
  if (GTK_IS_LABEL(w)) {
    out += gtk_label_get_text(GTK_LABEL(w));
    out += '\n';
  }
  if (GTK_IS_CONTAINER(w)) {
    GList* kids = gtk_container_get_children(GTK_CONTAINER(w));
    for (GList* k = kids; k; k = k->next) label_texts(GTK_WIDGET(k->data), out);
    g_list_free(kids);
  }
}

// The labels of the buttons inside a widget, each in brackets.
void button_labels(GtkWidget* w, std::string& out) {
  if (GTK_IS_BUTTON(w)) {
    const gchar* l = gtk_button_get_label(GTK_BUTTON(w));
    out += "[" + std::string(l ? l : "") + "]\n";
    return;
  }
  if (GTK_IS_CONTAINER(w)) {
    GList* kids = gtk_container_get_children(GTK_CONTAINER(w));
    for (GList* k = kids; k; k = k->next) button_labels(GTK_WIDGET(k->data), out);
    g_list_free(kids);
  }
}

// Points the chooser at path once it has been shown for a moment; false
// until then.
bool point_chooser(GtkFileChooser* fc, const std::string& path, gint64& seen) {
  // GTK 3's path bar can abort when the folder changes while it still reads
  // the icons of the dialog's first folder: let that settle first.
  const gint64 now = g_get_monotonic_time();
  if (seen == 0) seen = now;
  if (!gtk_widget_get_mapped(GTK_WIDGET(fc)) || now - seen < 300 * 1000) return false;
  seen = 0;
  const auto slash = path.rfind('/');
  if (gtk_file_chooser_get_action(fc) == GTK_FILE_CHOOSER_ACTION_SAVE && slash != std::string::npos) {
    // A file to be written need not exist: its folder (unless shown) and its name.
    const std::string dir = path.substr(0, std::max<std::size_t>(slash, 1));
    gchar* cur = gtk_file_chooser_get_current_folder(fc);
    if (!cur || dir != cur) gtk_file_chooser_set_current_folder(fc, dir.c_str());
    g_free(cur);
    gtk_file_chooser_set_current_name(fc, path.substr(slash + 1).c_str());
  } else {
    gtk_file_chooser_set_filename(fc, path.c_str());
  }
  return true;
}

}  // namespace

bool choose_step(const std::string& path, ChooseStep& c) {
  GtkWidget* d = top_dialog();
  if (!d || !GTK_IS_FILE_CHOOSER(d)) return false;
  GtkFileChooser* fc = GTK_FILE_CHOOSER(d);
  if (!c.set) {
    c.set = point_chooser(fc, path, c.seen);
    return false;
  }
  gchar* f = gtk_file_chooser_get_filename(fc);
  const bool there = f && path == f;
  g_free(f);
  if (!there) return false;  // the chooser reports the file later
  c.set = false;
  gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_ACCEPT);
  return true;
}

namespace {

int common_step(const std::string& op, const std::string& rest) {
  Script& s = script();
  if (op == "respond") {
    GtkWidget* d = top_dialog();
    if (!d) return 0;
    gtk_dialog_response(GTK_DIALOG(d), std::atoi(rest.c_str()));
    return 1;
  }
  if (op == "choose") return choose_step(rest, s.choose) ? 1 : 0;
  if (op == "dialogtext") {
    GtkWidget* d = top_dialog();
    if (!d) return 0;
    const gchar* title = gtk_window_get_title(GTK_WINDOW(d));
    std::string text = std::string(title ? title : "") + "\n";
    if (GTK_IS_MESSAGE_DIALOG(d)) {
      gchar* t = nullptr;
      g_object_get(d, "text", &t, nullptr);
      text += std::string(t ? t : "") + "\n";
      g_free(t);
    } else {
      label_texts(gtk_dialog_get_content_area(GTK_DIALOG(d)), text);
    }
    button_labels(d, text);
    if (!write_text(rest, text)) script_fail("cannot write " + rest);
    return 1;
  }
  if (op == "shot") return drawn_shot_step(s.host.window(), rest) ? 1 : 0;
  if (op == "dialogshot") return dialog_shot_step(rest) ? 1 : 0;
  if (op == "wait") {
    const gint64 now = g_get_monotonic_time();
    if (s.wait_until == 0) s.wait_until = now + 1000 * std::atoll(rest.c_str());
    if (now < s.wait_until) return 0;
    s.wait_until = 0;
    return 1;
  }
  if (op == "quit") {
    gtk_main_quit();
    return 1;
  }
  return -1;
}

gboolean tick(gpointer) {
  Script& s = script();
  GtkWidget* w = s.host.window();
  if (!w || !gtk_widget_get_mapped(w)) return G_SOURCE_CONTINUE;
  if (s.next >= s.steps.size()) return G_SOURCE_REMOVE;
  const std::string& line = s.steps[s.next];
  const gint64 now = g_get_monotonic_time();
  if (s.step_start == 0) s.step_start = now;
  std::istringstream in(line);
  std::string op, rest;
  in >> op;
  std::getline(in >> std::ws, rest);
  // a step whose call was queued waits for it, not for what it looked up
  int r = idle_call_queued() ? int(idle_call_step({})) : s.host.step ? s.host.step(op, rest) : -1;
  if (r < 0) r = common_step(op, rest);
  if (r < 0) script_fail("unknown step: " + line);
  if (r == 0) {
    if (now - s.step_start > kScriptStepSeconds * G_USEC_PER_SEC) script_fail(step_over(line));
    return G_SOURCE_CONTINUE;
  }
  s.step_start = 0;
  ++s.next;
  return G_SOURCE_CONTINUE;  // one step a tick, so what it started can run
}

}  // namespace

// A button or motion event at (x, y) of the area's own window, delivered
// to the area.
void send_pointer_event(GtkWidget* area, GdkEventType type, int x, int y, int button, guint state) {
  GdkEvent* e = gdk_event_new(type);
  GdkWindow* win = gtk_widget_get_window(area);
  if (type == GDK_MOTION_NOTIFY) {
    e->motion.window = GDK_WINDOW(g_object_ref(win));
    e->motion.x = x;
    e->motion.y = y;
    e->motion.state = state;
    e->motion.time = GDK_CURRENT_TIME;
  } else {
    e->button.window = GDK_WINDOW(g_object_ref(win));
    e->button.x = x;
    e->button.y = y;
    e->button.button = guint(button);
    e->button.state = state;
    e->button.time = GDK_CURRENT_TIME;
  }
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(win));
  gdk_event_set_device(e, gdk_seat_get_pointer(seat));
  gtk_widget_event(area, e);
  gdk_event_free(e);
}

std::string step_over(const std::string& line) {
  return "step over " + std::to_string(int(kScriptStepSeconds)) + " s: " + line;
}

[[noreturn]] void script_fail(const std::string& why) {
  std::cerr << "test script: " << why << "\n" << std::flush;
  std::exit(3);
}

bool drawn_shot_step(GtkWidget* w, const std::string& path) {
  Shot& s = shot();
  if (!w || !gtk_widget_get_mapped(w)) return false;
  if (s.widget != w) {
    // taken on a tick after the widget has drawn itself once more
    if (!g_object_get_data(G_OBJECT(w), "script-watched")) {
      g_object_set_data(G_OBJECT(w), "script-watched", GINT_TO_POINTER(1));
      // before the widget's own handler, which may end the emission
      g_signal_connect(w, "draw", G_CALLBACK(+[](GtkWidget* d, cairo_t*, gpointer) -> gboolean {
                         if (shot().widget == d) shot().drawn = true;
                         return FALSE;
                       }),
                       nullptr);
    }
    s = {w, false};
    gtk_widget_queue_draw(w);
    return false;
  }
  if (!s.drawn) return false;
  s = {};
  if (!save_widget_png(w, path)) script_fail("cannot write " + path);
  return true;
}

bool dialog_shot_step(const std::string& path) { return drawn_shot_step(top_dialog(), path); }

bool idle_call_step(std::function<void()> call, gint priority) {
  IdleCall& c = idle_call();
  if (!c.queued) {
    c = {true, false, std::move(call)};
    g_idle_add_full(priority, +[](gpointer) -> gboolean {
      IdleCall& q = idle_call();
      q.begun = true;
      const std::function<void()> run = std::move(q.call);
      run();
      return G_SOURCE_REMOVE;
    }, nullptr, nullptr);
    return false;
  }
  if (!c.begun) return false;
  c = {};
  return true;
}

bool idle_call_queued() { return idle_call().queued; }

bool save_widget_png(GtkWidget* w, const std::string& path) {
  if (!w || !gtk_widget_get_realized(w)) return false;
  GdkWindow* win = gtk_widget_get_window(w);
  const int width = gdk_window_get_width(win), height = gdk_window_get_height(win);
  GdkPixbuf* pb = gdk_pixbuf_get_from_window(win, 0, 0, width, height);
  if (!pb) return false;
  RgbImage img;
  img.width = gdk_pixbuf_get_width(pb);
  img.height = gdk_pixbuf_get_height(pb);
  img.rgb.resize(std::size_t(img.width) * std::size_t(img.height) * 3);
  const int nch = gdk_pixbuf_get_n_channels(pb), stride = gdk_pixbuf_get_rowstride(pb);
  const guchar* px = gdk_pixbuf_read_pixels(pb);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      for (int c = 0; c < 3; ++c)
        img.rgb[(std::size_t(y) * std::size_t(img.width) + std::size_t(x)) * 3 + std::size_t(c)] =
            px[y * stride + x * nch + c];
  g_object_unref(pb);
  return write_png(path, img);
}

bool start_script(const char* variable, ScriptHost host) {
  const char* name = std::getenv(variable);
  if (!name || !*name) return true;
  std::ifstream in(name);
  if (!in) return false;
  Script& s = script();
  s.host = std::move(host);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#') s.steps.push_back(line);
  // A steady text cursor, so pictures of the window do not depend on time.
  g_object_set(gtk_settings_get_default(), "gtk-cursor-blink", FALSE, nullptr);
  g_timeout_add(50, tick, nullptr);
  return true;
}

}  // namespace orvane
