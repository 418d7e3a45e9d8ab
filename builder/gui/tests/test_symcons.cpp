// The constraints window driven through its widgets (picks as the
// constraint pick makes them, Add, Remove, Clear All, the full table, a
// removed atom), the "Symmetry Options" window, and the symmetrizer and
// superimposer runs with stand-in programs (complete, cut and hanging
// answers, a program that cannot start), each window also as a picture
// (each channel within 8 on at least 99.5 % of the pixels;
// ORVANE_WRITE_PICTURES=<folder> writes them instead).
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "builder/core/constr.h"
#include "builder/core/symbuild.h"
#include "builder/gui/bwindow.h"
#include "builder/gui/constrwin.h"
#include "builder/gui/symrun.h"
#include "builder/gui/tests/guifix.h"
#include "viewer/core/config.h"
#include "viewer/core/readers.h"
#include "viewer/gui/childwatch.h"
#include "viewer/gui/image.h"
#include "viewer/gui/scriptrun.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
const std::string kData = BUILDER_TEST_DATA;
constexpr double kBohr = 1.88972666351;  // bohr per angstrom, as the answers are read

// Every dialog shown while a test of this file runs is recorded as
// "title|text" and answered (OK unless the test says otherwise) before any
// other main-loop source runs.
int g_answer = GTK_RESPONSE_OK;
// The show hook stays installed once the suite is set up, so this flag decides whether dialogs are
// recorded and answered. TearDown clears it last, after the remaining runs and their messages are
// done.
bool g_active = false;
// Entries pile up in the order shown. Tests clear the list right before the step under check, so a
// size of 1 afterwards means that step showed exactly one dialog.
std::vector<std::string> g_seen;

// A message dialog keeps its text in a property. Other dialogs are searched one level deep in the
// content area, and with several labels the last one wins; with none the text stays empty.
std::string dialog_text(GtkWidget* d) {
  std::string text;
  if (GTK_IS_MESSAGE_DIALOG(d)) {
    gchar* t = nullptr;
    // g_object_get hands out a newly allocated copy of the string, which has to be freed here.
    g_object_get(G_OBJECT(d), "text", &t, nullptr);
    text = t ? t : "";
    g_free(t);
    return text;
  }
  // a question: its label
  GList* kids = gtk_container_get_children(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(d))));
  for (GList* k = kids; k; k = k->next)
    if (GTK_IS_LABEL(k->data)) text = gtk_label_get_text(GTK_LABEL(k->data));
  g_list_free(kids);
  return text;
}

// Idle callback queued by dialog_shown. It owns the reference taken there and drops it here, so
// the dialog object is still valid even if it was destroyed in the meantime.
gboolean answer_one(gpointer data) {
  GtkWidget* d = GTK_WIDGET(data);
  // The answer is read now, not when the dialog appeared, so a test must set g_answer before the
  // click that opens the dialog. A dialog already hidden gets no response.
  if (gtk_widget_get_visible(d)) gtk_dialog_response(GTK_DIALOG(d), g_answer);
  g_object_unref(d);
  return G_SOURCE_REMOVE;
}

// Emission hook for the "show" signal of all widgets; the first parameter is the widget being
// shown. Returning TRUE keeps the hook installed, also on the early exit; FALSE would remove it
// after one widget.
gboolean dialog_shown(GSignalInvocationHint*, guint, const GValue* params, gpointer) {
  GObject* o = static_cast<GObject*>(g_value_get_object(&params[0]));
  if (!g_active || !GTK_IS_DIALOG(o)) return TRUE;
  const char* title = gtk_window_get_title(GTK_WINDOW(o));
  g_seen.push_back(std::string(title ? title : "") + "|" + dialog_text(GTK_WIDGET(o)));
  // The response waits for the main loop because one sent from inside "show" would come before a
  // caller such as gtk_dialog_run is listening. The extra reference keeps the dialog alive until
  // answer_one has run.
  g_idle_add_full(G_PRIORITY_HIGH, answer_one, g_object_ref(o), nullptr);
  return TRUE;
}

// Empties the event queue without blocking. The repeated passes pick up events that become pending
// just after an earlier pass found nothing; there is no sleep, so this does not wait for a child
// process.
void pump() {
  for (int i = 0; i < 50; ++i)
    while (gtk_events_pending()) gtk_main_iteration();
}

// Runs the main loop until every child watch has ended and its message
// was answered.
void wait_runs() {
  // First wait for the programs themselves: their end is noticed through child watches, which need
  // the main loop to turn.
  EXPECT_TRUE(guifix::wait_until([] { return active_child_watches() == 0; }));
  // its message shown and answered
  EXPECT_TRUE(guifix::wait_until([] {
    // Pumping inside the condition lets the queued answer_one calls run, so a dialog found visible
    // on one check can be gone on the next.
    pump();
    GList* all = gtk_window_list_toplevels();
    bool shown = false;
    for (GList* l = all; l; l = l->next)
      shown |= GTK_IS_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data));
    // Frees just the list; the windows belong to GTK.
    g_list_free(all);
    return !shown;
  }));
}

