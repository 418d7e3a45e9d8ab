/*
 * Ties the viewer window to the orbital window, the potential legend and the surface pick. The
 * orbital code gets a set of callbacks together with the viewer's address, and goes through them
 * to redraw, to untick the menu item or to ask for the view direction. The orbital window is made
 * on first opening and afterwards just shown or hidden, until orbital_forget drops it before the
 * next molecule comes in.
 */
#include "viewer/orbitals.h"

#include "viewer/gui/legend.h"

#include <cmath>

#include "viewer/calc/trackball.h"
#include "viewer/core/config.h"
#include "viewer/gui/draw.h"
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
    // The third row of the column-major matrix, negated. An identity rotation gives (0, 0, -1).
    dir[0] = -r[2], dir[1] = -r[6], dir[2] = -r[10];
  };
  h.legend = [](void* d, bool on) { show_potential_legend(of(d), on); };
  return h;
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
    // Marks the change of the button as the program's own rather than a click; the flag has to
    // come down again right after.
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

// The orbital window need not have been opened yet: get() then hands over a null pointer.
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

void surface_pick_ray(ViewerWindow& v) {
  if (!v.model || !v.model->props || !v.model->props->disp) return;
  const PickRay& r = last_pick_ray();
  SurfaceState& st = surface_state();
  for (int c = 0; c < 3; ++c) {
    st.ray[c] = r.ray[c];
    st.my_point[c] = r.point[c];
  }
}

void show_potential_legend(ViewerWindow& v, bool on) {
  if (!v.legend) return;
  // The painter keeps a reference to v, so the viewer window has to outlive the legend's use of
  // it. The model is looked up at each painting, and without one just the background is drawn.
  if (on)
    set_legend_painter(v.legend, [&v](int w, int h) {
      begin_flat_area(w, h, conf().menug_RGB.data());
      if (v.model) draw_elepot_legend(*v.model, w, h);
      glEnable(GL_DEPTH_TEST);
    });
  show_legend(v.legend, on);
  if (on) redraw_legend(v.legend);
}

}  // namespace orvane
