/*
 * Draws the builder's molecule with OpenGL and uses the same drawing code for picking. A frame
 * loads the matrices, then draws atoms, bonds and the optional axes and planes. A pick repeats the
 * atoms and bonds in selection mode through a narrowed projection, where atom i carries the name i
 * and bond b the name n_atoms + b. The model-view matrix must be loaded before
 * draw_build_molecule, because the screen directions are read back from it.
 */
#include "builder/gui/bdraw.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "builder/core/plane.h"
#include "builder/core/render.h"
#include "builder/core/select.h"
#include "viewer/calc/scene.h"
#include "viewer/core/bonds.h"
#include "viewer/core/config.h"
#include "viewer/core/elements.h"
#include "viewer/core/vectors.h"
#include "viewer/gui/draw.h"
#include "viewer/gui/gl.h"

namespace orvane {

namespace {

constexpr int kElementOO = 111;

// up and right are unit vectors in model space; eye points from the model's origin towards the
// viewer and has the length zoom.
struct Frame {
  double up[3], right[3], eye[3];
};

// Screen directions in model space from the model-view matrix in force.
Frame screen_frame(double zoom) {
  GLdouble mv[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, mv);
  Frame f;
  for (int k = 0; k < 3; ++k) {
    // OpenGL stores matrices by columns, so elements 0, 4 and 8 form the first row. A rotation's
    // rows are the screen axes seen from model space, which saves inverting the matrix.
    f.right[k] = mv[4 * k];
    f.up[k] = mv[4 * k + 1];
  }
  normalize_v(f.up);
  normalize_v(f.right);
  // Both vectors are unit length by now, so eye gets exactly the length zoom. The order matters:
  // up x right would point away from the viewer.
  cross(f.right, f.up, f.eye);
  for (double& e : f.eye) e *= zoom;
  return f;
}

bool hidden(const BModel& m, int i) { return m.build->hidden[std::size_t(i)] != 0; }
bool h_or_dummy(const BModel& m, int i) { return is_dummy_or_h(m, i) != 0; }

// Elements outside the table are drawn grey instead of reading past the colours.
const float* element_rgb(int e) {
  static const float grey[3] = {0.5f, 0.5f, 0.5f};
  return e >= 0 && e < config_num ? conf().config_RGB[std::size_t(e)].data() : grey;
}

// One quadric serves every sphere.
void solid_sphere(double r, int n) {
  static GLUquadric* const q = gluNewQuadric();
  gluSphere(q, r, n, n);
}

void wire_sphere(double r, int slices, int stacks) {
  // The line style stays with a quadric, so the wire spheres need their own; sharing one would
  // turn the solid spheres into wire as well.
  static GLUquadric* const q = [] {
    GLUquadric* w = gluNewQuadric();
    gluQuadricDrawStyle(w, GLU_LINE);
    return w;
  }();
  gluSphere(q, r, slices, stacks);
}

bool thin_shells(int mol_mode) { return mol_mode == 7 || mol_mode == 8; }

// The point passes through the matrix in force, so inside an atom's pushed matrix it is relative
// to the atom's centre. The colour is taken at glRasterPos and must be set before the call.
void text_at(const double* p, const std::string& s) {
  glRasterPos3d(p[0], p[1], p[2]);
  for (char c : s) glutBitmapCharacter(GLUT_BITMAP_HELVETICA_10, static_cast<unsigned char>(c));
}

// Each atom is drawn about its own origin inside a pushed matrix, followed by its marks:
// orientation sphere, selection shell and label. Hidden atoms are skipped before anything is
// pushed, which keeps the matrix and name stacks balanced. Alpha values below 1 apply to element
// kElementOO and element 0 only.
void draw_atoms(const BModel& m, const BuildState& s, GLenum mode, const Frame& f, float alpha_oo,
                float alpha_h) {
  const BuildDisp& d = *m.build->bdisp;
  const std::span<const std::int32_t> el(m.atom_types.data(), std::size_t(m.n_atoms));
  if (d.mol_mode == 6) glDisable(GL_LIGHTING); else glEnable(GL_LIGHTING);
  for (int i = 0; i < m.n_atoms; ++i) {
    if (hidden(m, i)) continue;
    const double* p = m.atom_coords[i];
    glPushMatrix();
    glTranslated(p[0], p[1], p[2]);
    const double dist = get_distance(p, f.eye);
    const int n = lod_segments(d.sphere_quality, dist);
    const double r = get_atom_radius(d.mol_mode, el, i, m.n_atoms);
    const int e = m.atom_types[std::size_t(i)];
    const float* rgb = element_rgb(e);
    const float a = e == kElementOO ? alpha_oo : e == 0 ? alpha_h : 1.0f;
    glColor4f(rgb[0], rgb[1], rgb[2], a);
    if (mode == GL_SELECT) glPushName(GLuint(i));
    // A lone pair is two small spheres 0.25 above and below its centre along the screen's up
    // direction, so both stay visible from whatever side the model is seen.
    if (e == kElementLp) {
      for (double sgn : {0.25, -0.25}) {
        glPushMatrix();
        glTranslated(sgn * f.up[0], sgn * f.up[1], sgn * f.up[2]);
        solid_sphere(0.18, n);
        glPopMatrix();
      }
    } else {
      solid_sphere(r, n);
    }
    if (mode == GL_SELECT) {
      glPopName();
      // The marks drawn from here on get the name GLuint(-1), so a hit on a shell or wire sphere
      // does not carry the atom's index. The pop at the end of the loop removes this name.
      glPushName(GLuint(-1));
    }
    if (i == s.orient_atom) {
      glColor4f(0.0f, 1.0f, 0.0f, 0.2f);
      wire_sphere(r + 0.4, 13, 13);
    }
    if (m.build->sel_full[std::size_t(i)]) {
      glColor4f(1.0f, 1.0f, 1.0f, 0.4f);
      solid_sphere(r + (thin_shells(d.mol_mode) ? 0.1511781330808 : 0.3), 13);
      // The shell changed the current colour, so the atom's own is put back for what follows.
      glColor4f(rgb[0], rgb[1], rgb[2], a);
    }
    // Labels are left out of the selection pass, where a raster position could register as a hit.
    if (d.labels && mode == GL_RENDER) {
      std::string label = (e >= 0 && e < config_num ? std::string(config_name(e)) : "XX");
      while (!label.empty() && label.back() == ' ') label.pop_back();
      if (label.rfind("OO", 0) != 0) {
        // The first letter is raised and the number counts from 1: element "c " at index 4 is
        // labelled "C 5".
        label[0] = char(std::toupper(static_cast<unsigned char>(label[0])));
        label += " " + std::to_string(i + 1);
        glDisable(GL_LIGHTING);
        // The offset is 1.2 radii along the screen's up direction, so the label stays above the
        // atom's centre as the model turns.
        const double at[3] = {1.2 * r * f.up[0], 1.2 * r * f.up[1], 1.2 * r * f.up[2]};
        text_at(at, label);
        if (d.mol_mode != 6) glEnable(GL_LIGHTING);
      }
    }
    if (s.close_contacts) {
      // one ring for every later atom closer than 0.3 bohr
      for (int j = i + 1; j < m.n_atoms; ++j)
        if (get_distance(p, m.atom_coords[j]) < 0.3) {
          glColor4f(0.6f, 0.7f, 0.0f, 1.0f);
          wire_sphere(r + (thin_shells(d.mol_mode) ? 0.1700753997159 : 0.4), 2, 5);
        }
      glColor4f(rgb[0], rgb[1], rgb[2], a);
    }
    if (mode == GL_SELECT) glPopName();
    glPopMatrix();
  }
}

// Draws the body of each bond as one or more parallel pieces, then its marks: selection shell,
// rotation ring and chirality shell. Rows with an end outside the atom table, a hidden end or two
// ends at the same point are skipped before a name is pushed; the last kind has no direction to
// draw along.
void draw_bonds(const BModel& m, const BuildState& s, GLenum mode, const Frame& f,
                float bond_alpha) {
  const BuildDisp& d = *m.build->bdisp;
  const int style = d.mol_mode;
  if (style == 6) glDisable(GL_LIGHTING); else glEnable(GL_LIGHTING);
  const RGB& bg = conf().builder_RGB;
  const double radius = style_bond_radius(style);
  const double shell = selection_shell_radius(style);
  for (int c = 0; c < m.n_bonds; ++c) {
    const int a = m.bonds[c][0], b = m.bonds[c][1], code = m.bonds[c][2];
    if (a < 0 || b < 0 || a >= m.n_atoms || b >= m.n_atoms) continue;
    if (hidden(m, a) || hidden(m, b)) continue;
    const double* pa = m.atom_coords[a];
    const double* pb = m.atom_coords[b];
    if (pa[0] == pb[0] && pa[1] == pb[1] && pa[2] == pb[2]) continue;
    float ca[4], cb[4];
    const float* ra = element_rgb(m.atom_types[std::size_t(a)]);
    const float* rb = element_rgb(m.atom_types[std::size_t(b)]);
    const bool faded = d.hydro_hide && (h_or_dummy(m, a) || h_or_dummy(m, b));
    for (int k = 0; k < 3; ++k) {
      ca[k] = ra[k];
      cb[k] = rb[k];
    }
    ca[3] = cb[3] = faded ? bond_alpha : 1.0f;
    // Line styles use this colour, the complement of the background: black gives white lines.
    // Cylinders are passed the two atoms' colours instead.
    glColor4f(1.0f - bg[0], 1.0f - bg[1], 1.0f - bg[2], ca[3]);
    const int n = lod_segments(d.cylinder_quality, get_distance(pa, f.eye));
    // Bond names follow the atoms', the numbering selection_is expects: with 10 atoms, bond 2 has
    // the name 12.
    if (mode == GL_SELECT) glPushName(GLuint(m.n_atoms + c));
    const bool lone_pair = m.atom_types[std::size_t(a)] == kElementLp ||
                           m.atom_types[std::size_t(b)] == kElementLp;
    // Bonds to a lone pair, and all bonds in styles 0 and 4, get no body. Their marks are still
    // drawn, but nothing carries the bond's own name, so a pick cannot return them.
    if (!lone_pair && style != 0 && style != 4) {
      double shift[3];
      find_bond_shift_vector(pa, pb, f.right, f.up, shift);
      const BondPieces pieces = bond_pieces(style, code);
      for (int i = 0; i < pieces.n; ++i) {
        double p1[3], p2[3];
        for (int k = 0; k < 3; ++k) {
          // An offset of 0 leaves the piece on the line between the atoms; other offsets move both
          // ends alike, so the pieces stay parallel.
          p1[k] = pa[k] + pieces.offset[i] * shift[k];
          p2[k] = pb[k] + pieces.offset[i] * shift[k];
        }
        // A negative radius marks a style that draws lines. Lighting is off because lines set no
        // normals. The dashed pattern 0x0101 lights every eighth pixel, 0x1000 one in sixteen.
        if (radius < 0.0) {  // line styles
          glDisable(GL_LIGHTING);
          if (pieces.kind[i] != PieceKind::solid) {
            glEnable(GL_LINE_STIPPLE);
            glLineStipple(1, pieces.kind[i] == PieceKind::dashed ? 0x0101 : 0x1000);
          }
          glBegin(GL_LINES);
          glVertex3dv(p1);
          glVertex3dv(p2);
          glEnd();
          glDisable(GL_LINE_STIPPLE);
          if (style != 6) glEnable(GL_LIGHTING);
          continue;
        }
        const float r = float(radius * pieces.radius_factor);
        if (pieces.kind[i] == PieceKind::sparse) {
          draw_sparse_ncylinders(p1, p2, r, 20, ca, cb, n);
        } else if (pieces.kind[i] == PieceKind::dashed) {
          // The second atom's colour is passed with alpha 0.1, whether or not the bond is faded.
          float faint[4] = {cb[0], cb[1], cb[2], 0.1f};
          draw_ncylinders(p1, p2, r, code == 3 ? 5 : 10, ca, faint, n);
        } else {
          draw_ncylinders(p1, p2, r, 2, ca, cb, n);
        }
      }
    }
    if (mode == GL_SELECT) {
      glPopName();
      glPushName(GLuint(-1));
    }
    // A bond is highlighted when both its atoms are selected or its own flag is set; one selected
    // end is not enough.
    const bool both = m.build->sel_full[std::size_t(a)] && m.build->sel_full[std::size_t(b)];
    if (both || m.build->bond_sel_full[std::size_t(c)]) {
      glColor4f(1.0f, 1.0f, 1.0f, 0.4f);
      draw_cylinder(pa, pb, float(shell), 7);
    }
    if (c == s.rotation_bond) {
      glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
      double mid[3], axis[3];
      for (int k = 0; k < 3; ++k) mid[k] = 0.5 * (pa[k] + pb[k]);
      get_vector(pa, pb, axis);
      glPushMatrix();
      glTranslated(mid[0], mid[1], mid[2]);
      const double len = magnitude(axis);
      // The torus is made around the z axis and turned onto the bond by the angle between them,
      // about z x axis = (-y, x, 0). A bond along x gives 90 degrees about y. For a bond along z
      // that vector would vanish, and the ring already lies right.
      if (axis[0] * axis[0] > 1e-9 || axis[1] * axis[1] > 1e-9)
        glRotated(std::acos(axis[2] / len) * 57.29577951308232, -len * axis[1], len * axis[0], 0.0);
      glutSolidTorus(0.15, 0.816917999053, d.sphere_quality, d.sphere_quality);
      glPopMatrix();
    }
    // Unset entries are -1 and never equal a row index, so they need no test of their own.
    if (c == s.chiral_bonds[0] || c == s.chiral_bonds[1] || c == s.chiral_target) {
      glColor4f(0.8f, 0.2f, 0.2f, 0.4f);
      draw_cylinder(pa, pb, float(shell), 7);
    }
    if (mode == GL_SELECT) glPopName();
  }
}

// Draws the axes with a point at every whole unit. Each end is the box limit cut to a whole
// number, but at least 5 from the origin: a maximum of 2.3 gives 5, one of 7.8 gives 7. The box is
// read from the model as it stands, so it must be brought up to date first with get_bounding_box.
void draw_builder_axes(const BModel& m) {
  double lo[3], hi[3];
  for (int k = 0; k < 3; ++k) {
    lo[k] = std::trunc(m.box_min[k]);
    if (lo[k] > -5) lo[k] = -5;
    hi[k] = std::trunc(m.box_max[k]);
    if (hi[k] < 5) hi[k] = 5;
  }
  const double A = kBohrPerAngstrom;
  glDisable(GL_LIGHTING);
  glLineWidth(1.0f);
  const float colours[3][4] = {{0, 0, 1, 0.2f}, {0, 1, 0, 0.2f}, {1, 0, 0, 0.2f}};
  glBegin(GL_LINES);
  for (int k = 0; k < 3; ++k) {
    glColor4fv(colours[k]);
    double p[3] = {0, 0, 0}, q[3] = {0, 0, 0};
    p[k] = lo[k] * A;
    q[k] = hi[k] * A;
    glVertex3dv(p);
    glVertex3dv(q);
  }
  glEnd();
  glPointSize(3.0f);
  glColor4f(1, 1, 1, 0.4f);
  glBegin(GL_POINTS);
  for (int k = 0; k < 3; ++k)
    for (double t = lo[k]; t <= hi[k]; t += 1.0) {
      double p[3] = {0, 0, 0};
      p[k] = t * A;
      glVertex3dv(p);
    }
  glEnd();
  const char* names[3] = {"X", "Y", "Z"};
  for (int k = 0; k < 3; ++k) {
    double p[3] = {0, 0, 0};
    p[k] = hi[k] * A;
    text_at(p, names[k]);
  }
  glEnable(GL_LIGHTING);
}

void draw_user_plane(const BModel& m, const BuildState& s) {
  const BuildDisp& d = *m.build->bdisp;
  if (!plane_points_set(d)) return;
  glDisable(GL_LIGHTING);
  glColor4f(0.0f, 0.2f, 0.0f, 0.3f);
  // The filled quad and its outline walk the corners in the same order; changing one alone would
  // detach the outline from the edge.
  const int order[4] = {0, 1, 3, 2};
  glBegin(GL_QUADS);
  for (int k : order) glVertex3dv(d.plane_corners[k]);
  glEnd();
  glColor4f(0.0f, 0.7f, 0.0f, 0.5f);
  glBegin(GL_LINE_LOOP);
  for (int k : order) glVertex3dv(d.plane_corners[k]);
  glEnd();
  glEnable(GL_LIGHTING);
  (void)s;
  const std::span<const std::int32_t> el(m.atom_types.data(), std::size_t(m.n_atoms));
  glColor4f(0.0f, 0.8f, 0.3f, 0.7f);
  for (int a : d.snap_atoms) {
    // Entries outside the atom table are passed over, so an unfilled or outdated index draws
    // nothing.
    if (a < 0 || a >= m.n_atoms) continue;
    const double* p = m.atom_coords[a];
    const double r = get_atom_radius(d.mol_mode, el, a, m.n_atoms);
    glPushMatrix();
    glTranslated(p[0], p[1], p[2]);
    solid_sphere(r + (thin_shells(d.mol_mode) ? 0.15306785974431 : 0.31), 13);
    glPopMatrix();
  }
}

void draw_user_plane_points(const BModel& m) {
  const BuildDisp& d = *m.build->bdisp;
  if (m.n_atoms < 1) return;
  const std::span<const std::int32_t> el(m.atom_types.data(), std::size_t(m.n_atoms));
  // Every point is drawn with the size of atom 0 plus a margin, not with that of the atom it came
  // from. This is why a model without atoms returns early.
  const double r = get_atom_radius(d.mol_mode, el, 0, m.n_atoms) + 0.31;
  glColor4f(1.0f, 0.0f, 0.0f, 0.7f);
  for (const auto& p : d.plane_points) {
    // A point counts as unset by its x value alone.
    if (p[0] == kPlaneUnset) continue;
    glPushMatrix();
    glTranslated(p[0], p[1], p[2]);
    solid_sphere(r, 13);
    glPopMatrix();
  }
}

}  // namespace

void draw_build_molecule(const BModel& m, const BuildState& s, unsigned mode, double zoom) {
  const Frame f = screen_frame(zoom);
  const BuildDisp& d = *m.build->bdisp;
  // glInitNames is ignored outside selection mode, so glRenderMode(GL_SELECT) must have been
  // called before.
  if (mode == GL_SELECT) glInitNames();
  const bool hide = d.hydro_hide != 0;
  // Hiding hydrogens fades both kinds of atom to 0.06 instead of removing them, so they can still
  // be picked. Otherwise element kElementOO is half transparent and element 0 solid.
  draw_atoms(m, s, mode, f, hide ? 0.06f : 0.5f, hide ? 0.06f : 1.0f);
  draw_bonds(m, s, mode, f, hide ? 0.06f : 1.0f);
  glEnable(GL_LIGHTING);
  // The selection pass ends here, so axes and planes cannot be picked.
  if (mode != GL_RENDER) return;
  if (d.coordinates) draw_builder_axes(m);
  if (s.show_plane_points) draw_user_plane_points(m);
  if (s.draw_plane) draw_user_plane(m, s);
}

// Expects an identity model-view matrix: the corners then come back in eye space, where the
// rectangle is drawn. Window y runs down and OpenGL's runs up, hence height - y: in a window 600
// high, y = 100 becomes 500. If either corner cannot be projected back, nothing is drawn and no
// state has changed.
void show_selection_box(const BuildState& s, int height) {
  GLdouble mv[16], proj[16];
  GLint vp[4];
  glGetDoublev(GL_MODELVIEW_MATRIX, mv);
  glGetDoublev(GL_PROJECTION_MATRIX, proj);
  glGetIntegerv(GL_VIEWPORT, vp);
  double c1[3], c2[3];
  if (!unproject(s.selbox[0], height - s.selbox[1], 1.0, mv, proj, vp, c1) ||
      !unproject(s.selbox[2], height - s.selbox[3], 1.0, mv, proj, vp, c2))
    return;
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_LIGHTING);
  glEnable(GL_LINE_STIPPLE);
  glLineWidth(0.5f);
  constexpr double z = -498.0;
  // The two patterns are complements, so the black pass fills the gaps of the white one and the
  // outline shows on light and dark backgrounds.
  for (auto [grey, pattern] : {std::pair{1.0f, GLushort(0xF0F0)}, {0.0f, GLushort(0x0F0F)}}) {
    glColor4f(grey, grey, grey, 1.0f);
    glLineStipple(1, pattern);
    glBegin(GL_LINE_LOOP);
    glVertex3d(c1[0], c1[1], z);
    glVertex3d(c2[0], c1[1], z);
    glVertex3d(c2[0], c2[1], z);
    glVertex3d(c1[0], c2[1], z);
    glEnd();
  }
  glDisable(GL_LINE_STIPPLE);
  glLineWidth(1.0f);
  glEnable(GL_LIGHTING);
  glPopMatrix();
}

