/*
 * Builds and runs the options window and the colour dialogs, whose controls write straight into
 * the current model's display and view data or into the configuration, with a redraw where the
 * handler asks for one. create_window() makes the sliders from a table, and each slider carries a
 * number that tells its shared handler which value to set. The handlers look up the current model
 * at each change instead of keeping a pointer to it. A single window is kept in g_window until
 * graphics_opt_reset() destroys it, so that the next use builds a new one.
 */
#include "viewer/graphics.h"

#include <cmath>

#include "viewer/core/config.h"
#include "viewer/gui/dialogs.h"
#include "viewer/gui/draw.h"
#include "viewer/gui/gl.h"
#include "viewer/gui/resultui.h"
#include "viewer/nmrwin.h"
#include "viewer/results.h"
#include "viewer/viewtools.h"

namespace orvane {

namespace {

GtkWidget* g_window = nullptr;

// Needs a loaded model with its property block; graphics_opt_toggle() checks both before the
// window is created.
DispBlock& disp() { return *viewer()->model->props->disp; }

void redraw() { draw_glarea(*viewer()); }

// Re-applies the fog and redraws.
void glinit_redraw() {
  // GL calls need a current context, and the area has one only when realised. Without it initgl()
  // is left out and just the redraw is asked for.
  ViewerWindow& v = *viewer();
  if (v.glarea && gtk_widget_get_realized(v.glarea)) {
    gtk_gl_area_make_current(GTK_GL_AREA(v.glarea));
    if (!gtk_gl_area_get_error(GTK_GL_AREA(v.glarea))) initgl(disp().fog_density, conf().viewer_RGB.data());
  }
  redraw();
}

// One slider. frame groups consecutive entries, step serves as both the step and the page
// increment, page is the adjustment's page size, and which is handed to changed as its user data.
struct ScaleSpec {
  const char* frame;
  const char* label;
  double value, lo, hi, step, page;
  int digits;
  void (*changed)(GtkAdjustment*, gpointer);
  int which;
};

// which is 1 for the animation speed and otherwise means the free spin speed. Rounding keeps the
// slider's floating value from being cut down, so that 9.9999 becomes 10.
void anim_speed_changed(GtkAdjustment* a, gpointer which) {
  ViewBlock& vb = *viewer()->model->view;
  const int v = int(std::lround(gtk_adjustment_get_value(a)));
  if (GPOINTER_TO_INT(which) == 1) vb.anim_speed = v;
  else vb.spin_speed = v;
  restart_player_timers(*viewer());
  restart_free_spin(*viewer());
}

void spin_speed_changed(GtkAdjustment* a, gpointer axis) {
  disp().spin_axis_step[GPOINTER_TO_INT(axis) - 1] = float(gtk_adjustment_get_value(a));
}

void quality_changed(GtkAdjustment* a, gpointer which) {
  const int v = int(std::lround(gtk_adjustment_get_value(a)));
  DispBlock& d = disp();
  // The fourth slider, the perspective angle, is kept as the view's zoom, unlike the three
  // qualities, which belong to the display block.
  switch (GPOINTER_TO_INT(which)) {
    case 1: d.sphere_quality = v; break;
    case 2: d.cylinder_quality = v; break;
    case 3: d.rotation_quality = v; break;
    default: viewer()->model->view->zoom = v; break;
  }
  redraw();
}

void glinit_changed(GtkAdjustment* a, gpointer which) {
  float& f = GPOINTER_TO_INT(which) == 1 ? disp().fog_density : disp().eye_separation;
  f = float(gtk_adjustment_get_value(a));
  glinit_redraw();
}

GtkWidget* create_window() {
  DispBlock& d = disp();
  GtkWidget* w = result_window("Graphics Options", 250);
  // Returning TRUE keeps GTK from destroying the window, so g_window stays usable. The closing
  // goes through the menu item, as with the Close button, so that the item's state follows.
  g_signal_connect(w, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
                     viewer()->menu->set_active("/Options/Graphics", false);
                     return TRUE;
                   }),
                   nullptr);
  GtkWidget* vbox = gtk_box_new(GTK_ORIENTATION_VERTICAL, 1);
  gtk_container_set_border_width(GTK_CONTAINER(vbox), 5);
  // A page size takes away from the top of the range: the first two speeds run to 101 with a page
  // of 1, so the highest value is 100.
  const ScaleSpec scales[] = {
      {"Animation Options", "Animation Speed:", 10, 1, 101, 1, 1, 1, anim_speed_changed, 1},
      {"Animation Options", "Free Spin Speed:", 10, 1, 101, 1, 1, 1, anim_speed_changed, 2},
      {"Animation Options", "Spin Speed X-axis:", 0.01, -0.2, 0.2, 0.001, 0, 3, spin_speed_changed, 1},
      {"Animation Options", "Spin Speed Y-axis:", 0.01, -0.2, 0.2, 0.001, 0, 3, spin_speed_changed, 2},
      {"Animation Options", "Spin Speed Z-axis:", 0.01, -0.2, 0.2, 0.001, 0, 3, spin_speed_changed, 3},
      {"Graphics Options", "Sphere Quality", 26, 5, 50, 1, 0, 2, quality_changed, 1},
      {"Graphics Options", "Cylinder Quality", 13, 5, 50, 1, 0, 2, quality_changed, 2},
      {"Graphics Options", "Rotation Quality", 13, 5, 50, 1, 0, 2, quality_changed, 3},
      {"Graphics Options", "Perspective Angle", 45, 1, 99, 1, 0, 2, quality_changed, 4},
      {"Graphics Options", "Fog Density", d.fog_density, 0, 0.3, 0.001, 0, 3, glinit_changed, 1},
      {"Graphics Options", "Eye Separation", d.eye_separation, 0, 3, 0.001, 0, 2, glinit_changed, 2},
  };
  GtkWidget* box = nullptr;
  const char* current = nullptr;
  for (const ScaleSpec& s : scales) {
    // Entries of one frame must stand together, since a change of the frame text opens a new
    // frame. box ends up in the last one, where the check buttons below are packed.
    if (!current || std::string(current) != s.frame) {
      current = s.frame;
      GtkWidget* frame = gtk_frame_new(s.frame);
      gtk_frame_set_label_align(GTK_FRAME(frame), 1.0f, 1.0f);
      gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_IN);
      gtk_container_set_border_width(GTK_CONTAINER(frame), 5);
      box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 1);
      gtk_container_set_border_width(GTK_CONTAINER(box), 15);
      gtk_container_add(GTK_CONTAINER(frame), box);
      gtk_box_pack_start(GTK_BOX(vbox), frame, FALSE, TRUE, 0);
    }
    GtkWidget* label = gtk_label_new(s.label);
    GtkAdjustment* adj = gtk_adjustment_new(s.value, s.lo, s.hi, s.step, s.step, s.page);
    GtkWidget* scale = gtk_scale_new(GTK_ORIENTATION_HORIZONTAL, adj);
    gtk_scale_set_digits(GTK_SCALE(scale), s.digits);
    gtk_scale_set_value_pos(GTK_SCALE(scale), GTK_POS_LEFT);
    g_signal_connect(adj, "value-changed", G_CALLBACK(s.changed), GINT_TO_POINTER(s.which));
    if (std::string(s.label) == "Eye Separation") {
      gtk_widget_set_sensitive(label, d.stereo_on != 0);
      gtk_widget_set_sensitive(scale, d.stereo_on != 0);
    }
    gtk_box_pack_start(GTK_BOX(box), label, FALSE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(box), scale, FALSE, TRUE, 0);
  }
  GtkWidget* labels = gtk_check_button_new_with_label("Adaptive Label Colors");
  g_signal_connect(labels, "toggled", G_CALLBACK(+[](GtkToggleButton* b, gpointer) {
                     disp().label_flag = gtk_toggle_button_get_active(b) ? 1 : 0;
                     redraw();
                   }),
                   nullptr);
  gtk_box_pack_start(GTK_BOX(box), labels, FALSE, TRUE, 0);
  // the summing of jittered frames needs no special visual: always sensitive
  GtkWidget* aa = gtk_check_button_new_with_label("Antialiasing");
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(aa), d.antialias_on != 0);
  g_signal_connect(aa, "toggled", G_CALLBACK(+[](GtkToggleButton* b, gpointer) {
                     disp().antialias_on = gtk_toggle_button_get_active(b);
                     redraw();
                   }),
                   nullptr);
  gtk_box_pack_start(GTK_BOX(box), aa, FALSE, TRUE, 0);
  GtkWidget* close = gtk_button_new_with_label("Close");
  g_signal_connect(close, "clicked", G_CALLBACK(+[](GtkButton*, gpointer) {
                     viewer()->menu->set_active("/Options/Graphics", false);
                   }),
                   nullptr);
  gtk_box_pack_start(GTK_BOX(vbox), close, FALSE, FALSE, 5);
  gtk_container_add(GTK_CONTAINER(w), vbox);
  gtk_widget_show_all(vbox);
  return w;
}

