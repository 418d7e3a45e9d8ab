/*
 * Runs one scripted step against the shown GTK windows and answers done, try again or failed. Most
 * steps split their text at the bars, find a window by its title and search its widget tree by
 * type, index or label. They then act through ordinary GTK calls or events, so the program's own
 * handlers react to them. Toolbar, popup and chooser steps find their target without a title
 * field. The last right click is kept between calls, so that a popup step can repeat it when no
 * menu is shown.
 */
#include "viewer/resultsteps.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "viewer/gui/draw.h"
#include "viewer/gui/gl.h"
#include "viewer/gui/image.h"
#include "viewer/gui/offscreen.h"
#include "viewer/gui/scriptrun.h"
#include "viewer/results.h"
#include "viewer/window.h"

namespace orvane {

namespace {

// An empty field between two bars is kept, but one at the end is dropped: "T|0|x" gives three
// fields, "T|0|" two and an empty string none.
std::vector<std::string> fields(const std::string& s) {
  std::vector<std::string> f;
  std::stringstream in(s);
  std::string w;
  while (std::getline(in, w, '|')) f.push_back(w);
  return f;
}

// Walks the tree depth first, a parent before its children and the start widget included. This
// order decides which widget the index k of a step means. Only the list cells are freed, as the
// children stay with their container.
void collect(GtkWidget* w, GType type, std::vector<GtkWidget*>& out) {
  if (G_TYPE_CHECK_INSTANCE_TYPE(w, type)) out.push_back(w);
  if (GTK_IS_CONTAINER(w)) {
    GList* kids = gtk_container_get_children(GTK_CONTAINER(w));
    for (GList* l = kids; l; l = l->next) collect(GTK_WIDGET(l->data), type, out);
    g_list_free(kids);
  }
}

// Labels and entries in reading order: a grid's children by row, then
// column (GTK lists them last attached first).
void write_texts(GtkWidget* w, std::ostream& out) {
  // A spin button is a GtkEntry as well, so its number is written as an entry line.
  if (GTK_IS_LABEL(w)) out << "label " << gtk_label_get_text(GTK_LABEL(w)) << "\n";
  else if (GTK_IS_ENTRY(w)) out << "entry " << gtk_entry_get_text(GTK_ENTRY(w)) << "\n";
  if (!GTK_IS_CONTAINER(w)) return;
  GList* kids = gtk_container_get_children(GTK_CONTAINER(w));
  std::vector<GtkWidget*> order;
  for (GList* l = kids; l; l = l->next) order.push_back(GTK_WIDGET(l->data));
  g_list_free(kids);
  if (GTK_IS_GRID(w)) {
    // Pairs compare by row first, so the cell at row 0, column 1 comes before the one at row 1,
    // column 0.
    const auto at = [w](GtkWidget* c) {
      int top = 0, left = 0;
      gtk_container_child_get(GTK_CONTAINER(w), c, "top-attach", &top, "left-attach", &left, nullptr);
      return std::pair{top, left};
    };
    std::stable_sort(order.begin(), order.end(),
                     [&at](GtkWidget* a, GtkWidget* b) { return at(a) < at(b); });
  }
  for (GtkWidget* c : order) write_texts(c, out);
}

// Gives null when there are k or fewer such widgets. A negative index from a step turns into a
// huge std::size_t and so finds nothing either.
GtkWidget* first_of(GtkWidget* win, GType type, std::size_t k = 0) {
  std::vector<GtkWidget*> all;
  collect(win, type, all);
  return k < all.size() ? all[k] : nullptr;
}

// Toggle, check and radio buttons are GtkButtons too and are found here. The first exact match in
// tree order wins, and a button without a label is passed over.
GtkWidget* button_by_label(GtkWidget* win, const std::string& label) {
  std::vector<GtkWidget*> all;
  collect(win, GTK_TYPE_BUTTON, all);
  for (GtkWidget* b : all) {
    const gchar* l = gtk_button_get_label(GTK_BUTTON(b));
    if (l && label == l) return b;
  }
  return nullptr;
}

// The items of the popup menus shown (a window's menu bar is always mapped
// and is not one).
std::vector<GtkWidget*> shown_menu_items() {
  std::vector<GtkWidget*> items, mapped;
  // An open popup menu lives in a toplevel of its own, so the search covers the visible toplevels
  // and not just the viewer's window. The items are filtered afterwards: they must be mapped, and
  // their parent must be a menu.
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next)
    if (gtk_widget_get_visible(GTK_WIDGET(l->data))) collect(GTK_WIDGET(l->data), GTK_TYPE_MENU_ITEM, items);
  g_list_free(all);
  for (GtkWidget* it : items)
    if (gtk_widget_get_mapped(it) && GTK_IS_MENU(gtk_widget_get_parent(it))) mapped.push_back(it);
  return mapped;
}

void send(GtkWidget* area, GdkEventType type, int x, int y, int button) {
  GdkEvent* e = gdk_event_new(type);
  GdkWindow* win = gtk_widget_get_window(area);
  // gdk_event_free() drops a reference on the event's window, so the event needs one of its own;
  // without it the area's window would lose a reference at each click.
  e->button.window = GDK_WINDOW(g_object_ref(win));
  e->button.x = x;
  e->button.y = y;
  e->button.button = guint(button);
  e->button.time = GDK_CURRENT_TIME;
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(win));
  gdk_event_set_device(e, gdk_seat_get_pointer(seat));
  // Delivers the event to the area directly and returns after its handlers have run; the real
  // pointer does not move.
  gtk_widget_event(area, e);
  gdk_event_free(e);
}

}  // namespace

