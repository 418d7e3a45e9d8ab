#include "viewer/testscript.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "viewer/core/services.h"
#include "viewer/gui/dialogs.h"
#include "viewer/gui/gl.h"
#include "viewer/gui/image.h"
#include "viewer/gui/menus.h"
#include "viewer/gui/offscreen.h"
#include "viewer/gui/progress.h"
#include "viewer/resultsteps.h"
#include "viewer/gui/scriptrun.h"
#include "viewer/window.h"

namespace orvane {

namespace {

struct Script {
  std::vector<std::string> steps;
  std::size_t next = 0;
  gint64 step_start = 0;
  gint64 wait_until = 0;
  ChooseStep choose;
  std::string dialog_kind, dialog_file;
  std::string orb_step;  // an orbital-window step run from an idle source
  int orb_pending = 0;    // such steps running
  int dialogs = 0;         // "dialog" runs under way
  int frames = 0;         // frames the view has drawn since the window was shown
  int frames_goal = -1;   // of a "frames" step under way
};

Script g_script;
GtkWidget* g_area = nullptr;  // the area of a "seg" step in place of the builder's

// The window the steps act on: the viewer's, or the builder's (the
// top-level window with "build_glarea"; its menus under "item_factory").
struct Target {
  GtkWidget* window = nullptr;
  GtkWidget* glarea = nullptr;
  const MenuBar* menu = nullptr;
  ViewerWindow* viewer = nullptr;  // none in the builder
};

Target target() {
  Target t;
  if (ViewerWindow* v = viewer(); v && v->window) {
    t = {v->window, v->glarea, v->menu.get(), v};
    return t;
  }
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next)
    if (auto* area = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(l->data), "build_glarea"))) {
      t.window = GTK_WIDGET(l->data);
      t.glarea = g_area ? g_area : area;
      t.menu = static_cast<const MenuBar*>(g_object_get_data(G_OBJECT(l->data), "item_factory"));
    }
  g_list_free(all);
  return t;
}

// The builder's drawing area drawn now by its own handler, as PNG.
bool builder_png(const Target& t, const std::string& path) {
  GtkGLArea* a = GTK_GL_AREA(t.glarea);
  gtk_gl_area_make_current(a);
  if (gtk_gl_area_get_error(a)) return false;
  gtk_gl_area_attach_buffers(a);
  gboolean handled = FALSE;
  g_signal_emit_by_name(a, "render", gtk_gl_area_get_context(a), &handled);
  glFinish();
  const int s = gtk_widget_get_scale_factor(t.glarea);
  const int w = gtk_widget_get_allocated_width(t.glarea) * s;
  const int h = gtk_widget_get_allocated_height(t.glarea) * s;
  return write_png(path, RgbImage{w, h, read_rgb_pixels(w, h)});
}

std::string status_text(GtkWidget* bar) {
  if (!bar || !GTK_IS_STATUSBAR(bar)) return {};
  GList* kids = gtk_container_get_children(GTK_CONTAINER(gtk_statusbar_get_message_area(GTK_STATUSBAR(bar))));
  std::string text = kids && GTK_IS_LABEL(kids->data) ? gtk_label_get_text(GTK_LABEL(kids->data)) : "";
  g_list_free(kids);
  return text;
}

// The builder's title and its six status fields, one a line.
std::string builder_report(const Target& t) {
  std::string r = std::string("title: ") + gtk_window_get_title(GTK_WINDOW(t.window)) + "\n";
  for (const char* key : {"status_tool", "status_bar", "status_mode", "status_torsion",
                          "status_select", "status_ffld"})
    r += std::string(key) + ": " +
         status_text(static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(t.window), key))) + "\n";
  return r;
}

[[noreturn]] void fail(const std::string& why) { script_fail(why); }

