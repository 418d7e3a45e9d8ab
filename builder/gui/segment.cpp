/*
 * Shows the current segment in a small GL area and keeps one process-wide view record that the
 * callbacks share. A new model enters through load_segment, which saves the old display settings,
 * installs the model and hands over to settle_segment for zoom, attachment atom and centring.
 * Mouse handlers change the rotation, zoom or attachment atom in the record and end in
 * segment_redraw, which republishes the state text and queues a render. The render callback then
 * draws from the record alone. Drawing and picking share load_view and the same matrix order, so a
 * click hits what is seen.
 */
#include "builder/gui/segment.h"

#include <cstdio>
#include <iostream>
#include <vector>

#include "builder/core/library.h"
#include "builder/gui/bwindow.h"
#include "builder/gui/clippage.h"
#include "builder/gui/libpages.h"
#include "viewer/calc/trackball.h"
#include "viewer/core/config.h"
#include "viewer/gui/draw.h"
#include "viewer/gui/gl.h"
#include "viewer/gui/popup.h"

namespace orvane {

namespace {

// Created by create_segment_frame and reset when the frame is destroyed, so the callbacks test it
// for null before use.
std::unique_ptr<SegmentView> g_segment;

// Null when there is no model or the model has no properties, so callers test the result and fall
// back on the keep_ settings.
DispBlock* seg_disp(SegmentView& s) {
  return s.model && s.model->props ? s.model->props->disp.get() : nullptr;
}

// Zero-based atom index, -1 for none. It dereferences props unchecked, which load_segment makes
// possible by dropping models that lack them.
int& attach_of(Model& m) { return m.props->sel_fragment; }

// The state the test entry reads from the area: zoom, attachment atom
// (1-based, 0 for none), atoms, view mode, labels and hydrogen hide.
void publish_state(SegmentView& s) {
  if (!s.glarea) return;
  char text[160];
  const DispBlock* d = seg_disp(s);
  // Adding 1 to the attachment index turns -1 (none) into 0 and atom index 4 into 5. Without a
  // display block the kept settings are reported instead.
  std::snprintf(text, sizeof text, "zoom %.4f\nattach %d\natoms %d\nmode %d\nlabels %d\nhide %d\n",
                double(s.zoom), s.model ? attach_of(*s.model) + 1 : 0,
                s.model ? s.model->n_atoms : 0, d ? d->mol_mode : s.keep_mode,
                d ? d->labels : s.keep_labels, d ? d->hydro_hide : s.keep_hydro_hide);
  // The text lives on the stack, so the widget gets a heap copy; g_free releases the previous copy
  // when the next one is set.
  g_object_set_data_full(G_OBJECT(s.glarea), "state_text", g_strdup(text), g_free);
}

// Projection and view of the area (the pick adds its region first).
void load_view(SegmentView& s, int w, int h) {
  // Multiplies onto the projection matrix the caller has already reset, and leaves the modelview
  // matrix current, so the caller's next translate and rotate calls land there.
  gluPerspective(45.0, double(w) / double(h > 0 ? h : 1), 1.0, 500.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(0.0f, 0.0f, -s.zoom);
}

// Draws a ring around the attachment atom that keeps facing the viewer, and nothing when the index
// is out of range.
void draw_attach_ring(const Model& m, float zoom) {
  const int a = m.props->sel_fragment;
  if (a < 0 || a >= m.n_atoms) return;
  GLdouble mv[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, mv);
  double up[3], right[3];
  for (int k = 0; k < 3; ++k) {
    // GL stores matrices by column, so elements 0, 4 and 8 form the first row: the screen's right
    // direction in model coordinates. Elements 1, 5 and 9 give up in the same way.
    right[k] = mv[4 * k];
    up[k] = mv[4 * k + 1];
  }
  // With lighting on, GL would shade from materials and the plain yellow of glColor4f would not
  // show as given.
  glDisable(GL_LIGHTING);
  glColor4f(1.0f, 0.85f, 0.0f, 1.0f);
  draw_torus_around(m.atom_coords[a], 0.04, 0.75, 8, 24, up, right);
  (void)zoom;
}

// Runs with the area's context current. GL applies the last matrix first: the model turns about
// its own origin, is shifted by -center and is then pushed back by the zoom distance.
void draw_segment(SegmentView& s, int w, int h) {
  const RGB& bg = conf().builder_RGB;
  glViewport(0, 0, w, h);
  glClearColor(bg[0], bg[1], bg[2], 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!s.model) return;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  load_view(s, w, h);
  float rot[4][4];
  build_rotmatrix(&rot[0][0], s.quat);
  glTranslatef(-s.center[0], -s.center[1], -s.center[2]);
  // The first draw after settle_segment starts from the identity rotation. The matrix was already
  // built from the old quaternion, so it has to be built again here before it is multiplied in
  // below.
  if (!s.gl_ready) {
    s.quat[0] = s.quat[1] = s.quat[2] = 0.0f;
    s.quat[3] = 1.0f;
    build_rotmatrix(&rot[0][0], s.quat);
    initgl(0.01f, bg.data());
    s.gl_ready = 1;
  }
  glMultMatrixf(&rot[0][0]);
  draw_molecule(s.model.get(), GL_RENDER, double(s.zoom));
  const DispBlock* d = seg_disp(s);
  if (d && d->labels) draw_viewer_labels(*s.model);
  if (d && d->segment_flag) draw_attach_ring(*s.model, s.zoom);
  glFlush();
}

// Font and GL set-up need a current context, and the realize signal is the first time the area has
// one.
void seg_realize(GtkGLArea* area, gpointer) {
  gtk_gl_area_make_current(area);
  if (gtk_gl_area_get_error(area)) return;
  init_fonts();
  initgl(0.01f, conf().builder_RGB.data());
}

gboolean seg_render(GtkGLArea* area, GdkGLContext*, gpointer) {
  if (!g_segment) return TRUE;
  // GTK sizes are logical pixels while the viewport wants device pixels; at scale 2 a 300 by 200
  // area is drawn as 600 by 400.
  const int sc = gtk_widget_get_scale_factor(GTK_WIDGET(area));
  draw_segment(*g_segment, gtk_widget_get_allocated_width(GTK_WIDGET(area)) * sc,
               gtk_widget_get_allocated_height(GTK_WIDGET(area)) * sc);
  return TRUE;
}

// The terminal atom under the pointer becomes the attachment atom.
void pick_attach_atom(SegmentView& s, int x, int y) {
  // Redraws the molecule in GL selection mode through a tiny pick region and lets
  // choose_attach_atom decide among the hits. Outside the render signal neither the context nor
  // the framebuffer is bound, hence the two calls before any drawing.
  GtkGLArea* a = GTK_GL_AREA(s.glarea);
  gtk_gl_area_make_current(a);
  if (gtk_gl_area_get_error(a)) return;
  gtk_gl_area_attach_buffers(a);
  const int sc = gtk_widget_get_scale_factor(s.glarea);
  const int w = gtk_widget_get_allocated_width(s.glarea) * sc;
  const int h = gtk_widget_get_allocated_height(s.glarea) * sc;
  std::vector<GLuint> buf(32766, 0);
  glViewport(0, 0, w, h);
  GLint vp[4] = {0, 0, w, h};
  glSelectBuffer(GLsizei(buf.size()), buf.data());
  glRenderMode(GL_SELECT);
  glInitNames();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The pick region must be multiplied in before the perspective. It is 2 by 2 device pixels and
  // GL counts y from the bottom: at scale 2 and h 400, a click at (10, 20) becomes (20, 360).
  gluPickMatrix(double(x * sc), double(h - y * sc), 2.0, 2.0, vp);
  load_view(s, w, h);
  float rot[4][4];
  build_rotmatrix(&rot[0][0], s.quat);
  glTranslatef(-s.center[0], -s.center[1], -s.center[2]);
  glMultMatrixf(&rot[0][0]);
  draw_molecule(s.model.get(), GL_SELECT, double(s.zoom));
  glFlush();
  // Leaving selection mode returns the number of hit records, or a negative number when the buffer
  // overflowed; the loop then does not run and the hit list stays empty.
  const int hits = glRenderMode(GL_RENDER);
  std::vector<SegmentHit> found;
  std::size_t k = 0;
  for (int i = 0; i < hits && k + 3 <= buf.size(); ++i) {
    // A record is a name count, the nearest depth, the farthest depth and then the names. With 2
    // names the last one is at k + 4 and the next record starts at k + 5.
    const std::size_t names = buf[k];
    // Stops before a record whose names would run past the end of the buffer.
    if (k + 3 + names > buf.size()) break;
    if (names > 0) found.push_back({int(buf[k + 2 + names]), unsigned(buf[k + 1])});
    k += 3 + names;
  }
  attach_of(*s.model) = choose_attach_atom(*s.model, found, attach_of(*s.model));
}

gboolean seg_press(GtkWidget*, GdkEventButton* e, gpointer) {
  if (!g_segment) return TRUE;
  SegmentView& s = *g_segment;
  if (!s.model) return TRUE;
  // FALSE lets other handlers see the remaining buttons.
  if (e->button != 1) return FALSE;
  s.press_pos[0] = float(e->x);
  s.press_pos[1] = float(e->y);
  pick_attach_atom(s, int(e->x), int(e->y));
  segment_redraw(s);
  return TRUE;
}

// Turns with button 1 and zooms with button 2, in steps from the previous pointer position.
gboolean seg_motion(GtkWidget* w, GdkEventMotion* e, gpointer) {
  if (!g_segment || !g_segment->model) return TRUE;
  SegmentView& s = *g_segment;
  int x = int(e->x), y = int(e->y);
  GdkModifierType state = GdkModifierType(e->state);
  // Under motion hints the event may be stale; asking for the device position gives the current
  // one and lets GDK send the next hint.
  if (e->is_hint) {
    gdk_window_get_device_position(e->window, e->device, &x, &y, &state);
  }
  const float ww = float(gtk_widget_get_allocated_width(w));
  const float hh = float(gtk_widget_get_allocated_height(w));
  if (state & GDK_BUTTON1_MASK) {
    float dq[4];
    // Positions are mapped to -1..1 with y upward: in an area 200 wide, x 150 becomes (300 - 200)
    // / 200 = 0.5.
    trackball(dq, (2.0f * s.press_pos[0] - ww) / ww, (hh - 2.0f * s.press_pos[1]) / hh,
              (2.0f * float(x) - ww) / ww, (hh - 2.0f * float(y)) / hh);
    add_quats(dq, s.quat, s.quat);
    segment_redraw(s);
  } else if (state & GDK_BUTTON2_MASK) {
    s.zoom = segment_zoom_drag(s.zoom, y, s.press_pos[1], int(hh));
    segment_redraw(s);
  }
  // Updated on motion without a button too, so a drag begins where the pointer last was and each
  // event adds just its own part.
  s.press_pos[0] = float(x);
  s.press_pos[1] = float(y);
  return TRUE;
}

gboolean seg_release(GtkWidget*, GdkEventButton*, gpointer) { return TRUE; }

// The popup: labels, hydrogen hide and the view modes of the segment.
struct PopupItem {
  const char* label;
  int mode;  // view mode; -1 labels, -2 hydrogen hide
};
// Table order is menu order; the code, not the position, becomes the segment's mol_mode.
const PopupItem kModes[] = {{"Ball", 4},           {"CPK", 0},        {"Ball&Stick", 2},
                            {"Ball&StickII", 5},   {"Ball&StickIII", 8}, {"Tube", 3},
                            {"TubeII", 7},         {"Stick", 1},      {"Skeleton", 6}};

// A radio change toggles two items, the one going off and the one going on, so a view mode is
// taken just from the active one. The parent item's code -3 matches no branch and merely redraws.
void popup_activated(GtkMenuItem* item, gpointer data) {
  if (!g_segment) return;
  SegmentView& s = *g_segment;
  const int v = GPOINTER_TO_INT(data);
  if (DispBlock* d = seg_disp(s)) {
    const bool on = GTK_IS_CHECK_MENU_ITEM(item) &&
                    gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item));
    if (v == -1) d->labels = on;
    else if (v == -2) d->hydro_hide = on;
    else if (v >= 0 && on) d->mol_mode = v;
  }
  segment_redraw(s);
}

GtkWidget* create_segment_popup_menu(GtkWidget* area) {
  GtkWidget* menu = gtk_menu_new();
  for (auto [label, code] : {std::pair{"Lables", -1}, {"Hydrogen Hide", -2}}) {
    GtkWidget* c = gtk_check_menu_item_new_with_label(label);
    g_signal_connect(c, "toggled", G_CALLBACK(popup_activated), GINT_TO_POINTER(code));
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), c);
  }
  GtkWidget* parent = gtk_menu_item_new_with_label("View Mode");
  g_signal_connect(parent, "activate", G_CALLBACK(popup_activated), GINT_TO_POINTER(-3));
  GtkWidget* sub = gtk_menu_new();
  GSList* group = nullptr;
  for (const PopupItem& p : kModes) {
    GtkWidget* r = gtk_radio_menu_item_new_with_label(group, p.label);
    group = gtk_radio_menu_item_get_group(GTK_RADIO_MENU_ITEM(r));
    // Set before the handler is connected, so building the menu does not run popup_activated. Mode
    // 5 matches the record's initial keep_mode.
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(r), p.mode == 5);
    g_signal_connect(r, "toggled", G_CALLBACK(popup_activated), GINT_TO_POINTER(p.mode));
    gtk_menu_shell_append(GTK_MENU_SHELL(sub), r);
  }
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(parent), sub);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), parent);
  attach_popup_menu(area, menu);
  return menu;
}

