// The segment window, the Building Blocks and Fragments pages and the tool
// popups in-process under an X server: the configuration an element gets
// (also without its block), the fragment tabs' order, loading and removing
// fragments, the attachment pick, the zoom limits, the popup's settings
// kept across segments, the picture of a block against the committed one,
// and the variants the toolbar popups choose.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "builder/core/library.h"
#include "builder/gui/bwindow.h"
#include "builder/gui/libpages.h"
#include "builder/gui/segment.h"
#include "viewer/core/config.h"
#include "viewer/core/readers.h"
#include "viewer/gui/gl.h"
#include "viewer/gui/image.h"
#include "viewer/gui/offscreen.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
const std::string kData = BUILDER_TEST_DATA;
const std::string kLib = BUILDER_LIBRARY;
constexpr int kC = 5, kN = 6, kO = 7;

void pump() {
  for (int i = 0; i < 50; ++i)
    while (gtk_events_pending()) gtk_main_iteration();
}

// The dialogs that open next get these responses in turn; their texts are
// kept. A source of high priority, so that it answers before any other
// answering timer of the program; it gives up after 5 s.
struct Answers {
  std::vector<int> responses;
  std::vector<std::string> texts;
  gint64 until = 0;
  guint id = 0;
  explicit Answers(std::vector<int> r) : responses(std::move(r)) {
    until = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    id = g_idle_add_full(G_PRIORITY_HIGH, next, this, nullptr);
  }
  ~Answers() {
    if (id) g_source_remove(id);
  }
  static gboolean next(gpointer data) {
    auto* a = static_cast<Answers*>(data);
    GList* all = gtk_window_list_toplevels();
    for (GList* l = all; l; l = l->next) {
      GObject* d = G_OBJECT(l->data);
      if (!GTK_IS_DIALOG(d) || !gtk_widget_get_visible(GTK_WIDGET(d)) ||
          g_object_get_data(d, "answered"))
        continue;
      g_object_set_data(d, "answered", d);
      gchar* text = nullptr;
      if (GTK_IS_MESSAGE_DIALOG(d)) {
        g_object_get(d, "text", &text, nullptr);
      } else {  // a question: the label of its content area
        GList* kids = gtk_container_get_children(
            GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(d))));
        for (GList* k = kids; k && !text; k = k->next)
          if (GTK_IS_LABEL(k->data)) text = g_strdup(gtk_label_get_text(GTK_LABEL(k->data)));
        g_list_free(kids);
      }
      a->texts.push_back(text ? text : "");
      g_free(text);
      gtk_dialog_response(GTK_DIALOG(d), a->responses[a->texts.size() - 1]);
      break;
    }
    g_list_free(all);
    if (a->texts.size() < a->responses.size() && g_get_monotonic_time() < a->until)
      return G_SOURCE_CONTINUE;
    a->id = 0;
    return G_SOURCE_REMOVE;
  }
};

std::string label_text(GtkWidget* w) {
  return GTK_IS_LABEL(w) ? gtk_label_get_text(GTK_LABEL(w)) : "";
}

class SegmentTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("GDK_GL", "legacy", 0);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  }
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "builder-seg-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    setenv("HOME", dir_.c_str(), 1);
    saved_ = conf();
    conf().options = Options{};
    conf().basic_blocks_path = kLib + "/blocks";
    conf().custom_blocks_path = kLib + "/templates";
    conf().fragmentlib_path = kLib + "/fragments";
    conf().user_fragmentlib_path = dir_ + "/user";
    conf().builder_RGB = {0.0f, 0.0f, 0.0f};
  }
  void TearDown() override {
    if (BuilderWindow* b = builder_window(); b && b->window) gtk_widget_destroy(b->window);
    pump();
    conf() = saved_;
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  BuilderWindow& open() {
    EXPECT_EQ(open_builder("", 18), 1);
    gtk_window_resize(GTK_WINDOW(builder_window()->window), 1028, 750);
    pump();
    return *builder_window();
  }
  static GtkWidget* element_button(BuilderWindow& b, int e) {
    // the periodic table's buttons carry their element in the tooltip
    GtkWidget* found = nullptr;
    std::vector<GtkWidget*> todo{GTK_WIDGET(g_object_get_data(G_OBJECT(b.window), "notebook"))};
    const std::string want = "n:" + std::to_string(e + 1) + " ";
    while (!todo.empty() && !found) {
      GtkWidget* w = todo.back();
      todo.pop_back();
      if (gchar* tip = gtk_widget_get_tooltip_text(w)) {
        if (GTK_IS_BUTTON(w) && std::string(tip).find(want) != std::string::npos) found = w;
        g_free(tip);
      }
      if (GTK_IS_CONTAINER(w)) {
        GList* kids = gtk_container_get_children(GTK_CONTAINER(w));
        for (GList* k = kids; k; k = k->next) todo.push_back(GTK_WIDGET(k->data));
        g_list_free(kids);
      }
    }
    return found;
  }
  static std::vector<GtkWidget*>& config_buttons(BuilderWindow& b) {
    return *static_cast<std::vector<GtkWidget*>*>(g_object_get_data(G_OBJECT(b.window), "h_button"));
  }
  std::string dir_;
  Config saved_;
};

