// The builder window's clipboard under an X server: Copy, Paste and Cut
// through the top buttons and the Edit menu with their undo entries, an
// imported molecule in the clipboard and the import entry, and what the
// import reads from a deck naming a builder file and from other files.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <deque>
#include <fstream>
#include <sstream>
#include <vector>

#include "builder/gui/bwindow.h"
#include "builder/gui/clippage.h"
#include "builder/gui/import.h"
#include "builder/gui/segment.h"
#include "viewer/core/readers.h"
#include "builder/gui/tests/bwinfix.h"
#include "viewer/core/config.h"
#include "viewer/core/tests/tmpdir.h"
#include "viewer/gui/dialogs.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
const std::string kData = BUILDER_TEST_DATA;

// Every dialog is answered: a file chooser with the next queued file (or
// cancelled when none is left), a message box with OK after its title and
// text are noted, any other question with Yes.
std::deque<std::string> g_files;
std::vector<std::string> g_seen;  // "title|text" of message boxes, "title" of choosers
int g_chooser_ticks = 0;
gboolean answer_dialogs(gpointer) {
  GtkWidget* d = top_dialog();
  if (!d) return G_SOURCE_CONTINUE;
  const char* title = gtk_window_get_title(GTK_WINDOW(d));
  if (GTK_IS_FILE_CHOOSER(d)) {
    GtkFileChooser* fc = GTK_FILE_CHOOSER(d);
    if (g_files.empty()) {
      g_seen.push_back(std::string(title ? title : ""));
      gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_CANCEL);
      return G_SOURCE_CONTINUE;
    }
    // The chooser takes the file once its folder is loaded: the name is
    // given again every half second, and after 10 s the dialog is
    // cancelled (the test then fails instead of waiting).
    if (g_chooser_ticks % 10 == 0) gtk_file_chooser_set_filename(fc, g_files.front().c_str());
    ++g_chooser_ticks;
    gchar* f = gtk_file_chooser_get_filename(fc);
    const bool there = f && g_files.front() == f;
    g_free(f);
    if (!there && g_chooser_ticks < 200) return G_SOURCE_CONTINUE;
    g_seen.push_back(std::string(title ? title : ""));
    g_files.pop_front();
    g_chooser_ticks = 0;
    gtk_dialog_response(GTK_DIALOG(d), there ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
  } else if (GTK_IS_MESSAGE_DIALOG(d)) {
    gchar* text = nullptr;
    g_object_get(G_OBJECT(d), "text", &text, nullptr);
    g_seen.push_back(std::string(title ? title : "") + "|" + (text ? text : ""));
    g_free(text);
    gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_OK);
  } else {
    g_seen.push_back("question");
    gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_YES);
  }
  return G_SOURCE_CONTINUE;
}

void write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class BuilderClipboardWindow : public testfix::BuilderWindowFixture {
 protected:
  static void SetUpTestSuite() { start_gtk(answer_dialogs); }
};
using testfix::pump;

const char* undo_tip(BuilderWindow& b) {
  return gtk_widget_get_tooltip_text(builder_button(b, "Undo"));
}

TEST_F(BuilderClipboardWindow, CopyPasteCutAndUndo) {
  BuilderWindow& b = open(dir_ + "/water.xlb");
  for (const char* t : {"Copy", "Cut", "Paste"})
    EXPECT_TRUE(gtk_widget_get_sensitive(builder_button(b, t))) << t;
  for (const char* p : {"/Edit/Cut", "/Edit/Copy", "/Edit/Paste", "/File/Import...",
                        "/Calculation/Browse"})
    EXPECT_TRUE(gtk_widget_get_sensitive(b.menu->find(p))) << p;
  EXPECT_FALSE(b.clipboard);
  g_signal_emit_by_name(builder_button(b, "Paste"), "clicked");  // nothing to paste
  EXPECT_EQ(b.model->n_atoms, 3);

  // The oxygen alone: two free valences towards the hydrogens.
  b.model->build->sel_full[0] = 1;
  g_signal_emit_by_name(builder_button(b, "Copy"), "clicked");
  ASSERT_TRUE(b.clipboard);
  EXPECT_EQ(b.clipboard->n_atoms, 3);
  EXPECT_EQ(b.clipboard->atom_types[1], 111);
  EXPECT_EQ(b.model->n_atoms, 3);
  // The segment shows the copy on the Clipboard page.
  SegmentView* s = segment_view(b);
  ASSERT_TRUE(s && s->model);
  EXPECT_EQ(gtk_notebook_get_current_page(GTK_NOTEBOOK(s->notebook)), 2);
  EXPECT_EQ(s->model->n_atoms, 3);
  EXPECT_EQ(s->model->props->sel_fragment, 1);  // the first free valence
  g_signal_emit_by_name(builder_button(b, "Paste"), "clicked");
  EXPECT_EQ(b.model->n_atoms, 6);
  EXPECT_STREQ(undo_tip(b), "Undo Paste");

  // Cut the pasted piece through the menu; Undo brings it back.
  gtk_menu_item_activate(GTK_MENU_ITEM(b.menu->find("/Edit/Cut")));
  pump();
  EXPECT_EQ(b.model->n_atoms, 3);
  EXPECT_STREQ(undo_tip(b), "Undo Cut");
  gtk_menu_item_activate(GTK_MENU_ITEM(b.menu->find("/Edit/Undo")));
  pump();
  EXPECT_EQ(b.model->n_atoms, 6);
  EXPECT_EQ(b.state.modified, 1);
}