void page_switched(GtkNotebook*, GtkWidget*, guint n, gpointer) {
  if (BuilderWindow* b = builder_window()) segment_page_shown(*b, int(n));
}

}  // namespace

// There is one record for the process, so the window argument is not used.
SegmentView* segment_view(BuilderWindow&) { return g_segment.get(); }

// The display block belongs to the model, so its settings are copied out before the model is
// freed.
void release_segment(SegmentView& s) {
  if (const DispBlock* d = seg_disp(s)) {
    s.keep_mode = d->mol_mode;
    s.keep_labels = d->labels;
    s.keep_hydro_hide = d->hydro_hide;
  }
  s.model.reset();
}

void settle_segment(SegmentView& s, SegmentSource src) {
  // Without a model the redraw still matters: it publishes the empty state and clears the area.
  if (!s.model) {
    segment_redraw(s);
    return;
  }
  Model& m = *s.model;
  // Makes the next draw drop the rotation left from the previous segment.
  s.gl_ready = 0;
  m.props->disp->segment_flag = 1;
  s.press_pos[0] = s.press_pos[1] = 0.0f;
  s.zoom = segment_zoom(m, src == SegmentSource::block);
  // An attachment atom the model already carries is kept; a search is made just for -1.
  if (attach_of(m) == -1) attach_of(m) = find_attach_atom(&m);
  if (src != SegmentSource::block) center_segment(m);
  segment_redraw(s);
}