TEST_F(SegmentTest, ChoosingAnElementChoosesItsConfiguration) {
  struct Case {
    std::string blocks;  // the blocks folder
    int element, want;
    bool unrestricted;
    int sensitive;  // configuration buttons
  };
  fs::create_directories(dir_ + "/noblocks/Sybyl5.2");
  const Case cases[] = {
      {kLib + "/blocks", kC, 17, false, 3},       // C_-02, 06, 17
      {dir_ + "/noblocks", kC, 17, false, 0},     // no carbon block: the template
      {kLib + "/blocks", kN, 15, false, 5},
      {kLib + "/blocks", kO, 1, false, 2},        // the first of O_-01, O_-04
      {dir_ + "/noblocks", kC, 17, true, 22},     // unrestricted: every button
  };
  for (const Case& c : cases) {
    conf().basic_blocks_path = c.blocks;
    BuilderWindow& b = open();
    b.state.unrestricted = c.unrestricted;
    GtkWidget* button = element_button(b, c.element);
    ASSERT_TRUE(button) << c.element;
    g_signal_emit_by_name(button, "pressed");
    pump();
    const BuildDisp& d = *b.model->build->bdisp;
    EXPECT_EQ(d.hybrid_index, c.want) << c.element << " " << c.blocks;
    EXPECT_EQ(d.new_element, c.element);
    int on = 0;
    for (GtkWidget* w : config_buttons(b)) on += gtk_widget_get_sensitive(w) ? 1 : 0;
    EXPECT_EQ(on, c.sensitive) << c.element << " " << c.blocks;
    EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(config_buttons(b)[std::size_t(c.want)])));
    const SegmentView* s = segment_view(b);
    ASSERT_TRUE(s && s->model) << c.element;
    EXPECT_EQ(s->model->atom_types[0], c.element);
    EXPECT_FLOAT_EQ(s->zoom, 10.0f);
    EXPECT_EQ(s->model->props->sel_fragment, 1);  // the first free valence
    if (c.element == kC && c.blocks != kLib + "/blocks") {
      // the template of button 17: four untyped free valences
      ASSERT_EQ(s->model->n_atoms, 5);
      EXPECT_EQ(s->model->atom_sybyl_types[0], d.new_sybyl_type);
      for (int i = 1; i < 5; ++i) EXPECT_EQ(s->model->atom_sybyl_types[std::size_t(i)], 32);
    }
    EXPECT_EQ(label_text(GTK_WIDGET(g_object_get_data(G_OBJECT(b.window), "cur_elem_label"))),
              c.element == kC ? "C" : c.element == kN ? "N" : "O");
    gtk_widget_destroy(b.window);
    pump();
  }
}

