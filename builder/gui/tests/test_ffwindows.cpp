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

GtkWidget* toplevel(const std::string& title) {
  GtkWidget* found = nullptr;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next) {
    const char* t = gtk_window_get_title(GTK_WINDOW(l->data));
    if (t && title == t && gtk_widget_get_visible(GTK_WIDGET(l->data))) found = GTK_WIDGET(l->data);
  }
  g_list_free(all);
  return found;
}

// Every widget under w, in order.
void widgets(GtkWidget* w, std::vector<GtkWidget*>& out) {
  out.push_back(w);
  if (!GTK_IS_CONTAINER(w)) return;
  GList* kids = gtk_container_get_children(GTK_CONTAINER(w));
  for (GList* l = kids; l; l = l->next) widgets(GTK_WIDGET(l->data), out);
  g_list_free(kids);
}

GtkWidget* labelled(GtkWidget* w, const std::string& text) {
  std::vector<GtkWidget*> all;
  widgets(w, all);
  for (GtkWidget* c : all) {
    if (GTK_IS_LABEL(c) && text == gtk_label_get_text(GTK_LABEL(c))) return c;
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
  gtk_container_child_get(GTK_CONTAINER(grid), l, "left-attach", &col, "top-attach", &row, nullptr);
  GtkWidget* next = gtk_grid_get_child_at(GTK_GRID(grid), col + 1, row);
  return next && GTK_IS_COMBO_BOX(next) ? gtk_bin_get_child(GTK_BIN(next)) : next;
}

std::string text_of(GtkWidget* e) { return gtk_entry_get_text(GTK_ENTRY(e)); }

void type_into(GtkWidget* e, const char* text) {
  gtk_entry_set_text(GTK_ENTRY(e), text);
  guifix::pump();
}

void click(GtkWidget* w, const std::string& label) {
  GtkWidget* b = labelled(w, label);
  ASSERT_NE(b, nullptr) << label;
  gtk_button_clicked(GTK_BUTTON(b));
  guifix::pump();
}

class FfWindowsTest : public guifix::BuilderTest {
 protected:
  BuilderWindow& water() {
    BuilderWindow& b = open("");
    auto m = testfix::distorted_water();
    BModel& t = *b.model;
    EXPECT_TRUE(grow_bmodel_to(t, 3, 2, std::cerr));
    for (std::size_t i = 0; i < 3; ++i) {
      t.atom_types[i] = m->atom_types[i];
      t.atom_sybyl_types[i] = m->atom_sybyl_types[i];
      t.atom_uff_types[i] = m->atom_uff_types[i];
      for (int c = 0; c < 3; ++c) t.atom_coords[int(i)][c] = m->atom_coords[int(i)][c];
    }
    for (int j = 0; j < 2; ++j)
      for (int c = 0; c < 3; ++c) t.bonds[j][c] = m->bonds[j][c];
    t.n_atoms = 3;
    t.n_bonds = 2;
    return b;
  }
};

TEST_F(FfWindowsTest, ForceFieldOptions) {
  BuilderWindow& b = water();
  guifix::menu_activate(b, "/Optimize/Force Field/Options");
  GtkWidget* w = toplevel("Force Field Options");
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(w)));
  ASSERT_NE(labelled(w, "Force Field Options"), nullptr);  // the frame
  GtkWidget* e = entry_of(w, "van der Waals Cutoff:");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(text_of(e), "10.0000");
  guifix::expect_picture(w, "ff_options");
  BuildDisp& d = *b.model->build->bdisp;
  type_into(e, "7.5");
  EXPECT_FLOAT_EQ(d.ff_vdwc, 7.5f);
  type_into(e, "abc");
  EXPECT_FLOAT_EQ(d.ff_vdwc, 0.0f);
  click(w, "  Close  ");
  EXPECT_EQ(toplevel("Force Field Options"), nullptr);
}