// Depth first, the parent before its children, so the resulting order follows the layout. The
// tests compare whole lists of entries and therefore depend on this order.
void collect(GtkWidget* w, std::vector<GtkWidget*>& out) {
  out.push_back(w);
  if (GTK_IS_CONTAINER(w)) {
    GList* kids = gtk_container_get_children(GTK_CONTAINER(w));
    if (GTK_IS_GRID(w)) kids = g_list_reverse(kids);  // a grid lists its newest child first
    for (GList* l = kids; l; l = l->next) collect(GTK_WIDGET(l->data), out);
    g_list_free(kids);
  }
}

// A null root gives an empty list, so the lookups below report "not found" for a window that does
// not exist.
std::vector<GtkWidget*> widgets(GtkWidget* root) {
  std::vector<GtkWidget*> all;
  if (root) collect(root, all);
  return all;
}

// The texts of the visible labels (or entries), in widget order: the
// entries of the table row by row (type, value, ...).
std::vector<std::string> texts(GtkWidget* root, bool of_entries) {
  std::vector<std::string> out;
  for (GtkWidget* w : widgets(root)) {
    // This looks at the widget's own flag, not at its parents: a visible label inside a hidden box
    // is still listed.
    if (!gtk_widget_get_visible(w)) continue;
    if (!of_entries && GTK_IS_LABEL(w)) out.push_back(gtk_label_get_text(GTK_LABEL(w)));
    if (of_entries && GTK_IS_ENTRY(w)) out.push_back(gtk_entry_get_text(GTK_ENTRY(w)));
  }
  return out;
}
std::vector<std::string> labels(GtkWidget* root) { return texts(root, false); }
std::vector<std::string> entries(GtkWidget* root) { return texts(root, true); }

// The whole text must match, including leading line breaks, and hidden labels do not count.
bool has_label(GtkWidget* root, const std::string& text) {
  for (const std::string& t : labels(root))
    if (t == text) return true;
  return false;
}

// Finds the nth button with this exact label, counted from 0 in widget order, or null. The count
// drops just on a label match, as that test comes last: with nth = 1 the first match sees 1 and
// leaves 0, the second sees 0 and is returned. Hidden buttons count too.
GtkWidget* button(GtkWidget* root, const std::string& label, int nth = 0) {
  for (GtkWidget* w : widgets(root))
    if (GTK_IS_BUTTON(w) && gtk_button_get_label(GTK_BUTTON(w)) &&
        label == gtk_button_get_label(GTK_BUTTON(w)) && nth-- == 0)
      return w;
  return nullptr;
}

// Finds the first entry by its present text, so a row can no longer be found by its old value once
// that was edited. An empty text finds the first blank entry.
GtkWidget* entry_with(GtkWidget* root, const std::string& text) {
  for (GtkWidget* w : widgets(root))
    if (GTK_IS_ENTRY(w) && text == gtk_entry_get_text(GTK_ENTRY(w))) return w;
  return nullptr;
}

// Draws the widget, saves it and compares it with the reference of the same name. A failed ASSERT
// leaves this helper but not the calling test.
void expect_picture(GtkWidget* w, const std::string& file, const std::string& dir) {
  guifix::draw_now(w);
  const std::string shot = dir + "/" + file;
  ASSERT_TRUE(save_widget_png(w, shot));
  // In writing mode the shot replaces the reference in the given folder and the comparison is
  // skipped, so such a run proves nothing about the picture.
  if (const char* write = std::getenv("ORVANE_WRITE_PICTURES")) {
    fs::copy_file(shot, std::string(write) + "/" + file, fs::copy_options::overwrite_existing);
    return;
  }
  RgbImage got, want;
  ASSERT_TRUE(read_png(shot, got));
  ASSERT_TRUE(read_png(kData + "/pictures/" + file, want)) << file;
  EXPECT_GE(share_within(got, want, 8), 0.995) << file;
}

// Four carbons in bohr with the torsion 1-2-3-4 of 60 degrees.
const char* const kTorsion60 =
    "$coord 0.52917706\n"
    "   1.0000000000    0.0000000000    0.0000000000      C  C.3    C_3   \n"
    "   0.0000000000    0.0000000000    0.0000000000      C  C.3    C_3   \n"
    "   0.0000000000    0.0000000000    1.0000000000      C  C.3    C_3   \n"
    "   0.5000000000    0.8660254038    1.0000000000      C  C.3    C_3   \n"
    "$connectivity\n1 2 1\n2 3 1\n3 4 1\n$end\n";

