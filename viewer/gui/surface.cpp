/*
 * Draws the surfaces and the plane section of a value grid by marching cubes, and the colour bar
 * of the potential. The marching routines hand their geometry to a table of callbacks that forward
 * it to immediate-mode GL. A single record, shared by all callers, keeps the display list of the
 * last surface, which is replayed until the model changes or its display block is marked dirty.
 */
#include "viewer/gui/surface.h"

#include <cstdio>

#include "viewer/core/config.h"
#include "viewer/gui/gl.h"
#include "viewer/gui/graphgl.h"
#include "viewer/surf/surface.h"

namespace orvane {

namespace {

// The recorded surface: its list and the model it was recorded for.
struct Recorded {
  GLuint list = 0;
  // Only compared by address, to tell whose surface the list holds.
  const Model* model = nullptr;
};
Recorded& recorded() {
  static Recorded r;
  return r;
}

SurfaceOut gl_out() {
  SurfaceOut o;
  o.begin = [](void*, int mode) { glBegin(GLenum(mode)); };
  o.end = [](void*) { glEnd(); };
  o.vertex = [](void*, double x, double y, double z) { glVertex3d(x, y, z); };
  o.normal = [](void*, double x, double y, double z) { glNormal3d(x, y, z); };
  o.color = [](void*, double r, double g, double b, double a) { glColor4d(r, g, b, a); };
  return o;
}

// Turns the selection into a plan, then marches once for each planned walk and once more for a
// section. It ends with point size 1 and lighting on, whatever the state was before.
void walk(Model& m, int sel, int style, int n_orbitals, ValueGrid& g, double iso_level,
          int interpol, int potential_shown) {
  const DispBlock& d = *m.props->disp;
  const SurfacePlan plan =
      plan_surface(sel, style, n_orbitals, iso_level, potential_shown, d.sur_plane);
  if (plan.lighting == 0) glDisable(GL_LIGHTING);
  if (plan.lighting == 1) glEnable(GL_LIGHTING);
  // A surface hit is picked under the name just past the last bond: with 3 atoms and 2 bonds that
  // is 5.
  glPushName(GLuint(m.n_atoms + m.n_bonds));
  glPointSize(1.5f);
  const SurfaceOut out = gl_out();
  for (int w = 0; w < plan.n_walks; ++w) {
    const SurfaceWalk& s = plan.walks[w];
    glColor4d(s.rgba[0], s.rgba[1], s.rgba[2], s.rgba[3]);
    marchingCube(g, s.level, plan.mode, out, interpol, s.pot_colour, plan.alpha);
  }
  if (plan.plane) {
    const SurfaceWalk& s = plan.walks[0];
    glColor4d(s.rgba[0], s.rgba[1], s.rgba[2], s.rgba[3]);
    const double off = plane_offset(g, d.plane_normal, d.plane_level);
    // Unlit, so the section's colours reach the screen unshaded.
    glDisable(GL_LIGHTING);
    marchingCube_plane(g, d.plane_normal[0], d.plane_normal[1], d.plane_normal[2], off, plan.mode,
                       out, interpol, potential_shown ? 1 : 0, plan.alpha);
    glEnable(GL_LIGHTING);
  }
  glPopName();
  glPointSize(1.0f);
  glEnable(GL_LIGHTING);
}

void text_at(double x, double y, const char* s) {
  glRasterPos2d(x, y);
  for (; *s; ++s) glutBitmapCharacter(GLUT_BITMAP_HELVETICA_10, static_cast<unsigned char>(*s));
}

}  // namespace

void release_surface_list() {
  Recorded& r = recorded();
  if (r.list != 0 && glIsList(r.list)) glDeleteLists(r.list, 1);
  r = Recorded{};
}

void draw_surface(Model* m, int sel, int style, int n_orbitals, ValueGrid* grid, double iso_level,
                  int interpol, int potential_shown, int) {
  if (!m || !m->props || !m->props->disp || !grid) return;
  DispBlock& d = *m->props->disp;
  GLint render_mode = GL_RENDER;
  glGetIntegerv(GL_RENDER_MODE, &render_mode);
  // Returning here also leaves surface_dirty alone, so a pick never marks a surface as recorded.
  if (render_mode != GL_RENDER) {  // the picking pass walks without the list
    walk(*m, sel, style, n_orbitals, *grid, iso_level, interpol, potential_shown);
    return;
  }
  Recorded& r = recorded();
  // The replay looks at none of the other arguments: a new selection, style, level or colouring
  // shows only once surface_dirty has been set.
  if (!d.surface_dirty && r.model == m && r.list != 0 && glIsList(r.list)) {
    glCallList(r.list);
    return;
  }
  if (r.list == 0 || !glIsList(r.list)) r.list = glGenLists(1);
  if (r.list == 0) {  // no list to be had: draw directly
    walk(*m, sel, style, n_orbitals, *grid, iso_level, interpol, potential_shown);
    return;
  }
  // Compiling and executing at once draws this frame too, so no glCallList has to follow.
  glNewList(r.list, GL_COMPILE_AND_EXECUTE);
  walk(*m, sel, style, n_orbitals, *grid, iso_level, interpol, potential_shown);
  glEndList();
  r.model = m;
  d.surface_dirty = 0;
}

void begin_flat_area(int w, int h, const float rgb[3]) {
  begin_graph(w, h, rgb);
  glDisable(GL_DEPTH_TEST);
}

void draw_elepot_legend(const Model& m, int width, int height) {
  if (!m.props || !m.props->disp || !m.props->disp->mo_grid) return;
  const DispBlock& d = *m.props->disp;
  const ValueGrid& g = *d.mo_grid;
  double lo, hi;
  const double range = get_elepot_range(&lo, &hi, g, d.iso_level);
  glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  glLineWidth(1.0f);
  if (g.pick_hit) {
    // Linear from value to column: with lo = -0.05, range = 0.1 and width = 400, a potential of 0
    // falls on x = 200.
    const int x = int((g.pick_potential - lo) / range * width);
    glColor4d(1, 1, 1, 1);
    glBegin(GL_LINES);
    glVertex2d(x + 0.5, 2);
    glVertex2d(x + 0.5, height);
    glEnd();
    // Written only where it stays clear of the labels at both ends: for a width of 400, x from 61
    // to 259.
    if (x > 60 && x < width - 140) {
      char text[96];
      std::snprintf(text, sizeof text, "%.4lf Eh/e (%.4lf V)", g.pick_potential,
                    g.pick_potential * 27.211383);
      const RGB& fg = conf().foreg_RGB;
      glColor4f(fg[0], fg[1], fg[2], 1.0f);
      text_at(x + 2, 0, text);
    }
  }
  glBegin(GL_LINES);
  for (int i = 0; i < width; ++i) {
    double rgb[3];
    set_color(&g, lo + double(i) / width * range, range, lo, hi, rgb);
    glColor4d(rgb[0], rgb[1], rgb[2], 1.0);
    // The half unit puts each line on the centre of its pixel column, so neighbours neither
    // overlap nor leave gaps.
    glVertex2d(i + 0.5, 10);
    glVertex2d(i + 0.5, height);
  }
  glEnd();
  const RGB& fg = conf().foreg_RGB;
  glColor4f(fg[0], fg[1], fg[2], 1.0f);
  char text[64];
  std::snprintf(text, sizeof text, "%7.4lf Eh/e", lo);
  text_at(5, 0, text);
  std::snprintf(text, sizeof text, "%7.4lf Eh/e", hi);
  text_at(width - 65, 0, text);
  glEnable(GL_LIGHTING);
  glEnable(GL_BLEND);
}

}  // namespace orvane
