#include "viewer/gui/dialogs.h"

#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "viewer/calc/cmdline.h"
#include "viewer/calc/filepaths.h"
#include "viewer/calc/motion.h"
#include "viewer/core/config.h"
#include "viewer/core/elements.h"
#include "viewer/core/fileutil.h"
#include "viewer/core/jobfiles.h"
#include "viewer/core/services.h"
#include "viewer/gui/treeview.h"

namespace orvane {

void set_program_icon(GtkWidget* w) {
  const std::string& icon = conf().icon_path;
  if (!icon.empty() && readable(icon))
    gtk_window_set_icon_from_file(GTK_WINDOW(w), icon.c_str(), nullptr);
}

namespace {

// Every window made here carries the program icon.
void set_icon(GtkWidget* w) { set_program_icon(w); }

struct Filter {
  const char* name;
  const char* pattern;
};

struct Mode {
  const char* title;
  GtkFileChooserAction action;
  const char* accept;
  std::vector<Filter> filters;
  std::vector<Filter> types;  // file-type list of a save mode (name, extension)
};

const std::vector<Filter> kTableA = {
    {"Orvane build file", "*.xlb"}, {"XAL input", "*.inp"},      {"XAL output", "*.out"},
    {"XAL log", "*.log"},           {"XAL coord file", "*.coord"}, {"Orvane viewer", "*.xlr"},
    {"Orvane viewer compressed", "*.xlgz"}, {"Protein database", "*.pdb"}, {"MOPAC", "*.mop"},
    {"CAR", "*.car"}, {"HIN", "*.hin"}, {"All files", "*.*"}};

const std::vector<Filter> kTableB = {
    {"XAL output", "*.out"},   {"XAL input", "*.inp"},     {"XAL", "*.xal"},
    {"Coordinates", "*.coord"}, {"XAL RV90", "*.rv90"},     {"Protein database", "*.pdb"},
    {"MOPAC", "*.mop"},         {"CAR", "*.car"},           {"Z matrix", "*.zmat"},
    {"HIN", "*.hin"},           {"XAL builder", "*.xlb"},   {"XAL log", "*.log"},
    {"Orvane viewer", "*.xlr"}, {"Orvane viewer compressed", "*.xlgz"}, {"All files", "*.*"}};

std::vector<Filter> table_c() {
  std::vector<Filter> c(kTableA.begin() + 1, kTableA.begin() + 7);
  c.push_back(kTableA[0]);
  c.insert(c.end(), kTableA.begin() + 7, kTableA.end());
  return c;
}

const Mode* mode_of(int mode) {
  using A = GtkFileChooserAction;
  const A open = GTK_FILE_CHOOSER_ACTION_OPEN, save = GTK_FILE_CHOOSER_ACTION_SAVE;
  static const std::vector<Mode> modes = {
      {"Open", open, "gtk-open", kTableA, {}},
      {"Open", open, "gtk-open", kTableB, {}},
      {nullptr, open, nullptr, {}, {}},
      {"Save As", save, "gtk-save",
       {{"Orvane build files", "*.xlb"}, {"Coordinates", "*.coord"}, {"XAL input", "*.inp"},
        {"All files", "*.*"}},
       {{"Orvane build files", ".xlb"}, {"Coordinates", ".coord"}, {"XAL input", ".inp"}}},
      {"Save As", save, "gtk-ok", {{"XAL input", "*.inp"}, {"All files", "*.*"}},
       {{"XAL input", ".inp"}}},
      {"Import", open, "gtk-open", table_c(), {}},
      {"Select Input File", open, "gtk-open", {{"XAL input", "*.inp"}, {"All files", "*.*"}}, {}},
      {"Capture", save, "gtk-save", {{"JPEG Image", "*.jpg"}, {"All files", "*.*"}},
       {{"JPEG Image", ".jpg"}}},
      {"Movie", save, "gtk-save", {{"AVI Files", "*.avi"}, {"All files", "*.*"}}, {}},
      {"Export", save, "gtk-save",
       {{"Coordinates", "*.coord"}, {"XAL input", "*.inp"}, {"Z-Matrix", "*.zmat"},
        {"All files", "*.*"}},
       {{"Coordinates", ".coord"}, {"XAL input", ".inp"}, {"Z-Matrix", ".zmat"}}},
      {"Select Directory", GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "gtk-open", {}, {}},
  };
  if (mode < 0 || mode >= int(modes.size()) || !modes[std::size_t(mode)].title) return nullptr;
  return &modes[std::size_t(mode)];
}

// The file-type list: its selection stores the extension on the dialog and
// puts it on the name typed so far.
void file_type_selection_changed(GtkTreeSelection* sel, gpointer dialog) {
  GtkTreeModel* model;
  GtkTreeIter it;
  if (!gtk_tree_selection_get_selected(sel, &model, &it)) return;
  gchar* ext = nullptr;
  gtk_tree_model_get(model, &it, 1, &ext, -1);
  g_object_set_data_full(G_OBJECT(dialog), "extension", g_strdup(ext), g_free);
  if (gchar* f = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
    std::string name = base_part(f);
    const auto dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    name += ext;
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), name.c_str());
    g_free(f);
  }
  g_free(ext);
}

