// Isosurfaces and plane sections of a value grid, walked cube by cube with
// the strip tables and handed to output callbacks (OpenGL in the viewer,
// recorders in the tests). Grid cubes (i, j, k) are 0-based, i innermost.
#pragma once
#include "viewer/core/model.h"
#include "viewer/surf/gridvalues.h"

namespace orvane {

// Primitive modes, with OpenGL's numbers.
inline constexpr int kPrimPoints = 0, kPrimLineLoop = 2, kPrimTriangleStrip = 5;

// Interpolation modes of the walk.
inline constexpr int kInterpNone = 1, kInterpLinear = 2, kInterpLog = 3;

// Where a walk's output goes. Every callback gets `data` first.
struct SurfaceOut {
  void* data = nullptr;
  void (*begin)(void* data, int mode) = nullptr;
  void (*end)(void* data) = nullptr;
  void (*vertex)(void* data, double x, double y, double z) = nullptr;
  void (*normal)(void* data, double x, double y, double z) = nullptr;
  void (*color)(void* data, double r, double g, double b, double a) = nullptr;
};

namespace mc {
// Vertex templates of the corner pairs joined by an edge, in cube units:
// 0.5 stands for the fraction t from the first corner, -0.5 for 1 - t.
extern const double vertex[8][8][3];
}  // namespace mc

// The colour scale, blue to dark red, then black.
extern const double rainbow[8][3];

// State the walks share: the walk in progress, the cached range of the
// potentials crossed by the surface, and the pick ray (origin and unit
// direction, set by a click in the view).
struct SurfaceState {
  double level = 0.0;
  int interpol = kInterpLinear;
  double cube[8] = {};
  double range = 0.0;
  double range_min = 0.0;
  double last_level = -1.0;
  double my_point[3] = {0, 0, 0};
  double ray[3] = {0, 0, 0};
};
SurfaceState& surface_state();

// value on the scale min .. min + range (clamped to it; a zero range gives
// the middle colour). grid and max are not used.
void set_color(const ValueGrid* grid, double value, double range, double min, double max,
               double rgb[3]);

// Emits the vertex of edge (a, b) of cube (i, j, k) whose corner 0 lies at
// (x, y, z), placed by the walk's interpolation mode; before it, for strips,
// the normal from the grid's downhill differences. The position goes to out.
void set_vertex(double x, double y, double z, double out[3], int a, int b, const ValueGrid& g,
                int i, int j, int k, int mode, const SurfaceOut& o);

// The isosurface at `level` of the grid's values, one primitive per strip.
// With pot_colour each vertex is coloured by the potential and the pick ray
// is tested.
void marchingCube(ValueGrid& g, double level, int mode, const SurfaceOut& o, int interpol,
                  int pot_colour, float alpha);

// The smallest and largest potential where the surface at `level` crosses
// the grid's edges, and their difference (negative when nothing crosses).
double get_elepot_range(double* min, double* max, const ValueGrid& g, double level);

// The section of the grid by the plane n . p + d = 0, coloured by the mean
// of each edge's values or, with pot_colour, by the potential at the crossing.
void marchingCube_plane(ValueGrid& g, double nx, double ny, double nz, double d, int mode,
                        const SurfaceOut& o, int interpol, int pot_colour, float alpha);

// The offset d of the plane with this normal at slider position
// plane_level (0 .. 1): 1.5 E (plane_level - 0.5), E the grid's extent
// along the axis nearest the normal, or its diagonal.
double plane_offset(const ValueGrid& g, const float normal[3], double plane_level);

// What one drawing of a selection walks: the style's primitive, lighting
// (1 on, 0 off, -1 left as it is) and alpha, then up to two walks, each with
// its level, colour and potential colouring, or the plane section.
struct SurfaceWalk {
  double level;
  double rgba[4];
  int pot_colour;
};
struct SurfacePlan {
  int mode = kPrimLineLoop;
  int lighting = -1;
  float alpha = 1.0f;
  int n_walks = 0;
  SurfaceWalk walks[2] = {};
  int plane = 0;
};
// sel: an orbital 0 .. n_orbitals - 1, kSelDensity or kSelSpin (others: nothing).
SurfacePlan plan_surface(int sel, int style, int n_orbitals, double iso_level,
                         int potential_shown, int sur_plane);

// The rainbow index of a value over a range: t in 0 .. 6, 3 for a zero range.
double scale_position(double value, double min, double range);

}  // namespace orvane