TEST_F(FfWindowsTest, OptimizationOptions) {
  BuilderWindow& b = water();
  guifix::menu_activate(b, "/Optimize/Options");
  GtkWidget* w = toplevel("Optimization Options");
  ASSERT_NE(w, nullptr);
  struct Row {
    const char* label;
    const char* shown;
  };
  for (const Row r : {Row{"Steps:", "500"}, Row{" Print Flag:", "0"}, Row{" GTOL:", "0.000300"},
                      Row{"ETOL:", "0.000001"}, Row{"Optimization Animation update:", "40"}}) {
    GtkWidget* e = entry_of(w, r.label);
    ASSERT_NE(e, nullptr) << r.label;
    EXPECT_EQ(text_of(e), r.shown) << r.label;
  }
  guifix::expect_picture(w, "optimize_options");
  BuildDisp& d = *b.model->build->bdisp;
  type_into(entry_of(w, "Steps:"), "abc");  // not a number: 0
  EXPECT_EQ(d.ff_nsteps, 0);
  type_into(entry_of(w, " GTOL:"), "0.002");
  EXPECT_FLOAT_EQ(d.ff_gtol, 0.002f);
  type_into(entry_of(w, "Optimization Animation update:"), "7");
  EXPECT_EQ(d.ff_anim_update, 7);
  click(w, "Calculate Hessian");
  EXPECT_EQ(d.ff_calc_hessian, 1);
  click(w, "Calculate Hessian");
  EXPECT_EQ(d.ff_calc_hessian, 0);
  click(w, "  Close  ");
  EXPECT_EQ(toplevel("Optimization Options"), nullptr);
}

TEST_F(FfWindowsTest, TorsionOptionsClampAtClose) {
  BuilderWindow& b = water();
  BuildDisp& d = *b.model->build->bdisp;
  struct Case {
    const char *step, *cutoff;
    double want_step, want_cutoff;
  };
  for (const Case c : {Case{"0.1", "-3", 0.5, 0.0}, Case{"400", "250", 180.0, 100.0},
                       Case{"22.5", "abc", 22.5, 0.0}}) {
    guifix::menu_activate(b, "/Build/Torsion Options");
    GtkWidget* w = toplevel("Torsion Optimization Options");
    ASSERT_NE(w, nullptr);
    type_into(entry_of(w, "Degree Step:"), c.step);
    type_into(entry_of(w, "van der Waals Cutoff:"), c.cutoff);
    click(w, "  Close  ");
    EXPECT_DOUBLE_EQ(d.torsion_step, c.want_step) << c.step;
    EXPECT_DOUBLE_EQ(d.torsion_cutoff, c.want_cutoff) << c.cutoff;
  }
  // shown with two decimals; closing from the title bar keeps the values
  guifix::menu_activate(b, "/Build/Torsion Options");
  GtkWidget* w = toplevel("Torsion Optimization Options");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(text_of(entry_of(w, "Degree Step:")), "22.50");
  EXPECT_EQ(text_of(entry_of(w, "van der Waals Cutoff:")), "0.00");
  guifix::expect_picture(w, "torsion_options");
  type_into(entry_of(w, "Degree Step:"), "90");
  click(w, "Animate Optimization");
  GdkEvent* ev = gdk_event_new(GDK_DELETE);
  ev->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(w)));
  gtk_main_do_event(ev);
  gdk_event_free(ev);
  guifix::pump();
  EXPECT_EQ(toplevel("Torsion Optimization Options"), nullptr);
  EXPECT_DOUBLE_EQ(d.torsion_step, 22.5);
  EXPECT_EQ(d.torsion_scan_redraw, 1);
}

TEST_F(FfWindowsTest, ForceFieldChoice) {
  BuilderWindow& b = water();
  b.menu->set_active("/Optimize/Force Field/Universal", true);
  guifix::pump();
  EXPECT_EQ(b.model->ff_kind, 1);
  b.menu->set_active("/Optimize/Force Field/Sybyl5.2", true);
  guifix::pump();
  EXPECT_EQ(b.model->ff_kind, 0);
}

