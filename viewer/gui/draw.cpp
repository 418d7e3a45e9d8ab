/*
 * Draws the molecule view with fixed-function OpenGL, and finds what lies under the pointer by
 * running the same drawing in GL_SELECT mode. A frame function or the picker loads a projection
 * and the camera, then draw_molecule issues atoms, bonds, markers, surface and overlays in that
 * order; for frames, labels and the selection read-out follow. Helpers take display settings from
 * the model's display block and colours from conf(). They recover the screen directions and the
 * eye from the matrices current in GL, so the camera must be loaded before they run. Overlays
 * switch lighting off and turn it on again when they finish.
 */
#include "viewer/gui/draw.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "viewer/calc/geometry.h"
#include "viewer/calc/menustate.h"
#include "viewer/calc/projection.h"
#include "viewer/calc/scene.h"
#include "viewer/calc/trackball.h"
#include "viewer/core/bonds.h"
#include "viewer/core/config.h"
#include "viewer/core/elements.h"
#include "viewer/core/vectors.h"
#include "viewer/gui/gl.h"
#include "viewer/gui/surface.h"

namespace orvane {

namespace {

using Quadric = std::unique_ptr<GLUquadric, void (*)(GLUquadric*)>;
// The deleter frees the quadric on every way out of the caller, including an early return such as
// the one in draw_dipolem.
Quadric new_quadric() { return Quadric(gluNewQuadric(), gluDeleteQuadric); }

// Screen directions in world coordinates and the eye point.
struct Frame {
  // Up and right are unit vectors, eye is a point. They hold for the camera that was loaded when
  // they were computed, so take a new Frame after the view changes.
  double up[3], right[3], eye[3];
};

// Unprojects the window points (0,0), (0,100) and (100,0) on the near plane; the differences show
// where screen y and x grow in the world. Call it with just the camera in the model-view matrix,
// before any per-object translation. With no rotation and a shift of (0, 0, -10) the eye comes out
// at (0, 0, 10).
Frame screen_frame() {
  GLint vp[4];
  GLdouble mv[16], pr[16];
  glGetIntegerv(GL_VIEWPORT, vp);
  glGetDoublev(GL_MODELVIEW_MATRIX, mv);
  glGetDoublev(GL_PROJECTION_MATRIX, pr);
  double o[3], u[3], r[3];
  gluUnProject(0, 0, 0, mv, pr, vp, &o[0], &o[1], &o[2]);
  gluUnProject(0, 100, 0, mv, pr, vp, &u[0], &u[1], &u[2]);
  gluUnProject(100, 0, 0, mv, pr, vp, &r[0], &r[1], &r[2]);
  Frame f;
  for (int c = 0; c < 3; ++c) {
    f.up[c] = u[c] - o[c];
    f.right[c] = r[c] - o[c];
  }
  normalize_v(f.up);
  normalize_v(f.right);
  // the eye: the world point the model-view matrix (rotation R, shift t)
  // takes to the eye-space origin, -R^T t
  for (int k = 0; k < 3; ++k)
    f.eye[k] = -(mv[4 * k] * mv[12] + mv[4 * k + 1] * mv[13] + mv[4 * k + 2] * mv[14]);
  return f;
}

// A model without properties or a display block gets one shared default block, so callers need no
// null test.
const DispBlock& disp_of(const Model& m) {
  static const DispBlock none;
  return m.props && m.props->disp ? *m.props->disp : none;
}

// Degrees, as gluPerspective takes them. The zoom comes from the model's own view, not from the
// ViewState handed to the frame functions; a model without a view gets 45.
double fov(const Model& m) { return m.view ? double(m.view->zoom) : 45.0; }

void colour(const RGB& c, float a) { glColor4f(c[0], c[1], c[2], a); }

// Cylinder placement: start at p1 (or the lower end of a bond along z),
// rotation from z onto the bond.
struct Placement {
  // d runs from p1 to p2 and is not normalised; angle is in degrees and, like axis, is set only
  // when rotate is true.
  double start[3], d[3], len, angle, axis[3];
  // +1 when the cylinder starts at p1, -1 when it starts at p2. In the second case segmented must
  // step against d and swap the end colours.
  double sign;
  bool rotate;
};

// gluCylinder grows along +z, so the bond needs the turn that takes z onto d. Its axis is z x d =
// (-dy, dx, 0); the extra factor len does no harm because glRotated normalises the axis. For p1 at
// the origin and p2 at (2, 0, 0), len is 2, the angle 90 and the axis (0, 4, 0).
Placement place(const double* p1, const double* p2) {
  Placement p{};
  for (int c = 0; c < 3; ++c) p.d[c] = p2[c] - p1[c];
  p.len = magnitude(p.d);
  p.sign = 1.0;
  const double* s = p1;
  // Along z the cross product vanishes and leaves no axis to turn about. The test is on squares,
  // so it catches dx and dy both below 0.001. Starting from the lower end makes the turn
  // unnecessary: with z = 3 at p1 and z = 1 at p2 the cylinder starts at p2 and runs up.
  if (p.d[0] * p.d[0] < 1e-6 && p.d[1] * p.d[1] < 1e-6) {
    p.rotate = false;
    if (p1[2] > p2[2]) {
      s = p2;
      p.sign = -1.0;
    }
  } else {
    p.rotate = true;
    // The factor turns radians into degrees. len cannot be zero here, since dx or dy is at least
    // 0.001 in size.
    p.angle = std::acos(p.d[2] / p.len) * 57.29577951308232;
    p.axis[0] = -p.d[1] * p.len;
    p.axis[1] = p.d[0] * p.len;
    p.axis[2] = 0.0;
  }
  for (int c = 0; c < 3; ++c) p.start[c] = s[c];
  return p;
}

// The translation is issued before the rotation, so the turn happens about the start point and not
// about the world origin.
void one_cylinder(const double* p1, const double* p2, float radius, int slices, int stacks,
                  GLenum style) {
  const Placement p = place(p1, p2);
  auto q = new_quadric();
  gluQuadricDrawStyle(q.get(), style);
  glPushMatrix();
  glTranslated(p.start[0], p.start[1], p.start[2]);
  if (p.rotate) glRotated(p.angle, p.axis[0], p.axis[1], p.axis[2]);
  gluCylinder(q.get(), radius, radius, p.len, slices, stacks);
  glPopMatrix();
}

// Splits the bond into n equal pieces and draws those whose index is a multiple of `every`. With n
// = 20 and every = 4 these are pieces 0, 4, 8, 12 and 16, which gives a dotted look; every = 1
// draws the whole length.
void segmented(const double* p1, const double* p2, float radius, int n, const float* ca,
               const float* cb, int slices, int every) {
  // The test on n also protects the divisions by n below.
  if (radius == 0.0f || n == 0) return;
  const Placement p = place(p1, p2);
  auto q = new_quadric();
  glPushMatrix();
  glTranslated(p.start[0], p.start[1], p.start[2]);
  for (int k = 0; k < n; ++k) {
    // The rotation stays inside this inner push and pop, so the step at the end of the loop moves
    // along d in unrotated coordinates.
    glPushMatrix();
    if (p.rotate) glRotated(p.angle, p.axis[0], p.axis[1], p.axis[2]);
    const bool first_half = k < n / 2;
    // ca belongs to p1 and cb to p2. When the cylinder starts at p2 the first pieces lie at that
    // end, so the choice flips with the sign.
    const float* rgb = (first_half == (p.sign > 0)) ? ca : cb;
    // Alpha alternates by piece and does not follow the end colour: even pieces take cb[3], odd
    // ones ca[3]. draw_bonds makes dashes this way: with cb[3] = 0.1 and n = 5, pieces 0, 2 and 4
    // fade and 1 and 3 stand out.
    glColor4f(rgb[0], rgb[1], rgb[2], k % 2 == 0 ? cb[3] : ca[3]);
    if (k % every == 0) gluCylinder(q.get(), radius, radius, p.len / n, slices, 1);
    glPopMatrix();
    glTranslated(p.sign * p.d[0] / n, p.sign * p.d[1] / n, p.sign * p.d[2] / n);
  }
  glPopMatrix();
}

// glRasterPos latches the current colour, so callers set the colour first. A start point outside
// the view volume invalidates the raster position, and then the whole string disappears. Newlines
// are dropped, so the text stays on one line.
void text_at(double x, double y, double z, const std::string& s) {
  glRasterPos3d(x, y, z);
  for (char c : s) {
    if (c == '\n') continue;
    glutBitmapCharacter(GLUT_BITMAP_HELVETICA_10, static_cast<unsigned char>(c));
  }
}

bool hidden_kind(const Model& m, int i) { return is_dummy_or_h(m, i) != 0; }

// One of two passes. With hydro_hide on, the first pass leaves out the hidden_kind atoms and the
// second draws them alone, so that the faded ones blend over a finished picture. With it off, the
// first pass draws every atom and the second is not run. In GL_SELECT mode an atom's name is its
// index.
void draw_atoms(Model& m, GLenum mode, const Frame& f, bool hidden_pass) {
  const DispBlock& d = disp_of(m);
  const int style = d.mol_mode;
  if (style == 6) glDisable(GL_LIGHTING); else glEnable(GL_LIGHTING);
  auto q = new_quadric();
  const int quality = d.sphere_quality;
  for (int i = 0; i < m.n_atoms; ++i) {
    const bool hk = hidden_kind(m, i);
    if (!hidden_pass && d.hydro_hide && hk) continue;
    if (hidden_pass && !hk) continue;
    double p[3];
    displayed_coord(m, i, p);
    const int e = m.atom_types[std::size_t(i)];
    const double r = style_atom_radius(style, e);
    // 1.0 marks an atom that is not selected. Selection slots 0 to 3 give 0.9, 0.7, 0.5 and 0.3,
    // so the ring below gets dimmer with each later pick.
    double s = 1.0;
    for (int k = 0; k < 4; ++k)
      if (m.sel_atoms[k] == i) s = 0.9 - 0.2 * k;
    float a = 1.0f;
    if (!d.hydro_hide) a = e == kElementOO ? 0.6f : 1.0f;
    else a = e == 0 ? 0.05f : 1.0f;
    colour(conf().config_RGB[std::size_t(e)], a);
    // The distance to the eye sets how finely the sphere is divided; n serves as both slices and
    // stacks.
    const double de = get_distance(p, f.eye);
    const int n = lod_segments(quality, de);
    glPushMatrix();
    glTranslated(p[0], p[1], p[2]);
    if (mode == GL_SELECT) glPushName(GLuint(i));
    // Outside style 6 this type appears as two small spheres, 0.25 either side of the centre along
    // the screen's up direction, so the pair stays upright on screen however the molecule is
    // turned.
    if (e == kElementLp && style != 6) {
      for (double sgn : {0.25, -0.25}) {
        glPushMatrix();
        glTranslated(sgn * f.up[0], sgn * f.up[1], sgn * f.up[2]);
        gluSphere(q.get(), 0.18, n, n);
        glPopMatrix();
      }
    } else {
      gluSphere(q.get(), r, n, n);
    }
    if (s != 1.0 && mode != GL_SELECT) {
      // the pick ring in the plane perpendicular to up
      glColor4f(0.0f, float(1.2 * s), 0.0f, float(s));
      glPushMatrix();
      double ax[3];
      const double z[3] = {0, 0, 1};
      cross(z, f.up, ax);
      // Rounding can push the dot product slightly past 1, where acos gives NaN, hence the clamp.
      // When up is parallel to z the axis vanishes and the turn is skipped, as the circle already
      // lies in the right plane.
      const double ang = std::acos(std::fmax(-1.0, std::fmin(1.0, dot(z, f.up)))) * kRadToDeg;
      if (magnitude(ax) > 1e-12) glRotated(ang, ax[0], ax[1], ax[2]);
      const double rr = r + 0.06;
      glBegin(GL_LINE_LOOP);
      // The line loop closes itself, so the first point is not repeated; n = 12 gives 32 points.
      for (int k = 0; k < 2 * n + 8; ++k) {
        const double t = 2.0 * M_PI * k / (2 * n + 8);
        glVertex3d(rr * std::cos(t), rr * std::sin(t), 0.0);
      }
      glEnd();
      glPopMatrix();
    }
    if (mode == GL_SELECT) glPopName();
    glPopMatrix();
  }
}

// Works in the same two passes as draw_atoms; a bond goes to the second pass when either of its
// ends is a hidden_kind atom. Its GL name is n_atoms + j, which keeps bond names clear of atom
// names.
void draw_bonds(Model& m, GLenum mode, const Frame& f, bool hidden_pass) {
  const DispBlock& d = disp_of(m);
  const int style = d.mol_mode;
  if (style == 6) glDisable(GL_LIGHTING); else glEnable(GL_LIGHTING);
  const RGB& bg = conf().viewer_RGB;
  const double radius = style_bond_radius(style), g = style_bond_spacing(style);
  for (int j = 0; j < m.n_bonds; ++j) {
    const int a = m.bonds[j][0], b = m.bonds[j][1], code = m.bonds[j][2];
    // The ends index the atom arrays, so a bond that points outside them is dropped before any
    // lookup.
    if (a < 0 || b < 0 || a >= m.n_atoms || b >= m.n_atoms) continue;
    const bool hk = hidden_kind(m, a) || hidden_kind(m, b);
    if (!hidden_pass && d.hydro_hide && hk) continue;
    if (hidden_pass && !hk) continue;
    const int ea = m.atom_types[std::size_t(a)], eb = m.atom_types[std::size_t(b)];
    const RGB& ra = conf().config_RGB[std::size_t(ea)];
    const RGB& rb = conf().config_RGB[std::size_t(eb)];
    float alpha = 1.0f;
    if (d.hydro_hide && (ea == 0 || eb == 0)) alpha = 0.05f;
    // The inverse of the background colour, white on black, is used by the line styles; cylinders
    // set their own colours piece by piece.
    glColor4f(1 - bg[0], 1 - bg[1], 1 - bg[2], alpha);
    double p1[3], p2[3];
    displayed_coord(m, a, p1);
    displayed_coord(m, b, p2);
    // Coincident ends give no direction to draw along. The skip comes before glPushName, so the
    // name stack stays balanced.
    if (p1[0] == p2[0] && p1[1] == p2[1] && p1[2] == p2[2]) continue;
    const int n = lod_segments(d.cylinder_quality, get_distance(p1, f.eye));
    if (mode == GL_SELECT) glPushName(GLuint(m.n_atoms + j));
    const BondDrawing bd = bond_drawing(style, code);
    double u[3];
    find_bond_shift_vector(p1, p2, f.right, f.up, u);
    for (int k = 0; k < bd.n; ++k) {
      if (ea == kElementLp || eb == kElementLp) continue;
      // Parallel strokes of one bond lie g apart along u. A first_offset of -0.5 with two strokes
      // would put them at -0.5 g and +0.5 g, even about the bond axis.
      const double off = (bd.first_offset + k) * g;
      double q1[3], q2[3];
      for (int c = 0; c < 3; ++c) {
        q1[c] = p1[c] + off * u[c];
        q2[c] = p2[c] + off * u[c];
      }
      const BondLine kind = bd.kind[k];
      // A negative style radius means the bonds are drawn as lines. The stipple patterns are read
      // from the low bit, one bit per pixel: 0x0101 lights one pixel in eight, 0x0100 and 0x0001
      // one in sixteen.
      if (radius < 0.0) {  // lines
        glDisable(GL_LIGHTING);
        if (kind == BondLine::dash5 || kind == BondLine::dash10) {
          glEnable(GL_LINE_STIPPLE);
          glLineStipple(1, 0x0101);
        } else if (kind == BondLine::dash30) {
          glEnable(GL_LINE_STIPPLE);
          glLineStipple(1, 0x0100);
        } else if (kind == BondLine::dotted) {
          glEnable(GL_LINE_STIPPLE);
          glLineStipple(1, 0x0001);
        }
        glBegin(GL_LINES);
        glVertex3dv(q1);
        glVertex3dv(q2);
        glEnd();
        glDisable(GL_LINE_STIPPLE);
        // Style 6 is unlit throughout, so lighting returns only for the other line styles.
        if (style != 6) glEnable(GL_LIGHTING);
        continue;
      }
      const float r = float(radius * bd.radius_factor);
      float ca[4] = {ra[0], ra[1], ra[2], alpha}, cb[4] = {rb[0], rb[1], rb[2], alpha};
      // Dashes come from lowering cb's alpha, which segmented gives to the even pieces. Dotted
      // bonds keep both alphas and leave pieces out instead. A solid bond is two halves, each in
      // the colour of its own atom.
      switch (kind) {
        case BondLine::dash5: cb[3] = 0.1f; draw_ncylinders(q1, q2, r, 5, ca, cb, n); break;
        case BondLine::dash10: cb[3] = 0.1f; draw_ncylinders(q1, q2, r, 10, ca, cb, n); break;
        case BondLine::dash30: cb[3] = 0.1f; draw_ncylinders(q1, q2, r, 30, ca, cb, n); break;
        case BondLine::dotted: draw_sparse_ncylinders(q1, q2, r, 20, ca, cb, n); break;
        case BondLine::solid: draw_ncylinders(q1, q2, r, 2, ca, cb, n); break;
      }
    }
    if (mode == GL_SELECT) glPopName();
  }
}

// Sigma (Z_i) x_i / Sigma Z_i over the stored positions.
void charge_centre(const Model& m, double* c) {
  c[0] = c[1] = c[2] = 0.0;
  double w = 0.0;
  for (int i = 0; i < m.n_atoms; ++i) {
    // Atom types count from zero, so the charge is the type plus one: type 0 weighs 1, type 5
    // weighs 6.
    const double z = m.atom_types[std::size_t(i)] + 1.0;
    for (int k = 0; k < 3; ++k) c[k] += z * m.atom_coords[i][k];
    w += z;
  }
  // With no atoms the weight stays 0 and the centre remains at the origin.
  if (w > 0)
    for (int k = 0; k < 3; ++k) c[k] /= w;
}

// GL applies these to a point in reverse order: the view centre moves to the origin, the rotation
// turns about it, and the result is pushed dist down the -z axis. The calls multiply the current
// matrix, so load the identity first.
void camera(const ViewState& v) {
  glTranslatef(0.0f, 0.0f, -v.dist);
  float r[16];
  build_rotmatrix(r, v.quat);
  glMultMatrixf(r);
  glTranslated(-v.centre[0], -v.centre[1], -v.centre[2]);
}

double far_plane(const Model& m, const ViewState& v, double base) {
  return far_clip(base, v.dist, v.centre, m.box_min, m.box_max);
}

// The scene under a projection matrix: camera, molecule, overlays.
void scene_with(Model& m, const ViewState& v, const double* pm) {
  const DispBlock& d = disp_of(m);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixd(pm);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  camera(v);
  // Only the density is refreshed per frame, since it depends on fit_dist. Whether fog is enabled
  // at all is decided in initgl.
  if (d.fog_density > 0.0f) glFogf(GL_FOG_DENSITY, float(fitted_fog_density(d.fog_density, v.fit_dist)));
  draw_molecule(&m, GL_RENDER, v.dist);
  if (d.labels) draw_viewer_labels(m);
  // -1 marks an empty selection slot, and slot 0 tells whether anything is selected.
  if (m.sel_bonds[0] != -1 || m.sel_atoms[0] != -1) draw_selection_info(m);
}

// draw_frame passes zero offsets for a single picture and a different small offset for each of the
// four it averages.
void scene_pass(Model& m, const ViewState& v, double aspect, int w, int h, double jx, double jy) {
  double pm[16];
  jittered_perspective(fov(m), aspect, 1.0, far_plane(m, v, 500.0), jx, jy, w, h, pm);
  scene_with(m, v, pm);
}

// Points of a solid torus about centre c in the plane of the unit vectors
// e1, e2 with the unit normal n.
void torus(const double* c, double tube, double ring, int sides, int rings, const double* e1,
           const double* e2, const double* n) {
  // Also protects the remainders and divisions by rings and sides.
  if (sides < 1 || rings < 1) return;
  for (int i = 0; i < rings; ++i) {
    glBegin(GL_QUAD_STRIP);
    for (int j = 0; j <= sides; ++j) {
      for (int k = 1; k >= 0; --k) {
        // The remainder brings the last strip back to the exact angle of the first: with 8 rings,
        // i = 7 and k = 1 give index 0. Computing 2 pi instead could leave a hairline seam. The
        // sides wrap in the same way.
        const double t = 2.0 * M_PI * ((i + k) % rings) / rings;
        const double f = 2.0 * M_PI * (j % sides) / sides;
        double nor[3], p[3];
        // radial points from the torus centre to the middle of the tube, and nor from there to the
        // surface. At f = 0 both agree and the point lies ring + tube from c; at f = pi it lies
        // ring - tube from it.
        for (int a = 0; a < 3; ++a) {
          const double radial = std::cos(t) * e1[a] + std::sin(t) * e2[a];
          nor[a] = std::cos(f) * radial + std::sin(f) * n[a];
          p[a] = c[a] + ring * radial + tube * nor[a];
        }
        glNormal3dv(nor);
        glVertex3dv(p);
      }
    }
    glEnd();
  }
}

// A zero vector is left as it is, which avoids a division by zero.
void unit(double* v) {
  const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (l > 0.0)
    for (int k = 0; k < 3; ++k) v[k] /= l;
}

}  // namespace

// The ring lies in the plane of up and right, so with screen directions it faces the viewer. e2 is
// rebuilt from the normal and e1, so up need not be exactly perpendicular to right, but parallel
// vectors would leave no normal.
void draw_torus_around(const double* centre, double tube, double ring, int sides, int rings,
                       const double* up, const double* right) {
  double n[3], e1[3] = {right[0], right[1], right[2]}, e2[3];
  cross(up, right, n);
  unit(n);
  unit(e1);
  cross(n, e1, e2);
  torus(centre, tube, ring, sides, rings, e1, e2, n);
}

// up is the ring's normal. The helper direction is x, or y once up comes within about 26 degrees
// of the x axis, which keeps the cross product well away from zero. For up = (0, 0, 1), e1 is (0,
// 1, 0) and e2 is (-1, 0, 0).
void draw_torus_horizontal(const double* centre, double tube, double ring, int sides, int rings,
                           const double* up) {
  double n[3] = {up[0], up[1], up[2]};
  unit(n);
  // any direction across the normal, then the third
  const double pick[3] = {std::fabs(n[0]) < 0.9 ? 1.0 : 0.0, std::fabs(n[0]) < 0.9 ? 0.0 : 1.0, 0.0};
  double e1[3], e2[3];
  cross(n, pick, e1);
  unit(e1);
  cross(n, e1, e2);
  torus(centre, tube, ring, sides, rings, e1, e2, n);
}

// The third argument is ignored: the depth is that of the world origin, so the result lies in the
// plane through the origin parallel to the screen. y counts from the bottom of the window, as in
// GL; it is not flipped here.
void get_world_coords_auto(double x, double y, double, double* wx, double* wy, double* wz) {
  GLdouble mv[16], pm[16];
  GLint vp[4];
  glGetDoublev(GL_MODELVIEW_MATRIX, mv);
  glGetDoublev(GL_PROJECTION_MATRIX, pm);
  glGetIntegerv(GL_VIEWPORT, vp);
  GLdouble ox, oy, oz;
  gluProject(0.0, 0.0, 0.0, mv, pm, vp, &ox, &oy, &oz);
  gluUnProject(x, y, oz, mv, pm, vp, wx, wy, wz);
}

// One ray shared by the whole program; set_pick_ray overwrites it on each call.
PickRay& last_pick_ray() {
  static PickRay r;
  return r;
}

// Takes pointer coordinates with y from the top and flips them. The ray runs from the near plane
// to the far plane under the pointer, so the matrices of the view in question must still be
// current.
void set_pick_ray(int x, int y, int h, double dist, const double* centre) {
  GLdouble mv[16], pm[16];
  GLint vp[4];
  glGetDoublev(GL_MODELVIEW_MATRIX, mv);
  glGetDoublev(GL_PROJECTION_MATRIX, pm);
  glGetIntegerv(GL_VIEWPORT, vp);
  const double wy = h - y;
  double n[3], f[3];
  gluUnProject(x, wy, 0.0, mv, pm, vp, &n[0], &n[1], &n[2]);
  gluUnProject(x, wy, 1.0, mv, pm, vp, &f[0], &f[1], &f[2]);
  PickRay& r = last_pick_ray();
  for (int k = 0; k < 3; ++k) r.ray[k] = f[k] - n[k];
  unit(r.ray);
  // the point under the pointer at the window depth of the view centre
  GLdouble cx, cy, cz;
  gluProject(centre[0], centre[1], centre[2], mv, pm, vp, &cx, &cy, &cz);
  double p[3];
  gluUnProject(x, wy, cz, mv, pm, vp, &p[0], &p[1], &p[2]);
  // Steps back from the depth of the centre towards the viewer. With an unrotated camera 10 away
  // from a centre at the origin and the pointer in the middle, p is (0, 0, 0), the ray (0, 0, -1)
  // and the stored point (0, 0, 10), which is the eye.
  for (int k = 0; k < 3; ++k) r.point[k] = p[k] - r.ray[k] * dist;
}

// Both eyes share one camera; the separation enters through the projection, negative for eye 0 and
// positive for eye 1. select_eye runs before the clear, so it can choose the buffer that is
// cleared and drawn. It may be empty.
void draw_stereo_frame(Model& m, const ViewState& v, int w, int h, float eye_separation,
                       const std::function<void(int eye)>& select_eye) {
  const RGB& bg = conf().viewer_RGB;
  const float aspect = float(w) / float(h > 0 ? h : 1);
  for (int eye = 0; eye < 2; ++eye) {
    if (select_eye) select_eye(eye);
    glViewport(0, 0, w, h);
    glClearColor(bg[0], bg[1], bg[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    double pm[16];
    stereo_persp(float(fov(m)), aspect, 1.0f, float(far_plane(m, v, 500.0)), v.dist,
                 eye == 0 ? -eye_separation : eye_separation, pm);
    scene_with(m, v, pm);
  }
}

// glutInit may run only once per process, so the flag makes repeated calls harmless. It wants a
// writable argument list, hence the local array.
void init_fonts() {
  static bool done = false;
  if (done) return;
  int argc = 1;
  char name[] = "orvane";
  char* argv[] = {name, nullptr};
  glutInit(&argc, argv);
  done = true;
}

// Sets lasting state of the current context; bg must hold three floats. GL transforms the light
// position by the model-view matrix in force at the call, so under an identity matrix the light
// stays fixed relative to the viewer while the molecule turns.
void initgl(float fog_density, const float* bg) {
  glEnable(GL_DITHER);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  const GLfloat pos[4] = {0.0f, 3.0f, 3.0f, 0.0f};
  glLightfv(GL_LIGHT0, GL_POSITION, pos);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_FALSE);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_AUTO_NORMAL);
  // The tracked properties are chosen before tracking is enabled; the other order would briefly
  // apply GL's default choice. From then on glColor4f drives ambient and diffuse, while specular
  // and shininess keep the values set below.
  glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
  glEnable(GL_BLEND);
  // Alpha values such as 0.05 and 0.6 rely on this blending. It mixes with what is already in the
  // buffer, so the order of drawing matters.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_LINE_SMOOTH);
  glEnable(GL_POINT_SMOOTH);
  glShadeModel(GL_SMOOTH);
  const GLfloat amb[4] = {0.1745f, 0.01175f, 0.01175f, 1.0f};
  const GLfloat dif[4] = {0.041424f, 0.04136f, 0.04136f, 1.0f};
  const GLfloat spe[4] = {0.727811f, 0.626959f, 0.626959f, 1.0f};
  glMaterialfv(GL_FRONT, GL_AMBIENT, amb);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, dif);
  glMaterialfv(GL_FRONT, GL_SPECULAR, spe);
  glMaterialf(GL_FRONT, GL_SHININESS, 76.8f);
  if (fog_density > 0.0f) {
    const GLfloat fc[4] = {bg[0], bg[1], bg[2], 1.0f};
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_EXP2);
    glHint(GL_FOG_HINT, GL_NICEST);
    glFogfv(GL_FOG_COLOR, fc);
    glFogf(GL_FOG_DENSITY, fog_density);
  } else {
    glDisable(GL_FOG);
  }
  glClearColor(bg[0], bg[1], bg[2], 1.0f);
}

