// The angle preset window under an X server: its texts, the presets acting
// on water's angle and on a torsion, "Original", the close button and the
// menu item; the info text written through the service table.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "builder/core/geomedit.h"
#include "builder/core/select.h"
#include "builder/gui/bwindow.h"
#include "builder/gui/presets.h"
#include "viewer/core/config.h"
#include "viewer/core/services.h"
#include "viewer/core/vectors.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

void pump() {
  for (int i = 0; i < 50; ++i)
    while (gtk_events_pending()) gtk_main_iteration();
}

// The bend H1-O-H2 of water in degrees (acos of the unit dot product).
double water_bend(const BModel& m) {
  double u[3], v[3];
  for (int k = 0; k < 3; ++k) {
    u[k] = m.atom_coords[1][k] - m.atom_coords[0][k];
    v[k] = m.atom_coords[2][k] - m.atom_coords[0][k];
  }
  return std::acos(dot(u, v) / (magnitude(u) * magnitude(v))) * 180.0 / 3.14159265358979323846;
}

std::vector<GtkWidget*> radio_buttons(GtkWidget* w) {
  std::vector<GtkWidget*> out;
  if (GTK_IS_RADIO_BUTTON(w)) out.push_back(w);
  if (GTK_IS_CONTAINER(w)) {
    GList* kids = gtk_container_get_children(GTK_CONTAINER(w));
    for (GList* l = kids; l; l = l->next)
      for (GtkWidget* r : radio_buttons(GTK_WIDGET(l->data))) out.push_back(r);
    g_list_free(kids);
  }
  return out;
}

GtkWidget* find_frame(GtkWidget* w) {
  if (GTK_IS_FRAME(w)) return w;
  if (!GTK_IS_CONTAINER(w)) return nullptr;
  GtkWidget* found = nullptr;
  GList* kids = gtk_container_get_children(GTK_CONTAINER(w));
  for (GList* l = kids; l && !found; l = l->next) found = find_frame(GTK_WIDGET(l->data));
  g_list_free(kids);
  return found;
}

std::string label(GtkWidget* w) { return gtk_button_get_label(GTK_BUTTON(w)); }

GtkWidget* button(GtkWidget* win, const char* key) {
  return static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(win), key));
}

void click(GtkWidget* rb) {
  gtk_button_clicked(GTK_BUTTON(rb));
  pump();
}

class AnglePresetWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("GDK_GL", "legacy", 0);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    conf().options = Options{};
  }
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "builder-presets-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    setenv("HOME", dir_.c_str(), 1);
    fs::copy_file(std::string(BUILDER_TEST_DATA) + "/water.xlb", dir_ + "/water.xlb");
    ASSERT_EQ(open_builder(dir_ + "/water.xlb", 18), 1);
    pump();
    b_ = builder_window();
  }
  void TearDown() override {
    if (b_ && b_->window) gtk_widget_destroy(b_->window);
    pump();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // The angle of the two O-H bonds picked as a pick sets it: the second H
  // moves, the bend axis the plane normal, the angle kept.
  void pick_angle() {
    BModel& m = *b_->model;
    BuildState& s = b_->state;
    s.angle_bonds[0] = 0;
    s.angle_bonds[1] = 1;
    select_bond_angle_selection(m, s, 0, 1);
    m.sel_atoms[0] = 1, m.sel_atoms[1] = 0, m.sel_atoms[3] = 2;
    get_normal_to_plane_3p(m.atom_coords[0], m.atom_coords[1], m.atom_coords[2], s.bend_axis);
    s.saved_torsion = water_bend(m);
  }
  std::string dir_;
  BuilderWindow* b_ = nullptr;
};

