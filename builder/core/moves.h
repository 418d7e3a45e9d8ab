// Elementary coordinate changes of the builder molecule (moving, rotating
// and centring the selection or the model) and the view changes that leave
// coordinates alone (fitting, zooming onto a box, facing an axis).
// Coordinates in bohr; angles in radians unless said.
#pragma once
#include "builder/core/state.h"
#include "viewer/core/model.h"

namespace orvane {

// The builder's view of its molecule: orientation quaternion (x, y, z, w),
// eye distance and the point shown at the middle; perspective angle in
// whole degrees; the eye distance of the last fit, from which the fog is
// scaled. The view matrix is translate(-zoom along z), the matrix of quat,
// translate(-center).
struct BuilderView {
  float quat[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float zoom = 25.0f;
  float center[3] = {0.0f, 0.0f, 0.0f};
  int fov = 45;
  float fit_dist = 25.0f;
};

// The fog density per bohr at the builder's start (the graphics set-up's)
// and as the view draws it: scaled as the viewer scales it from the fit.
inline constexpr float kBuilderFogDensity = 0.01f;
double builder_fog_density(const BuilderView& v);
// The far clipping plane: 500 bohr, or beyond the molecule's box as the
// viewer's far plane (its box_min/box_max).
double builder_far_plane(const BuilderView& v, const Molecule& m);

// Every selected atom moves by -delta.
void move_selection(BModel& m, BuildState& s, const double* delta);
// The selection moves by the atom's offset from the point.
void move_selection_to(BModel& m, BuildState& s, int atom, const double* point);
// The selection turns right-handed by `angle` about the axis (normalised in
// place) through the origin point.
void rotate_selection(BModel& m, BuildState& s, double* axis, const double* origin, double angle);
// About the rotation bond, first atom to second; nothing without one.
void rotate_about_bond(BModel& m, BuildState& s, double angle);
// The selection turns about screen axes through orient_atom (nothing
// without one): with `z` by angle1 about up x right; else by angle1 about
// the screen's right and then angle2 about its up direction, both taken in
// model space from the view's rotation.
void reorient(BModel& m, BuildState& s, const BuilderView& v, double angle1, double angle2, bool z);

enum CenterMethod { kCenterGeometry = 0, kCenterMass = 1, kCenterCharge = 2 };
// Mode 0: the whole model to its centre; 1: the selection to its own centre
// (its own weights); 2: the first info atom to the origin. `method` weighs
// modes 0 and 1 (geometry, element mass, atomic number); `corners` (the
// drawing plane's four, or none) move with the atoms.
void center_model(BModel& m, BuildState& s, int mode, int method, double (*corners)[3]);

// The viewer's fit (viewer/calc/scene.h): the view centred on the atoms'
// widened box and the eye distance that shows all of it; fit_dist follows.
void zoom_out(BuilderView& v, const Molecule& m);
// The middle of the box c1..c2 at the centre, its x extent filling the view.
void zoom_in(BuilderView& v, const float* c1, const float* c2);
// quat := rotation by `degrees` about the axis (taken as unit).
void rotate_to(BuilderView& v, const double* axis, float degrees);
// Axis 0 (Z) no turn, 1 (Y) 90 degrees about x, 2 (X) 270 degrees about y;
// then zoom_out.
void face_front(BuilderView& v, const Molecule& m, int face_front_axis);

}  // namespace orvane