GtkWidget* type_list(const Mode& m, GtkWidget* dialog) {
  GtkWidget* view = create_column_list({"File Type", "Extension"}, GTK_SELECTION_SINGLE);
  for (const Filter& t : m.types) column_list_append(view, {t.name, t.pattern});
  GtkTreeSelection* sel = gtk_tree_view_get_selection(GTK_TREE_VIEW(view));
  g_signal_connect(sel, "changed", G_CALLBACK(file_type_selection_changed), dialog);
  GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll), GTK_POLICY_AUTOMATIC,
                                 GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroll), GTK_SHADOW_IN);
  gtk_widget_set_size_request(scroll, -1, 150);
  gtk_container_add(GTK_CONTAINER(scroll), view);
  GtkWidget* exp = gtk_expander_new("Select File Type");
  gtk_container_add(GTK_CONTAINER(exp), scroll);
  gtk_widget_show_all(exp);
  return exp;
}

}  // namespace

std::string& last_open_dir() {
  static std::string dir;
  return dir;
}

namespace {

// A one-button message: literal text, "Orvane: <word>" (499 characters at
// most), centred and above the others.
GtkWidget* message_box(const std::string& text, const std::string& title_word, int kind,
                       GtkWindow* parent) {
  GtkWidget* d = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT,
                                        GtkMessageType(kind), GTK_BUTTONS_OK, "%s", text.c_str());
  const std::string title = ("Orvane: " + title_word).substr(0, 499);
  gtk_window_set_title(GTK_WINDOW(d), title.c_str());
  gtk_window_set_position(GTK_WINDOW(d), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(d), TRUE);
  set_icon(d);
  return d;
}

}  // namespace

void quick_message(const std::string& text, const std::string& title_word, int kind,
                   GtkWindow* parent) {
  GtkWidget* d = message_box(text, title_word, kind, parent);
  gtk_dialog_run(GTK_DIALOG(d));
  gtk_widget_destroy(d);
}

GtkWidget* top_dialog() {
  GtkWidget* found = nullptr;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next)
    if (GTK_IS_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data)))
      found = GTK_WIDGET(l->data);
  g_list_free(all);
  return found;
}

