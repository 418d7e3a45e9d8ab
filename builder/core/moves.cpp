/*
 * Shifts, turns and centres atom coordinates in place, and sets the builder's orientation, centre
 * and eye distance without touching atoms. The turns about a bond or a screen axis only work out
 * an axis and an origin and leave the rest to rotate_selection, as move_selection_to does with
 * move_selection. Coordinate changes mark the build state modified, and the translations also
 * recompute the bounding box.
 */
#include "builder/core/moves.h"

#include <cmath>

#include "builder/core/plane.h"
#include "builder/core/structure.h"
#include "viewer/calc/scene.h"
#include "viewer/core/elements.h"
#include "viewer/core/vectors.h"

namespace orvane {

namespace {
bool selected(const BModel& m, int i) { return m.build->sel_full[std::size_t(i)] != 0; }

// The weight of an atom in a centre. Element indices start at 0, so the charge is e + 1. An
// element outside the table has no mass, and an unknown method weighs nothing, which leaves the
// centre at zero.
double weight(const Molecule& m, int i, int method) {
  const int e = m.atom_types[std::size_t(i)];
  switch (method) {
    case kCenterGeometry:
      return 1.0;
    case kCenterMass:
      return e >= 0 && e < config_num ? double(config_weight(e)) : 0.0;
    case kCenterCharge:
      return double(e + 1);
    default:
      return 0.0;
  }
}
}  // namespace

void move_selection(BModel& m, BuildState& s, const double* delta) {
  for (int i = 0; i < m.n_atoms; ++i)
    if (selected(m, i))
      for (int k = 0; k < 3; ++k) m.atom_coords[i][k] -= delta[k];
  s.modified = 1;
  get_bounding_box(m);
}

void move_selection_to(BModel& m, BuildState& s, int atom, const double* point) {
  if (!is_atom(m, atom)) return;
  double d[3];
  // Current minus target, because move_selection subtracts: an atom at 3 with the point at 1 gives
  // 2, and 3 - 2 = 1. The reference atom itself moves only if it is selected.
  for (int k = 0; k < 3; ++k) d[k] = m.atom_coords[atom][k] - point[k];
  move_selection(m, s, d);
}

void rotate_selection(BModel& m, BuildState& s, double* axis, const double* origin,
                      double angle) {
  // The matrix below holds only for a unit axis. The caller's array is changed.
  normalize_v(axis);
  const double x = axis[0], y = axis[1], z = axis[2];
  const double c = std::cos(angle), sn = std::sin(angle), t = 1.0 - c;
  // Axis-angle rotation matrix. About z by 90 degrees, c = 0, sn = 1 and t = 1, which takes (1, 0,
  // 0) to (0, 1, 0).
  const double r[3][3] = {{t * x * x + c, t * x * y - sn * z, t * x * z + sn * y},
                          {t * x * y + sn * z, t * y * y + c, t * y * z - sn * x},
                          {t * x * z - sn * y, t * y * z + sn * x, t * z * z + c}};
  for (int i = 0; i < m.n_atoms; ++i) {
    if (!selected(m, i)) continue;
    double* p = m.atom_coords[i];
    // The offset is copied first, since p is overwritten one component at a time.
    const double q[3] = {p[0] - origin[0], p[1] - origin[1], p[2] - origin[2]};
    for (int k = 0; k < 3; ++k) p[k] = origin[k] + r[k][0] * q[0] + r[k][1] * q[1] + r[k][2] * q[2];
  }
  s.modified = 1;
}

void rotate_about_bond(BModel& m, BuildState& s, double angle) {
  const int b = s.rotation_bond;
  if (b < 0 || b >= m.n_bonds) return;
  const double* p1 = m.atom_coords[m.bonds[b][0]];
  const double* p2 = m.atom_coords[m.bonds[b][1]];
  double axis[3];
  get_vector(p1, p2, axis);
  // A copy, since p1 points into the coordinates and its atom may be selected and rewritten during
  // the turn.
  const double origin[3] = {p1[0], p1[1], p1[2]};
  rotate_selection(m, s, axis, origin, angle);
}

void reorient(BModel& m, BuildState& s, const BuilderView& v, double angle1, double angle2, bool z) {
  if (!is_atom(m, s.orient_atom)) return;
  // the rows of the view's rotation: the screen's right and up in model space
  double mv[16];
  builder_modelview(v, mv);
  double right[3] = {mv[0], mv[4], mv[8]}, up[3] = {mv[1], mv[5], mv[9]};
  const double* o = m.atom_coords[s.orient_atom];
  const double origin[3] = {o[0], o[1], o[2]};
  if (z) {
    // This axis points away from the eye, so a positive angle looks clockwise on the screen.
    double axis[3] = {up[1] * right[2] - up[2] * right[1], up[2] * right[0] - up[0] * right[2],
                      up[0] * right[1] - up[1] * right[0]};
    rotate_selection(m, s, axis, origin, angle1);
    return;
  }
  // The order matters, as the two turns do not commute. Both axes come from the view, so the first
  // turn does not alter the second axis.
  rotate_selection(m, s, right, origin, angle1);
  rotate_selection(m, s, up, origin, angle2);
}

void center_model(BModel& m, BuildState& s, int mode, int method, double (*corners)[3]) {
  if (m.n_atoms == 0) return;
  double c[3] = {0.0, 0.0, 0.0};
  // Without a valid info atom the shift stays zero.
  if (mode == 2) {
    const int a = m.sel_atoms[0];
    if (is_atom(m, a))
      for (int k = 0; k < 3; ++k) c[k] = m.atom_coords[a][k];
  } else {
    double total = 0.0;
    for (int i = 0; i < m.n_atoms; ++i) {
      if (mode == 1 && !selected(m, i)) continue;
      const double w = weight(m, i, method);
      total += w;
      for (int k = 0; k < 3; ++k) c[k] += w * m.atom_coords[i][k];
    }
    // A zero total, as with an empty selection, gives no shift instead of a division by zero.
    for (int k = 0; k < 3; ++k) c[k] = total > 0.0 ? c[k] / total : 0.0;
  }
  for (int i = 0; i < m.n_atoms; ++i)
    if (mode != 1 || selected(m, i))
      for (int k = 0; k < 3; ++k) m.atom_coords[i][k] -= c[k];
  if (corners)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 3; ++k) corners[j][k] -= c[k];
  s.modified = 1;
  get_bounding_box(m);
}