TEST_F(SegmentTest, ForceFieldDecidesTheElementsAndFolder) {
  BuilderWindow& b = open();
  GtkWidget* p = element_button(b, 14);   // phosphorus: not in Sybyl's restricted set
  GtkWidget* cl = element_button(b, 16);
  ASSERT_TRUE(p && cl);
  EXPECT_FALSE(gtk_widget_get_sensitive(p));
  EXPECT_TRUE(gtk_widget_get_sensitive(cl));
  GtkWidget* frame = GTK_WIDGET(g_object_get_data(G_OBJECT(b.window), "bond_conf_frame"));
  EXPECT_STREQ(gtk_frame_get_label(GTK_FRAME(frame)), "Sybyl5.2 Force Field Bond Configuration");
  const int before = b.model->build->bdisp->hybrid_index;
  g_signal_emit_by_name(element_button(b, 25), "pressed");  // iron: no Sybyl block
  pump();
  EXPECT_EQ(b.model->build->bdisp->hybrid_index, before);  // none available: the index as it was
  b.model->ff_kind = 1;
  blocks_force_field_changed(b);
  pump();
  EXPECT_TRUE(gtk_widget_get_sensitive(p));
  EXPECT_STREQ(gtk_frame_get_label(GTK_FRAME(frame)), "Universal Force Field Bond Configuration");
  // iron again, now from the Universal folder: its first block, Fe-13
  EXPECT_EQ(b.model->build->bdisp->hybrid_index, 13);
  ASSERT_TRUE(segment_view(b)->model);
  EXPECT_EQ(segment_view(b)->model->n_atoms, 7);
}

TEST_F(SegmentTest, FragmentTabsLoadAndRemove) {
  // five folders: ORGANOMETALLICS the fourth, "USER LIB." after them
  const std::string lib = dir_ + "/frag";
  for (const char* f : {"A", "B", "ORGANOMETALLICS", "TS", "Z"}) fs::create_directories(lib + "/" + f);
  fs::copy_file(kLib + "/fragments/RINGS/benzene.xlf", lib + "/A/benzene.xlf");
  fs::copy_file(kLib + "/fragments/GROUPS/methyl.xlf", lib + "/A/methyl.xlf");
  fs::create_directories(dir_ + "/user");
  fs::copy_file(kLib + "/fragments/SOLVENTS/water.xlf", dir_ + "/user/keep.xlf");
  fs::copy_file(kLib + "/fragments/SOLVENTS/methanol.xlf", dir_ + "/user/gone.xlf");
  conf().fragmentlib_path = lib;
  BuilderWindow& b = open();
  auto* nb = GTK_NOTEBOOK(g_object_get_data(G_OBJECT(b.window), "frag_notebook"));
  ASSERT_TRUE(nb);
  std::vector<std::string> tabs;
  for (int i = 0; i < gtk_notebook_get_n_pages(nb); ++i)
    tabs.push_back(label_text(gtk_notebook_get_tab_label(nb, gtk_notebook_get_nth_page(nb, i))));
  EXPECT_EQ(tabs, (std::vector<std::string>{"A", "B", "TS", "ORGANOMETALLICS", "Z", "USER LIB."}));
  // the Fragments page shows tab A's first row: benzene, centred
  gtk_notebook_set_current_page(GTK_NOTEBOOK(g_object_get_data(G_OBJECT(b.window), "notebook")), 1);
  pump();
  frag_notebook_page_changed(b, 0);
  pump();
  SegmentView* s = segment_view(b);
  ASSERT_TRUE(s->model);
  EXPECT_EQ(s->model->n_atoms, 12);
  EXPECT_EQ(b.model->build->bdisp->page, 1);
  ASSERT_TRUE(frag_selection(b, 0, 1));  // methyl: attached at its free valence
  EXPECT_EQ(s->model->atom_types[std::size_t(s->model->props->sel_fragment)], kElementOO);
  // the user's library: the removal asked, the file gone, the report
  const int user = 5;
  frag_notebook_page_changed(b, user);
  pump();
  {
    Answers a({GTK_RESPONSE_YES, GTK_RESPONSE_OK});
    EXPECT_TRUE(confirm_user_frag_remove(b, 0));  // "gone" sorts first
    EXPECT_FALSE(fs::exists(dir_ + "/user/gone.xlf"));
    ASSERT_EQ(a.texts.size(), 2u);
    EXPECT_EQ(a.texts[0], "Are you sure you want to remove\n " + dir_ +
                              "/user/gone.xlf \n from your User Fragment Library?");
    EXPECT_EQ(a.texts[1],
              "Fragment\n" + dir_ + "/user/gone.xlf\nremoved from User Fragment Library.\n");
  }
  pump();
  {
    // a file the user may not write is kept, with the error
    ::chmod((dir_ + "/user/keep.xlf").c_str(), 0444);
    Answers a({GTK_RESPONSE_YES, GTK_RESPONSE_OK});
    EXPECT_FALSE(confirm_user_frag_remove(b, 0));
    EXPECT_TRUE(fs::exists(dir_ + "/user/keep.xlf"));
    ASSERT_EQ(a.texts.size(), 2u);
    EXPECT_EQ(a.texts[1], "Error while attempting to remove fragment\n" + dir_ +
                              "/user/keep.xlf\nfrom User Fragment Libriary.\n");
  }
  {
    // No: nothing removed, no report
    Answers a({GTK_RESPONSE_NO});
    ::chmod((dir_ + "/user/keep.xlf").c_str(), 0644);
    EXPECT_FALSE(confirm_user_frag_remove(b, 0));
    EXPECT_TRUE(fs::exists(dir_ + "/user/keep.xlf"));
  }
}