void load_segment(SegmentView& s, std::unique_ptr<Model> m, SegmentSource src) {
  // Must come first: it stores the old segment's settings in the keep_ fields, which the new model
  // receives below.
  release_segment(s);
  s.model = std::move(m);
  if (s.model && s.model->props && s.model->props->disp) {
    DispBlock& d = *s.model->props->disp;
    d.mol_mode = s.keep_mode;
    d.labels = s.keep_labels;
    d.hydro_hide = s.keep_hydro_hide;
  } else {
    // A model without properties or a display block is discarded, since settle_segment and the
    // pick dereference them unchecked.
    s.model.reset();
  }
  settle_segment(s, src);
}

void segment_redraw(SegmentView& s) {
  // The state text is refreshed even while the area is not realized and no render can be queued.
  publish_state(s);
  if (s.glarea && gtk_widget_get_realized(s.glarea)) gtk_gl_area_queue_render(GTK_GL_AREA(s.glarea));
}

GtkWidget* create_segment_frame(BuilderWindow& b) {
  g_segment = std::make_unique<SegmentView>();
  SegmentView& s = *g_segment;
  s.glarea = gtk_gl_area_new();
  gtk_gl_area_set_has_depth_buffer(GTK_GL_AREA(s.glarea), TRUE);
  // With automatic rendering off, GTK does not rerun the render signal for every redraw of the
  // widget; segment_redraw has to queue it.
  gtk_gl_area_set_auto_render(GTK_GL_AREA(s.glarea), FALSE);
  gtk_widget_set_size_request(s.glarea, -1, 50);
  gtk_widget_add_events(s.glarea, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                      GDK_KEY_PRESS_MASK | GDK_POINTER_MOTION_MASK |
                                      GDK_POINTER_MOTION_HINT_MASK);
  create_segment_popup_menu(s.glarea);
  g_object_set_data(G_OBJECT(s.glarea), "finfo", &s);
  g_object_set_data(G_OBJECT(b.window), "finfo", &s);
  g_object_set_data(G_OBJECT(b.window), "seg_glarea", s.glarea);
  g_signal_connect(s.glarea, "realize", G_CALLBACK(seg_realize), nullptr);
  g_signal_connect(s.glarea, "render", G_CALLBACK(seg_render), nullptr);
  g_signal_connect(s.glarea, "motion-notify-event", G_CALLBACK(seg_motion), nullptr);
  g_signal_connect(s.glarea, "button-press-event", G_CALLBACK(seg_press), nullptr);
  g_signal_connect(s.glarea, "button-release-event", G_CALLBACK(seg_release), nullptr);

  s.frame = gtk_frame_new(nullptr);
  gtk_frame_set_shadow_type(GTK_FRAME(s.frame), GTK_SHADOW_NONE);
  gtk_widget_set_size_request(s.frame, 400, 750);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(box), s.glarea, TRUE, TRUE, 0);
  s.notebook = gtk_notebook_new();
  gtk_notebook_set_tab_pos(GTK_NOTEBOOK(s.notebook), GTK_POS_TOP);
  g_object_set_data(G_OBJECT(b.window), "notebook", s.notebook);
  struct Page {
    const char* label;
    GtkWidget* content;
  };
  GtkWidget* clip = create_import_frame(b);
  g_object_set_data(G_OBJECT(b.window), "clipboard_page", clip);
  for (const Page& p : {Page{"Building Blocks", create_custom_blocks_frame(b)},
                        Page{"Fragments", create_fragment_frame_new(b)}, Page{"Clipboard", clip}}) {
    GtkWidget* f = gtk_frame_new(nullptr);
    gtk_container_set_border_width(GTK_CONTAINER(f), 10);
    gtk_container_add(GTK_CONTAINER(f), p.content);
    gtk_notebook_append_page(GTK_NOTEBOOK(s.notebook), f, gtk_label_new(p.label));
  }
  // the pages scroll sideways when the window leaves the frame less than
  // their width
  GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll), GTK_POLICY_AUTOMATIC, GTK_POLICY_NEVER);
  gtk_scrolled_window_set_propagate_natural_width(GTK_SCROLLED_WINDOW(scroll), TRUE);
  gtk_container_add(GTK_CONTAINER(scroll), s.notebook);
  gtk_box_pack_start(GTK_BOX(box), scroll, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(s.frame), box);
  // Connected after the pages are added, because adding the first page to a notebook already emits
  // switch-page.
  g_signal_connect(s.notebook, "switch-page", G_CALLBACK(page_switched), nullptr);
  // From here on segment_view returns null and the callbacks return early.
  g_signal_connect(s.frame, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) {
                     g_segment.reset();
                   }),
                   nullptr);
  g_object_set_data(G_OBJECT(b.window), "segment_frame", s.frame);
  publish_state(s);
  return s.frame;
}

void seg_win_mode(BuilderWindow& b, int action) {
  SegmentView* s = segment_view(b);
  auto* hbox = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(b.window), "top_hbox"));
  if (!s || !s->frame || !hbox) return;
  if (action == 2) {
    gtk_widget_hide(s->frame);
    return;
  }
  gtk_widget_show(s->frame);
  // Action 0 puts the frame first in the box; other values than 0 and 2 put it second.
  gtk_box_reorder_child(GTK_BOX(hbox), s->frame, action == 0 ? 0 : 1);
}

bool segment_page_shown(BuilderWindow& b, int n) {
  SegmentView* s = segment_view(b);
  BuildDisp& d = *b.model->build->bdisp;
  if (!s) return false;
  switch (n) {
    case 0:
      if (d.new_element == -1) cur_element_changed(b, 5);
      else hybrid_button_clicked(b, d.hybrid_index);
      break;
    case 1:
      fragment_page_reselect(b);
      break;
    case 2:
      // Returning here leaves d.page at the page recorded before.
      if (!s->model) return false;
      clipboard_page_shown(b);
      break;
    default:
      break;
  }
  d.page = n;
  return true;
}

}  // namespace orvane
