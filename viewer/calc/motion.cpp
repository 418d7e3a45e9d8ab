/*
 * Computes the motion of a view as plain data and draws nothing. spin_step turns the caller's
 * quaternion in place, while the zoom functions copy the camera into a ZoomFrame, move it step by
 * step and record each state for the caller to play. The cursor and toolbar functions are lookups
 * without state.
 */
#include "viewer/calc/motion.h"

#include <algorithm>
#include <cmath>

#include "viewer/calc/scene.h"
#include "viewer/calc/trackball.h"

namespace orvane {

bool flick_starts(long release_sec, long release_usec, long now_sec, long now_usec,
                  int release_x, int release_y, int x, int y, bool spinning) {
  // Within one whole second the microseconds can be subtracted without a carry; a release at .95 s
  // and a move at .02 s of the next second is no flick.
  if (spinning || now_sec != release_sec || now_usec - release_usec > 99999) return false;
  const double dx = x - release_x, dy = y - release_y;
  return std::sqrt(dx * dx + dy * dy) > 200.0;
}

// Needs a speed of 0 or more: 0 gives 51 ms, 9 gives 6 ms, and from 51 on it stays at 1 ms.
int free_spin_interval(int spin_speed) { return 50 / (spin_speed + 1) + 1; }

float free_spin_angle(int spin_speed) {
  // Speed 4 turns 0.002 radians a step; speed 0 or less does not turn.
  return 0.001f * std::sqrt(float(std::max(spin_speed, 0)));
}

bool spin_step(const DispBlock& d, int spin_speed, float* quat) {
  if (!d.spin_x && !d.spin_y && !d.spin_z && !d.spin_free) return false;
  // Folds a turn about one axis into quat. Rotations do not commute, so the order of the calls
  // below affects the view.
  const auto turn = [quat](float x, float y, float z, float angle) {
    float axis[3] = {x, y, z}, q[4];
    axis_to_quat(axis, angle, q);
    add_quats(q, quat, quat);
  };
  if (d.spin_x) turn(1, 0, 0, d.spin_axis_step[0]);
  if (d.spin_y) turn(0, 1, 0, d.spin_axis_step[1]);
  if (d.spin_z) turn(0, 0, 1, d.spin_axis_step[2]);
  if (d.spin_free) {
    // A zero vector gives no axis to turn about and is skipped; the result is still true, so the
    // timer goes on. The angle comes from spin_speed, not from a[3].
    const float* a = d.spin_quat;
    if (a[0] != 0.0f || a[1] != 0.0f || a[2] != 0.0f)
      turn(a[0], a[1], a[2], free_spin_angle(spin_speed));
  }
  return true;
}

namespace {

// Cotangent of the half angle: zoom halved in integer arithmetic, at least
// half a degree.
double cot_half(int zoom) {
  // A zoom of 45 uses 22 degrees; 0 and 1 use 0.5, which keeps the sine off zero.
  const double h = std::max(double(zoom / 2), 0.5) * 0.017453292519943295;
  return std::cos(h) / std::sin(h);
}

// Moves the centre to c1 in equal steps, 50 for a distance of 10 or more and 10 otherwise: 20
// units take 50 steps of 0.4. f is left at the end position, where the next phase starts.
void pan_to(std::vector<ZoomFrame>& out, ZoomFrame& f, const float* c1) {
  double d2 = 0.0;
  for (int k = 0; k < 3; ++k) d2 += double(c1[k] - f.pan[k]) * double(c1[k] - f.pan[k]);
  const int n = std::sqrt(d2) >= 10.0 ? 50 : 10;
  float step[3];
  for (int k = 0; k < 3; ++k) step[k] = (c1[k] - f.pan[k]) / float(n);
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < 3; ++k) f.pan[k] += step[k];
    out.push_back(f);
  }
}

void move_dist(std::vector<ZoomFrame>& out, ZoomFrame& f, float dz, int m) {
  for (int i = 0; i < m; ++i) {
    f.dist += dz / float(m);
    out.push_back(f);
  }
}

}  // namespace

std::vector<ZoomFrame> zoom_in_frames(const float* pan, float dist, const float* lower,
                                      const float* upper, int zoom) {
  std::vector<ZoomFrame> out;
  ZoomFrame f{{pan[0], pan[1], pan[2]}, dist};
  float c1[3];
  for (int k = 0; k < 3; ++k) c1[k] = lower[k] + 0.5f * (upper[k] - lower[k]);
  pan_to(out, f, c1);
  // The distance at which half the box's x width fills the half angle, plus 5. A width of 20 at
  // zoom 90 gives 10 * 1 + 5 = 15.
  const float dz = float((upper[0] - lower[0]) * 0.5 * cot_half(zoom) + 5.0) - f.dist;
  move_dist(out, f, dz, dz <= -10.0f ? 50 : 20);
  return out;
}

std::vector<ZoomFrame> zoom_out_frames(const float* pan, float dist, const double* box_min,
                                       const double* box_max, int zoom) {
  std::vector<ZoomFrame> out;
  ZoomFrame f{{pan[0], pan[1], pan[2]}, dist};
  // Here the distance changes first and the centre moves afterwards, the reverse of the zoom in.
  const double t = zoom_out_distance(box_min, box_max, zoom);
  const float dz = float(t) - f.dist;
  move_dist(out, f, dz, dz <= 10.0f ? 50 : 20);
  const float origin[3] = {0, 0, 0};
  pan_to(out, f, origin);
  return out;
}

CursorShape cursor_shape(int action) {
  using C = CursorShape;
  switch (action) {
    case 0: return C::left_ptr;
    case 1: case 22: return C::zoom;
    case 2: return C::question_arrow;
    case 3: return C::plus_i;
    case 4: return C::fleur;
    case 5: case 6: case 7: case 8: case 9: case 13: case 14: case 16: case 17: case 20:
    case 21: case 24: case 34: case 37: case 38: case 39: case 40: case 43: case 45: case 46:
    case 47: case 48: case 49: case 51: case 52: case 53:
      return C::crosshair;
    case 10: case 15: case 30: case 33: case 42: return C::exchange;
    case 11: return C::bond_break;
    case 18: return C::plus_r;
    case 29: return C::plus_no;
    case 31: return C::plus_c;
    case 32: return C::plus_a;
    case 35: return C::circle;
    default: break;
  }
  // A code within the slots but without a shape, such as 12, gives none; 56 or -1 gives the left
  // pointer.
  return action >= 0 && action < kCursorSlots ? C::none : C::left_ptr;
}

int cursor_slot(int mode, int current, int event_action) {
  int slot;
  // -10 has to be tested before the other negative values, which would turn it into slot 10.
  if (mode == -10) slot = 0;
  else if (mode < 0) slot = -mode;
  else if (mode == 0 || mode == 1) slot = current;
  else slot = event_action;
  return slot >= 0 && slot < kCursorSlots ? slot : 0;
}

// Reports only a crossing of the threshold: 1200 to 1100 gives 1, and a further change to 1000
// gives 0, so the toolbar is not moved twice.
int lower_toolbar_move(int width, int last_width) {
  if (width < kToolbarWidthThreshold && last_width >= kToolbarWidthThreshold) return 1;
  if (width >= kToolbarWidthThreshold && last_width < kToolbarWidthThreshold) return 2;
  return 0;
}

}  // namespace orvane