TEST_F(BuilderClipboardWindow, AnImportFillsTheClipboardAndItsEntry) {
  BuilderWindow& b = open(dir_ + "/water.xlb");
  auto m = std::unique_ptr<Model>();
  {
    std::ostringstream err;
    ImportRead r = read_import(dir_ + "/water.xlb", conf(), err);
    ASSERT_TRUE(r.model);
    m = std::move(r.model);
  }
  m->bonds[0][2] = -2;  // an undefined bond: the question is answered Yes
  model_into_clipboard(b, std::move(m), 1, dir_ + "/water.xlb");
  pump();
  ASSERT_TRUE(b.clipboard);
  EXPECT_EQ(b.clipboard->n_atoms, 3);
  EXPECT_EQ(b.clipboard->bonds[0][2], 0);
  // The segment on the Clipboard page holds it centred (the middle of the
  // extent at the origin), and so does the clipboard.
  SegmentView* s = segment_view(b);
  ASSERT_TRUE(s && s->model);
  EXPECT_EQ(gtk_notebook_get_current_page(GTK_NOTEBOOK(s->notebook)), 2);
  EXPECT_EQ(s->model->n_atoms, 3);
  EXPECT_EQ(s->model->bonds[0][2], 0);
  // The file's factor 0.52917706 turns its numbers into bohr.
  const double f = 0.52917706 * 1.88972666351, y_mid = 0.5 * (0.2214 + -0.8857) * f;
  EXPECT_NEAR(b.clipboard->atom_coords[0][1], 0.2214 * f - y_mid, 1e-12);
  EXPECT_NEAR(b.clipboard->atom_coords[1][0], 1.4309 * f, 1e-12);
  EXPECT_NEAR(s->model->atom_coords[0][1], b.clipboard->atom_coords[0][1], 1e-12);
  auto* entry = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(b.window), "entry_import_file"));
  ASSERT_TRUE(entry);
  EXPECT_EQ(std::string(gtk_entry_get_text(GTK_ENTRY(entry))), dir_ + "/water.xlb");
  // A copy empties the entry.
  b.model->build->sel_full[1] = 1;
  clipboard_command(b, kClipCopy);
  EXPECT_EQ(std::string(gtk_entry_get_text(GTK_ENTRY(entry))), "");
}

TEST_F(BuilderClipboardWindow, ImportAndCalculationBrowseThroughTheirDialogs) {
  BuilderWindow& b = open(dir_ + "/water.xlb");
  write(dir_ + "/empty.xlf", "$coord 1\n$end\n");
  write(dir_ + "/ethyne.xlf", "$coord 1\n0 0 0 C\n1.2 0 0 C\n$end\n");
  fs::copy_file(dir_ + "/water.xlb", dir_ + "/mol.xlb");
  write(dir_ + "/deck.inp", "TITLE\nGEOM=XLB FILE=mol.xlb\n");
  auto* entry = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(b.window), "entry_import_file"));
  ASSERT_TRUE(entry);

  // A file without atoms: the error, the dialog again, then a fragment.
  g_seen.clear();
  g_files = {dir_ + "/empty.xlf", dir_ + "/ethyne.xlf"};
  gtk_menu_item_activate(GTK_MENU_ITEM(b.menu->find("/File/Import...")));
  pump();
  ASSERT_GE(g_seen.size(), 3u);
  EXPECT_EQ(g_seen[0], "Import");
  EXPECT_EQ(g_seen[1], "Orvane: Import|Unable to extract geometry from\n" + dir_ + "/empty.xlf");
  EXPECT_EQ(g_seen[2], "Import");
  ASSERT_TRUE(b.clipboard);
  EXPECT_EQ(b.clipboard->n_atoms, 2);
  EXPECT_NEAR(b.clipboard->atom_coords[0][0], -0.6 * 1.88972666351, 1e-12);  // centred
  EXPECT_EQ(std::string(gtk_entry_get_text(GTK_ENTRY(entry))), dir_ + "/ethyne.xlf");
  EXPECT_EQ(b.model->n_atoms, 3);  // the model stays

  // Calculation Browse of another molecule: an untitled model of it at the
  // origin, nothing selected.
  g_seen.clear();
  g_files = {dir_ + "/ethyne.xlf"};
  gtk_menu_item_activate(GTK_MENU_ITEM(b.menu->find("/Calculation/Browse")));
  pump();
  ASSERT_FALSE(g_seen.empty());
  EXPECT_EQ(g_seen[0], "Select Input File");
  EXPECT_EQ(b.file_name, "untitled");
  EXPECT_EQ(std::string(gtk_window_get_title(GTK_WINDOW(b.window))), "Orvane: untitled");
  ASSERT_EQ(b.model->n_atoms, 2);
  EXPECT_NEAR(b.model->atom_coords[1][0], 0.6 * 1.88972666351, 1e-12);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(b.model->build->sel_full[std::size_t(i)], 0);

  // A deck naming a builder file: that file becomes the model (no unsaved
  // changes to ask about after a save), the segment stays.
  b.state.modified = 0;
  const int seg_atoms = segment_view(b)->model->n_atoms;
  g_files = {dir_ + "/deck.inp"};
  gtk_menu_item_activate(GTK_MENU_ITEM(b.menu->find("/Calculation/Browse")));
  pump();
  EXPECT_EQ(b.file_name, dir_ + "/mol.xlb");
  EXPECT_EQ(b.model->n_atoms, 3);
  EXPECT_EQ(segment_view(b)->model->n_atoms, seg_atoms);
}

