// The drawing tables of the scene: atom and bond radii per style, the
// cylinders of a bond code and the detail by distance. Radii in bohr.
#pragma once
#include <cstdint>
#include <span>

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

// The hit of a GL selection buffer nearest the eye (smallest minimum depth,
// the earlier on equal depths): its first name, or -1 without hits. Records
// are: name count, minimum depth, maximum depth, names.
int nearest_hit(std::span<const std::uint32_t> buffer, int hits);

}  // namespace orvane