RGB* colour_of(int action) {
  Config& c = conf();
  switch (action) {
    case 0: return &c.viewer_RGB;
    case 1: return &c.menug_RGB;
    case 2: return &c.plotc_RGB;
    default: return nullptr;
  }
}

void colour_redraw(int action) {
  // The display background is applied by initgl(), so colour 0 takes that path; the other two
  // concern the graph windows.
  if (action == 0) glinit_redraw();
  else {
    redraw_graphs();
    nmr_redraw();
  }
}

}  // namespace

void graphics_opt_toggle(ViewerWindow& v, bool on) {
  if (!v.model || !v.model->props) return;
  if (on) {
    if (!g_window) g_window = create_window();
    gtk_widget_show(g_window);
  } else if (g_window) {
    gtk_widget_hide(g_window);
  }
}

void graphics_opt_reset() {
  if (g_window) gtk_widget_destroy(g_window);
  g_window = nullptr;
}

void sel_color(ViewerWindow& v, int action) {
  static const char* titles[3] = {"Display Background Color", "Graph Background Color",
                                  "Graph Plot Color"};
  RGB* target = colour_of(action);
  // This check also guards titles, which has just the three entries 0 to 2.
  if (!target) return;
  colour_dialog(v.window, titles[action], *target, [action] { colour_redraw(action); });
}

}  // namespace orvane