// Here glColor4f drives the ambient term only. With the global ambient light at full white, faces
// turned away from the light still show their full colour, and the lamp adds shading on top.
void initgl_graphs() {
  glDisable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_DITHER);
  const GLfloat amb[4] = {1, 1, 1, 1}, pos[4] = {1, 1, 0, 0}, dif[4] = {0.8f, 0.8f, 0.8f, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, amb);
  glLightfv(GL_LIGHT0, GL_POSITION, pos);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, dif);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glColorMaterial(GL_FRONT, GL_AMBIENT);
  glEnable(GL_COLOR_MATERIAL);
  glDepthFunc(GL_LESS);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void draw_cylinder(const double* p1, const double* p2, float radius, int slices) {
  one_cylinder(p1, p2, radius, slices, 1, GLU_FILL);
}
// Four stacks give the wire form rings between its two ends.
void draw_wire_cylinder(const double* p1, const double* p2, float radius, int slices) {
  one_cylinder(p1, p2, radius, slices, 4, GLU_LINE);
}
// ca colours the half at p1, cb the half at p2, but their alphas alternate from piece to piece.
void draw_ncylinders(const double* p1, const double* p2, float radius, int n, const float* ca,
                     const float* cb, int slices) {
  segmented(p1, p2, radius, n, ca, cb, slices, 1);
}
void draw_sparse_ncylinders(const double* p1, const double* p2, float radius, int n,
                            const float* ca, const float* cb, int slices) {
  segmented(p1, p2, radius, n, ca, cb, slices, 4);
}

