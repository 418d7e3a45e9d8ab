/*
 * Lays out the drawing plane, brings picked atoms onto it, and turns mouse positions into model
 * points. The plane's corners are derived from its three points and the offset, and both the snaps
 * and the mouse picking measure against the corners, so these must be set first. Each snap works
 * on snap_atoms[0]; the second and third turn it about the atoms after it, which are expected to
 * lie on the plane already. Matrices are 16 doubles in column order, and points are multiplied on
 * their right.
 */
#include "builder/core/plane.h"

#include <cmath>

#include "builder/core/structure.h"
#include "viewer/calc/projection.h"
#include "viewer/calc/trackball.h"
#include "viewer/core/vectors.h"

namespace orvane {

bool plane_points_set(const BuildDisp& d) {
  for (const auto& p : d.plane_points)
    if (p[0] == kPlaneUnset) return false;
  return true;
}

void plane_normal(const BuildDisp& d, double* n) {
  get_plane_normal(d.plane_points[0], d.plane_points[1], d.plane_points[2], n);
}

void set_user_plane_points(BuildDisp& d, double offset) {
  double n[3], q[3][3];
  plane_normal(d, n);
  // The offset is applied to copies, so plane_points keep their place and repeated calls do not
  // add up.
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) q[i][k] = d.plane_points[i][k] + offset * n[k];
  get_plane_rect_corners(q[0], q[1], q[2], d.plane_corners[0], d.plane_corners[1],
                         d.plane_corners[2], d.plane_corners[3]);
}

namespace {
// Requires m.build and its bdisp to be set.
BuildDisp& disp(BModel& m) { return *m.build->bdisp; }
// Distance along n from the first corner, with a sign that tells the side. The snaps step by d *
// n, which needs a unit n.
double plane_distance(BModel& m, int atom, const double* n) {
  return plane_point_distance(n, m.atom_coords[atom], disp(m).plane_corners[0]);
}
}  // namespace

void snap_to_plane_first_point(BModel& m, BuildState& s, const double* n) {
  const int a = disp(m).snap_atoms[0];
  if (!is_atom(m, a)) return;
  const double d = plane_distance(m, a, n);
  // At distance 2 with n = (0, 0, 1), the selection goes down by 2 in z. The snapped atom follows
  // only as part of the selection.
  const double delta[3] = {d * n[0], d * n[1], d * n[2]};
  move_selection(m, s, delta);
  set_user_plane_points(disp(m), s.plane_offset);
}

void snap_to_plane_second_point(BModel& m, BuildState& s, const double* n) {
  const int a = disp(m).snap_atoms[0], pivot = disp(m).snap_atoms[1];
  if (!is_atom(m, a) || !is_atom(m, pivot)) return;
  const double* pa = m.atom_coords[a];
  const double* pp = m.atom_coords[pivot];
  double d1[3], d2[3], proj[3], axis[3];
  get_vector(pp, pa, d1);
  const double d = plane_distance(m, a, n);
  // The foot of the perpendicular from the atom to the plane. With the pivot on the plane, the
  // angle between pivot-to-atom and pivot-to-foot is the turn needed.
  for (int k = 0; k < 3; ++k) proj[k] = pa[k] - d * n[k];
  get_vector(pp, proj, d2);
  // Perpendicular to both the arm and the normal, so the atom swings straight towards or away from
  // the plane.
  cross(d1, n, axis);
  const double alpha = vect_ang(d1, d2);
  // Copied because the turn may rewrite the coordinates that pp points to.
  const double origin[3] = {pp[0], pp[1], pp[2]};
  double ax[3] = {axis[0], axis[1], axis[2]};
  rotate_selection(m, s, ax, origin, alpha);
  // alpha does not tell the side. An atom 30 degrees below the plane is level after the first
  // turn; one 30 degrees above goes to 60, and the turn by -60 degrees brings it to 0.
  if (std::fabs(plane_distance(m, a, n)) > 0.0001) rotate_selection(m, s, ax, origin, -2.0 * alpha);
  set_user_plane_points(disp(m), s.plane_offset);
}

