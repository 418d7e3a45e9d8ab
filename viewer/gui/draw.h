// Drawing of a molecule area with the fixed-function pipeline; every routine
// needs only a current GL context (compatibility profile). Positions in bohr.
#pragma once
#include <functional>

#include "viewer/core/model.h"

namespace orvane {

struct ViewState {
  float quat[4] = {0, 0, 0, 1};
  float dist = 25.0f;
  float pan[3] = {0, 0, 0};  // the view centre of the builder's view and the zooms
  double centre[3] = {0, 0, 0};  // the world point the view turns about
  float fit_dist = 25.0f;        // the distance fitted to the molecule (fog, zoom)
};

// One glutInit with a dummy argument list, for the bitmap fonts.
void init_fonts();

void initgl(float fog_density, const float* bg);
void initgl_graphs();

// Cylinders from p1 to p2 (GLU quadric per call).
void draw_cylinder(const double* p1, const double* p2, float radius, int slices);
void draw_wire_cylinder(const double* p1, const double* p2, float radius, int slices);
void draw_ncylinders(const double* p1, const double* p2, float radius, int n, const float* ca,
                     const float* cb, int slices);
void draw_sparse_ncylinders(const double* p1, const double* p2, float radius, int n,
                            const float* ca, const float* cb, int slices);

// The whole scene; render_mode GL_RENDER or GL_SELECT (names: atoms, bonds,
// NICS points). The eye (for the detail by distance) is read from the
// model-view matrix; eye_dist is the camera distance it was set with.
void draw_molecule(Model* m, unsigned render_mode, double eye_dist);
void draw_dipolem(const Model& m);
void draw_long_axis(const Model& m);
void draw_axes(const Model& m);
void draw_viewer_labels(const Model& m);
void draw_selection_info(const Model& m);

// A frame of w x h pixels: clear, projection, camera, scene, overlays. The
// camera looks at v.centre from v.dist; the far plane lies beyond the box,
// and the fog density is scaled to v.fit_dist. With antialias the four
// jittered frames are summed in a float framebuffer and copied into the
// framebuffer bound on entry.
void draw_frame(Model& m, const ViewState& v, int w, int h, bool antialias);

// A stereo pair: for each eye (0 left, offset -eye_separation; 1 right)
// select_eye picks the buffer, then the eye's off-axis frame is drawn.
// GtkGLArea has no stereo buffers; the viewer never reaches this with a
// window and tests draw the eyes offscreen.
void draw_stereo_frame(Model& m, const ViewState& v, int w, int h, float eye_separation,
                       const std::function<void(int eye)>& select_eye);

// The world point under window (x, y) (y from the bottom) in the plane
// through the origin parallel to the screen, by the current matrices; the
// third value is not read.
void get_world_coords_auto(double x, double y, double unused, double* wx, double* wy, double* wz);

// Solid tori in the current colour: in the plane of up and right, and in the
// plane across up.
void draw_torus_around(const double* centre, double tube, double ring, int sides, int rings,
                       const double* up, const double* right);
void draw_torus_horizontal(const double* centre, double tube, double ring, int sides, int rings,
                           const double* up);

// The pick ray of the last click, read by the surface code: the unit
// direction from the near to the far plane under window (x, y), and the
// point under the pointer in the plane through the view centre moved back
// by dist along the ray. Set from the current matrices and viewport; y from
// the top of a viewport h pixels high.
struct PickRay {
  double ray[3] = {0, 0, -1};
  double point[3] = {0, 0, 0};
};
PickRay& last_pick_ray();
void set_pick_ray(int x, int y, int h, double dist, const double* centre);

// The pick name under window pixel (x, y), y from the top; -1 for none.
int pick_at(Model& m, const ViewState& v, int w, int h, int x, int y);

}  // namespace orvane
