// The drawing plane: its square, the three snapping steps that bring a
// segment into it, and the pointer ray's point on a plane. The view and
// pick matrices are formed here from the builder's view record, as the
// drawing layer hands them to GL, so the ray maths runs without GL.
// Matrices are 16 doubles in column order; coordinates in bohr.
#pragma once
#include "builder/core/moves.h"
#include "builder/core/state.h"
#include "viewer/core/model.h"

namespace orvane {

inline constexpr double kPlaneUnset = -999999.9;  // x of an unset plane point
inline constexpr double kRayLimit = 80.0;         // bohr along the pointer ray

// Whether all three plane points are set.
bool plane_points_set(const BuildDisp& d);
// The square 8 bohr from the first point, the points shifted by the offset
// along the plane's unit normal.
void set_user_plane_points(BuildDisp& d, double offset);
// The unit normal of the three plane points.
void plane_normal(const BuildDisp& d, double* n);

// The snapping steps; the newest snap atom is snap_atoms[0] and the
// selection (its segment) moves. n is the plane's unit normal.
void snap_to_plane_first_point(BModel& m, BuildState& s, const double* n);
void snap_to_plane_second_point(BModel& m, BuildState& s, const double* n);
void snap_to_plane_third_point(BModel& m, BuildState& s, const double* n);

// gluPerspective(fov, aspect, 1, far_plane) and the model view
// translate(-zoom z) rotation(quat) translate(-center). The window draws
// and picks with builder_far_plane (moves.h).
void builder_projection(const BuilderView& v, double aspect, double* proj, double far_plane = 500.0);
void builder_modelview(const BuilderView& v, double* mv);
// The pick matrix of a w x h region centred on (x, y) of the viewport
// (x0, y0, width, height) times the projection.
void builder_pick_projection(const BuilderView& v, double aspect, double x, double y, double w,
                             double h, const int* viewport, double* proj, double far_plane = 500.0);
// gluUnProject: the world point of window (x, y) at normalised depth z;
// false for a singular matrix.
bool unproject(double x, double y, double z, const double* mv, const double* proj,
               const int* viewport, double* out);
// The point of the ray near -> far on the plane through `point` with unit
// normal n; 80 bohr along the ray when the plane is behind or parallel.
void ray_plane_point(const double* near_p, const double* far_p, const double* point,
                     const double* n, double* out);
// The world point for building under window (x, y) (y from the bottom):
// on the drawing plane when it is on, else on the screen-parallel plane
// through the dragged atom, else at the depth of the world origin.
void get_mouse_world_coords(const BModel& m, const BuildState& s, const double* mv,
                            const double* proj, const int* viewport, double x, double y,
                            double* out);

}  // namespace orvane