// The item of a popup menu at a label path ("Spin/X-axis").
GtkWidget* popup_item(GtkWidget* menu, const std::string& path) {
  std::istringstream parts(path);
  std::string label;
  GtkWidget* item = nullptr;
  while (menu && std::getline(parts, label, '/')) {
    item = nullptr;
    GList* kids = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* k = kids; k; k = k->next)
      if (GTK_IS_MENU_ITEM(k->data) && gtk_menu_item_get_label(GTK_MENU_ITEM(k->data)) &&
          label == gtk_menu_item_get_label(GTK_MENU_ITEM(k->data)))
        item = GTK_WIDGET(k->data);
    g_list_free(kids);
    if (!item) return nullptr;
    menu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item));
  }
  return item;
}

void send_button(GtkWidget* area, GdkEventType type, int x, int y, int button, guint state) {
  send_pointer_event(area, type, x, y, button, state);
}

void send_motion(GtkWidget* area, int x, int y, guint state) {
  send_pointer_event(area, GDK_MOTION_NOTIFY, x, y, 0, state);
}

bool write_text(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return bool(out);
}

bool write_text(const std::string& path, const std::string& text);

// Runs the dialog a "dialog" step asked for and writes what it returned.
gboolean run_dialog(gpointer) {
  ++g_script.dialogs;
  GtkWindow* parent = GTK_WINDOW(target().window);
  std::ostringstream r;
  if (g_script.dialog_kind == "progress") {
    // ten steps of a slow loop: per update the step, the bar and the result
    auto p = create_simple_progress(parent, 10, "Progress");
    for (int k = 1; k <= 10; ++k) {
      g_usleep(50000);
      p->steps_done = k;
      const int res = update_simple_progress(p.get(), "Step");
      r << k << " " << (p->window ? gtk_progress_bar_get_text(GTK_PROGRESS_BAR(p->pbar)) : "closed")
        << " " << res << "\n";
      if (res < 0) break;
    }
  } else if (g_script.dialog_kind == "question") {
    r << "result " << question_dialog_2b(parent, "Go on?", "Yes", 1, "No", 2) << "\n";
  } else {
    double xyz[3] = {-1, -1, -1};
    const int res = coordinates_dialog(parent, xyz);
    r.precision(12);
    r << "result " << res << "\n" << xyz[0] << " " << xyz[1] << " " << xyz[2] << "\n";
  }
  write_text(g_script.dialog_file, r.str());
  --g_script.dialogs;
  return G_SOURCE_REMOVE;
}

// Runs an orbital-window step that may compute ("row", "scale", "press").
gboolean run_orb_step(gpointer) {
  ViewerWindow* v = viewer();
  std::istringstream in(g_script.orb_step);
  std::string sub, which;
  in >> sub;
  bool ok = false;
  if (sub == "row") {
    int n = -1;
    in >> n;
    ok = orb_select_row(v->orbitals.get(), n);
  } else if (sub == "scale") {
    double value = -1;
    in >> which >> value;
    ok = orb_set_scale(v->orbitals.get(), which, value);
  } else if (sub == "press") {
    in >> which;
    ok = orb_press(v->orbitals.get(), which);
  } else if (sub == "click" || sub == "zoom") {  // click <x> <y>; zoom <x> <y1> <y2>
    GtkWidget* area = orbital_diagram_area(v->orbitals.get());
    int x = -1, y = -1, y2 = -1;
    in >> x >> y >> y2;
    ok = area && gtk_widget_get_realized(area) && x >= 0;
    if (ok && sub == "click") {
      send_button(area, GDK_BUTTON_PRESS, x, y, 1, 0);
      send_button(area, GDK_BUTTON_RELEASE, x, y, 1, GDK_BUTTON1_MASK);
    } else if (ok) {
      send_button(area, GDK_BUTTON_PRESS, x, y, 2, 0);
      send_motion(area, x, y2, GDK_BUTTON2_MASK);
      send_button(area, GDK_BUTTON_RELEASE, x, y2, 2, GDK_BUTTON2_MASK);
    }
  }
  if (!ok) fail("orb " + g_script.orb_step);
  --g_script.orb_pending;
  return G_SOURCE_REMOVE;
}