// Gives each test its own scratch folder, used as HOME, with two small molecules in it, and puts
// the shared program paths back afterwards. The builder window and the configuration are
// process-wide, so tests must not leave either changed.
class SymConsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The last argument 0 keeps a value already set in the environment. It must come before GTK
    // starts, since GDK reads the variable when it sets up.
    setenv("GDK_GL", "legacy", 0);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    g_signal_add_emission_hook(g_signal_lookup("show", GTK_TYPE_WIDGET), 0, dialog_shown, nullptr,
                               nullptr);
    // Default options keep texts and pictures independent of settings loaded or changed earlier.
    conf().options = Options{};
  }
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "builder-symcons-XXXXXX").string();
    // mkdtemp replaces the X characters inside the string itself, so tmpl holds the real folder
    // name afterwards.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    // Overwrites HOME, so that anything looked up or written through it lands in the scratch
    // folder.
    setenv("HOME", dir_.c_str(), 1);
    fs::copy_file(kData + "/water.xlb", dir_ + "/water.xlb");
    std::ofstream(dir_ + "/chain.xlb") << kTorsion60;
    g_answer = GTK_RESPONSE_OK;
    g_seen.clear();
    g_active = true;
    saved_sym_ = conf().symmetrizer_path;
    saved_sup_ = conf().superimposer_path;
  }
  void TearDown() override {
    conf().symmetrizer_path = saved_sym_;
    conf().superimposer_path = saved_sup_;
    // Runs must end and their messages be answered before the window goes, and the folder goes
    // last because programs and windows may still use files in it.
    wait_runs();
    // The window may already be gone: AtomLimits destroys it and clears the pointer itself.
    if (BuilderWindow* b = builder_window(); b && b->window) gtk_widget_destroy(b->window);
    pump();
    std::error_code ec;
    // The overload with an error code does not throw, so a failed cleanup does not break the test.
    fs::remove_all(dir_, ec);
    g_active = false;
  }
  // Opens a file of the scratch folder and lets the window settle. The reference is to the shared
  // builder window, not to a copy.
  BuilderWindow& open(const std::string& file) {
    EXPECT_EQ(open_builder(dir_ + "/" + file, 18), 1);
    pump();
    return *builder_window();
  }
  // A constraint pick on an atom (-1: empty space), newest first, as the
  // pick's release step makes it.
  static void pick(BuilderWindow& b, int atom) {
    // The selection holds 0-based atoms, while constraint records count from 1: picking atom 0 of
    // the water gives the label "O1".
    std::int32_t* info = b.model->sel_atoms;
    if (atom < 0) {
      std::fill_n(info, 4, -1);
    } else {
      // Shifts from the back so nothing is overwritten before it is copied: {1, 0, -1, -1} and a
      // pick of 2 give {2, 1, 0, -1}. With four atoms already picked the oldest drops out.
      for (int k = 3; k > 0; --k) info[k] = info[k - 1];
      info[0] = atom;
    }
    // The record is filled from the picks before the window is refreshed, so the refresh shows the
    // new pending row.
    set_constraint_data(*b.model, info, b.state.current_constraint);
    constraints_win_update(b);
    pump();
  }
  // A builder file as a segment molecule.
  static std::unique_ptr<BModel> read(const std::string& path) {
    // Reader messages go to a local stream and are dropped; callers check the returned pointer
    // instead.
    ReadFlags flags;
    std::ostringstream err;
    return read_build_file(path, flags, err);
  }
  // The index counts from 0 and is not checked against n_constraints, which lets a test look at
  // the pending record just past the stored ones.
  static const Constraint& rec(BuilderWindow& b, int i) {
    return b.model->build->constraints[std::size_t(i)];
  }
  std::string dir_, saved_sym_, saved_sup_;
};