// Window pixel (from the top left) of a segment atom at the area's view.
void atom_pixel(const SegmentView& s, int i, int w, int h, int& x, int& y) {
  const double f = 1.0 / std::tan(22.5 * M_PI / 180.0);
  const double* p = s.model->atom_coords[i];
  const double d = double(s.zoom) - p[2];
  x = int(std::lround(w / 2.0 + f * p[0] / d * h / 2.0));
  y = int(std::lround(h / 2.0 - f * p[1] / d * h / 2.0));
}

// A press of `button` (0: a motion with the buttons of `mask` held) at
// (x, y) to the widget's handlers; what they answered.
gboolean send(GtkWidget* area, int x, int y, guint button, guint mask = 0) {
  GdkEvent* e = gdk_event_new(button ? GDK_BUTTON_PRESS : GDK_MOTION_NOTIFY);
  if (button) {
    e->button.x = x;
    e->button.y = y;
    e->button.button = button;
  } else {
    e->motion.x = x;
    e->motion.y = y;
    e->motion.state = mask;
  }
  e->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(area)));
  gdk_event_set_device(e, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
  gboolean r = FALSE;
  g_signal_emit_by_name(area, button ? "button-press-event" : "motion-notify-event", e, &r);
  gdk_event_free(e);
  return r;
}
gboolean send_press(GtkWidget* area, int x, int y, guint button) { return send(area, x, y, button); }
void send_motion(GtkWidget* area, int x, int y, guint mask) { send(area, x, y, 0, mask); }

std::unique_ptr<Model> pick_model() {
  // 0 H - 1 C - 2 H at the back, 3 H - 4 C at the front; 3 is in front of 0
  // on the line of sight through the middle of the area
  auto m = create_model(std::cerr);
  const double xyz[5][3] = {{0, 0, -2}, {2.2, 0, -2}, {2.2, 2.2, -2}, {0, 0, 2}, {-2.2, 0, 2}};
  const int el[5] = {0, 5, 0, 0, 5};
  for (int i = 0; i < 5; ++i) {
    m->atom_types[std::size_t(i)] = el[i];
    for (int k = 0; k < 3; ++k) m->atom_coords[i][k] = xyz[i][k];
  }
  m->n_atoms = 5;
  const int bonds[3][2] = {{0, 1}, {1, 2}, {3, 4}};
  for (int j = 0; j < 3; ++j) {
    m->bonds[j][0] = bonds[j][0];
    m->bonds[j][1] = bonds[j][1];
    m->bonds[j][2] = 0;
  }
  m->n_bonds = 3;
  viewer_box(*m);
  return m;
}