// GL names run through atoms, then bonds, then NICS points: with 10 atoms and 9 bonds, name 3 is
// an atom, 12 is bond 2 and 19 is the first point. Whoever reads a pick must use the same order,
// so keep these offsets in step.
void draw_molecule(Model* m, unsigned render_mode, double /*eye_dist*/) {
  if (!m) return;
  const DispBlock& d = disp_of(*m);
  const Frame f = screen_frame();
  if (render_mode == GL_SELECT) glInitNames();
  draw_atoms(*m, render_mode, f, false);
  draw_bonds(*m, render_mode, f, false);
  if (d.hydro_hide) {
    draw_atoms(*m, render_mode, f, true);
    draw_bonds(*m, render_mode, f, true);
  }
  const PropBlock* p = m->props.get();
  if (p && d.show_nics && p->n_nics > 0) {
    auto q = new_quadric();
    for (int k = 0; k < p->n_nics; ++k) {
      glPushMatrix();
      glTranslated(p->nics_points[k][0], p->nics_points[k][1], p->nics_points[k][2]);
      if (render_mode == GL_SELECT) glPushName(GLuint(m->n_atoms + m->n_bonds + k));
      gluSphere(q.get(), 0.15, 12, 12);
      if (render_mode == GL_SELECT) glPopName();
      glPopMatrix();
    }
  }
  // While picking, the surface is drawn only if the potential is shown.
  if (render_mode == GL_SELECT && !d.potential_shown) return;
  if (d.orb_sel != -1 && p)
    draw_surface(m, d.orb_sel, d.surface_style, p->n_orbitals, d.mo_grid.get(), d.iso_level,
                 d.surface_interpol, d.potential_shown, d.legend_adjust);
  // The overlays carry no names of their own, so picking leaves them out.
  if (render_mode == GL_SELECT) return;
  if (d.show_dipole) draw_dipolem(*m);
  if (d.show_long_axis) draw_long_axis(*m);
  if (d.coordinates) draw_axes(*m);
}