TEST_F(SymConsTest, ConstraintsWindowPendingRowAndAdd) {
  BuilderWindow& b = open("water.xlb");
  b.menu->set_sensitive("/Optimize/Constraints", true);
  gtk_menu_item_activate(GTK_MENU_ITEM(b.menu->find("/Optimize/Constraints")));
  pump();
  GtkWidget* w = constraint_window();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(gtk_window_get_title(GTK_WINDOW(w)), std::string("Optimization Constraints"));
  // Nothing stored, nothing picked: only the long hint, no headings.
  EXPECT_TRUE(has_label(w, "\n\nUse [LMB]+[CNTRL] in the DEFAULT mode to select atoms\nfor "
                           "geometry optimization constraints.  Selecting empty\nspace clears "
                           "current selection."));
  EXPECT_FALSE(has_label(w, "Type"));
  for (const char* t : {"  Optimize  ", "  Composites  ", "Show All", "  Clear All  ", "  Close  "})
    EXPECT_NE(button(w, t), nullptr) << t;
  // One atom: a frozen atom with every component.
  pick(b, 0);
  EXPECT_TRUE(has_label(w, "Type"));
  EXPECT_TRUE(has_label(w, "O1"));
  EXPECT_EQ(entries(w), (std::vector<std::string>{"Freeze Atom", "XYZ"}));
  EXPECT_TRUE(has_label(w, "\n\nUse [LMB]+[CNTRL] in the DEFAULT mode to select\nan atom for a "
                           "strech constraint."));
  // Two atoms: the distance in angstrom (O at (0, 0.2214), H at (1.4309, -0.8857) bohr).
  pick(b, 1);
  // hypot(1.4309, 1.1071) is about 1.8092 bohr, times 0.52917706 about 0.95738 angstrom, so the
  // entry must read "0.9574".
  const double r = std::hypot(1.4309, 0.2214 + 0.8857) * 0.52917706;
  char want[32];
  std::snprintf(want, sizeof want, "%.4f", r);
  EXPECT_TRUE(has_label(w, "H2, O1"));
  EXPECT_EQ(entries(w), (std::vector<std::string>{"Strech", want}));
  gtk_button_clicked(GTK_BUTTON(button(w, "Add")));
  pump();
  ASSERT_EQ(b.model->build->n_constraints, 1);
  EXPECT_EQ(rec(b, 0).constr_kind, 1);
  // The stored value is the number as displayed, rounded to four decimals (0.9574), not the
  // unrounded distance; the tolerance is tight enough to tell the two apart.
  EXPECT_NEAR(rec(b, 0).constr_value, std::atof(want), 1e-12);
  EXPECT_EQ(b.state.modified, 1);
  EXPECT_TRUE(has_label(w, "\n\nUse [LMB]+[CNTRL] in the DEFAULT mode to select\natoms for more "
                           "constraints."));
  // A frozen atom with a chosen component, then empty space clears the pending row.
  pick(b, 2);
  gtk_entry_set_text(GTK_ENTRY(entry_with(w, "XYZ")), "YZ");
  gtk_button_clicked(GTK_BUTTON(button(w, "Add")));
  pump();
  ASSERT_EQ(b.model->build->n_constraints, 2);
  EXPECT_EQ(rec(b, 1).constr_kind, 0);
  // For a frozen atom the value is a code for the chosen components, not a measure: here "YZ" is
  // stored as 5, and records with 6 show as "XYZ" in the tests below.
  EXPECT_EQ(rec(b, 1).constr_value, 5);
  pick(b, 1);
  pick(b, -1);
  // Without a pending row there is no Add button; the two stored rows stay.
  EXPECT_EQ(button(w, "Add"), nullptr);
  EXPECT_EQ(entries(w), (std::vector<std::string>{"Strech", want, "Freeze Atom", "YZ"}));
  // Editing a stored value goes to its record.
  gtk_entry_set_text(GTK_ENTRY(entry_with(w, want)), "0.9500");
  // No Add and no main-loop turn is needed: setting the text emits "changed" at once and the
  // handler writes the record.
  EXPECT_DOUBLE_EQ(rec(b, 0).constr_value, 0.95);
  expect_picture(w, "constraints_window.png", dir_);
  gtk_button_clicked(GTK_BUTTON(button(w, "  Close  ")));
  pump();
  EXPECT_EQ(constraint_window(), nullptr);
}

TEST_F(SymConsTest, ConstraintsWindowFourAtomTypes) {
  BuilderWindow& b = open("chain.xlb");
  // Picked 4, 3, 2, 1: newest first the atoms 1-2-3-4.
  for (int a = 3; a >= 0; --a) pick(b, a);
  GtkWidget* w = constraint_window();
  // The test never opens the window itself, so the picks have to bring it up.
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(has_label(w, "C1, C2, C3, C4"));
  // The same entry widget is used for all type changes below, so the window must keep it rather
  // than rebuild the row on a new type.
  GtkWidget* type = entry_with(w, "Torsion");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(entries(w)[1], "60.0000");
  // the direction 1->4 against the normal of 2, 3, 4: cos = (sqrt(3)/2) / sqrt(2)
  char outp[32];
  // With atom 1 at (1, 0, 0) and atom 4 at (0.5, 0.866, 1) the direction is (-0.5, 0.866, 1) of
  // length sqrt(2); the normal is (-0.866, 0.5, 0). Their product is 0.866, the cosine about 0.612
  // and the angle about 52.24 degrees.
  std::snprintf(outp, sizeof outp, "%.4f", std::acos(std::sqrt(3.0) / 2 / std::sqrt(2.0)) * 180 / M_PI);
  // The order of the steps matters. Torsion and Out-p-bend measure the value anew, while Linc and
  // Linp keep what was shown before: Linc shows the bend value after Out-p-bend but 60.0000 after
  // Torsion.
  struct Step {
    const char* type;
    std::string shown;
  } steps[] = {{"Out-p-bend", outp}, {"Linc", outp}, {"Linp", outp}, {"Torsion", "60.0000"},
               {"Linc", "60.0000"}};
  for (const Step& s : steps) {
    gtk_entry_set_text(GTK_ENTRY(type), s.type);
    pump();
    EXPECT_EQ(entries(w), (std::vector<std::string>{s.type, s.shown})) << s.type;
  }
  gtk_entry_set_text(GTK_ENTRY(type), "Linp");
  gtk_button_clicked(GTK_BUTTON(button(w, "Add")));
  pump();
  ASSERT_EQ(b.model->build->n_constraints, 1);
  // Linp is stored as kind 6, with the 60 degrees carried over from the torsion through Linc.
  EXPECT_EQ(rec(b, 0).constr_kind, 6);
  EXPECT_DOUBLE_EQ(rec(b, 0).constr_value, 60.0);
}