int call_file_dialog(int mode, std::string& path, GtkWindow* parent, std::string* default_name) {
  std::string& last = last_open_dir();
  if (last.empty() || !isadirectory(last)) last = default_dialog_dir();
  if (default_name) {
    std::string dir, name;
    get_dir_and_fname(default_name, dir, name);
    *default_name = name;
    if (dir != ".") last = dir;
  }
  const Mode* m = mode_of(mode);
  if (!m) return GTK_RESPONSE_CANCEL;
  GtkWidget* d = gtk_file_chooser_dialog_new(m->title, parent, m->action, "gtk-cancel",
                                             GTK_RESPONSE_CANCEL, m->accept, GTK_RESPONSE_ACCEPT,
                                             nullptr);
  GtkFileChooser* fc = GTK_FILE_CHOOSER(d);
  set_icon(d);
  gtk_file_chooser_set_current_folder(fc, last.c_str());
  if (m->action == GTK_FILE_CHOOSER_ACTION_SAVE) {
    gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
    if (default_name) gtk_file_chooser_set_current_name(fc, default_name->c_str());
  }
  for (const Filter& f : m->filters) {
    GtkFileFilter* ff = gtk_file_filter_new();
    gtk_file_filter_set_name(ff, f.name);
    gtk_file_filter_add_pattern(ff, f.pattern);
    gtk_file_chooser_add_filter(fc, ff);
  }
  if (!m->types.empty()) gtk_file_chooser_set_extra_widget(fc, type_list(*m, d));
  const int r = gtk_dialog_run(GTK_DIALOG(d));
  if (r == GTK_RESPONSE_ACCEPT) {
    gchar* f = gtk_file_chooser_get_filename(fc);
    if (gchar* cur = gtk_file_chooser_get_current_folder(fc)) {
      last = cur;
      g_free(cur);
    }
    std::string chosen = f ? f : "";
    g_free(f);
    if (!m->types.empty()) {
      std::vector<std::string> exts;
      for (const Filter& t : m->types) exts.emplace_back(t.pattern);
      const char* e = static_cast<const char*>(g_object_get_data(G_OBJECT(d), "extension"));
      const std::string ext = e ? e : "";
      append_default_ext(exts, chosen, e ? &ext : nullptr);
    }
    path = chosen;
  }
  gtk_widget_destroy(d);
  return r;
}

namespace {

GtkWidget* question_base(GtkWindow* parent, const std::string& message) {
  GtkWidget* d = gtk_dialog_new();
  gtk_window_set_modal(GTK_WINDOW(d), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(d), TRUE);
  gtk_window_set_position(GTK_WINDOW(d), GTK_WIN_POS_MOUSE);
  if (parent) gtk_window_set_transient_for(GTK_WINDOW(d), parent);
  set_icon(d);
  GtkWidget* label = gtk_label_new(message.c_str());
  g_object_set(label, "margin", 20, nullptr);
  gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(d))), label, FALSE, FALSE, 0);
  return d;
}

}  // namespace

int question_dialog_2b(GtkWindow* parent, const std::string& message, const std::string& label1,
                       int response1, const std::string& label2, int response2) {
  GtkWidget* d = question_base(parent, message);
  gtk_dialog_add_button(GTK_DIALOG(d), label1.c_str(), response1);
  gtk_dialog_add_button(GTK_DIALOG(d), label2.c_str(), response2);
  gtk_widget_show_all(d);
  const int r = gtk_dialog_run(GTK_DIALOG(d));
  gtk_widget_destroy(d);
  return r == GTK_RESPONSE_DELETE_EVENT || r == GTK_RESPONSE_NONE ? -4 : r;
}

int coordinates_dialog(GtkWindow* parent, double* xyz) {
  GtkWidget* d = question_base(parent, "Enter the coordinates to move to:");
  gtk_dialog_add_button(GTK_DIALOG(d), "Move", 1);
  gtk_dialog_add_button(GTK_DIALOG(d), "Cancel", 0);
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
  GtkWidget* entries[3];
  const char* names[3] = {"  X:", "  Y:", "  Z:"};
  for (int k = 0; k < 3; ++k) {
    gtk_box_pack_start(GTK_BOX(row), gtk_label_new(names[k]), FALSE, FALSE, 2);
    entries[k] = gtk_entry_new();
    gtk_entry_set_max_length(GTK_ENTRY(entries[k]), 9);
    gtk_widget_set_size_request(entries[k], 50, -1);
    gtk_entry_set_text(GTK_ENTRY(entries[k]), "0.0");
    gtk_box_pack_start(GTK_BOX(row), entries[k], FALSE, FALSE, 2);
  }
  g_object_set_data(G_OBJECT(d), "x_entry", entries[0]);
  g_object_set_data(G_OBJECT(d), "y_entry", entries[1]);
  g_object_set_data(G_OBJECT(d), "z_entry", entries[2]);
  gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(d))), row, FALSE, FALSE, 0);
  gtk_widget_show_all(d);
  const int r = gtk_dialog_run(GTK_DIALOG(d));
  if (r == 1)
    for (int k = 0; k < 3; ++k)
      xyz[k] = std::strtod(gtk_entry_get_text(GTK_ENTRY(entries[k])), nullptr) * kBohrPerAngstrom;
  gtk_widget_destroy(d);
  return r == 1 ? 1 : 0;
}