void snap_to_plane_third_point(BModel& m, BuildState& s, const double* n) {
  const int* sa = disp(m).snap_atoms;
  if (!is_atom(m, sa[0]) || !is_atom(m, sa[1]) || !is_atom(m, sa[2])) return;
  double axis[3], mn[3];
  // The axis runs through the two atoms already placed, so they stay on the plane while the rest
  // turns.
  get_vector(m.atom_coords[sa[1]], m.atom_coords[sa[2]], axis);
  normalize_v(axis);
  get_normal_to_plane_3p(m.atom_coords[sa[0]], m.atom_coords[sa[1]], m.atom_coords[sa[2]], mn);
  double beta = vect_ang(n, mn);
  // A normal and its opposite describe the same plane, so the shorter turn is taken: 150 degrees
  // becomes -30.
  if (beta > M_PI / 2.0) beta -= M_PI;
  if (beta < -M_PI / 2.0) beta += M_PI;
  const double* p1 = m.atom_coords[sa[1]];
  const double origin[3] = {p1[0], p1[1], p1[2]};
  rotate_selection(m, s, axis, origin, -beta);
  // The sense of beta is unknown here too: if atom 0 is still off the plane, turning back by twice
  // the angle tries the other sense. The other two atoms lie on the axis and need no test.
  if (std::fabs(plane_distance(m, sa[0], n)) > 0.001) rotate_selection(m, s, axis, origin, 2.0 * beta);
  set_user_plane_points(disp(m), s.plane_offset);
}

namespace {
// c = a b for column-order 4 x 4 matrices.
void mat_mul(const double* a, const double* b, double* c) {
  // Entry (row, col) is at col * 4 + row. c must not be a or b, because it is written while they
  // are still being read.
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      double x = 0.0;
      for (int k = 0; k < 4; ++k) x += a[k * 4 + row] * b[col * 4 + k];
      c[col * 4 + row] = x;
    }
}

void identity(double* m) {
  // The diagonal entries are 0, 5, 10 and 15, the multiples of 5.
  for (int i = 0; i < 16; ++i) m[i] = i % 5 == 0 ? 1.0 : 0.0;
}

// The inverse by cofactors; false when singular.
bool mat_inverse(const double* m, double* out) {
  // Collects the adjugate in a local array, so m is read in full before out is written and the two
  // may be the same.
  double inv[16];
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] +
           m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
           m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] +
           m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
            m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] -
           m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] +
           m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] -
           m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] +
            m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] +
           m[5] * m[3] * m[14] + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] -
           m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] +
            m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] -
            m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] -
           m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] +
           m[4] * m[3] * m[10] + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] -
            m[4] * m[3] * m[9] - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] +
            m[4] * m[2] * m[9] + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  // The determinant reuses four cofactors already computed. Only an exact zero counts as singular,
  // and out is then left untouched.
  const double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  if (det == 0.0) return false;
  for (int i = 0; i < 16; ++i) out[i] = inv[i] / det;
  return true;
}

// out = m (x, y, z, w)
void mat_vec(const double* m, const double* v, double* out) {
  for (int r = 0; r < 4; ++r)
    out[r] = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2] + m[12 + r] * v[3];
}
}  // namespace

void builder_projection(const BuilderView& v, double aspect, double* proj, double far_plane) {
  // fov * pi / 360 is half the angle in radians. With the near plane at 1 its tangent is the half
  // height there, 0.414 for 45 degrees.
  const double top = std::tan(double(v.fov) * M_PI / 360.0);
  frustum_matrix(-top * aspect, top * aspect, -top, top, 1.0, far_plane, proj);
}

void builder_modelview(const BuilderView& v, double* mv) {
  float r[16];
  build_rotmatrix(r, v.quat);
  double t1[16], rot[16], t2[16], tmp[16];
  identity(t1);
  t1[14] = -double(v.zoom);
  for (int i = 0; i < 16; ++i) rot[i] = double(r[i]);
  identity(t2);
  for (int k = 0; k < 3; ++k) t2[12 + k] = -double(v.center[k]);
  // Read from the right: the point moves by -center, is turned, then pushed back by the zoom.
  // v.center thus lands at (0, 0, -zoom) under any rotation, so the view turns about it.
  mat_mul(t1, rot, tmp);
  mat_mul(tmp, t2, mv);
}