void draw_dipolem(const Model& m) {
  if (!m.props) return;
  const PropBlock& p = *m.props;
  double c[3];
  charge_centre(m, c);
  glDisable(GL_LIGHTING);
  auto q = new_quadric();
  // A zero dipole has no direction, so a small yellow sphere marks the charge centre instead.
  if (p.dipole[3] == 0.0) {
    glColor4f(1, 1, 0, 1);
    glPushMatrix();
    glTranslated(c[0], c[1], c[2]);
    gluSphere(q.get(), 0.1, 12, 12);
    glPopMatrix();
    glEnable(GL_LIGHTING);
    return;
  }
  double v[3];
  for (int k = 0; k < 3; ++k) v[k] = p.dipole[k] * kBohrPerAngstrom * 0.2082815233;
  glColor4f(0, 1, 0, 1);
  glLineWidth(1.0f);
  glBegin(GL_LINES);
  glVertex3dv(c);
  glVertex3d(c[0] + v[0], c[1] + v[1], c[2] + v[2]);
  glEnd();
  const double mz[3] = {0, 0, -1};
  // For a dipole off the z axis the turn takes -z onto the dipole. The cone then occupies z from
  // -0.3 to 0, so its tip sits on the charge centre and its base lies along the vector.
  const double theta = vect_ang(v, mz) * kRadToDeg;
  double ax[3];
  cross(v, mz, ax);
  normalize_v(ax);
  glPushMatrix();
  glTranslated(c[0], c[1], c[2]);
  if (magnitude(ax) > 0) glRotated(-theta, ax[0], ax[1], ax[2]);
  glTranslated(0, 0, -0.3);
  gluCylinder(q.get(), 0.1, 0.0, 0.3, 10, 4);
  glPopMatrix();
  glEnable(GL_LIGHTING);
}