void show_about_window(GtkWindow* parent) {
  GtkWidget* d = gtk_about_dialog_new();
  set_icon(d);
  if (parent) gtk_window_set_transient_for(GTK_WINDOW(d), parent);
  gtk_about_dialog_set_program_name(GTK_ABOUT_DIALOG(d), "Orvane");
  // the program icon as the logo; without one no logo, not the theme's
  // missing-image icon
  const std::string& icon = conf().icon_path;
  GdkPixbuf* logo = !icon.empty() && readable(icon) ? gdk_pixbuf_new_from_file(icon.c_str(), nullptr)
                                                    : nullptr;
  if (logo) {
    gtk_about_dialog_set_logo(GTK_ABOUT_DIALOG(d), logo);
    g_object_unref(logo);
  } else {
    gtk_about_dialog_set_logo_icon_name(GTK_ABOUT_DIALOG(d), nullptr);
  }
  const std::string v(kOrvaneVersion);
  gtk_about_dialog_set_version(GTK_ABOUT_DIALOG(d), v.c_str());
  gtk_dialog_run(GTK_DIALOG(d));
  gtk_widget_destroy(d);
}

}  // namespace orvane

namespace orvane {

namespace {

GtkWindow* parent_window(GtkWidget* parent) {
  GtkWidget* top = get_toplevel_widget(parent);
  return top && GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}


// Redraws the window the dialog covered.
void redraw_parent(GtkWidget* parent) {
  GtkWidget* top = get_toplevel_widget(parent);
  if (!top) return;
  if (auto draw = builder_services().draw_glarea) draw(top);
  else gtk_widget_queue_draw(top);
}

int ask(GtkWidget* parent, const std::string* title, const std::string& message,
        const Answer* a, int n) {
  GtkWidget* d = question_base(parent_window(parent), message);
  if (title) gtk_window_set_title(GTK_WINDOW(d), title->c_str());
  for (int k = 0; k < n; ++k) gtk_dialog_add_button(GTK_DIALOG(d), a[k].label.c_str(), a[k].response);
  gtk_widget_show_all(d);
  const int r = gtk_dialog_run(GTK_DIALOG(d));
  gtk_widget_destroy(d);
  redraw_parent(parent);
  // -1 is an answer of its own here (Tidy): only the close maps to -4
  return r == GTK_RESPONSE_DELETE_EVENT ? -4 : r;
}

void destroy_dialog(GtkButton*, gpointer d) { gtk_widget_destroy(GTK_WIDGET(d)); }

gboolean splash_timeout_callback(gpointer w) {
  gtk_widget_destroy(GTK_WIDGET(w));
  return G_SOURCE_REMOVE;
}

void apply_frames(ViewState& view, const std::vector<ZoomFrame>& frames,
                  const std::function<void()>& redraw) {
  for (const ZoomFrame& f : frames) {
    for (int k = 0; k < 3; ++k) view.pan[k] = f.pan[k];
    view.dist = f.dist;
    if (redraw) redraw();
  }
}

}  // namespace

GtkWidget* get_toplevel_widget(GtkWidget* w) {
  if (!w) return nullptr;
  for (;;) {
    GtkWidget* next = GTK_IS_MENU(w) ? gtk_menu_get_attach_widget(GTK_MENU(w))
                                     : gtk_widget_get_parent(w);
    if (!next) return w;
    w = next;
  }
}

GtkWidget* quick_message_with_handle(const std::string& text, const std::string& title_word,
                                     int kind, GtkWidget* parent) {
  GtkWidget* d = message_box(text, title_word, kind, parent_window(parent));
  g_signal_connect(d, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show_all(d);
  return d;
}

GtkWidget* create_dialog_with_scroll_win(const std::string& message, const std::string& detail) {
  GtkWidget* d = gtk_dialog_new();
  gtk_window_set_title(GTK_WINDOW(d), "Orvane");
  gtk_window_set_position(GTK_WINDOW(d), GTK_WIN_POS_CENTER);
  gtk_window_set_modal(GTK_WINDOW(d), TRUE);
  gtk_window_set_resizable(GTK_WINDOW(d), TRUE);
  set_icon(d);
  GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(d));
  gtk_box_set_spacing(GTK_BOX(area), 5);
  GtkWidget* label = gtk_label_new(message.c_str());
  g_object_set(label, "margin-start", 10, "margin-end", 10, "margin-top", 5, "margin-bottom", 5,
               nullptr);
  gtk_box_pack_start(GTK_BOX(area), label, FALSE, FALSE, 0);
  if (!detail.empty()) {
    GtkWidget* frame = gtk_frame_new("Changed Symbols");
    gtk_frame_set_label_align(GTK_FRAME(frame), 0.0f, 0.5f);
    gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_NONE);
    GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll), GTK_POLICY_NEVER,
                                   GTK_POLICY_AUTOMATIC);
    gtk_widget_set_size_request(scroll, 350, 100);
    GtkWidget* text = gtk_text_view_new();
    gtk_text_view_set_editable(GTK_TEXT_VIEW(text), FALSE);
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(text)), detail.c_str(), -1);
    gtk_container_add(GTK_CONTAINER(scroll), text);
    gtk_container_add(GTK_CONTAINER(frame), scroll);
    gtk_box_pack_start(GTK_BOX(area), frame, TRUE, TRUE, 0);
    g_object_set_data(G_OBJECT(d), "text", text);
  }
  GtkWidget* ok = gtk_dialog_add_button(GTK_DIALOG(d), "          OK          ", GTK_RESPONSE_OK);
  gtk_container_set_border_width(
      GTK_CONTAINER(gtk_widget_get_parent(ok)), 10);
  gtk_widget_set_can_default(ok, TRUE);
  gtk_widget_grab_default(ok);
  g_signal_connect(d, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show_all(d);
  return d;
}