TEST_F(SegmentTest, AttachmentPickAndZoomLimits) {
  BuilderWindow& b = open();
  SegmentView& s = *segment_view(b);
  load_segment(s, pick_model(), SegmentSource::block);  // as it is, at zoom 10
  pump();
  ASSERT_TRUE(s.model);
  EXPECT_EQ(s.model->props->sel_fragment, 0);  // the first terminal atom
  EXPECT_FLOAT_EQ(s.zoom, 10.0f);
  const int w = gtk_widget_get_allocated_width(s.glarea), h = gtk_widget_get_allocated_height(s.glarea);
  ASSERT_GT(h, 60);
  struct Click {
    int atom;  // clicked at its pixel; -1 an empty corner
    int want;
  };
  for (const Click& c : {Click{3, 3},   // the terminal atom in front of atom 0
                         Click{1, 3},   // two bonds: unchanged
                         Click{-1, 3},  // nothing there: unchanged
                         Click{4, 4}, Click{2, 2}}) {
    int x = 2, y = 2;
    if (c.atom >= 0) atom_pixel(s, c.atom, w, h, x, y);
    EXPECT_TRUE(send_press(s.glarea, x, y, 1));
    EXPECT_EQ(s.model->props->sel_fragment, c.want) << c.atom;
  }
  // a press of another button passes on while there is a segment
  EXPECT_FALSE(send_press(s.glarea, 5, 5, 2));
  // middle-button drags: 40 bohr per height, held within 5 and 120
  const float z0 = s.zoom;
  send_motion(s.glarea, 10, 0, 0);
  send_motion(s.glarea, 10, h / 4, GDK_BUTTON2_MASK);
  EXPECT_NEAR(s.zoom, z0 + 40.0f * float(h / 4) / float(h), 1e-4);
  for (int k = 0; k < 8; ++k) {
    send_motion(s.glarea, 10, 0, 0);
    send_motion(s.glarea, 10, h, GDK_BUTTON2_MASK);
  }
  EXPECT_FLOAT_EQ(s.zoom, 120.0f);
  for (int k = 0; k < 8; ++k) {
    send_motion(s.glarea, 10, h, 0);
    send_motion(s.glarea, 10, 0, GDK_BUTTON2_MASK);
  }
  EXPECT_FLOAT_EQ(s.zoom, 5.0f);
  // a button-1 drag turns the segment
  send_motion(s.glarea, w / 2, h / 2, 0);
  send_motion(s.glarea, w / 2 + 30, h / 2, GDK_BUTTON1_MASK);
  EXPECT_GT(std::fabs(s.quat[1]), 0.01f);
}

TEST_F(SegmentTest, PopupSettingsStayWithTheNextSegment) {
  BuilderWindow& b = open();
  SegmentView& s = *segment_view(b);
  load_segment(s, pick_model(), SegmentSource::other);
  GtkWidget* menu = nullptr;
  GList* menus = gtk_menu_get_for_attach_widget(s.glarea);
  if (menus) menu = GTK_WIDGET(menus->data);
  ASSERT_TRUE(menu);
  GList* kids = gtk_container_get_children(GTK_CONTAINER(menu));
  std::vector<GtkWidget*> items;
  for (GList* k = kids; k; k = k->next) items.push_back(GTK_WIDGET(k->data));
  g_list_free(kids);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(items[0])), "Lables");
  gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(items[0]), TRUE);
  GList* modes = gtk_container_get_children(
      GTK_CONTAINER(gtk_menu_item_get_submenu(GTK_MENU_ITEM(items[2]))));
  GtkWidget* tube = GTK_WIDGET(g_list_nth_data(modes, 5));
  g_list_free(modes);
  EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(tube)), "Tube");
  gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(tube), TRUE);
  EXPECT_EQ(s.model->props->disp->mol_mode, 3);
  load_segment(s, pick_model(), SegmentSource::other);
  EXPECT_EQ(s.model->props->disp->mol_mode, 3);
  EXPECT_EQ(s.model->props->disp->labels, 1);
  // no segment: nothing changes; Hide then Left shows the frame at the left
  load_segment(s, nullptr, SegmentSource::other);
  EXPECT_FALSE(s.model);
  b.menu->set_active("/Window/Segment/Hide", true);
  pump();
  EXPECT_FALSE(gtk_widget_get_visible(s.frame));
  b.menu->set_active("/Window/Segment/Left", true);
  pump();
  EXPECT_TRUE(gtk_widget_get_visible(s.frame));
  GtkWidget* hbox = GTK_WIDGET(g_object_get_data(G_OBJECT(b.window), "top_hbox"));
  GList* row = gtk_container_get_children(GTK_CONTAINER(hbox));
  EXPECT_EQ(row->data, s.frame);
  g_list_free(row);
}