// The line is centred on the world origin, not on the molecule. A long_axis of (1, 0, 0) gives a
// line from -5 to +5 angstrom along x, converted to bohr.
void draw_long_axis(const Model& m) {
  if (!m.props) return;
  const double* l = m.props->long_axis;
  glDisable(GL_LIGHTING);
  glColor4f(1, 0, 1, 1);
  glLineWidth(1.0f);
  glBegin(GL_LINES);
  glVertex3d(-5 * l[0] * kBohrPerAngstrom, -5 * l[1] * kBohrPerAngstrom, -5 * l[2] * kBohrPerAngstrom);
  glVertex3d(5 * l[0] * kBohrPerAngstrom, 5 * l[1] * kBohrPerAngstrom, 5 * l[2] * kBohrPerAngstrom);
  glEnd();
  glEnable(GL_LIGHTING);
}

void draw_axes(const Model& m) {
  const double k = kBohrPerAngstrom;
  const double* lo = m.box_min;
  const double* hi = m.box_max;
  glDisable(GL_LIGHTING);
  glPushMatrix();
  glLineWidth(1.0f);
  glBegin(GL_LINES);
  // Red is z, green is y and blue is x. Each line ends at the box limit cut towards zero to a
  // whole number before scaling, so -3.7 gives -3.
  glColor4f(1, 0, 0, 0.5f);
  glVertex3d(0, 0, k * std::trunc(lo[2]));
  glVertex3d(0, 0, k * std::trunc(hi[2]));
  glColor4f(0, 1, 0, 0.5f);
  glVertex3d(0, k * std::trunc(lo[1]), 0);
  glVertex3d(0, k * std::trunc(hi[1]), 0);
  glColor4f(0, 0, 1, 0.5f);
  glVertex3d(k * std::trunc(lo[0]), 0, 0);
  glVertex3d(k * std::trunc(hi[0]), 0, 0);
  glEnd();
  glColor4f(1, 1, 1, 0.5f);
  glPointSize(3.0f);
  glBegin(GL_POINTS);
  for (int axis = 0; axis < 3; ++axis)
    for (double t : axis_ticks(lo[axis], hi[axis])) {
      double p[3] = {0, 0, 0};
      p[axis] = t;
      glVertex3dv(p);
    }
  glEnd();
  glPointSize(1.0f);
  glPopMatrix();
  glColor4f(1, 1, 1, 1);
  text_at(k * hi[0], 0, 0, "X");
  text_at(0, k * hi[1], 0, "Y");
  text_at(0, 0, k * hi[2], "Z");
  // the base plane, filled and then outlined
  const auto plane = [&](GLenum kind) {
    glBegin(kind);
    glVertex3d(lo[0] - 1, lo[1] - 1, 0);
    glVertex3d(hi[0] + 1, lo[1] - 1, 0);
    glVertex3d(hi[0] + 1, hi[1] + 1, 0);
    glVertex3d(lo[0] - 1, hi[1] + 1, 0);
    glEnd();
  };
  // The plane comes last because its faint fill has to blend over the axes already drawn.
  glColor4f(0, 0.2f, 0, 0.1f);
  plane(GL_QUADS);
  glColor4f(0, 0.7f, 0, 0.2f);
  plane(GL_LINE_LOOP);
  glEnable(GL_LIGHTING);
}