TEST_F(FfWindowsTest, SymbolsWindowOfTheBuilder) {
  BuilderWindow& b = water();
  b.model->atom_sybyl_types[2] = 0;  // undefined
  b.menu->set_active("/Optimize/Check Atom Types", true);
  guifix::pump();
  GtkWidget* w = toplevel("Force Field Symbols");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w, ffldsym_window());
  EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(w)));
  for (const char* t : {"Atom Type: Sybyl5.2", "O1 ", "H2 ", "H3 ", "  Auto Detect Undefined  ",
                        "  Auto Detect All  ", "  Accept  ", "  Cancel  "})
    EXPECT_NE(labelled(w, t), nullptr) << t;
  EXPECT_EQ(text_of(entry_of(w, "O1 ")), "O.3   oxygen sp3");
  EXPECT_EQ(text_of(entry_of(w, "H3 ")), "      undefined atom type");
  guifix::expect_picture(w, "ff_symbols");
  // the undefined hydrogen is detected and reported
  guifix::messages().clear();
  click(w, "  Auto Detect Undefined  ");
  guifix::pump_for(0.2);
  ASSERT_EQ(guifix::messages().size(), 1u);
  EXPECT_EQ(guifix::messages()[0],
            "Orvane|Sybyl5.2 FF: Symbol Autodetection complete.\n1 symbol changed.|H 3  :       "
            "undefined atom type -> H     hydrogen\n|Changed Symbols|");
  EXPECT_EQ(text_of(entry_of(w, "H3 ")), "H     hydrogen");
  EXPECT_EQ(b.model->atom_sybyl_types[2], 32);  // the shown name went in, not the detected one
  // a focused entry selects its atom
  GtkWidget* h2 = entry_of(w, "H2 ");
  GdkEvent* focus = gdk_event_new(GDK_FOCUS_CHANGE);
  focus->focus_change.in = TRUE;
  focus->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(h2)));
  gtk_widget_send_focus_change(h2, focus);
  gdk_event_free(focus);
  guifix::pump();
  EXPECT_EQ(b.model->build->sel_full[1], 1);
  EXPECT_EQ(b.model->build->sel_full[0], 0);
  // Accept takes the names and hides the window through the check item
  click(w, "  Accept  ");
  EXPECT_EQ(b.model->atom_sybyl_types[2], 13);
  EXPECT_FALSE(b.menu->active("/Optimize/Check Atom Types"));
  EXPECT_FALSE(gtk_widget_get_visible(w));
  // UFF: a new window at the next activation
  b.model->ff_kind = 1;
  b.menu->set_active("/Optimize/Check Atom Types", true);
  guifix::pump();
  GtkWidget* u = toplevel("Force Field Symbols");
  ASSERT_NE(u, nullptr);
  EXPECT_NE(labelled(u, "Atom Type: Universal"), nullptr);
  EXPECT_EQ(text_of(entry_of(u, "O1 ")), "O_3");
  click(u, "  Cancel  ");
  EXPECT_FALSE(b.menu->active("/Optimize/Check Atom Types"));
}

TEST_F(FfWindowsTest, SymbolsWindowOfAViewerModel) {
  auto make = builder_services().create_ffldsym_window;
  ASSERT_NE(make, nullptr);
  auto b = testfix::distorted_water();
  std::unique_ptr<Model> m = bmodel_to_model(b, std::cerr);
  ASSERT_NE(m, nullptr);
  m->n_bonds = 0;
  m->ff_kind = 1;
  auto* w = static_cast<GtkWidget*>(make(m.get(), nullptr));
  ASSERT_NE(w, nullptr);
  gtk_widget_show(w);
  guifix::pump();
  EXPECT_NE(labelled(w, "Atom Type: Universal"), nullptr);
  // Accept: the bonds are found again from the types and the window goes
  g_object_ref(w);
  click(w, "  Accept  ");
  EXPECT_EQ(m->n_bonds, 2);
  EXPECT_FALSE(gtk_widget_get_visible(w));
  g_object_unref(w);
}

}  // namespace
}  // namespace orvane