TEST_F(SymConsTest, ConstraintsWindowRemoveClearFullAndRemovedAtoms) {
  BuilderWindow& b = open("water.xlb");
  // Three stored constraints with their own values, factors and groups.
  auto& c = b.model->build->constraints;
  // Values, factors and groups differ from record to record, so a removal that moved just some of
  // the fields would show up below.
  const double values[3] = {0.97, 1.01, 104.5};
  for (int i = 0; i < 3; ++i) {
    c[std::size_t(i)].constr_kind = i == 2 ? 2 : 1;
    c[std::size_t(i)].constr_atoms[0] = 1;
    c[std::size_t(i)].constr_atoms[1] = i == 1 ? 3 : 2;
    // The third record is a bend over atoms 1, 2 and 3; the two distances leave their unused
    // places at -1.
    c[std::size_t(i)].constr_atoms[2] = i == 2 ? 3 : -1;
    c[std::size_t(i)].constr_atoms[3] = -1;
    c[std::size_t(i)].constr_value = values[i];
    c[std::size_t(i)].constr_coef = 0.5 + i;
    c[std::size_t(i)].constr_group = i;
  }
  // The record after the last stored one is the pending row. Its atoms must be -1, or the window
  // would show a fourth row.
  std::fill_n(c[3].constr_atoms, 4, -1);
  b.model->build->n_constraints = 3;
  show_constraints(b);
  pump();
  GtkWidget* w = constraint_window();
  EXPECT_EQ(entries(w), (std::vector<std::string>{"Strech", "0.9700", "Strech", "1.0100", "Bend",
                                                  "104.5000"}));
  gtk_button_clicked(GTK_BUTTON(button(w, "Remove", 0)));
  pump();
  ASSERT_EQ(b.model->build->n_constraints, 2);
  // Removing row 0 moves the others down one place: record 0 now has value 1.01, factor 1.5 and
  // group 1, and record 1 has 104.5, 2.5 and 2.
  for (int i = 0; i < 2; ++i) {
    EXPECT_DOUBLE_EQ(rec(b, i).constr_value, values[i + 1]) << i;
    EXPECT_DOUBLE_EQ(rec(b, i).constr_coef, 1.5 + i) << i;
    EXPECT_EQ(rec(b, i).constr_group, i + 1) << i;
  }
  EXPECT_EQ(rec(b, 2).constr_atoms[0], -1);  // the former last one is the pending record
  EXPECT_TRUE(has_label(w, "O1, H3"));
  // Clear All: cancelling keeps every record; OK clears them.
  g_answer = GTK_RESPONSE_CANCEL;
  gtk_button_clicked(GTK_BUTTON(button(w, "  Clear All  ")));
  pump();
  EXPECT_EQ(b.model->build->n_constraints, 2);
  ASSERT_FALSE(g_seen.empty());
  // The part before the bar is empty because this question has no title.
  EXPECT_EQ(g_seen.back(), "|Are you sure you want to clear all 2 constraints?");
  g_answer = GTK_RESPONSE_OK;
  gtk_button_clicked(GTK_BUTTON(button(w, "  Clear All  ")));
  pump();
  EXPECT_EQ(b.model->build->n_constraints, 0);
  EXPECT_EQ(b.state.current_constraint, -1);
  // Fifty stored: the pending row still fills, Add says the table is full.
  for (int i = 0; i < kMaxConstraints; ++i) {
    c[std::size_t(i)] = Constraint{};
    // Spreads the fifty records over the three atoms as 1, 2, 3, 1 and so on, so each names an
    // existing atom.
    c[std::size_t(i)].constr_atoms[0] = 1 + i % 3;
    c[std::size_t(i)].constr_value = 6;
  }
  b.model->build->n_constraints = kMaxConstraints;
  // Empties the selection first, so the next pick makes a one-atom row whatever was picked before.
  std::fill_n(b.model->sel_atoms, 4, -1);
  pick(b, 1);
  ASSERT_NE(button(w, "Add"), nullptr);
  g_seen.clear();
  gtk_button_clicked(GTK_BUTTON(button(w, "Add")));
  pump();
  EXPECT_EQ(b.model->build->n_constraints, kMaxConstraints);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0], "Orvane: Constraints|The constraint table is full (50 constraints).\n"
                       "Remove one to add another.");
  // An atom that no longer exists shows "ERR"; a full run refuses to start.
  b.model->build->n_constraints = 1;
  c[0] = Constraint{};
  c[0].constr_kind = 1;
  c[0].constr_atoms[0] = 2;
  // Water has three atoms, so atom 7 stands for one that was deleted after the constraint was
  // stored.
  c[0].constr_atoms[1] = 7;
  c[0].constr_value = 1.0;
  std::fill_n(c[1].constr_atoms, 4, -1);
  constraints_win_update(b);
  pump();
  EXPECT_TRUE(has_label(w, "H2, ERR"));
  g_seen.clear();
  EXPECT_FALSE(constraints_allow_full_run(b));
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_NE(g_seen[0].find("Constraint 1 names an atom that no longer exists"), std::string::npos);
  gtk_button_clicked(GTK_BUTTON(button(w, "Remove")));
  pump();
  // Removing the bad record is enough to allow a full run again; an empty table does not block it.
  EXPECT_TRUE(constraints_allow_full_run(b));
}