void create_combo(GtkWidget** combo, GtkWidget** entry, const std::vector<std::string>& items,
                  const char* initial, GtkWidget* owner) {
  GtkWidget* c = gtk_combo_box_text_new_with_entry();
  for (const std::string& it : items) gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(c), it.c_str());
  GtkWidget* e = gtk_bin_get_child(GTK_BIN(c));
  gtk_editable_set_editable(GTK_EDITABLE(e), FALSE);
  if (initial) gtk_entry_set_text(GTK_ENTRY(e), initial);
  else if (!items.empty()) gtk_entry_set_text(GTK_ENTRY(e), items.front().c_str());
  if (owner) {
    g_object_set_data(G_OBJECT(owner), "combo", c);
    g_object_set_data(G_OBJECT(owner), "combo_entry", e);
  }
  if (combo) *combo = c;
  if (entry) *entry = e;
}

GtkWidget* show_splash(GtkWidget*, const std::string& image_path) {
  GtkWidget* w = gtk_window_new(GTK_WINDOW_POPUP);
  gtk_window_set_position(GTK_WINDOW(w), GTK_WIN_POS_CENTER);
  g_timeout_add(3000, splash_timeout_callback, w);
  GError* err = nullptr;
  GdkPixbuf* pix = gdk_pixbuf_new_from_file(image_path.c_str(), &err);
  if (!pix) {
    g_clear_error(&err);
    return w;  // the timer still destroys the empty, unshown window
  }
  gtk_container_add(GTK_CONTAINER(w), gtk_image_new_from_pixbuf(pix));
  g_object_unref(pix);
  gtk_widget_show_all(w);
  while (gtk_events_pending()) gtk_main_iteration();
  return w;
}

GtkWidget* question_dialog(GtkWidget* parent, const std::string& message,
                           const std::vector<QuestionButton>& buttons) {
  GtkWidget* d = question_base(parent_window(parent), message);
  int id = 1;
  for (const QuestionButton& b : buttons) {
    if (b.label.empty()) continue;
    GtkWidget* button = gtk_dialog_add_button(GTK_DIALOG(d), b.label.c_str(), id++);
    if (b.on_click) g_signal_connect(button, "clicked", b.on_click, b.data);
    g_signal_connect(button, "clicked", G_CALLBACK(destroy_dialog), d);
  }
  gtk_widget_show_all(d);
  return d;
}

int question_dialog_3b(GtkWidget* parent, const std::string& message, const Answer (&a)[3]) {
  return ask(parent, nullptr, message, a, 3);
}

