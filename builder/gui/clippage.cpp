/*
 * Moves molecules between the builder model, the clipboard and the segment view, and lays out the
 * page for importing geometries and saving fragments. A copy or cut fills the clipboard and then
 * brings notebook page 2 forward, where the clipboard is copied into the segment; an import loads
 * the segment first and fills the clipboard from it. The two text entries are kept as object data
 * of the builder window, where the callbacks look them up, so that window must exist before the
 * page is created. Saving to the library takes the segment, not the clipboard, as its source.
 */
#include "builder/gui/clippage.h"

#include <iostream>
#include <sstream>

#include "builder/core/clipboard.h"
#include "builder/core/xlfwrite.h"
#include "builder/gui/bwindow.h"
#include "builder/gui/import.h"
#include "builder/gui/libpages.h"
#include "builder/gui/segment.h"
#include "viewer/core/config.h"
#include "viewer/core/fileutil.h"
#include "viewer/gui/dialogs.h"

namespace orvane {

namespace {

GtkWidget* import_entry(BuilderWindow& b) {
  return b.window ? static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(b.window), "entry_import_file"))
                  : nullptr;
}

// Does nothing while the window or its import entry does not exist, so callers need not check.
void set_import_entry(BuilderWindow& b, const std::string& text) {
  if (GtkWidget* e = import_entry(b)) gtk_entry_set_text(GTK_ENTRY(e), text.c_str());
}

// The Clipboard page comes to the front (which shows the clipboard as
// the segment); shown already, it is shown again.
void show_clipboard_page(BuilderWindow& b) {
  SegmentView* s = segment_view(b);
  if (!s || !s->notebook) return;
  // The segment needs a model before the page is shown, because clipboard_page_shown returns at
  // once without one.
  if (!s->model) s->model = create_model(std::cerr);
  // Setting the notebook to the page it already shows emits no page switch, so in that case the
  // segment is refreshed by a direct call.
  if (gtk_notebook_get_current_page(GTK_NOTEBOOK(s->notebook)) == 2)
    clipboard_page_shown(b);
  else
    gtk_notebook_set_current_page(GTK_NOTEBOOK(s->notebook), 2);
}

// The segment shows the clipboard after a copy or cut.
void show_clipboard(BuilderWindow& b) {
  show_clipboard_page(b);
  set_import_entry(b, "");
}

// Null while there is no segment view or it holds no model; unlike show_clipboard_page, this
// creates none.
Model* segment_model(BuilderWindow& b) {
  SegmentView* s = segment_view(b);
  return s ? s->model.get() : nullptr;
}

// Yes (GTK_RESPONSE_YES) or No to the conversion of undefined bonds.
bool convert_question(BuilderWindow& b, int undefined) {
  const std::string text = std::to_string(undefined) +
                           " bonds are undefined (shown as dotted lines).\n  Do you want to convert "
                           "them to single-order bonds?";
  // Any answer other than Yes counts as No and leaves the bonds undefined.
  return question_dialog_2b(GTK_WINDOW(b.window), text, "gtk-yes", GTK_RESPONSE_YES, "gtk-no",
                            GTK_RESPONSE_NO) == GTK_RESPONSE_YES;
}

void browse_clicked(GtkButton*, gpointer data) {
  import_select(*static_cast<BuilderWindow*>(data), 0);
}

// "ring" becomes "ring.xlf" as it is typed.
void save_entry_changed(GtkEditable* e, gpointer) {
  const std::string text = gtk_entry_get_text(GTK_ENTRY(e));
  // gtk_entry_set_text below emits "changed" again; this test ends that second call, since the
  // text then holds ".xlf".
  if (text.empty() || text.find(".xlf") != std::string::npos) return;
  // Setting the text moves the cursor, so its position is saved here and put back afterwards.
  const gint pos = gtk_editable_get_position(e);
  gtk_entry_set_text(GTK_ENTRY(e), (text + ".xlf").c_str());
  gtk_editable_set_position(e, pos);
}

// " Add To Lib.  ": the segment into the user library under the entry's
// name, asking before an existing fragment is replaced.
void add_to_lib(GtkWidget*, gpointer data) {
  // Runs for both the button's "clicked" and the entry's "activate", so Enter saves too. A missing
  // segment or an empty name ends it silently, while a folder or write failure is shown in a
  // message.
  auto& b = *static_cast<BuilderWindow*>(data);
  auto* entry = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(b.window), "entry_save_fragment"));
  const Molecule* seg = segment_model(b);
  if (!entry || !seg) return;
  const std::string name = gtk_entry_get_text(GTK_ENTRY(entry));
  if (name.empty()) return;
  // the user library's folder is made at its first fragment
  if (!make_folders(conf().user_fragmentlib_path)) {
    quick_message("Unable to make the folder\n" + conf().user_fragmentlib_path +
                      "\nof the key \"user_fragments\" in orvane.conf.\n",
                  "Save Fragment", 3, GTK_WINDOW(b.window));
    return;
  }
  const std::string path = conf().user_fragmentlib_path + "/" + name;
  if (isafile(path) &&
      question_dialog_2b(GTK_WINDOW(b.window), "Fragment\n" + path + "\nexists. Replace it?",
                         "gtk-yes", GTK_RESPONSE_YES, "gtk-no", GTK_RESPONSE_NO) != GTK_RESPONSE_YES)
    return;
  if (!save_xlf_fragment(path, *seg)) {
    quick_message("Unable to write fragment\n" + path + "\n", "Save Fragment", 3,
                  GTK_WINDOW(b.window));
    return;
  }
  // Reached only after a successful write, so the library view picks up the new or replaced
  // fragment.
  refresh_user_library(b);
}