// Each atom's text sits 1.2 radii from its centre along screen up, so it stays above the atom as
// the view turns. Numbers count from one: atom 0 with the name "c" reads "C 1".
void draw_viewer_labels(const Model& m) {
  init_fonts();
  const DispBlock& d = disp_of(m);
  const Frame f = screen_frame();
  glDisable(GL_LIGHTING);
  for (int i = 0; i < m.n_atoms; ++i) {
    double p[3];
    displayed_coord(m, i, p);
    const int e = m.atom_types[std::size_t(i)];
    const double r = style_atom_radius(d.mol_mode, e);
    // 1.0 means not selected. The slots give 0, 0.3, 0.6 and 0.9, so no selected atom can take
    // that value. The label's brightness is 1 - fade, which makes later picks darker.
    float fade = 1.0f;
    for (int k = 0; k < 4; ++k)
      if (m.sel_atoms[k] == i) fade = 0.3f * float(k);
    float a = 1.0f;
    if (e == 0) a = d.hydro_hide ? 0.06f : 1.0f;
    if (e == kElementOO) a = d.hydro_hide ? 0.06f : 0.6f;
    const RGB& c = fade == 1.0f ? conf().config_RGB[std::size_t(e)]
                                : conf().config_RGB[std::size_t(config_num - 2)];
    const float s = fade == 1.0f ? 1.0f : 1.0f - fade;
    glColor4f(c[0] * s, c[1] * s, c[2] * s, a);
    std::string name = config_name(e);
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = char(name[0] - 'a' + 'A');
    text_at(p[0] + 1.2 * r * f.up[0], p[1] + 1.2 * r * f.up[1], p[2] + 1.2 * r * f.up[2],
            name + " " + std::to_string(i + 1));
  }
  const PropBlock* pb = m.props.get();
  if (pb && d.show_nics) {
    glColor4f(1, 1, 1, 1);
    for (int k = 0; k < pb->n_nics; ++k) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "#%d  %5.3lf", k + 1, pb->nics_points[k][3]);
      const double* q = pb->nics_points[k];
      // The offset of 0.18 starts the text just clear of the marker sphere, whose radius is 0.15.
      text_at(q[0] + 0.18 * f.up[0], q[1] + 0.18 * f.up[1], q[2] + 0.18 * f.up[2], buf);
    }
  }
  if (pb && d.show_dipole) {
    double c[3];
    charge_centre(m, c);
    char buf[64];
    std::snprintf(buf, sizeof buf, "Dip. Mom. %5.3lf Debyes", pb->dipole[3]);
    glColor4f(0, 1, 0, 1);
    text_at(c[0] + 0.2 * f.up[0], c[1] + 0.2 * f.up[1], c[2] + 0.2 * f.up[2], buf);
  }
  glEnable(GL_LIGHTING);
}