int question_dialog_4b(GtkWidget* parent, const std::string& title, const std::string& message,
                       const Answer (&a)[4]) {
  return ask(parent, &title, message, a, 4);
}

int submit_with_unsaved_changes_dialog(const std::string& job_file, const std::string& geom_file,
                                       GtkWidget* parent) {
  if (geom_referenced(geom_file, job_file) != 1) return -1;
  const std::string msg = "You are about to submit XAL job " + job_file +
                          " which\nreferences the a geometry file with unsaved changes:\n\n" +
                          geom_file +
                          "\n\nDo you want to save changes to the geometry file\nbefore launching "
                          "the XAL job?";
  return question_dialog_3b(parent, msg, {{"gtk-cancel", -6}, {"gtk-no", -9}, {"gtk-save", -8}});
}

int submit_again(const std::string& job_name, GtkWidget* parent) {
  const std::string msg =
      "Output files for job " + job_name +
      " already exist.\nBefore proceeding would you like to:\n\nTidy   \t- remove old output "
      "files (most common option)\n\nBackup \t- append the previous output to file " +
      job_name + ".out.old\n\nRestart\t- use the old output data in the new job\n";
  return question_dialog_4b(parent, "Orvane: previous job output found", msg,
                            {{"Cancel", -6}, {"Tidy", -1}, {"Backup", -2}, {"Restart", -3}});
}

void zoom_in_animate(ViewState& view, const float* lower, const float* upper, int zoom,
                     const std::function<void()>& redraw) {
  apply_frames(view, zoom_in_frames(view.pan, view.dist, lower, upper, zoom), redraw);
}

void zoom_out_animate(ViewState& view, const Molecule& m, int zoom,
                      const std::function<void()>& redraw) {
  apply_frames(view, zoom_out_frames(view.pan, view.dist, m.box_min, m.box_max, zoom), redraw);
}

namespace {

RGB g_saved_rgb{};  // the colour when the last colour dialog opened

struct ColourDialog {
  RGB* target;
  std::function<void()> redraw;
};

void set_rgb(RGB& rgb, const GdkRGBA& c) {
  rgb[0] = float(c.red);
  rgb[1] = float(c.green);
  rgb[2] = float(c.blue);
}

}  // namespace

void colour_dialog(GtkWidget* parent, const std::string& title, RGB& target,
                   std::function<void()> redraw) {
  GtkWidget* top = parent ? get_toplevel_widget(parent) : nullptr;
  GtkWidget* d = gtk_color_chooser_dialog_new(title.c_str(), top ? GTK_WINDOW(top) : nullptr);
  set_program_icon(d);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(d), TRUE);
  g_saved_rgb = target;
  const GdkRGBA start{target[0], target[1], target[2], 1.0};
  gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(d), &start);
  g_object_set_data_full(G_OBJECT(d), "colour_dialog",
                         std::make_unique<ColourDialog>(ColourDialog{&target, std::move(redraw)}).release(),
                         [](gpointer p) { std::unique_ptr<ColourDialog>(static_cast<ColourDialog*>(p)); });
  g_signal_connect(d, "notify::rgba", G_CALLBACK(+[](GObject* o, GParamSpec*, gpointer) {
                     auto* r = static_cast<ColourDialog*>(g_object_get_data(o, "colour_dialog"));
                     GdkRGBA c;
                     gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(o), &c);
                     set_rgb(*r->target, c);
                     if (r->redraw) r->redraw();
                   }),
                   nullptr);
  g_signal_connect(d, "response", G_CALLBACK(+[](GtkDialog* dlg, gint response, gpointer) {
                     auto* r = static_cast<ColourDialog*>(g_object_get_data(G_OBJECT(dlg), "colour_dialog"));
                     if (response == GTK_RESPONSE_OK) {
                       GdkRGBA c;
                       gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(dlg), &c);
                       set_rgb(*r->target, c);
                       g_saved_rgb = *r->target;
                     } else {
                       *r->target = g_saved_rgb;
                     }
                     if (r->redraw) r->redraw();
                     gtk_widget_destroy(GTK_WIDGET(dlg));
                   }),
                   nullptr);
  gtk_widget_show(d);
}

}  // namespace orvane
