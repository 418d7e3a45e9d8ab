// The force-field windows of the builder under an X server: the choice of
// the force field, "Force Field Symbols" for the builder's and a viewer's
// molecule, and the three option windows by their texts.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <iostream>
#include <string>
#include <vector>

#include "builder/gui/bwindow.h"
#include "builder/gui/ffwindows.h"
#include "builder/gui/tests/guifix.h"
#include "builder/tests/fdfix.h"
#include "viewer/core/services.h"

namespace orvane {
namespace {

// Texts must match exactly, blanks included: "  Close  " has two on each side. A button also holds
// an inner label with the same text, so click(), which casts the result to a button, relies on the
// list naming a parent before its children.
GtkWidget* labelled(GtkWidget* w, const std::string& text) {
  std::vector<GtkWidget*> all;
  guifix::widgets(w, all);
  for (GtkWidget* c : all) {
    if (GTK_IS_LABEL(c) && text == gtk_label_get_text(GTK_LABEL(c))) return c;
    // A button without a label gives a null text here, and comparing a std::string with null is
    // undefined, hence the test first.
    if (GTK_IS_BUTTON(c) && gtk_button_get_label(GTK_BUTTON(c)) &&
        text == gtk_button_get_label(GTK_BUTTON(c)))
      return c;
  }
  return nullptr;
}

// The entry right of a label in its grid.
GtkWidget* entry_of(GtkWidget* w, const std::string& label) {
  GtkWidget* l = labelled(w, label);
  if (!l) return nullptr;
  GtkWidget* grid = gtk_widget_get_parent(l);
  int col = 0, row = 0;
  // The cell is read back from the grid's child properties, so the label must be a direct child of
  // the grid. A label at column 0, row 2 leads to the widget at column 1, row 2.
  gtk_container_child_get(GTK_CONTAINER(grid), l, "left-attach", &col, "top-attach", &row, nullptr);
  GtkWidget* next = gtk_grid_get_child_at(GTK_GRID(grid), col + 1, row);
  // A combo box is a bin around its entry, so the entry inside is returned. An empty cell stays
  // null.
  return next && GTK_IS_COMBO_BOX(next) ? gtk_bin_get_child(GTK_BIN(next)) : next;
}

std::string text_of(GtkWidget* e) { return gtk_entry_get_text(GTK_ENTRY(e)); }

void type_into(GtkWidget* e, const char* text) {
  gtk_entry_set_text(GTK_ENTRY(e), text);
  guifix::pump();
}

// ASSERT_NE leaves only this helper: when the button is missing the failure is recorded, but the
// calling test goes on with its next line.
void click(GtkWidget* w, const std::string& label) {
  GtkWidget* b = labelled(w, label);
  ASSERT_NE(b, nullptr) << label;
  gtk_button_clicked(GTK_BUTTON(b));
  guifix::pump();
}

class FfWindowsTest : public guifix::BuilderTest {
 protected:
  // Opens an empty builder and copies the fixture's three atoms and two bonds into its model, with
  // the Sybyl and the UFF types, so that a test can switch the force field without typing the
  // atoms again.
  BuilderWindow& water() {
    BuilderWindow& b = open("");
    auto m = testfix::distorted_water();
    BModel& t = *b.model;
    // The arrays must be grown before anything is written into them. EXPECT is used because ASSERT
    // returns void and this method returns a reference.
    EXPECT_TRUE(grow_bmodel_to(t, 3, 2, std::cerr));
    for (std::size_t i = 0; i < 3; ++i) {
      t.atom_types[i] = m->atom_types[i];
      t.atom_sybyl_types[i] = m->atom_sybyl_types[i];
      t.atom_uff_types[i] = m->atom_uff_types[i];
      for (int c = 0; c < 3; ++c) t.atom_coords[int(i)][c] = m->atom_coords[int(i)][c];
    }
    for (int j = 0; j < 2; ++j)
      for (int c = 0; c < 3; ++c) t.bonds[j][c] = m->bonds[j][c];
    // The counts are raised last, when every row they cover has been filled.
    t.n_atoms = 3;
    t.n_bonds = 2;
    return b;
  }
};

// The two windows that take every typed text at once.
TEST_F(FfWindowsTest, OptionWindowsTakeTypedTexts) {
  using Field = double (*)(const BuildDisp&);
  struct Shown {
    const char *label, *text;
  };
  // The field is read through a plain function pointer, which a lambda without captures converts
  // to. One table can thus check int and float fields alike, each widened to double.
  struct Typed {
    const char *label, *text;
    Field field;
    double want;
  };
  struct Window {
    const char *menu, *title, *picture;
    std::vector<Shown> shown;
    std::vector<Typed> typed;
  };
  const Field vdwc = [](const BuildDisp& d) { return double(d.ff_vdwc); };
  const Field steps = [](const BuildDisp& d) { return double(d.ff_nsteps); };
  const Field gtol = [](const BuildDisp& d) { return double(d.ff_gtol); };
  const Field anim = [](const BuildDisp& d) { return double(d.ff_anim_update); };
  // The typed rows run in order on one open window. "abc" follows 7.5 or the shown 500, so the
  // expected 0 is a real change and not a leftover. GTOL is compared with double(0.002f), because
  // 0.002 stored as a float is not equal to the double 0.002.
  const Window windows[] = {
      {"/Optimize/Force Field/Options", "Force Field Options", "ff_options",
       {{"van der Waals Cutoff:", "10.0000"}},  // the first 7 characters of "%lf\n"
       {{"van der Waals Cutoff:", "7.5", vdwc, 7.5}, {"van der Waals Cutoff:", "abc", vdwc, 0}}},
      {"/Optimize/Options", "Optimization Options", "optimize_options",
       {{"Steps:", "500"}, {" Print Flag:", "0"}, {" GTOL:", "0.000300"}, {"ETOL:", "0.000001"},
        {"Optimization Animation update:", "40"}},
       {{"Steps:", "abc", steps, 0},  // not a number: 0
        {" GTOL:", "0.002", gtol, double(0.002f)},
        {"Optimization Animation update:", "7", anim, 7}}},
  };
  BuilderWindow& b = water();
  // A reference to the live settings: the checks below read them while the window is still open,
  // which proves that typing alone stores the value, without Close.
  const BuildDisp& d = *b.model->build->bdisp;
  for (const Window& win : windows) {
    SCOPED_TRACE(win.title);
    guifix::menu_activate(b, win.menu);
    GtkWidget* w = guifix::visible_toplevel(win.title);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(w)));
    EXPECT_NE(labelled(w, win.title), nullptr);  // the frame
    for (const Shown& r : win.shown) {
      GtkWidget* e = entry_of(w, r.label);
      ASSERT_NE(e, nullptr) << r.label;
      EXPECT_EQ(text_of(e), r.text) << r.label;
    }
    guifix::expect_picture(w, win.picture);
    for (const Typed& t : win.typed) {
      type_into(entry_of(w, t.label), t.text);
      EXPECT_EQ(t.field(d), t.want) << t.label << " " << t.text;
    }
    // Only a window that has this button is tested for it. Two clicks take the flag to 1 and back
    // to 0, so a handler that merely set it would fail.
    if (labelled(w, "Calculate Hessian")) {
      click(w, "Calculate Hessian");
      EXPECT_EQ(d.ff_calc_hessian, 1);
      click(w, "Calculate Hessian");
      EXPECT_EQ(d.ff_calc_hessian, 0);
    }
    click(w, "  Close  ");
    EXPECT_EQ(guifix::visible_toplevel(win.title), nullptr);
  }
}