int run_result_step(const std::string& op, const std::string& rest, std::string& why) {
  // The last right click's step, whose popup "shownitem" waits for.
  static std::string right_click;
  // An op outside this list returns -1 with why left as it was; the other -1 returns below set why
  // first.
  static const char* ops[] = {"button", "row", "scale", "areaclick", "graphpng", "expect", "spin", "toolbar", "entry", "shownitem", "chooser", "texts"};
  bool known = false;
  for (const char* o : ops) known |= op == o;
  if (!known) return -1;
  if (op == "shownitem") {  // shownitem <label>: activate that item of the popup menu shown
    for (GtkWidget* it : shown_menu_items()) {
      const gchar* l = gtk_menu_item_get_label(GTK_MENU_ITEM(it));
      if (l && rest == l) {
        gtk_menu_item_activate(GTK_MENU_ITEM(it));
        // Activating the item from code does not take the menu down, so its shell is closed here.
        // Forgetting the right click then keeps a later step from opening this popup again.
        gtk_menu_shell_deactivate(GTK_MENU_SHELL(gtk_widget_get_parent(it)));
        right_click.clear();
        return 1;
      }
    }
    // A popup is not shown, or is taken down again, when its pointer grab
    // fails or is broken (a window going away): click again.
    if (!right_click.empty() && shown_menu_items().empty()) run_result_step("areaclick", right_click, why);
    // The result of the repeated click is not used: the caller runs the step again, and that call
    // looks for the new menu.
    return 0;
  }
  if (op == "chooser") {  // chooser <file>: the proposed name of the chooser on top, then Cancel
    GtkWidget* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* l = all; l; l = l->next)
      if (GTK_IS_FILE_CHOOSER(l->data) && GTK_IS_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data)))
        found = GTK_WIDGET(l->data);
    g_list_free(all);
    if (!found) return 0;
    gchar* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(found));
    // The name is written before the response goes out, because the dialog may be gone once Cancel
    // has been handled. Without a name the file holds just a line end.
    std::ofstream(rest, std::ios::binary) << (name ? name : "") << "\n";
    g_free(name);
    gtk_dialog_response(GTK_DIALOG(found), GTK_RESPONSE_CANCEL);
    return 1;
  }
  if (op == "toolbar") {  // toolbar <label>|<0/1> of the viewer window
    const std::vector<std::string> t = fields(rest);
    GtkWidget* main = find_shown_window(std::string(gtk_window_get_title(GTK_WINDOW(viewer()->window))));
    // The toolbar buttons are looked up as object data of the main window, with the label as the
    // key. An unknown label gives null and fails the step.
    auto* b = main ? static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(main), t[0].c_str())) : nullptr;
    if (!b || t.size() < 2) {
      why = "no toolbar button " + rest;
      return -1;
    }
    gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(b), t[1] == "1");
    return 1;
  }
  // The steps from here on need a window title and at least one more field.
  const std::vector<std::string> f = fields(rest);
  if (f.size() < 2) {
    why = "bad step " + op + " " + rest;
    return -1;
  }
  GtkWidget* win = find_shown_window(f[0]);
  if (!win) return 0;  // not shown yet
  if (op == "button" || op == "expect") {
    GtkWidget* b = button_by_label(win, f[1]);
    // A missing button fails at once, while a missing window above only means waiting, since it
    // may still open.
    if (!b) {
      why = "no button " + f[1];
      return -1;
    }
    if (op == "button") {  // from an idle source: the click may open a modal dialog
      // at the timers' priority, so a running animation cannot starve it
      return idle_call_step([b] { gtk_button_clicked(GTK_BUTTON(b)); }, G_PRIORITY_DEFAULT) ? 1 : 0;
    }
    // Without a third field the wanted state is off, so "T|Play" waits for the same as "T|Play|0".
    const bool want = f.size() > 2 && f[2] == "1";
    return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(b)) == want ? 1 : 0;
  }
  if (op == "row") {
    GtkWidget* t = first_of(win, GTK_TYPE_TREE_VIEW);
    if (!t) {
      why = "no list in " + f[0];
      return -1;
    }
    // The -1 ends the list of indices, so the path has one index and names a top-level row. The
    // selection does not take the path over, hence the free.
    GtkTreePath* p = gtk_tree_path_new_from_indices(std::atoi(f[1].c_str()), -1);
    gtk_tree_selection_select_path(gtk_tree_view_get_selection(GTK_TREE_VIEW(t)), p);
    gtk_tree_path_free(p);
    return 1;
  }
  if (op == "texts") {  // texts <title>|<file>: its labels and entries in reading order
    std::ofstream out(f[1], std::ios::binary);
    write_texts(win, out);
    // This one test also covers a file that could not be opened, since such a stream stays in its
    // failed state while the texts are written.
    if (!out) why = "cannot write " + f[1];
    return out ? 1 : -1;
  }
  if (op == "entry") {
    // The count of fields is tested before f[2] is used. Spin buttons count as entries here too,
    // which matters for k.
    GtkWidget* e = f.size() > 2 ? first_of(win, GTK_TYPE_ENTRY, std::size_t(std::atoi(f[1].c_str()))) : nullptr;
    if (!e) {
      why = "no entry " + rest;
      return -1;
    }
    gtk_entry_set_text(GTK_ENTRY(e), f[2].c_str());
    return 1;
  }
  if (op == "spin") {
    GtkWidget* s = f.size() > 2 ? first_of(win, GTK_TYPE_SPIN_BUTTON, std::size_t(std::atoi(f[1].c_str()))) : nullptr;
    if (!s) {
      why = "no spin button " + rest;
      return -1;
    }
    // GTK keeps the value within the button's range, so a number beyond the end sets the limit.
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(s), std::atof(f[2].c_str()));
    return 1;
  }
  if (op == "scale") {
    GtkWidget* s = f.size() > 2 ? first_of(win, GTK_TYPE_SCALE, std::size_t(std::atoi(f[1].c_str()))) : nullptr;
    if (!s) {
      why = "no scale " + rest;
      return -1;
    }
    gtk_range_set_value(GTK_RANGE(s), std::atof(f[2].c_str()));
    return 1;
  }
  // Only "areaclick" and "graphpng" get this far. An area that is not realized has neither a
  // window for events nor a GL context, so the step waits.
  GtkWidget* area = first_of(win, GTK_TYPE_GL_AREA);
  if (!area || !gtk_widget_get_realized(area)) return 0;
  if (op == "areaclick") {
    if (f.size() < 4) {
      why = "bad step " + rest;
      return -1;
    }
    const int x = std::atoi(f[1].c_str()), y = std::atoi(f[2].c_str()), b = std::atoi(f[3].c_str());
    send(area, GDK_BUTTON_PRESS, x, y, b);
    send(area, GDK_BUTTON_RELEASE, x, y, b);
    // The whole step text is kept, title and position included, so that "shownitem" can run it
    // again unchanged.
    if (b == 3) right_click = rest;
    return 1;
  }
  // graphpng: render the area at once and read it back
  GtkGLArea* a = GTK_GL_AREA(area);
  // The context must be current before the error is read and before any GL call below.
  gtk_gl_area_make_current(a);
  if (gtk_gl_area_get_error(a)) {
    why = "no GL context";
    return -1;
  }
  // Binds the area's own framebuffer at its present size; drawing and reading back both depend on
  // it.
  gtk_gl_area_attach_buffers(a);
  gboolean done = FALSE;
  // Emitting the signal runs the render handler now instead of at the next frame. The result needs
  // a place because the signal returns a boolean.
  g_signal_emit_by_name(area, "render", gtk_gl_area_get_context(a), &done);
  glFinish();
  // Allocations are in logical pixels but the buffer is in device pixels: an area of 300 x 200 at
  // scale 2 is read as 600 x 400.
  const int s = gtk_widget_get_scale_factor(area);
  const int w = gtk_widget_get_allocated_width(area) * s, h = gtk_widget_get_allocated_height(area) * s;
  if (!write_png(f[1], RgbImage{w, h, read_rgb_pixels(w, h)})) {
    why = "cannot write " + f[1];
    return -1;
  }
  return 1;
}

}  // namespace orvane
