// The drawing tables of the scene: atom and bond radii per style, the
// cylinders of a bond code and the detail by distance. Radii in bohr.
#pragma once
#include <cstdint>
#include <span>

#include "viewer/core/model.h"

namespace orvane {

inline constexpr int kElementLp = 110;  // a lone pair

// Atom radius of a style for element e (config radii of the configuration).
double style_atom_radius(int style, int e);
// Atom radius of atom i of n atoms; 0 for an index out of range (negative
// or not below n).
double get_atom_radius(int style, std::span<const std::int32_t> elements, int i, int n);
double style_bond_radius(int style);  // 0: no bond drawn, -1: lines
double style_bond_spacing(int style);

// How a bond of a code is drawn: cylinders side by side, first offset in
// units of the spacing, the triple-bond radius factor and per-cylinder kind.
enum class BondLine { solid, dash5, dash10, dash30, dotted };
struct BondDrawing {
  int n = 1;
  double first_offset = 0.0;  // times the spacing
  double radius_factor = 1.0;
  BondLine kind[3] = {BondLine::solid, BondLine::solid, BondLine::solid};
};
BondDrawing bond_drawing(int style, int code);

// Slices (and stacks) at distance d from the eye for quality q.
int lod_segments(int q, double d);

}  // namespace orvane

namespace orvane {

// Camera distance that fits the molecule's box for a field of view of zoom
// degrees: half angle zoom / 2 in whole degrees (at least 0.5), distance
// r cot(half) + 5 with r the box's largest x or y extent, at least 25.
double zoom_out_distance(const double* box_min, const double* box_max, int zoom);

// The viewer's fit of a box: the view turns about the box's centre, and
// from dist the whole box is inside a view of zoom degrees (of that height
// and at least as wide). With r the larger half extent along x and y and h
// the half extent along z: dist = r cot(half) + the larger of 5 and h (the
// near face must fit too), at least 25; half as in zoom_out_distance.
struct ViewFit {
  double centre[3] = {0, 0, 0};
  double dist = 25.0;
};
ViewFit fit_view_to_box(const double* box_min, const double* box_max, int zoom);

// The box the view is fitted to: the atoms' extent E per axis widened on
// each side as the reader's box (0.6 of the larger of E and 6 bohr), but by
// at most kFitMargin, so that a large molecule fills the view as a small
// one does instead of shrinking into a box 2.2 times its size.
inline constexpr double kFitMargin = 15.0;  // the widening of a 25 bohr molecule
void fit_box(const Molecule& m, double* box_min, double* box_max);

// The smallest fitted distance; fog and zoom are scaled from it.
inline constexpr double kSmallFitDistance = 25.0;

// The fog density (per bohr) that gives a molecule seen from its fitted
// distance fit_dist the fog a small molecule gets from 25 bohr with the
// density of the graphics options.
double fitted_fog_density(double density, double fit_dist);

// The camera distance after a middle-button drag of dy area heights (down
// positive): 40 bohr per height, clamped to 5..120 bohr, the step and the
// upper limit scaled by fit_dist / 25 for molecules fitted from further.
double zoom_drag_distance(double dist, double dy, double fit_dist);

// The far clipping plane: base, or beyond the box corner farthest from the
// view centre when the camera is further than base allows.
double far_clip(double base, double dist, const double* centre, const double* box_min,
                const double* box_max);

// The hit of a GL selection buffer nearest the eye (smallest minimum depth,
// the earlier on equal depths): its first name, or -1 without hits. Records
// are: name count, minimum depth, maximum depth, names.
int nearest_hit(std::span<const std::uint32_t> buffer, int hits);

}  // namespace orvane