// Unlike the option windows above, the values are checked after Close. The cases show the limits:
// a step of 0.1 becomes 0.5 and 400 becomes 180, a cutoff of -3 becomes 0 and 250 becomes 100. The
// text "abc" counts as 0, which is a valid cutoff.
TEST_F(FfWindowsTest, TorsionOptionsClampAtClose) {
  BuilderWindow& b = water();
  BuildDisp& d = *b.model->build->bdisp;
  struct Case {
    const char *step, *cutoff;
    double want_step, want_cutoff;
  };
  // The order matters: the last case leaves 22.5 and 0, which the reopened window below must show
  // as "22.50" and "0.00".
  for (const Case c : {Case{"0.1", "-3", 0.5, 0.0}, Case{"400", "250", 180.0, 100.0},
                       Case{"22.5", "abc", 22.5, 0.0}}) {
    guifix::menu_activate(b, "/Build/Torsion Options");
    GtkWidget* w = guifix::visible_toplevel("Torsion Optimization Options");
    ASSERT_NE(w, nullptr);
    type_into(entry_of(w, "Degree Step:"), c.step);
    type_into(entry_of(w, "van der Waals Cutoff:"), c.cutoff);
    click(w, "  Close  ");
    EXPECT_DOUBLE_EQ(d.torsion_step, c.want_step) << c.step;
    EXPECT_DOUBLE_EQ(d.torsion_cutoff, c.want_cutoff) << c.cutoff;
  }
  // shown with two decimals; closing from the title bar keeps the values
  guifix::menu_activate(b, "/Build/Torsion Options");
  GtkWidget* w = guifix::visible_toplevel("Torsion Optimization Options");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(text_of(entry_of(w, "Degree Step:")), "22.50");
  EXPECT_EQ(text_of(entry_of(w, "van der Waals Cutoff:")), "0.00");
  guifix::expect_picture(w, "torsion_options");
  // Neither change is followed by Close. The typed 90 must be dropped, so the step stays 22.5,
  // while the check button works at the click and its flag stays 1.
  type_into(entry_of(w, "Degree Step:"), "90");
  click(w, "Animate Optimization");
  GdkEvent* ev = gdk_event_new(GDK_DELETE);
  // gdk_event_free drops a reference on the event's window, so the event needs one of its own.
  // Without g_object_ref the widget's window would lose a reference it still counts on.
  ev->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(w)));
  gtk_main_do_event(ev);
  gdk_event_free(ev);
  guifix::pump();
  EXPECT_EQ(guifix::visible_toplevel("Torsion Optimization Options"), nullptr);
  EXPECT_DOUBLE_EQ(d.torsion_step, 22.5);
  EXPECT_EQ(d.torsion_scan_redraw, 1);
}

