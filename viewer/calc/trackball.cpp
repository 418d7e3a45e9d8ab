/*
 * Turns a pointer drag into a rotation quaternion, chains such quaternions and expands them into
 * matrices. trackball lifts both pointer positions onto a curved surface, takes the axis from
 * their cross product and the angle from their distance, and leaves the rest to axis_to_quat.
 * add_quats then joins rotations, and build_rotmatrix makes the matrix. The call counter is shared
 * by all quaternions in the process, so calls of add_quats must not overlap between threads.
 */
#include "viewer/calc/trackball.h"

#include <cmath>

namespace orvane {

namespace {

int g_count = 0;

// The ball of radius 0.6 inside r / sqrt(2), the sheet r^2 / 2 / d outside.
float project_to_ball(float x, float y) {
  const float d = std::sqrt(x * x + y * y);
  // Both branches give 0.4243 at the limit, so the height has no jump there. The division below
  // never sees d = 0, since small d returns here.
  if (d < 0.42426408557066797f) return std::sqrt(0.36f - d * d);
  return 0.18f / d;
}

}  // namespace

void vzero(float* v) { v[0] = v[1] = v[2] = 0.0f; }
void vset(float* v, float x, float y, float z) { v[0] = x; v[1] = y; v[2] = z; }
void vsub(const float* a, const float* b, float* out) {
  for (int i = 0; i < 3; ++i) out[i] = a[i] - b[i];
}
void vcopy(const float* src, float* dst) {
  for (int i = 0; i < 3; ++i) dst[i] = src[i];
}
void vcross(const float* a, const float* b, float* out) {
  const float t[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                      a[0] * b[1] - a[1] * b[0]};
  vcopy(t, out);
}
float vlength(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
void vscale(float* v, float f) {
  for (int i = 0; i < 3; ++i) v[i] *= f;
}
// The vector must not have zero length: the division would turn it into NaN.
void vnormal(float* v) { vscale(v, 1.0f / vlength(v)); }
float vdot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
void vadd(const float* a, const float* b, float* out) {
  for (int i = 0; i < 3; ++i) out[i] = a[i] + b[i];
}

void axis_to_quat(float* axis, float phi, float* q) {
  vnormal(axis);
  vcopy(axis, q);
  vscale(q, std::sin(phi / 2.0f));
  q[3] = std::cos(phi / 2.0f);
}

void trackball(float* q, float p1x, float p1y, float p2x, float p2y) {
  // Equal points have a zero cross product and so no axis to normalise; they yield the identity
  // instead.
  if (p1x == p2x && p1y == p2y) {
    vzero(q);
    q[3] = 1.0f;
    return;
  }
  float p1[3], p2[3], a[3], d[3];
  vset(p1, p1x, p1y, project_to_ball(p1x, p1y));
  vset(p2, p2x, p2y, project_to_ball(p2x, p2y));
  vcross(p2, p1, a);
  vsub(p1, p2, d);
  float t = vlength(d) / kTrackballRadius;
  // Points far apart exceed the range of asin: from x -0.9 to 0.9 the ratio is 3, which is cut to
  // 1 and gives a half turn.
  if (t > 1.0f) t = 1.0f;
  if (t < -1.0f) t = -1.0f;
  axis_to_quat(a, 2.0f * std::asin(t), q);
}

void add_quats(const float* q1, const float* q2, float* dest) {
  float t1[3], t2[3], t3[3], tf[4];
  vcopy(q1, t1);
  vscale(t1, q2[3]);
  vcopy(q2, t2);
  vscale(t2, q1[3]);
  vcross(q2, q1, t3);
  vadd(t1, t2, tf);
  vadd(t3, tf, tf);
  tf[3] = q1[3] * q2[3] - vdot(q1, q2);
  // The result is built in tf first, because dest may be one of the inputs.
  for (int i = 0; i < 4; ++i) dest[i] = tf[i];
  if (++g_count >= kRenormCount) {
    g_count = 0;
    const float mag = dest[0] * dest[0] + dest[1] * dest[1] + dest[2] * dest[2] + dest[3] * dest[3];
    for (int i = 0; i < 4; ++i) dest[i] /= mag;
  }
}

// Expects a unit quaternion. For a quarter turn about z, z and w are both 0.7071, so m[0] is 0 and
// m[1] is -1.
void build_rotmatrix(float* m, const float* q) {
  const float x = q[0], y = q[1], z = q[2], w = q[3];
  const float v[16] = {1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y - z * w),
                       2.0f * (z * x + y * w),        0.0f,
                       2.0f * (x * y + z * w),        1.0f - 2.0f * (z * z + x * x),
                       2.0f * (y * z - x * w),        0.0f,
                       2.0f * (z * x - y * w),        2.0f * (y * z + x * w),
                       1.0f - 2.0f * (y * y + x * x), 0.0f,
                       0.0f, 0.0f, 0.0f, 1.0f};
  for (int i = 0; i < 16; ++i) m[i] = v[i];
}

void reset_rotmatrix(float* m) {
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

int quat_add_count() { return g_count; }

}  // namespace orvane