TEST_F(BuilderClipboardWindow, AddToLibSavesTheSegmentAndAsksBeforeReplacing) {
  BuilderWindow& b = open(dir_ + "/water.xlb");
  const std::string lib = dir_ + "/.orvane/fragments";  // made at the first fragment
  struct Restore {
    std::string& path;
    std::string old;
    ~Restore() { path = old; }
  } restore{conf().user_fragmentlib_path, conf().user_fragmentlib_path};
  conf().user_fragmentlib_path = lib;
  for (int i = 0; i < 3; ++i) b.model->build->sel_full[std::size_t(i)] = 1;
  clipboard_command(b, kClipCopy);
  auto* save = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(b.window), "entry_save_fragment"));
  ASSERT_TRUE(save);
  gtk_entry_set_text(GTK_ENTRY(save), "w");
  EXPECT_EQ(std::string(gtk_entry_get_text(GTK_ENTRY(save))), "w.xlf");
  g_seen.clear();
  g_signal_emit_by_name(save, "activate");
  pump();
  EXPECT_TRUE(g_seen.empty());  // a new file: no question
  EXPECT_EQ(fs::status(lib).permissions() & fs::perms::all, fs::perms::owner_all);
  std::ostringstream err;
  auto back = read_xlf_input_file(lib + "/w.xlf", err);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->n_atoms, 3);
  EXPECT_EQ(back->n_bonds, 2);
  // Again: the question first (answered Yes), then the file replaced.
  write(lib + "/w.xlf", "old\n");
  g_signal_emit_by_name(save, "activate");
  pump();
  EXPECT_EQ(g_seen, std::vector<std::string>{"question"});
  auto again = read_xlf_input_file(lib + "/w.xlf", err);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->n_atoms, 3);
}

TEST(BuilderImport, WhatAnImportReads) {
  testing_support::TempDir tmp;
  const std::string dir_ = tmp.path();
  fs::copy_file(kData + "/water.xlb", dir_ + "/water.xlb");
  write(dir_ + "/deck.inp", "TITLE\nGEOM=XLB FILE=water.xlb\n");
  write(dir_ + "/other.inp", "TITLE\nGEOM=XLB FILE=missing.xlb\n");
  write(dir_ + "/broken.xlb", "not a builder file\n");
  write(dir_ + "/bad.inp", "GEOM=XLB FILE=broken.xlb\n");
  write(dir_ + "/frag.xlf", "$coord 1\n0 0 0 C\n1.54 0 0 C\n$end\n");
  write(dir_ + "/empty.xlf", "$coord 1\n$end\n");
  std::ostringstream err;
  ImportRead deck = read_import(dir_ + "/deck.inp", conf(), err);
  ASSERT_TRUE(deck.build);
  EXPECT_EQ(deck.build->n_atoms, 3);
  EXPECT_EQ(deck.report, "Equivalent .xlb file found.  Bonding and force field symbols read from:\n\n" +
                             dir_ + "/water.xlb");
  ImportRead frag = read_import(dir_ + "/frag.xlf", conf(), err);
  ASSERT_TRUE(frag.model);
  EXPECT_EQ(frag.model->n_bonds, 1);
  EXPECT_NE(frag.report.find("Connectivity: "), std::string::npos) << frag.report;
  EXPECT_FALSE(read_import(dir_ + "/empty.xlf", conf(), err).model);
  EXPECT_FALSE(read_import(dir_ + "/other.inp", conf(), err).model);  // no builder file, no geometry
  ImportRead bad = read_import(dir_ + "/bad.inp", conf(), err);
  EXPECT_TRUE(bad.failed);
  EXPECT_EQ(bad.xlb, dir_ + "/broken.xlb");
  EXPECT_FALSE(bad.build);
  EXPECT_FALSE(bad.model);
}

}  // namespace
}  // namespace orvane
