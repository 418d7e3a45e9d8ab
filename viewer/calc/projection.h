// Projection matrices of the view: jittered frusta for antialiasing and the
// off-axis frustum of one stereo eye. Each routine writes the matrix the GL
// calls would build, 16 doubles in column order (glLoadMatrixd's layout), so
// the drawing layer loads it and tests read it without a context. The
// viewport width and height are in pixels.
#pragma once

namespace orvane {

// glFrustum's matrix.
void frustum_matrix(double l, double r, double b, double t, double n, double f, double* m);
// The frustum shifted by (pixdx, pixdy) pixels of a w x h viewport.
void jittered_frustum(double l, double r, double b, double t, double n, double f,
                      double pixdx, double pixdy, int w, int h, double* m);
// gluPerspective's frustum, shifted as above.
void jittered_perspective(double fovy, double aspect, double n, double f, double pixdx,
                          double pixdy, int w, int h, double* m);
// One eye converging at distance focus: the frustum times the translation
// (-eye, 0, 0).
void stereo_persp(float fovy, float aspect, float n, float f, float focus, float eye,
                  double* m);
// stereo_persp with the jitter shift of jittered_frustum added.
void stereo_jittered_persp(float fovy, float aspect, float n, float f, float focus, float eye,
                           double pixdx, double pixdy, int w, int h, double* m);
// The frustum whose window (l, r, b, t) lies at depth z (none when z is 0).
void frustum_z(float l, float r, float b, float t, float n, float f, float z, double* m);

}  // namespace orvane