// The message on top of a status bar.
std::string status_text(GtkWidget* bar) {
  GtkWidget* area = gtk_statusbar_get_message_area(GTK_STATUSBAR(bar));
  GList* kids = gtk_container_get_children(GTK_CONTAINER(area));
  // The first child of the message area is the label that shows the text. An empty area gives an
  // empty string. The list is freed, its widgets are not.
  std::string text = kids ? gtk_label_get_text(GTK_LABEL(kids->data)) : "";
  g_list_free(kids);
  return text;
}

TEST_F(FfWindowsTest, ForceFieldChoice) {
  BuilderWindow& b = water();
  b.menu->set_active("/Optimize/Force Field/Universal", true);
  guifix::pump();
  EXPECT_EQ(b.model->ff_kind, 1);
  EXPECT_EQ(status_text(b.status_ffld), " FF: Universal ");
  // a press on the force-field field switches back through the menu
  GdkEvent* press = gdk_event_new(GDK_BUTTON_PRESS);
  press->button.button = 1;
  press->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(b.window)));
  gboolean handled = FALSE;
  // The press is emitted on the parent of the status bar. Emitting the signal directly needs no
  // pointer over the window, and the handler's boolean result goes into handled.
  g_signal_emit_by_name(gtk_widget_get_parent(b.status_ffld), "button-press-event", press, &handled);
  gdk_event_free(press);
  guifix::pump();
  EXPECT_EQ(b.model->ff_kind, 0);
  EXPECT_TRUE(b.menu->active("/Optimize/Force Field/Sybyl5.2"));
  EXPECT_EQ(status_text(b.status_ffld), " FF: Sybyl5.2 ");
}