// Picks the atoms to measure: without a valid first bond the atom slots are used as they are,
// while one, two or three bonds give two, three or four atoms. Two atoms show a length, three an
// angle, four a torsion with the out-of-plane bend. Atoms found from bonds are stored in
// sel_atoms, so draw_atoms rings them from the next frame on.
void draw_selection_info(const Model& mc) {
  Model& m = const_cast<Model&>(mc);  // the bond helpers fill the atom slots
  int a[4] = {-1, -1, -1, -1};
  const int b0 = m.sel_bonds[0], b1 = m.sel_bonds[1], b2 = m.sel_bonds[2];
  const auto valid_bond = [&](int b) { return b >= 0 && b < m.n_bonds; };
  if (!valid_bond(b0)) {
    if (m.sel_atoms[0] < 0 || m.sel_atoms[0] >= m.n_atoms) return;
    for (int k = 0; k < 4; ++k) a[k] = m.sel_atoms[k];
  } else if (!valid_bond(b1)) {
    a[0] = m.sel_atoms[0] = m.bonds[b0][0];
    a[1] = m.sel_atoms[1] = m.bonds[b0][1];
  } else if (valid_bond(b2)) {
    model_bonds_sel_2_atom_sel(m, b0, b1, b2);
    for (int k = 0; k < 4; ++k) a[k] = m.sel_atoms[k];
  } else {
    model_bonds_2_unique_atoms(m, b0, b1, m.sel_atoms[0], m.sel_atoms[1], m.sel_atoms[2]);
    for (int k = 0; k < 3; ++k) a[k] = m.sel_atoms[k];
  }
  // One atom alone gives nothing to measure.
  if (a[0] < 0 || a[1] < 0) return;
  init_fonts();
  const Frame f = screen_frame();
  double toward[3];
  cross(f.right, f.up, toward);
  glDisable(GL_LIGHTING);
  glColor4f(0, 1, 0, 1);
  glPushMatrix();
  // Shifts the figure half a unit up, right and towards the viewer, so its lines do not coincide
  // with the bonds they measure.
  glTranslated(0.5 * (f.up[0] + f.right[0] + toward[0]), 0.5 * (f.up[1] + f.right[1] + toward[1]),
               0.5 * (f.up[2] + f.right[2] + toward[2]));
  double p[4][3];
  for (int k = 0; k < 4; ++k) displayed_coord(m, a[k], p[k]);
  char buf[96];
  glBegin(GL_LINES);
  glVertex3dv(p[0]);
  glVertex3dv(p[1]);
  if (a[2] >= 0) {
    glVertex3dv(p[1]);
    glVertex3dv(p[2]);
  }
  if (a[2] >= 0 && a[3] >= 0) {
    glVertex3dv(p[2]);
    glVertex3dv(p[3]);
  }
  glEnd();
  if (a[2] < 0) {
    // Coordinates are in bohr and the text in angstrom: 2 bohr reads "Length=1.058".
    std::snprintf(buf, sizeof buf, "  Length=%.3lf", distance(m, a[0], a[1]) * kAngstromPerBohr);
    text_at(p[0][0], p[0][1], p[0][2], buf);
  } else if (a[3] < 0) {
    std::snprintf(buf, sizeof buf, "  Angle=%.3lf", xal_style_bend(m, a[0], a[1], a[2]));
    text_at(p[1][0], p[1][1], p[1][2], buf);
  } else {
    std::snprintf(buf, sizeof buf, "  Torsion=%.3lf   OUTP-Bend=%.3lf",
                  xal_style_torsion(m, a[0], a[1], a[2], a[3]), outp(m, a[0], a[1], a[2], a[3]));
    text_at(p[1][0], p[1][1], p[1][2], buf);
  }
  glPopMatrix();
  glEnable(GL_LIGHTING);
}

