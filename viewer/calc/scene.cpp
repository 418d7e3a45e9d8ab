/*
 * Computes the numbers the scene is drawn with: sizes and line patterns by style code, detail by
 * distance, the camera's fit, fog and clipping, and the nearest hit of a selection buffer. Nothing
 * is stored here; the atom radii also read the configuration. For a fit, fit_box pads the atoms'
 * extent and fit_view_to_box turns a box into a centre and a distance; fog and zoom steps then
 * scale with a fitted distance.
 */
#include "viewer/calc/scene.h"

#include <algorithm>
#include <cmath>

#include "viewer/core/config.h"
#include "viewer/core/elements.h"

namespace orvane {

double style_atom_radius(int style, int e) {
  double r;
  switch (style) {
    case 0: return conf().config_radius[std::size_t(e)];
    case 1: r = 0.2834589995265; break;
    case 2: case 3: case 5: r = 0.566917999053; break;
    case 4: return kAngstromPerBohr * conf().config_radius[std::size_t(e)];
    case 6: case 7: case 9: r = 0.1511781330808; break;
    case 8: r = 0.188972666351; break;
    default: return 1.0;
  }
  // Only the fixed radii get here, since styles 0 and 4 and the default return from the switch.
  // Element 0 in style 2 gets 0.5669 * 0.6 = 0.3402.
  if ((style == 2 || style == 5 || style == 8) && (e == 0 || e == kElementOO)) r *= 0.6;
  return r;
}

double get_atom_radius(int style, std::span<const std::int32_t> elements, int i, int n) {
  // Both n and the span's size are checked, so a count larger than the span reads nothing past its
  // end.
  if (i < 0 || i >= n || std::size_t(i) >= elements.size()) return 0.0;
  return style_atom_radius(style, elements[std::size_t(i)]);
}

double style_bond_radius(int style) {
  switch (style) {
    case 1: case 6: return -1.0;
    case 2: return 0.3;
    case 3: return 0.566918;
    case 5: return 0.09448633;
    case 7: return 0.15117814;
    case 8: return 0.07558907;
    default: return 0.0;
  }
}

double style_bond_spacing(int style) {
  switch (style) {
    case 1: return 0.2;
    case 2: return 0.4;
    case 5: return 0.28;
    case 8: return 0.14;
    default: return 0.0;
  }
}

BondDrawing bond_drawing(int style, int code) {
  BondDrawing d;
  switch (code) {
    case 1: d.n = 2; break;
    case 2:
      d.n = 3;
      if (style == 2) d.radius_factor = 0.55;
      if (style == 8) d.radius_factor = 0.65;
      break;
    case 3: d.kind[0] = BondLine::dash5; break;
    case 4: d.n = 2; d.kind[1] = BondLine::dash10; break;
    case 5: d.n = 3; d.kind[2] = BondLine::dash10; break;
    case 6: d.kind[0] = BondLine::dash30; break;
    case -2: d.kind[0] = BondLine::dotted; break;
    default: break;
  }
  // These offsets centre the group on the bond axis: two cylinders at -0.5 and 0.5, three at -1, 0
  // and 1.
  if (code == 1 || code == 4) d.first_offset = -0.5;
  if (code == 2 || code == 5) d.first_offset = -1.0;
  return d;
}

int lod_segments(int q, double d) {
  if (d <= 25.0) return q;
  if (d > 100.0) return 3;
  // Falls linearly towards 3 and truncates: q = 20 at d = 50 gives 20 - 0.5 * 17 = 11.5, so 11.
  return int(q - (d / 100.0) * (q - 3));
}

}  // namespace orvane

namespace orvane {

namespace {
// cot of the half angle: zoom halved in whole degrees, at least 0.5.
double cot_half(int zoom) {
  // Integer division: zoom 45 gives 22. Zoom 0 or 1 gives 0, which the floor of 0.5 keeps from
  // becoming a division by tan(0).
  double half = double(zoom / 2);
  if (half < 0.5) half = 0.5;
  return 1.0 / std::tan(half * 3.141592653589793 / 180.0);
}
}  // namespace

double zoom_out_distance(const double* box_min, const double* box_max, int zoom) {
  // Measured from the origin, not from the box's centre: a box from 10 to 20 along x gives at
  // least r = 20.
  double r = -box_min[0];
  for (double v : {-box_min[1], box_max[0], box_max[1]}) r = v > r ? v : r;
  const double d = r * cot_half(zoom) + 5.0;
  return d > 25.0 ? d : 25.0;
}

ViewFit fit_view_to_box(const double* box_min, const double* box_max, int zoom) {
  ViewFit f;
  double half[3];
  for (int k = 0; k < 3; ++k) {
    f.centre[k] = 0.5 * (box_min[k] + box_max[k]);
    half[k] = 0.5 * (box_max[k] - box_min[k]);
  }
  const double r = std::max(half[0], half[1]);
  // Adding half[2] puts the near face itself r * cot away. Half extents 20, 10, 8 and zoom 40 give
  // 54.9 + 8, about 62.9.
  f.dist = std::max(kSmallFitDistance, r * cot_half(zoom) + std::max(5.0, half[2]));
  return f;
}

void fit_box(const Molecule& m, double* box_min, double* box_max) {
  for (int k = 0; k < 3; ++k) {
    double lo = 10000.0, hi = -10000.0;
    for (int i = 0; i < m.n_atoms; ++i) {
      lo = std::min(lo, m.atom_coords[i][k]);
      hi = std::max(hi, m.atom_coords[i][k]);
    }
    if (m.n_atoms <= 0) lo = hi = 0.0;
    // An extent of 10 is padded by 6 on each side, one of 40 by 15 instead of 24; without atoms
    // the box is -3.6 to 3.6.
    const double pad = std::min(0.6 * std::max(hi - lo, 6.0), kFitMargin);
    box_min[k] = lo - pad;
    box_max[k] = hi + pad;
  }
}

double fitted_fog_density(double density, double fit_dist) {
  return density * kSmallFitDistance / std::max(fit_dist, kSmallFitDistance);
}

double zoom_drag_distance(double dist, double dy, double fit_dist) {
  const double s = std::max(1.0, fit_dist / kSmallFitDistance);
  // With fit_dist = 50, s is 2: half a height moves the camera 40 bohr, within 5 to 240.
  return std::clamp(dist + 40.0 * s * dy, 5.0, 120.0 * s);
}

double far_clip(double base, double dist, const double* centre, const double* box_min,
                const double* box_max) {
  double r2 = 0.0;
  for (int k = 0; k < 3; ++k) {
    // Takes the farther face on each axis, so the centre need not be the middle of the box.
    const double d = std::max(std::fabs(box_min[k] - centre[k]), std::fabs(box_max[k] - centre[k]));
    r2 += d * d;
  }
  return std::max(base, dist + std::sqrt(r2) + 1.0);
}

int nearest_hit(std::span<const std::uint32_t> buffer, int hits) {
  int best = -1;
  std::uint32_t best_depth = 0;
  std::size_t at = 0;
  for (int h = 0; h < hits; ++h) {
    if (at + 3 > buffer.size()) break;
    const std::uint32_t names = buffer[at], zmin = buffer[at + 1];
    // A record without names still has its three header words and is stepped over, but cannot win.
    // The strict comparison keeps the earlier of equal depths.
    if (names > 0 && at + 3 < buffer.size() && (best < 0 || zmin < best_depth)) {
      best = int(buffer[at + 3]);
      best_depth = zmin;
    }
    at += 3 + names;
  }
  return best;
}

}  // namespace orvane
