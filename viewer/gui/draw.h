// Drawing of a molecule area with the fixed-function pipeline; every routine
// needs only a current GL context (compatibility profile). Positions in bohr.
#pragma once
#include "viewer/core/model.h"

namespace orvane {

struct ViewState {
  float quat[4] = {0, 0, 0, 1};
  float dist = 25.0f;
  float pan[3] = {0, 0, 0};  // the view centre of the builder's view and the zooms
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
// NICS points).
void draw_molecule(Model* m, unsigned render_mode, double eye_dist);
void draw_dipolem(const Model& m);
void draw_long_axis(const Model& m);
void draw_axes(const Model& m);
void draw_viewer_labels(const Model& m);
void draw_selection_info(const Model& m);

// A frame of w x h pixels: clear, projection, camera, scene, overlays. With
// antialias the four jittered frames are summed in a float framebuffer and
// copied into the framebuffer bound on entry.
void draw_frame(Model& m, const ViewState& v, int w, int h, bool antialias);

// The pick name under window pixel (x, y), y from the top; -1 for none.
int pick_at(Model& m, const ViewState& v, int w, int h, int x, int y);

}  // namespace orvane
