#include "viewer/orbitals.h"

#include <cmath>

#include "viewer/calc/trackball.h"
#include "viewer/core/config.h"
#include "viewer/gui/gl.h"
#include "viewer/gui/surface.h"
#include "viewer/surf/surface.h"

namespace orvane {

namespace {

ViewerWindow& of(void* data) { return *static_cast<ViewerWindow*>(data); }

OrbitalHooks hooks(ViewerWindow& v) {
  OrbitalHooks h;
  h.data = &v;
  h.redraw = [](void* d) { draw_glarea(of(d)); };
  h.info_update = [](void* d) { info_win_update(of(d)); };
  h.untick = [](void* d) { of(d).menu->set_active("/Window/Orbitals", false); };
  h.view_direction = [](void* d, float dir[3]) {
    // the eye looks along -z of its frame: that axis in world coordinates
    float r[16];
    build_rotmatrix(r, of(d).view.quat);
    dir[0] = -r[2], dir[1] = -r[6], dir[2] = -r[10];
  };
  h.legend = [](void* d, bool on) { show_potential_legend(of(d), on); };
  return h;
}

gboolean legend_render(GtkGLArea* area, GdkGLContext*, gpointer) {
  ViewerWindow& v = *viewer();
  if (!v.model) return FALSE;
  const int s = gtk_widget_get_scale_factor(GTK_WIDGET(area));
  const int w = gtk_widget_get_allocated_width(GTK_WIDGET(area)) * s;
  const int h = gtk_widget_get_allocated_height(GTK_WIDGET(area)) * s;
  begin_flat_area(w, h, conf().menug_RGB.data());
  draw_elepot_legend(*v.model, w, h);
  glEnable(GL_DEPTH_TEST);
  return TRUE;
}

}  // namespace

void orbital_toggle(ViewerWindow& v, bool on) {
  if (!v.model || !v.model->props) return;
  Model& m = *v.model;
  if (m.props->homo_alpha < 0) return;
  DispBlock& d = *m.props->disp;
  d.surface_dirty = 1;
  d.orbital_window_shown = on;
  if (GtkWidget* b = GTK_WIDGET(g_object_get_data(G_OBJECT(v.window), "Orbitals"))) {
    v.syncing = true;
    gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(b), on);
    v.syncing = false;
  }
  if (on && !v.orbitals) {
    const Config& c = conf();
    v.orbitals = create_orbital_window(m, GTK_WINDOW(v.window), hooks(v), v.filename,
                                       c.xalpoint_path, c.grid_file_path, c.icon_path);
  }
  if (v.orbitals) orb_win_show(v.orbitals.get(), on);
  draw_glarea(v);
}

void orbital_resolution(ViewerWindow& v, int points) {
  if (!v.model || !v.model->props) return;
  orb_resolution(*v.model, GTK_WINDOW(v.window), v.orbitals.get(), hooks(v), points);
}

void orbital_forget(ViewerWindow& v) {
  show_potential_legend(v, false);
  v.orbitals.reset();
  if (v.menu && v.menu->active("/Window/Orbitals")) {
    v.syncing = true;
    v.menu->set_active("/Window/Orbitals", false);
    v.syncing = false;
  }
}

void orbital_sensitivity(ViewerWindow& v) {
  const bool live = v.model && v.model->props && v.model->props->n_orbitals > 0 &&
                    v.model->props->homo_alpha >= 0;
  v.menu->set_sensitive("/Window/Orbitals", live);
  if (GtkWidget* b = GTK_WIDGET(g_object_get_data(G_OBJECT(v.window), "Orbitals")))
    gtk_widget_set_sensitive(b, live);
}

void surface_pick_ray(ViewerWindow& v, int x, int y) {
  if (!v.model || !v.model->props || !v.model->props->disp) return;
  const int w = gtk_widget_get_allocated_width(v.glarea), h = gtk_widget_get_allocated_height(v.glarea);
  if (w <= 0 || h <= 0) return;
  float r[16];
  build_rotmatrix(r, v.view.quat);
  // eye = R p - (0, 0, dist); world vectors are R^T of eye ones
  auto to_world = [&](const double e[3], double out[3]) {
    for (int c = 0; c < 3; ++c) out[c] = r[4 * c] * e[0] + r[4 * c + 1] * e[1] + r[4 * c + 2] * e[2];
  };
  const int zoom = v.model->view ? v.model->view->zoom : 45;
  const double t = std::tan(zoom * M_PI / 360.0), aspect = double(w) / h;
  const double through[3] = {(2.0 * x / w - 1.0) * t * aspect, (1.0 - 2.0 * y / h) * t, -1.0};
  const double back[3] = {0, 0, v.view.dist}, axis[3] = {0, 0, -1};
  double dir[3], eye[3], d[3];
  to_world(through, dir);
  to_world(back, eye);
  to_world(axis, d);
  const double len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
  SurfaceState& st = surface_state();
  for (double& c : dir) c /= len;
  const double s = -(eye[0] * d[0] + eye[1] * d[1] + eye[2] * d[2]) /
                   (dir[0] * d[0] + dir[1] * d[1] + dir[2] * d[2]);
  for (int c = 0; c < 3; ++c) {
    st.ray[c] = dir[c];
    st.my_point[c] = eye[c] + s * dir[c] - dir[c] * v.view.dist;
  }
  v.model->props->disp->surface_dirty = 1;
}

void show_potential_legend(ViewerWindow& v, bool on) {
  if (!on) {
    if (v.legend) gtk_widget_hide(v.legend);
    return;
  }
  if (!v.legend) {
    v.legend = gtk_gl_area_new();
    gtk_gl_area_set_auto_render(GTK_GL_AREA(v.legend), FALSE);
    gtk_widget_set_size_request(v.legend, -1, 40);
    g_signal_connect(v.legend, "render", G_CALLBACK(legend_render), nullptr);
    // under the view's frame
    GtkWidget* frame = gtk_widget_get_parent(v.glarea);
    GtkWidget* box = gtk_widget_get_parent(frame);
    gtk_box_pack_start(GTK_BOX(box), v.legend, FALSE, FALSE, 0);
    GValue pos = G_VALUE_INIT;
    g_value_init(&pos, G_TYPE_INT);
    gtk_container_child_get_property(GTK_CONTAINER(box), frame, "position", &pos);
    gtk_box_reorder_child(GTK_BOX(box), v.legend, g_value_get_int(&pos) + 1);
  }
  gtk_widget_show(v.legend);
  gtk_gl_area_queue_render(GTK_GL_AREA(v.legend));
}

}  // namespace orvane