TEST_F(AnglePresetWindow, TextsAndAnglePresets) {
  pick_angle();
  const double start = water_bend(*b_->model);
  EXPECT_TRUE(b_->menu->active("/Build/Show Angle Presets"));
  EXPECT_TRUE(gtk_widget_get_sensitive(b_->menu->find("/Build/Show Angle Presets")));
  EXPECT_EQ(angle_preset_window(*b_), nullptr);  // made on first showing
  show_angle_preset_window(*b_, 1);
  pump();
  GtkWidget* win = angle_preset_window(*b_);
  ASSERT_NE(win, nullptr);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(win)), "Rotation");
  EXPECT_TRUE(gtk_widget_get_visible(win));
  GtkWidget* frame = find_frame(win);
  ASSERT_NE(frame, nullptr);
  EXPECT_STREQ(gtk_frame_get_label(GTK_FRAME(frame)), "Presets (deg.)");
  const std::vector<std::string> want = {"Unchanged", "0",    "30",   "45",  "60",  "90",
                                         "120",       "135",  "150",  "180", "-150", "-135",
                                         "-120",      "-90",  "-60",  "-45", "-30"};
  std::vector<std::string> labels, shown;
  for (int v : kAnglePresets) {
    GtkWidget* rb = v == 400 ? button(win, "cur_angle_rb") : button(win, std::to_string(v).c_str());
    ASSERT_NE(rb, nullptr) << v;
    labels.push_back(label(rb));
    if (gtk_widget_get_visible(rb)) shown.push_back(label(rb));
  }
  EXPECT_EQ(labels, want);
  EXPECT_EQ(radio_buttons(win).size(), 17u);
  // Angle mode: the negative presets hidden, the first button active.
  EXPECT_EQ(shown, std::vector<std::string>(want.begin(), want.begin() + 10));
  EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(button(win, "cur_angle_rb"))));
  EXPECT_NEAR(water_bend(*b_->model), start, 1e-12);  // showing changes nothing

  // The current value on the first button.
  rot_angle_win_update(*b_);
  char now[32];
  std::snprintf(now, sizeof now, "%5.2lf", start);
  EXPECT_EQ(label(button(win, "cur_angle_rb")), now);

  // Presets, then "Original".
  for (const char* p : {"180", "0", "90"}) {
    click(button(win, p));
    EXPECT_NEAR(water_bend(*b_->model), std::atof(p), 0.1) << p;
    EXPECT_EQ(label(button(win, "cur_angle_rb")), "Original") << p;
  }
  click(button(win, "cur_angle_rb"));
  EXPECT_NEAR(water_bend(*b_->model), start, 0.1);

  // The info text went through the service table with the picks.
  auto* text = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(b_->window), "info_text"));
  ASSERT_NE(builder_services().binfo_win_update, nullptr);
  b_->model->sel_bonds[0] = 0, b_->model->sel_bonds[1] = 1, b_->model->sel_bonds[2] = -1;
  builder_services().binfo_win_update(nullptr, 0, b_->glarea);
  GtkTextBuffer* buf = gtk_text_view_get_buffer(GTK_TEXT_VIEW(text));
  GtkTextIter s, e;
  gtk_text_buffer_get_bounds(buf, &s, &e);
  gchar* got = gtk_text_buffer_get_text(buf, &s, &e, FALSE);
  const std::string info = got;
  g_free(got);
  EXPECT_EQ(info.rfind("BOND#      ATOMS      TYPE      LENGTH     [H2O]  3 atoms\n", 0), 0u) << info;
  EXPECT_NE(info.find("   0    [  O1,  H2]  single  "), std::string::npos) << info;

  // Closing hides the window and unchecks the item; the item shows it again.
  GdkEvent* ev = gdk_event_new(GDK_DELETE);
  ev->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(win)));
  gtk_main_do_event(ev);
  gdk_event_free(ev);
  pump();
  EXPECT_EQ(angle_preset_window(*b_), win);
  EXPECT_FALSE(gtk_widget_get_visible(win));
  EXPECT_FALSE(b_->menu->active("/Build/Show Angle Presets"));
  EXPECT_EQ(conf().options.angle_presets, 0);
  b_->menu->set_active("/Build/Show Angle Presets", true);
  pump();
  EXPECT_TRUE(gtk_widget_get_visible(win));
  show_angle_preset_window(*b_, 0);
  EXPECT_FALSE(gtk_widget_get_visible(win));
  EXPECT_EQ(label(button(win, "cur_angle_rb")), "Unchanged");
}

TEST_F(AnglePresetWindow, TorsionModeShowsTheNegativePresets) {
  // A torsion needs a chain of three bonds: water with a third atom on H2.
  BModel& m = *b_->model;
  std::ostringstream err;
  ASSERT_TRUE(grow_bmodel_to(m, 4, 3, err));
  m.atom_types[3] = 7;  // O
  m.atom_sybyl_types[3] = 8;
  m.atom_uff_types[3] = 16;
  const double p[3] = {-1.9, -2.4, 1.2};
  std::copy_n(p, 3, m.atom_coords[3]);
  m.n_atoms = 4;
  m.bonds[2][0] = 2, m.bonds[2][1] = 3, m.bonds[2][2] = 0;
  m.n_bonds = 3;
  select_rotation_bond(m, b_->state, 1, 1, 0);
  auto d = [&](int i, int j) { return get_distance(m.atom_coords[i], m.atom_coords[j]); };
  const double d30 = d(3, 0), d32 = d(3, 2), d10 = d(1, 0);
  show_angle_preset_window(*b_, 1);
  pump();
  GtkWidget* win = angle_preset_window(*b_);
  ASSERT_NE(win, nullptr);
  int shown = 0;
  for (GtkWidget* rb : radio_buttons(win)) shown += gtk_widget_get_visible(rb) ? 1 : 0;
  EXPECT_EQ(shown, 17);
  click(button(win, "-60"));
  double t = 0;
  ASSERT_TRUE(current_preset_value(m, b_->state, t));
  EXPECT_NEAR(t, -60.0, 0.1);
  // Every atom keeps its distances to the rotation bond's atoms.
  EXPECT_NEAR(d(3, 0), d30, 1e-9);
  EXPECT_NEAR(d(3, 2), d32, 1e-9);
  EXPECT_NEAR(d(1, 0), d10, 1e-9);
  EXPECT_EQ(label(button(win, "cur_angle_rb")), "Original");
}

}  // namespace
}  // namespace orvane