// "Composites" adds the group column; a group shows the factor and turns a
// Linc into a torsion.
TEST_F(SymConsTest, ConstraintsWindowComposites) {
  BuilderWindow& b = open("chain.xlb");
  auto& c = b.model->build->constraints;
  c[0] = Constraint{};
  c[0].constr_kind = 5;
  // Record atoms count from 1, so the chain is 1-2-3-4.
  for (int k = 0; k < 4; ++k) c[0].constr_atoms[k] = k + 1;
  c[0].constr_value = 170.0;
  c[0].constr_coef = 1.0;
  c[1] = Constraint{};
  c[1].constr_atoms[0] = 2;
  c[1].constr_value = 6;
  std::fill_n(c[2].constr_atoms, 4, -1);
  b.model->build->n_constraints = 2;
  show_constraints(b);
  pump();
  GtkWidget* w = constraint_window();
  EXPECT_FALSE(has_label(w, "Comp."));
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(button(w, "  Composites  ")), TRUE);
  pump();
  EXPECT_EQ(b.state.constraint_groups, 1);
  EXPECT_TRUE(has_label(w, "Comp."));
  EXPECT_FALSE(has_label(w, "Factor"));
  // the fix row has no group combo
  EXPECT_EQ(entries(w), (std::vector<std::string>{"Linc", "170.0000", "", "Freeze Atom", "XYZ"}));
  // The group entry of an ungrouped row is blank and is the one blank entry here, so an empty text
  // finds it.
  gtk_entry_set_text(GTK_ENTRY(entry_with(w, "")), "C2");
  pump();
  EXPECT_EQ(c[0].constr_group, 2);
  // Joining a group changes the record itself from kind 5 to kind 3, not just the text in the type
  // column.
  EXPECT_EQ(c[0].constr_kind, 3);
  EXPECT_TRUE(has_label(w, "Factor"));
  EXPECT_EQ(entries(w),
            (std::vector<std::string>{"Torsion", "170.0000", "C2", "1.0000", "Freeze Atom", "XYZ"}));
  // The factor entry is found by its text "1.0000"; no other entry of the window reads so.
  gtk_entry_set_text(GTK_ENTRY(entry_with(w, "1.0000")), "0.25");
  EXPECT_DOUBLE_EQ(c[0].constr_coef, 0.25);
}


TEST_F(SymConsTest, SymmetryOptionsWindow) {
  BuilderWindow& b = open("water.xlb");
  gtk_menu_item_activate(GTK_MENU_ITEM(b.menu->find("/Symmetry/Options")));
  pump();
  GtkWidget* w = guifix::visible_toplevel("Symmetry Options");
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(w)));
  EXPECT_TRUE(has_label(w, "Threshold:"));
  EXPECT_TRUE(has_label(w, "Symmetry Options"));
  // "%lf" of 0.05 in an entry of at most 7 characters
  GtkWidget* e = entry_with(w, "0.05000");
  ASSERT_NE(e, nullptr);
  // Takes away the text selection, whose highlight would otherwise show in the picture.
  gtk_editable_select_region(GTK_EDITABLE(e), 0, 0);
  expect_picture(w, "symmetry_options.png", dir_);
  gtk_entry_set_text(GTK_ENTRY(e), "0.1");
  // The new threshold applies as soon as it is typed, before the window is closed, and is written
  // with six decimals.
  EXPECT_EQ(sym_build_lines(*b.model)[1], "$thrsym 0.100000\n");
  gtk_button_clicked(GTK_BUTTON(button(w, "  Close  ")));
  pump();
  EXPECT_EQ(guifix::visible_toplevel("Symmetry Options"), nullptr);
}

// Keeps a path with blanks together as one argument when the configured command line is split.
std::string quoted(const std::string& s) { return "'" + s + "'"; }