// One step; false while it waits (it runs again on the next tick).
bool run_step(const std::string& line) {
  const Target t = target();
  ViewerWindow* v = t.viewer;
  std::istringstream in(line);
  std::string op;
  in >> op;
  std::string rest;
  std::getline(in >> std::ws, rest);
  // the steps on atoms, the view's popup and the result windows are the viewer's
  const bool viewer_only = op == "orb" || op == "popup" || op == "flick" || op == "atoms" ||
                           ((op == "click" || op == "dclick" || op == "drag") &&
                            rest.starts_with("atom "));
  if (!v && viewer_only) fail("not in the builder: " + line);
  if (!v && builder_services().script_step) {
    std::string why;
    const int r = builder_services().script_step(op, rest, why);
    if (!why.empty()) fail(why);
    if (r >= 0) return r == 1;
  }
  if (op == "seg") {  // seg click|drag|png <...>, seg report <file>: the segment area
    auto* area = t.window ? static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(t.window), "seg_glarea"))
                          : nullptr;
    if (v || !area) fail("no segment area: " + line);
    if (rest.starts_with("report ")) {
      const char* text = static_cast<const char*>(g_object_get_data(G_OBJECT(area), "state_text"));
      if (!write_text(rest.substr(7), text ? text : "")) fail("cannot write " + rest);
      return true;
    }
    g_area = area;
    const bool done = run_step(rest);
    g_area = nullptr;
    return done;
  }
  if (op == "menu") {
    GtkWidget* item = t.menu ? t.menu->find(rest) : nullptr;
    if (!item) fail("no menu item " + rest);
    return idle_call_step([item] { gtk_menu_item_activate(GTK_MENU_ITEM(item)); });
  }
  if (op == "until") {  // until <text>: the window's report holds the text
    return (v ? window_report(*v) : builder_report(t)).find(rest) != std::string::npos;
  }
  if (op == "exists") return g_file_test(rest.c_str(), G_FILE_TEST_EXISTS);  // exists <file>
  if (op == "frames") {  // frames <n>: the view has drawn n more frames
    if (g_script.frames_goal < 0) g_script.frames_goal = g_script.frames + std::atoi(rest.c_str());
    if (g_script.frames < g_script.frames_goal) return false;
    g_script.frames_goal = -1;
    return true;
  }
  if (op == "orb") {  // orb row <n> | scale <which> <v> | press <which> | report|png <file> | done
    if (!v->orbitals) return false;  // until the window is made
    std::istringstream o(rest);
    std::string sub, arg;
    o >> sub >> arg;
    if (sub == "done") return g_script.orb_pending == 0 && !orb_computing(v->orbitals.get());
    if (sub == "until") {  // orb until <text>: the orbital window's report holds the text
      const std::string text = rest.substr(rest.find("until") + 6);
      return orbital_window_report(v->orbitals.get()).find(text) != std::string::npos;
    }
    if (sub == "where") {  // orb where <row> <file>: the row's middle on the screen
      int x = 0, y = 0;
      std::string out;
      o >> out;
      if (!orb_row_screen_point(v->orbitals.get(), std::atoi(arg.c_str()), x, y)) return false;
      if (!write_text(out, std::to_string(x) + " " + std::to_string(y) + "\n")) fail("cannot write " + out);
      return true;
    }
    if (sub == "report") {
      if (!write_text(arg, orbital_window_report(v->orbitals.get()))) fail("cannot write " + arg);
      return true;
    }
    if (sub == "png") {
      if (!orbital_diagram_png(v->orbitals.get(), arg)) fail("cannot write " + arg);
      return true;
    }
    g_script.orb_step = rest;
    return idle_call_step([] {
      ++g_script.orb_pending;
      run_orb_step(nullptr);
    });
  }
  if (op == "click" || op == "dclick") {
    int x = 0, y = 0;
    if (rest.starts_with("atom ")) {
      if (!atom_window_position(*v, std::atoi(rest.c_str() + 5) - 1, x, y)) fail("no " + rest);
    } else {
      std::istringstream(rest) >> x >> y;
    }
    send_button(t.glarea, GDK_BUTTON_PRESS, x, y, 1, 0);
    if (op == "dclick") {
      send_button(t.glarea, GDK_BUTTON_RELEASE, x, y, 1, GDK_BUTTON1_MASK);
      send_button(t.glarea, GDK_BUTTON_PRESS, x, y, 1, 0);
      send_button(t.glarea, GDK_2BUTTON_PRESS, x, y, 1, 0);
    }
    send_button(t.glarea, GDK_BUTTON_RELEASE, x, y, 1, GDK_BUTTON1_MASK);
    return true;
  }
  if (op == "drag") {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0, b = 1;
    if (rest.starts_with("atom ")) {  // drag atom <n> <dx> <dy>
      int n = 0, dx = 0, dy = 0;
      std::istringstream(rest.substr(5)) >> n >> dx >> dy;
      if (!atom_window_position(*v, n - 1, x1, y1)) fail("no " + rest);
      x2 = x1 + dx;
      y2 = y1 + dy;
    } else {
      std::istringstream(rest) >> x1 >> y1 >> x2 >> y2 >> b;
    }
    const guint mask = b == 2 ? GDK_BUTTON2_MASK : GDK_BUTTON1_MASK;
    send_button(t.glarea, GDK_BUTTON_PRESS, x1, y1, b, 0);
    const int n = 4;
    for (int k = 1; k <= n; ++k)
      send_motion(t.glarea, x1 + (x2 - x1) * k / n, y1 + (y2 - y1) * k / n, mask);
    send_button(t.glarea, GDK_BUTTON_RELEASE, x2, y2, b, mask);
    return true;
  }
  if (op == "popup") {  // popup Spin/X-axis: an item of the view's popup menu
    GtkWidget* item = popup_item(v->popup, rest);
    if (!item) fail("no popup item " + rest);
    return idle_call_step([item] { gtk_menu_item_activate(GTK_MENU_ITEM(item)); });
  }
  if (op == "flick") {  // a click at (x1, y1), then a motion to (x2, y2) without buttons
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::istringstream(rest) >> x1 >> y1 >> x2 >> y2;
    send_button(v->glarea, GDK_BUTTON_PRESS, x1, y1, 1, 0);
    send_button(v->glarea, GDK_BUTTON_RELEASE, x1, y1, 1, GDK_BUTTON1_MASK);
    send_motion(v->glarea, x2, y2, 0);
    // a loaded machine can take longer than the flick's 0.1 s between the
    // release and the motion: then the flick is tried again on the next tick
    return !v->model || v->model->props->disp->spin_free != 0;
  }
  if (op == "message") {  // message <file>: the box on top, written, then OK
    GtkWidget* d = top_dialog();
    if (!d || !GTK_IS_MESSAGE_DIALOG(d)) return false;
    gchar* text = nullptr;
    g_object_get(d, "text", &text, nullptr);
    const std::string t = std::string("title: ") + gtk_window_get_title(GTK_WINDOW(d)) + "\n" +
                          (text ? text : "");
    g_free(text);
    if (!write_text(rest, t)) fail("cannot write " + rest);
    gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_OK);
    return true;
  }
  if (op == "dialogshot") return dialog_shot_step(rest);
  if (op == "respond") {
    GtkWidget* d = top_dialog();
    if (!d) return false;
    gtk_dialog_response(GTK_DIALOG(d), std::atoi(rest.c_str()));
    return true;
  }
  if (op == "choose") return choose_step(rest, g_script.choose);
  if (op == "coords") {
    GtkWidget* d = top_dialog();
    if (!d || !g_object_get_data(G_OBJECT(d), "x_entry")) return false;
    std::istringstream words(rest);
    for (const char* key : {"x_entry", "y_entry", "z_entry"}) {
      std::string w;
      words >> w;
      gtk_entry_set_text(GTK_ENTRY(g_object_get_data(G_OBJECT(d), key)), w.c_str());
    }
    gtk_dialog_response(GTK_DIALOG(d), 1);
    return true;
  }
  if (op == "dialog") {  // dialog question|coords <file>: opened from an idle
    std::istringstream words(rest);
    std::string kind, file;
    words >> kind >> file;
    if (kind == "done") return g_script.dialogs == 0;
    if (kind != "question" && kind != "coords" && kind != "progress")
      fail("unknown dialog " + kind);
    g_script.dialog_kind = kind;
    g_script.dialog_file = file;
    return idle_call_step([] { run_dialog(nullptr); });
  }
  if (op == "cancel") {  // the Cancel button of a progress window
    GtkWidget* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* l = all; l; l = l->next)
      if (g_object_get_data(G_OBJECT(l->data), "progress")) found = GTK_WIDGET(l->data);
    g_list_free(all);
    if (!found) return false;
    auto* p = static_cast<Progress*>(g_object_get_data(G_OBJECT(found), "progress"));
    if (p->steps_done < 3) return false;
    gtk_button_clicked(GTK_BUTTON(p->cancel_button));
    return true;
  }
  if (op == "png") {
    if (!(v ? save_glarea_png(*v, rest) : builder_png(t, rest))) fail("cannot write " + rest);
    return true;
  }
  if (op == "report") {
    if (!write_text(rest, v ? window_report(*v) : builder_report(t))) fail("cannot write " + rest);
    return true;
  }
  if (op == "atoms") {
    if (!write_text(rest, atom_positions_report(*v))) fail("cannot write " + rest);
    return true;
  }
  if (op == "wait") {
    const gint64 now = g_get_monotonic_time();
    if (g_script.wait_until == 0) g_script.wait_until = now + 1000 * std::atoll(rest.c_str());
    if (now < g_script.wait_until) return false;
    g_script.wait_until = 0;
    return true;
  }
  if (v) {
    std::string why;
    const int r = run_result_step(op, rest, why);
    if (r == 1) return true;
    if (r == 0) return false;
    if (!why.empty()) fail(why);
  }
  if (op == "quit") {
    gtk_main_quit();
    return true;
  }
  fail("unknown step: " + line);
}