namespace {
// Leaves GL_MODELVIEW as the current matrix mode, which the push, translate and rotate calls of
// the drawing code rely on.
void load_matrices(const BuilderView& v, const double* proj) {
  double mv[16];
  builder_modelview(v, mv);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixd(proj);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixd(mv);
}
}  // namespace

void draw_builder_frame(const BModel& m, const BuildState& s, const BuilderView& v, int w, int h) {
  const RGB& bg = conf().builder_RGB;
  glViewport(0, 0, w, h);
  glClearColor(bg[0], bg[1], bg[2], 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  double proj[16];
  // A height of 0 is replaced by 1, so a collapsed window does not divide by zero.
  builder_projection(v, double(w) / double(h > 0 ? h : 1), proj, builder_far_plane(v, m));
  // the rubber band in eye space, before the view's turn and shift
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixd(proj);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  if (valid_selbox(s)) show_selection_box(s, h);
  // Replaces the identity used for the rubber band; without it the molecule would be drawn
  // unturned and screen_frame would read the wrong directions.
  load_matrices(v, proj);
  glFogf(GL_FOG_DENSITY, float(builder_fog_density(v)));
  draw_build_molecule(m, s, GL_RENDER, v.zoom);
}

namespace {
int select_pass(const BModel& m, const BuildState& s, const BuilderView& v, int w, int h,
                double cx, double cy, double pw, double ph, std::vector<GLuint>& buf) {
  // OpenGL keeps the raw pointer given to glSelectBuffer, so the vector gets its full size first
  // and must not grow until the pass ends. The buffer must also be set before selection mode is
  // entered.
  buf.assign(32766, 0);
  glViewport(0, 0, w, h);
  const int vp[4] = {0, 0, w, h};
  glSelectBuffer(GLsizei(buf.size()), buf.data());
  glRenderMode(GL_SELECT);
  double proj[16];
  builder_pick_projection(v, double(w) / double(h > 0 ? h : 1), cx, cy, pw, ph, vp, proj,
                          builder_far_plane(v, m));
  load_matrices(v, proj);
  draw_build_molecule(m, s, GL_SELECT, v.zoom);
  glFlush();
  // Going back to render mode ends the pass and returns the number of hits, or a negative number
  // when the records did not fit in the buffer.
  return glRenderMode(GL_RENDER);
}
}  // namespace

// Looks at a square of 4 by 4 pixels around the pointer, so a click need not hit a thin line
// exactly. y is turned over for OpenGL.
int builder_pick(const BModel& m, const BuildState& s, const BuilderView& v, int w, int h, int x,
                 int y) {
  std::vector<GLuint> buf;
  const int hits = select_pass(m, s, v, w, h, x, h - y, 4.0, 4.0, buf);
  return builder_pick_result(std::span<const std::uint32_t>(buf.data(), buf.size()), hits);
}

void builder_box_select(BModel& m, const BuildState& s, const BuilderView& v, int w, int h,
                        int x1, int y1, int x2, int y2) {
  std::vector<GLuint> buf;
  // The centre is the mean of the two corners and the sizes are absolute, so a drag works in any
  // direction: (100,400) to (300,200) gives a box 200 wide and 200 high.
  const int hits = select_pass(m, s, v, w, h, 0.5 * (x1 + x2), h - 0.5 * (y1 + y2),
                               std::abs(x2 - x1), std::abs(y2 - y1), buf);
  // The flags are handed over only up to n_atoms, so the spare slots behind them stay out of
  // reach.
  box_pick_atoms(std::span<const std::uint32_t>(buf.data(), buf.size()), hits, m.n_atoms,
                 std::span<std::uint8_t>(m.build->sel_full.data(), std::size_t(m.n_atoms)));
}

}  // namespace orvane
