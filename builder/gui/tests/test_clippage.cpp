// The builder window's clipboard under an X server: Copy, Paste and Cut
// through the top buttons and the Edit menu with their undo entries, an
// imported molecule in the clipboard and the import entry, and what the
// import reads from a deck naming a builder file and from other files.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "builder/gui/bwindow.h"
#include "builder/gui/clippage.h"
#include "builder/gui/import.h"
#include "builder/gui/tests/bwinfix.h"
#include "viewer/core/config.h"
#include "viewer/core/tests/tmpdir.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
const std::string kData = BUILDER_TEST_DATA;

gboolean answer_dialogs(gpointer) {
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next)
    if (GTK_IS_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data)))
      gtk_dialog_response(GTK_DIALOG(l->data), GTK_RESPONSE_YES);
  g_list_free(all);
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
  GtkWidget* page = create_import_frame(b);
  g_object_ref_sink(page);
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
  auto* entry = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(b.window), "entry_import_file"));
  ASSERT_TRUE(entry);
  EXPECT_EQ(std::string(gtk_entry_get_text(GTK_ENTRY(entry))), dir_ + "/water.xlb");
  // A copy empties the entry.
  b.model->build->sel_full[1] = 1;
  clipboard_command(b, kClipCopy);
  EXPECT_EQ(std::string(gtk_entry_get_text(GTK_ENTRY(entry))), "");
  g_object_unref(page);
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