// The entry spans two grid columns and the button takes the third; both expand with the page.
GtkWidget* section(const char* title, GtkWidget* entry, GtkWidget* button) {
  GtkWidget* frame = gtk_frame_new(title);
  gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_NONE);
  gtk_container_set_border_width(GTK_CONTAINER(frame), 5);
  GtkWidget* grid = gtk_grid_new();
  gtk_container_set_border_width(GTK_CONTAINER(grid), 10);
  for (GtkWidget* w : {entry, button}) {
    gtk_widget_set_hexpand(w, TRUE);
    gtk_widget_set_margin_start(w, 5);
    gtk_widget_set_margin_end(w, 5);
  }
  gtk_grid_attach(GTK_GRID(grid), entry, 0, 0, 2, 1);
  gtk_grid_attach(GTK_GRID(grid), button, 2, 0, 1, 1);
  gtk_container_add(GTK_CONTAINER(frame), grid);
  return frame;
}

}  // namespace

void clipboard_command(BuilderWindow& b, int action) {
  BModel& m = *b.model;
  switch (action) {
    case kClipCopy:
      // A failed copy, cut or paste returns at once, so no undo entry is recorded and nothing is
      // redrawn.
      if (!copy_selection(m, b.state, b.clipboard, std::cout, std::cerr)) return;
      show_clipboard(b);
      break;
    case kClipCut:
      if (!cut_selection(m, b.state, b.clipboard, std::cout, std::cerr)) return;
      show_clipboard(b);
      builder_record_undo(b, 109);
      break;
    case kClipPaste:
      if (!paste_clipboard(m, b.state, b.clipboard.get(), std::cerr)) return;
      builder_record_undo(b, 110);
      break;
    default: return;
  }
  builder_redraw(b);
}

void clipboard_page_shown(BuilderWindow& b) {
  SegmentView* s = segment_view(b);
  if (!s || !s->model) return;
  Model& seg = *s->model;
  // Without a clipboard, or when the copy fails, the segment is emptied by its counts, so no
  // earlier molecule stays on show.
  if (!b.clipboard || !clipboard_to_segment(&seg, b.clipboard.get(), std::cout, std::cerr))
    seg.n_atoms = seg.n_bonds = 0;
  viewer_box(seg);
  seg.props->sel_fragment = -1;
  settle_segment(*s, SegmentSource::other);
}

void model_into_clipboard(BuilderWindow& b, std::unique_ptr<Model> m, int undefined_bonds,
                          const std::string& path) {
  // Takes ownership of the molecule. With a segment view it moves into the segment and `m` is null
  // from then on; without one it stays in `m` and only feeds the clipboard.
  if (!m) return;
  SegmentView* s = segment_view(b);
  if (s) {
    load_segment(*s, std::move(m), SegmentSource::other);
    if (!s->model) return;
    if (!segment_to_clipboard(b.clipboard, s->model.get(), std::cout, std::cerr)) return;
    show_clipboard_page(b);
  } else if (!segment_to_clipboard(b.clipboard, m.get(), std::cout, std::cerr)) {
    return;
  }
  // Set after the page is shown and before the question, so the path stands in the entry whatever
  // the answer is.
  set_import_entry(b, path);
  if (undefined_bonds > 0 && convert_question(b, undefined_bonds)) {
    // Segment and clipboard hold separate copies of the bonds, so both are passed for conversion.
    // The branch on `m` serves the case without a segment view.
    if (Model* seg = segment_model(b)) undefined_bonds_to_single(*seg, b.clipboard.get());
    else if (m) undefined_bonds_to_single(*m, b.clipboard.get());
    // The page was drawn before the question was answered, so it is drawn again with the new bond
    // orders.
    if (s) segment_redraw(*s);
  }
}

void insert_segment_at(BuilderWindow& b, BModel& m, BuildState& s, const Molecule& seg,
                       const double* point) {
  // Only the atom limit is reported to the user here; other results pass without a message.
  if (insert_model(m, s, &seg, point, std::cout, std::cerr) == InsertResult::too_many_atoms)
    quick_message(kTooManyAtomsText, "Too many atoms", 3, GTK_WINDOW(b.window));
}

GtkWidget* create_import_frame(BuilderWindow& b) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* entry = gtk_entry_new();
  GtkWidget* browse = gtk_button_new_with_label("  Browse  ");
  g_object_set_data(G_OBJECT(b.window), "entry_import_file", entry);
  // The callbacks keep the address of `b`, so it must outlive these widgets.
  g_signal_connect(browse, "clicked", G_CALLBACK(browse_clicked), &b);
  gtk_box_pack_start(GTK_BOX(box), section("Import Geometry From:", entry, browse), FALSE, FALSE, 0);
  GtkWidget* save = gtk_entry_new();
  GtkWidget* add = gtk_button_new_with_label(" Add To Lib.  ");
  g_object_set_data(G_OBJECT(b.window), "entry_save_fragment", save);
  g_signal_connect(save, "changed", G_CALLBACK(save_entry_changed), nullptr);
  g_signal_connect(save, "activate", G_CALLBACK(add_to_lib), &b);
  g_signal_connect(add, "clicked", G_CALLBACK(add_to_lib), &b);
  gtk_box_pack_start(GTK_BOX(box), section("Save Fragment As:", save, add), FALSE, FALSE, 0);
  return box;
}

}  // namespace orvane