// A program that cannot start, a cut answer and one that hangs past the
// time limit leave the model as it was, with no undo entry.
TEST_F(SymConsTest, FailedRunsLeaveTheModel) {
  BuilderWindow& b = open("water.xlb");
  // The segment is the same water, so the atom counts match and the superimposer is really
  // started.
  std::unique_ptr<BModel> segment = read(dir_ + "/water.xlb");
  ASSERT_TRUE(segment);
  const double before[3][3] = {{0, 0.2214, 0}, {1.4309, -0.8857, 0}, {-1.4309, -0.8857, 0}};
  const std::string input = dir_ + "/run input.txt";  // a blank in the path: no shell
  const std::string sym = quoted(kData + "/fake_symmetrizer.sh"),
                    sup = quoted(kData + "/fake_superimposer.sh");
  struct Case {
    bool symmetrizer;
    std::string command;
    std::string message;  // "title|text" shown at the end
  } cases[] = {
      {true, sym + " cut " + quoted(input), "Orvane: Symmetry|Symmetry operation failed.\n"},
      {true, sym + " hang " + quoted(input), "Orvane: Symmetry|Symmetry operation failed.\n"},
      {true, dir_ + "/no-such-symmetrizer",
       "Orvane: Symmetry|Unable to launch symmetrizer:\n" + dir_ + "/no-such-symmetrizer\nThe program \"" +
           dir_ + "/no-such-symmetrizer\" named by the key \"symmetrizer\" in orvane.conf is missing or cannot be run.\n"},
      {false, sup + " cut " + quoted(input), "Orvane: Superimpose|Superimpose operation failed.\n"},
      {false, sup + " hang " + quoted(input), "Orvane: Superimpose|Superimpose operation failed.\n"},
      {false, dir_ + "/no-such-superimposer",
       "Orvane: Superimpose|Unable to launch superimposer:\n" + dir_ + "/no-such-superimposer\nThe program \"" +
           dir_ + "/no-such-superimposer\" named by the key \"superimposer\" in orvane.conf is missing or cannot be run.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    g_seen.clear();
    if (c.symmetrizer) {
      conf().symmetrizer_path = c.command;
      call_symmetrizer(b, 0.5);
    } else {
      conf().superimposer_path = c.command;
      call_superimposer(b, segment.get(), 0.5);
    }
    // The outcome arrives through the main loop, so the model and the messages are checked once
    // the run has ended.
    wait_runs();
    // An ASSERT, because the loop below reads three atoms and must not run on a smaller model.
    ASSERT_EQ(b.model->n_atoms, 3);
    EXPECT_EQ(b.model->n_bonds, 2);
    for (int a = 0; a < 3; ++a)
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(b.model->atom_coords[a][k], before[a][k], 1e-12);
    // A greyed Undo button shows that no undo entry was pushed for the failed run.
    EXPECT_FALSE(gtk_widget_get_sensitive(builder_button(b, "Undo")));
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0], c.message);
  }
}

TEST_F(SymConsTest, SymmetrizerRuns) {
  BuilderWindow& b = open("water.xlb");
  EXPECT_TRUE(gtk_widget_get_sensitive(b.menu->find("/Symmetry/Check Symmetry")));
  EXPECT_TRUE(gtk_widget_get_sensitive(builder_button(b, "Check Symmetry")));
  const std::string input = dir_ + "/sym input.txt";
  // The coordinates in bohr, centred, undo entry 202; the summary after the
  // last atom is not read.
  g_seen.clear();
  conf().symmetrizer_path = quoted(kData + "/fake_symmetrizer.sh") + " complete " + quoted(input);
  g_signal_emit_by_name(builder_button(b, "Check Symmetry"), "clicked");
  wait_runs();
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0], "Orvane: Symmetry|Point Group: C2v\nDegrees of Freedom: 3");
  const double got[3][3] = {{0, 0.12, 0}, {0.76, -0.47, 0}, {-0.76, -0.47, 0}};
  // The plain mean of the three y values in angstrom, (0.12 - 0.94) / 3 = -0.2733; x and z already
  // average to zero. The oxygen thus ends at y = (0.12 + 0.2733) * 1.8897, about 0.7433 bohr.
  const double cy = (0.12 - 0.47 - 0.47) / 3;
  for (int a = 0; a < 3; ++a)
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(b.model->atom_coords[a][k], (got[a][k] - (k == 1 ? cy : 0)) * kBohr, 1e-9);
  EXPECT_TRUE(gtk_widget_get_sensitive(builder_button(b, "Undo")));
  EXPECT_EQ(gtk_widget_get_tooltip_text(builder_button(b, "Undo")), std::string("Undo Symmetry"));
  std::ifstream in(input);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "$natoms 3");
}