// With antialias off, one pass goes straight to the bound framebuffer. Otherwise fbo[0] receives
// each shifted picture and fbo[1] collects the sum, which is then copied to the caller's
// framebuffer.
void draw_frame(Model& m, const ViewState& v, int w, int h, bool antialias) {
  const RGB& bg = conf().viewer_RGB;
  const double aspect = double(w) / double(h > 0 ? h : 1);
  glViewport(0, 0, w, h);
  glClearColor(bg[0], bg[1], bg[2], 1.0f);
  if (!antialias) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    scene_pass(m, v, aspect, w, h, 0.0, 0.0);
    return;
  }
  // four jittered frames summed with weight 0.25 in a float framebuffer
  static const double jitter[4][2] = {
      {-0.208147, 0.353730}, {0.203849, -0.353780}, {-0.292626, -0.149945}, {0.296924, 0.149994}};
  GLint target = 0;
  // The caller's framebuffer need not be 0, so it is remembered here and bound again at the end.
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
  GLuint fbo[2], col[2], depth;
  glGenFramebuffers(2, fbo);
  glGenRenderbuffers(2, col);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, col[0]);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
  glBindRenderbuffer(GL_RENDERBUFFER, col[1]);
  // The sum is kept in floats, so the quarter-weight pictures add up without being rounded to 8
  // bits each time.
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA32F, w, h);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo[0]);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, col[0]);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo[1]);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, col[1]);
  // The sum has to start from zero. The background colour is set again afterwards because the
  // clear inside the loop uses it.
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glClearColor(bg[0], bg[1], bg[2], 1.0f);
  std::vector<float> frame(std::size_t(w) * std::size_t(h) * 4);
  for (const auto& j : jitter) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo[0]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    scene_pass(m, v, aspect, w, h, j[0], j[1]);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_FLOAT, frame.data());
    // add one quarter of the frame into the sum
    glBindFramebuffer(GL_FRAMEBUFFER, fbo[1]);
    // Saves the enables, blending and clear colour changed for the copy. Matrices are not part of
    // this; scene_with loads both afresh in the next pass.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glEnable(GL_BLEND);
    // Adds the source times 0.25 to what is there. A pixel that is white in three of the pictures
    // and black in one ends at 0.75.
    glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE);
    glBlendColor(0, 0, 0, 0.25f);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit per pixel, so the raster position (0, 0) puts the image exactly over the
    // framebuffer.
    glOrtho(0, w, 0, h, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRasterPos2i(0, 0);
    glDrawPixels(w, h, GL_RGBA, GL_FLOAT, frame.data());
    glPopAttrib();
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo[1]);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(target));
  glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // Binds both targets back to the caller's framebuffer before the temporary ones are deleted.
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(target));
  glDeleteFramebuffers(2, fbo);
  glDeleteRenderbuffers(2, col);
  glDeleteRenderbuffers(1, &depth);
}

// Redraws the molecule in selection mode through a 2 by 2 pixel window at the pointer, with the
// camera and field of view of the visible frame, so that hits match the picture. y counts from the
// top and is flipped for GL.
int pick_at(Model& m, const ViewState& v, int w, int h, int x, int y) {
  std::vector<GLuint> buf(32766);
  glViewport(0, 0, w, h);
  GLint vp[4] = {0, 0, w, h};
  // GL requires the buffer to be set before selection mode is entered.
  glSelectBuffer(GLsizei(buf.size()), buf.data());
  glRenderMode(GL_SELECT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The pick matrix must come before the perspective in the product, because it narrows the
  // finished projection to the pointer.
  gluPickMatrix(x, h - y, 2.0, 2.0, vp);
  gluPerspective(fov(m), double(w) / double(h > 0 ? h : 1), 1.0, far_plane(m, v, 300.0));
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  camera(v);
  draw_molecule(&m, GL_SELECT, v.dist);
  glFlush();
  // Leaving selection mode returns the number of hits, or a negative value if the records
  // overflowed the buffer; nearest_hit receives it unchanged.
  const int hits = glRenderMode(GL_RENDER);
  return nearest_hit(std::span<const std::uint32_t>(buf.data(), buf.size()), hits);
}

}  // namespace orvane