TEST_F(FfWindowsTest, SymbolsWindowOfTheBuilder) {
  BuilderWindow& b = water();
  // Set before the window opens, so that H3 comes up as undefined while the other two atoms keep
  // their types.
  b.model->atom_sybyl_types[2] = 0;  // undefined
  b.menu->set_active("/Optimize/Check Atom Types", true);
  guifix::pump();
  GtkWidget* w = guifix::visible_toplevel("Force Field Symbols");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w, ffldsym_window());
  EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(w)));
  for (const char* t : {"Atom Type: Sybyl5.2", "O1 ", "H2 ", "H3 ", "  Auto Detect Undefined  ",
                        "  Auto Detect All  ", "  Accept  ", "  Cancel  "})
    EXPECT_NE(labelled(w, t), nullptr) << t;
  // An entry shows the type name padded to six columns, then its description: "O.3" and three
  // blanks. An undefined type has six blanks there. The row labels count atoms from 1, so "H3 " is
  // index 2.
  EXPECT_EQ(text_of(entry_of(w, "O1 ")), "O.3   oxygen sp3");
  EXPECT_EQ(text_of(entry_of(w, "H3 ")), "      undefined atom type");
  guifix::expect_picture(w, "ff_symbols");
  // the undefined hydrogen is detected and reported
  guifix::messages().clear();
  // The messages were emptied just before, so the count of one below belongs to this click alone.
  click(w, "  Auto Detect Undefined  ");
  ASSERT_TRUE(guifix::wait_until([] { return !guifix::messages().empty(); }));
  guifix::pump();
  ASSERT_EQ(guifix::messages().size(), 1u);
  EXPECT_EQ(guifix::messages()[0],
            "Orvane|Sybyl5.2 FF: Symbol Autodetection complete.\n1 symbol changed.|H 3  :       "
            "undefined atom type -> H     hydrogen\n|Changed Symbols|");
  EXPECT_EQ(text_of(entry_of(w, "H3 ")), "H     hydrogen");
  EXPECT_EQ(b.model->atom_sybyl_types[2], 32);  // the shown name went in, not the detected one
  // a focused entry selects its atom
  GtkWidget* h2 = entry_of(w, "H2 ");
  GdkEvent* focus = gdk_event_new(GDK_FOCUS_CHANGE);
  // A made-up focus event spares the test from depending on the X server's real input focus.
  focus->focus_change.in = TRUE;
  focus->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(h2)));
  gtk_widget_send_focus_change(h2, focus);
  gdk_event_free(focus);
  guifix::pump();
  // Row H2 is index 1 in the model. The oxygen at index 0 must not be selected.
  EXPECT_EQ(b.model->build->sel_full[1], 1);
  EXPECT_EQ(b.model->build->sel_full[0], 0);
  // Accept takes the names and hides the window through the check item
  click(w, "  Accept  ");
  // Accept reads the entry, which shows "H" since the detection, so the type goes from 32 to 13.
  EXPECT_EQ(b.model->atom_sybyl_types[2], 13);
  EXPECT_FALSE(b.menu->active("/Optimize/Check Atom Types"));
  EXPECT_FALSE(gtk_widget_get_visible(w));
  // UFF: a new window at the next activation, after a free valence on the
  // oxygen became a hydrogen
  BModel& m = *b.model;
  // Room for the fourth atom and the third bond comes first, then the rows, then the counts, as in
  // water().
  ASSERT_TRUE(grow_bmodel_to(m, 4, 3, std::cerr));
  m.atom_types[3] = kElementOO;
  m.atom_uff_types[3] = 0;
  for (int c = 0; c < 3; ++c) m.atom_coords[3][c] = c == 0 ? -2.0 : 0.0;
  m.bonds[2][0] = 0;
  m.bonds[2][1] = 3;
  m.bonds[2][2] = 0;
  m.n_atoms = 4;
  m.n_bonds = 3;
  b.model->ff_kind = 1;
  b.menu->set_active("/Optimize/Check Atom Types", true);
  guifix::pump();
  GtkWidget* u = guifix::visible_toplevel("Force Field Symbols");
  ASSERT_NE(u, nullptr);
  EXPECT_NE(labelled(u, "Atom Type: Universal"), nullptr);
  EXPECT_EQ(text_of(entry_of(u, "O1 ")), "O_3");
  EXPECT_EQ(text_of(entry_of(u, "H4 ")), "H_");  // filled with the hydrogen's types
  click(u, "  Cancel  ");
  EXPECT_FALSE(b.menu->active("/Optimize/Check Atom Types"));
}

TEST_F(FfWindowsTest, SymbolsWindowOfAViewerModel) {
  auto make = builder_services().create_ffldsym_window;
  ASSERT_NE(make, nullptr);
  auto b = testfix::distorted_water();
  std::unique_ptr<Model> m = bmodel_to_model(b, std::cerr);
  ASSERT_NE(m, nullptr);
  // The bonds are wiped, so the two counted after Accept can only come from the new search.
  m->n_bonds = 0;
  m->ff_kind = 1;
  auto* w = static_cast<GtkWidget*>(make(m.get(), nullptr));
  ASSERT_NE(w, nullptr);
  gtk_widget_show(w);
  guifix::pump();
  EXPECT_NE(labelled(w, "Atom Type: Universal"), nullptr);
  // Accept: the bonds are found again from the types and the window goes
  g_object_ref(w);
  // The reference taken above keeps the widget's memory valid even if Accept destroys the window.
  // Without it, reading its visibility afterwards could touch freed memory.
  click(w, "  Accept  ");
  EXPECT_EQ(m->n_bonds, 2);
  EXPECT_FALSE(gtk_widget_get_visible(w));
  g_object_unref(w);
}

}  // namespace
}  // namespace orvane
