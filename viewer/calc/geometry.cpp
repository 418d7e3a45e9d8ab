/*
 * Decides where an atom appears and measures distances and angles from that. Viewer measurements
 * go through displayed4 and so follow animations and history steps, whereas bend, torsion and the
 * builder routines read stored coordinates. The actual vector arithmetic lies in the core helpers;
 * the functions here choose the points, their order and the unit.
 */
#include "viewer/calc/geometry.h"

#include <initializer_list>

#include "viewer/core/vectors.h"

namespace orvane {

namespace {

// Takes the common Molecule type so that viewer and builder models share one check.
bool in_range(const Molecule& m, std::initializer_list<int> idx) {
  for (int i : idx)
    if (i < 0 || i >= m.n_atoms) return false;
  return true;
}

void copy3(const double* s, double* d) {
  d[0] = s[0];
  d[1] = s[1];
  d[2] = s[2];
}

// Stored position plus f times mode vector v.
void displaced(const double* p, const float* v, double f, double* out) {
  for (int c = 0; c < 3; ++c) out[c] = p[c] + f * double(v[c]);
}

// Room for up to four points, filled in argument order; the ones not asked for stay zero.
struct Pts {
  double p[4][3];
};

// Index lists must not exceed four entries, the size of Pts.
Pts displayed4(const Model& m, std::initializer_list<int> idx) {
  Pts q{};
  int n = 0;
  for (int i : idx) displayed_coord(m, i, q.p[n++]);
  return q;
}

// Indexes the coordinates directly, unlike displayed4, whose displayed_coord checks each index.
Pts stored4(const Molecule& m, std::initializer_list<int> idx) {
  Pts q{};
  int n = 0;
  for (int i : idx) copy3(m.atom_coords[i], q.p[n++]);
  return q;
}

// Angle at the origin between the two torsion normals, oriented (0..2 pi).
double plain_torsion(const Pts& q) {
  // The two planes share the middle bond, points 1 and 2, so the angle between their normals is
  // the torsion. The order n2, n1 fixes the sense of rotation; swapping them would reverse it.
  double n1[3], n2[3];
  get_normal_to_plane_3p(q.p[0], q.p[1], q.p[2], n1);
  get_normal_to_plane_3p(q.p[1], q.p[2], q.p[3], n2);
  const double o[3] = {0.0, 0.0, 0.0};
  return get_angle_3p(o, n2, n1) * kRadToDeg;
}

}  // namespace

// The branches are ranked, and the first whose state is valid wins: animation, history step,
// trajectory frame, distortion, stored position. A history set with no valid current step falls
// through to the later ones instead of failing.
void displayed_coord(const Model& m, int i, double* out) {
  // Set before the index check, so that the caller gets defined numbers on an early return.
  out[0] = out[1] = out[2] = 0.0;
  if (i < 0 || i >= m.n_atoms) return;
  const double* stored = m.atom_coords[i];
  const PropBlock* p = m.props.get();
  const DispBlock* d = p ? p->disp.get() : nullptr;
  if (!p || !d) {
    copy3(stored, out);
    return;
  }
  if (d->freq_anim && d->freq_sel >= 0 && d->freq_sel < p->n_modes) {
    const Rows3<float>& modes = d->show_sqm ? p->sqm_normal_modes : p->normal_modes;
    // The phase scales the mode vector, so a phase of 0 shows the stored position and a change of
    // sign swings the atom to the other side.
    displaced(stored, modes(d->freq_sel, i), d->freq_anim_phase, out);
  } else if (d->displayed_set == 0 && p->opt_cur >= 0 && p->opt_cur < p->opt_geoms_read) {
    copy3(p->opt_geoms(p->opt_cur, i), out);
  } else if (d->displayed_set == 1 && p->path_cur >= 0 && p->path_cur < int(p->path_geoms_read)) {
    copy3(p->path_geoms(p->path_cur, i), out);
  } else if (d->displayed_set == 2 && p->scan_cur >= 0 && p->scan_cur < int(p->scan_geoms_read)) {
    copy3(p->scan_geoms(p->scan_cur, i), out);
  } else if (p->traj_cur >= 0 && p->traj_cur < p->traj_frames) {
    // The trajectory array is indexed by atom alone: it holds one frame, and traj_cur only tells
    // whether that frame is valid.
    copy3(p->traj_coords[i], out);
  } else if (d->distort != 0.0f && d->freq_sel != -1) {
    if (d->freq_sel < 0 || d->freq_sel >= p->n_modes) return;
    // With distort 0.5 and the reverse flag set, the atom moves by -0.5 times its mode vector.
    const double s = d->distort_reverse ? -1.0 : 1.0;
    displaced(stored, p->normal_modes(d->freq_sel, i), s * d->distort, out);
  } else {
    copy3(stored, out);
  }
}

double distance(const Model& m, int i, int j) {
  const Pts q = displayed4(m, {i, j});
  return get_distance(q.p[0], q.p[1]);
}

double xal_style_bend(const Model& m, int i, int j, int k) {
  const Pts q = displayed4(m, {i, j, k});
  return xal_bend(q.p[0], q.p[1], q.p[2]);
}

double xal_style_torsion(const Model& m, int i, int j, int k, int l) {
  // Checked here because displayed_coord would put a bad index at the origin and an angle would be
  // worked out from that made-up point.
  if (!in_range(m, {i, j, k, l})) return 0.0;
  const Pts q = displayed4(m, {i, j, k, l});
  return xal_torsion(q.p[0], q.p[1], q.p[2], q.p[3]);
}

double outp(const Model& m, int i, int j, int k, int l) {
  if (!in_range(m, {i, j, k, l})) return 0.0;
  const Pts q = displayed4(m, {i, j, k, l});
  return get_outp(q.p[0], q.p[1], q.p[2], q.p[3]) * kRadToDeg;
}

double bend(const Model& m, int i, int j, int k) {
  const Pts q = stored4(m, {i, j, k});
  // get_angle_3p takes the vertex first, hence j before i and k; xal_bend takes the atoms in chain
  // order.
  return get_angle_3p(q.p[1], q.p[0], q.p[2]) * kRadToDeg;
}

double torsion(const Model& m, int i, int j, int k, int l) {
  if (!in_range(m, {i, j, k, l})) return 0.0;
  return plain_torsion(stored4(m, {i, j, k, l}));
}

double bdistance(const BModel& b, int i, int j) {
  return get_distance(b.atom_coords[i], b.atom_coords[j]);
}

double bbend(const BModel& b, int i, int j, int k) {
  return get_angle_3p(b.atom_coords[j], b.atom_coords[i], b.atom_coords[k]) * kRadToDeg;
}

double b_xal_style_bend(const BModel& b, int i, int j, int k) {
  return xal_bend(b.atom_coords[i], b.atom_coords[j], b.atom_coords[k]);
}

double btorsion(const BModel& b, int i, int j, int k, int l) {
  // Has to come before stored4, which would read outside the coordinates for a bad index.
  if (!in_range(b, {i, j, k, l})) return 0.0;
  return plain_torsion(stored4(b, {i, j, k, l}));
}

double b_xal_style_torsion(const BModel& b, int i, int j, int k, int l) {
  if (!in_range(b, {i, j, k, l})) return 0.0;
  return xal_torsion(b.atom_coords[i], b.atom_coords[j], b.atom_coords[k], b.atom_coords[l]);
}

double boutp(const BModel& b, int i, int j, int k, int l) {
  return get_outp(b.atom_coords[i], b.atom_coords[j], b.atom_coords[k], b.atom_coords[l]) *
         kRadToDeg;
}

}  // namespace orvane