// The carbon block in the segment area against the committed picture;
// ORVANE_WRITE_PICTURES=<folder> writes it instead.
TEST_F(SegmentTest, PictureOfTheCarbonBlock) {
  BuilderWindow& b = open();
  g_signal_emit_by_name(element_button(b, kC), "pressed");
  pump();
  SegmentView& s = *segment_view(b);
  ASSERT_TRUE(s.model);
  GtkGLArea* a = GTK_GL_AREA(s.glarea);
  auto shot = [&](const std::string& path) {
    gtk_gl_area_make_current(a);
    gtk_gl_area_attach_buffers(a);
    gboolean handled = FALSE;
    g_signal_emit_by_name(a, "render", gtk_gl_area_get_context(a), &handled);
    glFinish();
    const int w = gtk_widget_get_allocated_width(s.glarea), h = gtk_widget_get_allocated_height(s.glarea);
    return write_png(path, RgbImage{w, h, read_rgb_pixels(w, h)});
  };
  const std::string file = "segment_carbon_17.png";
  ASSERT_TRUE(shot(dir_ + "/" + file));
  RgbImage got, want;
  ASSERT_TRUE(read_png(dir_ + "/" + file, got));
  if (const char* write = std::getenv("ORVANE_WRITE_PICTURES")) {
    fs::copy_file(dir_ + "/" + file, std::string(write) + "/" + file,
                  fs::copy_options::overwrite_existing);
  } else {
    ASSERT_TRUE(read_png(kData + "/pictures/" + file, want));
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    EXPECT_GE(share_within(got, want, 8), 0.995);
  }
  // turned by a drag: another picture
  send_motion(s.glarea, 100, 100, 0);
  send_motion(s.glarea, 160, 100, GDK_BUTTON1_MASK);
  ASSERT_TRUE(shot(dir_ + "/turned.png"));
  RgbImage turned;
  ASSERT_TRUE(read_png(dir_ + "/turned.png", turned));
  EXPECT_LT(share_within(turned, got, 8), 0.995);
}

// The toolbar popups: the item's variant stored, the tool chosen as a left
// click chooses it, the status line rewritten.
TEST_F(SegmentTest, ToolbarPopupsChooseVariants) {
  BuilderWindow& b = open();
  auto item = [&](const char* tooltip, int index) -> GtkWidget* {
    GtkWidget* inner = gtk_bin_get_child(GTK_BIN(builder_button(b, tooltip)));
    GList* menus = gtk_menu_get_for_attach_widget(inner);
    if (!menus) return nullptr;
    GList* kids = gtk_container_get_children(GTK_CONTAINER(menus->data));
    GtkWidget* w = GTK_WIDGET(g_list_nth_data(kids, guint(index)));
    g_list_free(kids);
    return w;
  };
  auto choose = [&](const char* tooltip, int index) {
    GtkWidget* w = item(tooltip, index);
    ASSERT_TRUE(w) << tooltip;
    gtk_menu_item_activate(GTK_MENU_ITEM(w));
    pump();
  };
  choose("Select", 1);
  EXPECT_EQ(b.state.select_segment, 1);
  EXPECT_EQ(b.state.build_mode, 24);
  choose("Select", 0);
  EXPECT_EQ(b.state.build_mode, 5);
  choose("Move", 1);
  EXPECT_EQ(b.state.move_to, 1);
  EXPECT_EQ(b.state.build_mode, 25);
  EXPECT_TRUE(gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(builder_button(b, "Move"))));
  choose("Bond Order", 2);
  EXPECT_EQ(b.state.bond_order_choice, 1);
  choose("Bond Order", 0);
  EXPECT_EQ(b.state.bond_order_choice, -1);
  choose("Hide Nonessential", 3);
  EXPECT_EQ(b.state.hide_style, 3);
  EXPECT_EQ(b.state.build_mode, 6);
  const int mode = b.state.build_mode;
  choose("Optimize", 1);
  EXPECT_EQ(b.model->build->bdisp->opt_type, 1);
  EXPECT_EQ(b.state.build_mode, mode);  // nothing started, no tool chosen
  choose("Center All", 1);
  EXPECT_EQ(b.model->build->bdisp->center_method, 1);
  choose("Face Front", 2);
  EXPECT_EQ(b.model->view->face_front, 2);
  choose("Rotate About a Bond", 1);
  EXPECT_EQ(b.state.rotate_section, 1);
  EXPECT_EQ(b.state.build_mode, 10);
  // the Face Front and Center All menus open on the current item
  EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item("Face Front", 2))));
  // button 3 on a tool button opens its menu and does not click it
  GtkWidget* inner = gtk_bin_get_child(GTK_BIN(builder_button(b, "Bond Order")));
  EXPECT_TRUE(send_press(inner, 3, 3, 3));
  pump();
  EXPECT_EQ(b.state.build_mode, 10);
  GList* menus = gtk_menu_get_for_attach_widget(inner);
  gtk_menu_popdown(GTK_MENU(menus->data));
}

}  // namespace
}  // namespace orvane