void builder_pick_projection(const BuilderView& v, double aspect, double x, double y, double w,
                             double h, const int* viewport, double* proj, double far_plane) {
  // gluPickMatrix: scale the region to the whole view, then translate.
  double pick[16];
  identity(pick);
  // In a 400 by 400 viewport at 0, 0, a 10 pixel region scales by 40. Centred on x = 205 it shifts
  // by (400 - 410) / 10 = -1, which cancels that pixel's 0.025 * 40 = 1 and brings it to the
  // middle.
  pick[0] = double(viewport[2]) / w;
  pick[5] = double(viewport[3]) / h;
  pick[12] = (double(viewport[2]) - 2.0 * (x - viewport[0])) / w;
  pick[13] = (double(viewport[3]) - 2.0 * (y - viewport[1])) / h;
  double p[16];
  builder_projection(v, aspect, p, far_plane);
  // The pick matrix stands on the left so that it acts after the projection.
  mat_mul(pick, p, proj);
}

bool unproject(double x, double y, double z, const double* mv, const double* proj,
               const int* viewport, double* out) {
  double pm[16], inv[16];
  mat_mul(proj, mv, pm);
  if (!mat_inverse(pm, inv)) return false;
  // Window to normalised coordinates: the viewport's edges become -1 and 1, and depth 0 (near) to
  // 1 (far) is stretched likewise.
  const double ndc[4] = {(x - viewport[0]) / viewport[2] * 2.0 - 1.0,
                         (y - viewport[1]) / viewport[3] * 2.0 - 1.0, z * 2.0 - 1.0, 1.0};
  double w[4];
  mat_vec(inv, ndc, w);
  // Such a point has no finite position; out is not written.
  if (w[3] == 0.0) return false;
  for (int k = 0; k < 3; ++k) out[k] = w[k] / w[3];
  return true;
}

void ray_plane_point(const double* near_p, const double* far_p, const double* point,
                     const double* n, double* out) {
  double d[3];
  get_vector(near_p, far_p, d);
  normalize_v(d);
  // The distance along the unit ray; the length of n cancels. From (0, 0, 10) looking down z at
  // the plane z = 0, t = -10 / -1 = 10. A plane behind the near point gives a negative t, replaced
  // by the limit.
  double t = (dot(n, point) - dot(n, near_p)) / dot(n, d);
  if (!(t >= 0.0 && t <= kRayLimit)) t = kRayLimit;  // also a ray parallel to the plane
  for (int k = 0; k < 3; ++k) out[k] = near_p[k] + t * d[k];
}

// Tries the drawing plane first, then the depth of the atom being moved, then the depth of the
// model's origin.
void get_mouse_world_coords(const BModel& m, const BuildState& s, const double* mv,
                            const double* proj, const int* viewport, double x, double y,
                            double* out) {
  double near_p[3], far_p[3];
  const bool ray = unproject(x, y, 0.0, mv, proj, viewport, near_p) &&
                   unproject(x, y, 1.0, mv, proj, viewport, far_p);
  if (ray && s.draw_plane) {
    const BuildDisp& d = *m.build->bdisp;
    double n[3];
    // Corners rather than plane_points, so the hit lies on the plane with its offset applied.
    get_plane_normal(d.plane_corners[0], d.plane_corners[1], d.plane_corners[2], n);
    ray_plane_point(near_p, far_p, d.plane_corners[0], n, out);
    return;
  }
  if (ray && is_atom(m, s.moving)) {
    // The screen's axis in model space: the third row of the model view.
    double n[3] = {mv[2], mv[6], mv[10]};
    normalize_v(n);
    // A plane through the atom and parallel to the screen, so the point found keeps the atom's
    // depth.
    ray_plane_point(near_p, far_p, m.atom_coords[s.moving], n, out);
    return;
  }
  double pm[16];
  mat_mul(proj, mv, pm);
  const double origin[4] = {0.0, 0.0, 0.0, 1.0};
  double c[4];
  mat_vec(pm, origin, c);
  // The origin's depth in window terms, from -1..1 to 0..1, or halfway when its w is zero.
  const double depth = c[3] != 0.0 ? (c[2] / c[3] + 1.0) * 0.5 : 0.5;
  unproject(x, y, depth, mv, proj, viewport, out);
}

}  // namespace orvane
