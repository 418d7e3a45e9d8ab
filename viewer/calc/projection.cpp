/*
 * Fills a caller's array of 16 doubles with a projection matrix in column order. Every route ends
 * in frustum_matrix, which overwrites all 16 entries; the other functions prepare the window it
 * receives, by scaling it to the near plane or sliding it for jitter. The stereo functions
 * multiply in the eye translation afterwards, because it works on the finished matrix.
 */
#include "viewer/calc/projection.h"

#include <cmath>

namespace orvane {

namespace {

// m := m * translate(tx, 0, 0).
void post_translate_x(double* m, double tx) {
  // In column order m[12..15] is the last column and m[0..3] the first, so this product changes
  // the last column alone.
  for (int i = 0; i < 4; ++i) m[12 + i] += m[i] * tx;
}

// A window (l, r, b, t) given at depth z moved to the near plane n; kept
// as it is for z = 0.
void to_near_plane(float* win, float n, float z) {
  if (z == 0.0f) return;
  // Similar triangles: a window 4 wide at z = 10 is 0.4 wide at n = 1.
  const float s = n / z;
  for (int k = 0; k < 4; ++k) win[k] *= s;
}

// Window of one eye at the near plane (steps 1 to 3 of the stereo frustum).
void stereo_window(float fovy, float aspect, float n, float focus, float eye, double w[4]) {
  const float h = std::tan(fovy * 0.017453292519943295f * 0.5f) * focus;
  // The eye offset is taken off at the focus depth, before scaling, so the windows of both eyes
  // cover the same rectangle there.
  float win[4] = {-aspect * h - eye, aspect * h - eye, -h, h};
  to_near_plane(win, n, focus);
  for (int k = 0; k < 4; ++k) w[k] = win[k];
}

}  // namespace

void frustum_matrix(double l, double r, double b, double t, double n, double f, double* m) {
  for (int i = 0; i < 16; ++i) m[i] = 0.0;
  // r - l, t - b and f - n are divisors, so the two values of each pair must differ.
  m[0] = 2.0 * n / (r - l);
  m[5] = 2.0 * n / (t - b);
  m[8] = (r + l) / (r - l);
  m[9] = (t + b) / (t - b);
  m[10] = -(f + n) / (f - n);
  m[11] = -1.0;
  m[14] = -2.0 * f * n / (f - n);
}

void jittered_frustum(double l, double r, double b, double t, double n, double f,
                      double pixdx, double pixdy, int w, int h, double* m) {
  // The window moves against the shift, so the image moves with it: 8 units over 800 pixels with
  // pixdx = 0.5 give dx = -0.005.
  const double dx = -pixdx * (r - l) / w, dy = -pixdy * (t - b) / h;
  frustum_matrix(l + dx, r + dx, b + dy, t + dy, n, f, m);
}

void jittered_perspective(double fovy, double aspect, double n, double f, double pixdx,
                          double pixdy, int w, int h, double* m) {
  const double a = fovy * M_PI / 180.0 / 2.0;
  const double top = n / (std::cos(a) / std::sin(a));
  const double right = top * aspect;
  jittered_frustum(-right, right, -top, top, n, f, pixdx, pixdy, w, h, m);
}

void stereo_persp(float fovy, float aspect, float n, float f, float focus, float eye,
                  double* m) {
  double w[4];
  stereo_window(fovy, aspect, n, focus, eye, w);
  frustum_matrix(w[0], w[1], w[2], w[3], n, f, m);
  post_translate_x(m, -eye);
}

void stereo_jittered_persp(float fovy, float aspect, float n, float f, float focus, float eye,
                           double pixdx, double pixdy, int w, int h, double* m) {
  double win[4];
  stereo_window(fovy, aspect, n, focus, eye, win);
  jittered_frustum(win[0], win[1], win[2], win[3], n, f, pixdx, pixdy, w, h, m);
  post_translate_x(m, -eye);
}

void frustum_z(float l, float r, float b, float t, float n, float f, float z, double* m) {
  float win[4] = {l, r, b, t};
  to_near_plane(win, n, z);
  frustum_matrix(win[0], win[1], win[2], win[3], n, f, m);
}

}  // namespace orvane