gboolean tick(gpointer) {
  const Target t = target();
  // the window shown and its drawing area given its size
  if (!t.window || !gtk_widget_get_mapped(t.window) || !t.glarea ||
      gtk_widget_get_allocated_width(t.glarea) <= 1)
    return G_SOURCE_CONTINUE;
  if (!g_object_get_data(G_OBJECT(t.glarea), "script-frames")) {
    g_object_set_data(G_OBJECT(t.glarea), "script-frames", GINT_TO_POINTER(1));
    // before the area's own handler, which ends the emission
    g_signal_connect(t.glarea, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer) -> gboolean {
                       ++g_script.frames;
                       return FALSE;
                     }),
                     nullptr);
  }
  while (g_script.next < g_script.steps.size()) {
    const std::string& line = g_script.steps[g_script.next];
    const gint64 now = g_get_monotonic_time();
    if (g_script.step_start == 0) g_script.step_start = now;
    if (!(idle_call_queued() ? idle_call_step({}) : run_step(line))) {
      if (now - g_script.step_start > kScriptStepSeconds * G_USEC_PER_SEC) fail(step_over(line));
      return G_SOURCE_CONTINUE;
    }
    g_script.step_start = 0;
    ++g_script.next;
    return G_SOURCE_CONTINUE;  // one step a tick, so what it started can run
  }
  return G_SOURCE_REMOVE;
}

}  // namespace

bool start_test_script() {
  const char* name = std::getenv("ORVANE_TEST_SCRIPT");
  if (!name || !*name) return true;
  std::ifstream in(name);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#') g_script.steps.push_back(line);
  g_timeout_add(50, tick, nullptr);
  return true;
}

}  // namespace orvane