TEST_F(SymConsTest, SuperimposerRuns) {
  BuilderWindow& b = open("water.xlb");
  std::unique_ptr<BModel> segment = read(dir_ + "/water.xlb");
  ASSERT_TRUE(segment);
  const std::string input = dir_ + "/sup input.txt";
  // No segment, or one of another size: the mismatch message, nothing run.
  std::unique_ptr<BModel> four = read(dir_ + "/chain.xlb");
  ASSERT_TRUE(four);
  // A null segment and a four-atom one must both be refused with the same text.
  for (const Molecule* other : {static_cast<const Molecule*>(nullptr),
                                static_cast<const Molecule*>(four.get())}) {
    g_seen.clear();
    call_superimposer(b, other, 0.5);
    wait_runs();
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0], "Orvane: Superimpose|Mismatch in number of atoms between the\nbuild "
                         "model and the fragment. ");
  }
  g_seen.clear();
  conf().superimposer_path = quoted(kData + "/fake_superimposer.sh") + " complete " + quoted(input);
  // The callback holds a reference to the local segment, so it is taken back after the run, before
  // the segment goes out of scope.
  set_superimpose_segment([&] { return static_cast<const Molecule*>(segment.get()); });
  gtk_menu_item_activate(GTK_MENU_ITEM(b.menu->find("/Symmetry/Superimpose")));
  wait_runs();
  set_superimpose_segment(nullptr);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0], "Orvane: Superimpose|RMS deviation: 0.012345");
  // The fitted segment is appended to the three atoms already there and its two bonds join the two
  // existing ones.
  ASSERT_EQ(b.model->n_atoms, 6);
  EXPECT_EQ(b.model->n_bonds, 4);
  const double fit[3][3] = {{0, 0.12, 0}, {0.75, -0.47, 0}, {-0.75, -0.47, 0}};
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(b.model->atom_types[std::size_t(a + 3)], segment->atom_types[std::size_t(a)]);
    // The appended atoms take the answer's positions converted to bohr, without centring: y = 0.12
    // angstrom becomes about 0.2268 bohr.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(b.model->atom_coords[a + 3][k], fit[a][k] * kBohr, 1e-9);
  }
  // Bond ends move up by the three atoms in front of them, so a segment bond between atoms 0 and 1
  // would arrive as 3 and 4.
  EXPECT_EQ(b.model->bonds[2][0], segment->bonds[0][0] + 3);
  EXPECT_EQ(b.model->bonds[3][1], segment->bonds[1][1] + 3);
  EXPECT_EQ(b.state.close_contacts, 1);
  EXPECT_EQ(gtk_widget_get_tooltip_text(builder_button(b, "Undo")), std::string("Undo Superimose"));
  std::ifstream in(input);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "$natoms 3");
}

// A row of n carbons 5 bohr apart, each bonded to the next.
void write_chain(const std::string& path, int n) {
  std::ofstream f(path);
  f << "$coord 0.52917706\n";
  char line[128];
  for (int i = 0; i < n; ++i) {
    // Coordinates are written in columns 15 wide. For the largest chain here, 1001 atoms, the last
    // x is 5000.0000000000 and fills its column exactly; from 10000 on it would spill over.
    std::snprintf(line, sizeof line, "%15.10f%15.10f%15.10f      C  C.3    C_3   \n", 5.0 * i, 0.0, 0.0);
    f << line;
  }
  f << "$connectivity\n";
  // Bonds count atoms from 1, so n atoms give n - 1 bonds and a single atom gives none.
  for (int i = 1; i < n; ++i) f << i << " " << i + 1 << " 1\n";
  f << "$end\n";
}

// The atom limits: the largest model runs the program (here a stand-in
// whose short answer fails), one atom more is refused before it starts.
TEST_F(SymConsTest, AtomLimits) {
  const std::string input = dir_ + "/in.txt";
  conf().symmetrizer_path = quoted(kData + "/fake_symmetrizer.sh") + " cut " + quoted(input);
  conf().superimposer_path = quoted(kData + "/fake_superimposer.sh") + " cut " + quoted(input);
  // The cases come in pairs, the limit itself and one atom more, so a limit shifted by one fails
  // either way.
  struct Case {
    bool symmetrizer;
    int atoms;
    std::string message;
  } cases[] = {
      {true, 500, "Orvane: Symmetry|Symmetry operation failed.\n"},
      {true, 501, "Orvane: Symmetry|Too many atoms (501)!\nThe symmetrizer is limited to 500 atoms."},
      {false, 1000, "Orvane: Superimpose|Superimpose operation failed.\n"},
      {false, 1001,
       "Orvane: Superimpose|Too many atoms (1001)!\nThe superimposer is limited to 1000 atoms."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.atoms);
    const std::string file = "chain" + std::to_string(c.atoms) + ".xlb";
    write_chain(dir_ + "/" + file, c.atoms);
    std::error_code ec;
    // The file left by an earlier case must go, since its presence is used below to tell whether
    // the program ran.
    fs::remove(input, ec);
    BuilderWindow& b = open(file);
    ASSERT_EQ(b.model->n_atoms, c.atoms);
    // Read from the same file, so the sizes match and the atom limit is what decides, not the
    // mismatch check.
    std::unique_ptr<BModel> segment = read(dir_ + "/" + file);
    g_seen.clear();
    if (c.symmetrizer)
      call_symmetrizer(b, 2.0);
    else
      call_superimposer(b, segment.get(), 2.0);
    wait_runs();
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0], c.message);
    // The input file must exist after an accepted run and be absent after a refused one, which
    // shows that the refusal came before the start.
    EXPECT_EQ(fs::exists(input), c.message.find("Too many") == std::string::npos);
    EXPECT_EQ(b.model->n_atoms, c.atoms);
    gtk_widget_destroy(b.window);
    // The window record outlives its widget, so the pointer is cleared to keep TearDown from
    // destroying the window twice.
    b.window = nullptr;
    pump();
  }
}

}  // namespace
}  // namespace orvane