namespace {
// cot of the half perspective angle: fov / 2 in whole degrees, at least 0.5.
double cot_half(int fov) {
  double h = double(fov / 2);
  // Keeps the sine below away from zero for very small angles.
  if (h < 0.5) h = 0.5;
  h *= M_PI / 180.0;
  return std::cos(h) / std::sin(h);
}
}  // namespace

void zoom_out(BuilderView& v, const Molecule& m) {
  double lo[3], hi[3];
  fit_box(m, lo, hi);
  const ViewFit f = fit_view_to_box(lo, hi, v.fov);
  for (int k = 0; k < 3; ++k) v.center[k] = float(f.centre[k]);
  v.zoom = v.fit_dist = float(f.dist);
}

double builder_fog_density(const BuilderView& v) {
  // Taken from the last fit rather than the current zoom, so zoom_in leaves the density unchanged.
  return fitted_fog_density(kBuilderFogDensity, v.fit_dist);
}

double builder_far_plane(const BuilderView& v, const Molecule& m) {
  const double centre[3] = {v.center[0], v.center[1], v.center[2]};
  return far_clip(500.0, v.zoom, centre, m.box_min, m.box_max);
}

void zoom_in(BuilderView& v, const float* c1, const float* c2) {
  for (int k = 0; k < 3; ++k) v.center[k] = c1[k] + (c2[k] - c1[k]) * 0.5f;
  // An x extent of 10 at 45 degrees gives 5 * cot(22 degrees) + 5, about 17.4.
  v.zoom = float((c2[0] - c1[0]) * 0.5 * cot_half(v.fov) + 5.0);
}

void rotate_to(BuilderView& v, const double* axis, float degrees) {
  // Degrees to radians, then halved as a quaternion needs: 90 degrees about x gives (0.707, 0, 0,
  // 0.707).
  const double h = double(degrees) * 0.017453292 * 0.5;
  for (int k = 0; k < 3; ++k) v.quat[k] = float(std::sin(h) * axis[k]);
  v.quat[3] = float(std::cos(h));
}

void face_front(BuilderView& v, const Molecule& m, int face_front_axis) {
  static const double kX[3] = {1.0, 0.0, 0.0}, kY[3] = {0.0, 1.0, 0.0};
  if (face_front_axis == 1)
    rotate_to(v, kX, 90.0f);
  else if (face_front_axis == 2)
    rotate_to(v, kY, 270.0f);
  else
    rotate_to(v, kX, 0.0f);
  zoom_out(v, m);
}

}  // namespace orvane
