// The virtual trackball: single-precision vectors (x, y, z) and quaternions
// (x, y, z, w; scalar last). Pointer positions in normalised window
// coordinates, -1..1 from left to right and from bottom to top. Matrices are
// 16 floats in column order, as glMultMatrixf reads them.
#pragma once

namespace orvane {

inline constexpr float kTrackballRadius = 0.6f;
inline constexpr int kRenormCount = 98;  // add_quats calls per renormalisation

void vzero(float* v);
void vset(float* v, float x, float y, float z);
void vsub(const float* a, const float* b, float* out);
void vcopy(const float* src, float* dst);
void vcross(const float* a, const float* b, float* out);  // out may be a or b
float vlength(const float* v);
void vscale(float* v, float f);
void vnormal(float* v);
float vdot(const float* a, const float* b);
void vadd(const float* a, const float* b, float* out);

// Normalises axis in place; q = (axis sin(phi/2), cos(phi/2)).
void axis_to_quat(float* axis, float phi, float* q);
// The rotation taking the ball point under p1 to the one under p2.
void trackball(float* q, float p1x, float p1y, float p2x, float p2y);
// dest = q2 q1 (dest may be q2); every 98th call of the process divides the
// result by its squared length.
void add_quats(const float* q1, const float* q2, float* dest);
void build_rotmatrix(float* m, const float* q);
void reset_rotmatrix(float* m);

// Calls of add_quats since the last renormalisation (process-wide).
int quat_add_count();

}  // namespace orvane
