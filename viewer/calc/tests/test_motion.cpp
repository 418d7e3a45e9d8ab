/*
 * Checks the arithmetic of motion in the viewer: when a mouse flick starts a spin, how far each
 * timer step turns, which frames a zoom runs through, and also cursor choice and toolbar
 * placement. The functions take plain numbers or a display block and return results, so no window
 * or timer is needed. Quaternions keep the vector part first and the scalar last, so {0, 0, 0, 1}
 * is no turn.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "viewer/calc/motion.h"
#include "viewer/calc/trackball.h"

namespace orvane {
namespace {

TEST(Flick, SameSecondFarEnoughAndNoSpin) {
  struct Case {
    long rs, ru, ns, nu;
    int rx, ry, x, y;
    bool spinning, starts;
  };
  // Time and distance limits are both strict. An offset of (120, 160) is exactly 200 and too
  // short, while (121, 160) is about 200.6 and enough. The pair across a second boundary is only
  // 70000 us apart and is still refused.
  const Case cases[] = {
      {5, 100, 5, 90000, 0, 0, 201, 0, false, true},
      {5, 100, 5, 100099, 0, 0, 300, 0, false, true},     // 99999 us after
      {5, 100, 5, 100100, 0, 0, 300, 0, false, false},    // 100000 us after
      {5, 950000, 6, 20000, 0, 0, 300, 0, false, false},  // the next second
      {5, 0, 5, 1000, 10, 10, 10 + 120, 10 + 160, false, false},  // exactly 200
      {5, 0, 5, 1000, 10, 10, 10 + 121, 10 + 160, false, true},
      {5, 0, 5, 1000, 0, 0, 500, 0, true, false},  // a spin runs
  };
  for (const Case& c : cases)
    EXPECT_EQ(flick_starts(c.rs, c.ru, c.ns, c.nu, c.rx, c.ry, c.x, c.y, c.spinning), c.starts)
        << c.ns << " " << c.nu << " " << c.x << "," << c.y;
}

TEST(Spin, TimerAndAngles) {
  // Whole-number division: 50 / 11 is 4, so the interval is 5. The added 1 keeps it above zero at
  // speed 99, where 50 / 100 gives 0.
  EXPECT_EQ(free_spin_interval(10), 50 / 11 + 1);
  EXPECT_EQ(free_spin_interval(0), 51);
  EXPECT_EQ(free_spin_interval(99), 1);
  EXPECT_FLOAT_EQ(free_spin_angle(16), 0.004f);
}

// The rotation angle of a unit quaternion (from its vector part: small
// angles are lost in the scalar part's float).
double angle_of(const float* q) {
  return 2.0 * std::asin(std::sqrt(double(q[0]) * q[0] + double(q[1]) * q[1] + double(q[2]) * q[2]));
}

TEST(Spin, StepsAboutTheSetAxes) {
  DispBlock d;
  float q[4] = {0, 0, 0, 1};
  // With no spin switched on the step reports false and leaves the quaternion alone.
  EXPECT_FALSE(spin_step(d, 10, q));
  EXPECT_EQ(q[3], 1.0f);
  d.spin_x = 1;
  d.spin_axis_step[0] = 0.1f;
  ASSERT_TRUE(spin_step(d, 10, q));
  // A quaternion holds half the angle, so a step of 0.1 shows as sin 0.05 and cos 0.05.
  EXPECT_NEAR(q[0], std::sin(0.05), 1e-6);
  EXPECT_NEAR(q[3], std::cos(0.05), 1e-6);
  EXPECT_NEAR(q[1], 0.0, 1e-7);
  // x then y: the product of the two turns
  float r[4] = {0, 0, 0, 1};
  d.spin_y = 1;
  d.spin_axis_step[1] = 0.2f;
  ASSERT_TRUE(spin_step(d, 10, r));
  const double cx = std::cos(0.05), sx = std::sin(0.05), cy = std::cos(0.1), sy = std::sin(0.1);
  EXPECT_NEAR(r[0], sx * cy, 1e-6);
  EXPECT_NEAR(r[1], cx * sy, 1e-6);
  // The sign of this component fixes the order of the two turns; multiplied the other way round it
  // would be negative.
  EXPECT_NEAR(r[2], sx * sy, 1e-6);
  EXPECT_NEAR(r[3], cx * cy, 1e-6);
  // the free spin turns about the vector part of spin_quat by 0.001 sqrt(speed)
  DispBlock f;
  f.spin_free = 1;
  f.spin_quat[0] = 0.0f;
  f.spin_quat[1] = 0.0f;
  // Only the direction of the vector part counts, as this quaternion isn't of unit length. Speed
  // 25 gives 0.001 * 5 = 0.005.
  f.spin_quat[2] = 0.3f;
  f.spin_quat[3] = 0.9f;
  float s[4] = {0, 0, 0, 1};
  ASSERT_TRUE(spin_step(f, 25, s));
  EXPECT_NEAR(angle_of(s), 0.005, 1e-6);
  EXPECT_NEAR(s[0], 0.0, 1e-7);
  EXPECT_GT(s[2], 0.0f);
}

double cot_deg(double deg) { return 1.0 / std::tan(deg * M_PI / 180.0); }

TEST(ZoomAnimation, ZoomIntoABox) {
  struct Case {
    float pan[3], dist, lower[3], upper[3];
    std::size_t pan_steps, dist_steps;
  };
  // The pan frames come first, then the distance frames. The target distance is half the box width
  // times cot 22, plus 5: about 7.48 for both boxes. Half of the angle 45 is taken as 22, as in
  // whole-number division.
  const Case cases[] = {
      // centre 12 units away: 50 pan steps; dz = 2*0.5*cot 22 + 5 - 30 <= -10: 50 steps
      {{0, 0, 0}, 30.0f, {11, -1, -1}, {13, 1, 1}, 50, 50},
      // centre 3 units away: 10 steps; dz small: 20 steps
      {{0, 0, 0}, 8.0f, {2, -1, -1}, {4, 1, 1}, 10, 20},
  };
  for (const Case& c : cases) {
    const auto f = zoom_in_frames(c.pan, c.dist, c.lower, c.upper, 45);
    ASSERT_EQ(f.size(), c.pan_steps + c.dist_steps);
    // The last pan frame has reached the centre of the box while the distance is still the
    // starting one.
    const ZoomFrame& p = f[c.pan_steps - 1];
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(p.pan[k], 0.5 * (c.lower[k] + c.upper[k]), 1e-4);
    EXPECT_EQ(p.dist, c.dist);
    const double target = (c.upper[0] - c.lower[0]) * 0.5 * cot_deg(22) + 5.0;
    EXPECT_NEAR(f.back().dist, target, 1e-3);
    // Pan steps are equal: 12 / 50 = 0.24 for the first box, 3 / 10 = 0.3 for the second.
    EXPECT_NEAR(f[0].pan[0], 0.5 * (c.lower[0] + c.upper[0]) / double(c.pan_steps), 1e-5);
  }
}

TEST(ZoomAnimation, ZoomOutAndPanHome) {
  struct Case {
    float pan[3], dist;
    double box_min[3], box_max[3];
    int zoom;
    std::size_t dist_steps, pan_steps;
    double target;
  };
  // The largest absolute coordinate of the box sets the target: 10 * cot 22 + 5 is about 29.75.
  // The small box would give about 7.48 and is raised to 25.
  const double r = 10.0;
  const Case cases[] = {
      // a large zoom out takes 20 steps; pan 12 away takes 50
      {{12, 0, 0}, 5.0f, {-2, -3, -1}, {r, 1, 1}, 45, 20, 50, r * cot_deg(22) + 5.0},
      // far beyond the target: 50 steps towards it (closer)
      {{1, 1, 0}, 100.0f, {-2, -3, -1}, {r, 1, 1}, 45, 50, 10, r * cot_deg(22) + 5.0},
      // a small box: at least 25
      {{0, 0, 0}, 20.0f, {-1, -1, -1}, {1, 1, 1}, 45, 50, 10, 25.0},
      // perspective angle 1: half angle 0.5 degree
      {{0, 0, 0}, 20.0f, {-1, -1, -1}, {1, 1, 1}, 1, 20, 10, cot_deg(0.5) + 5.0},
  };
  for (const Case& c : cases) {
    // Here the order is reversed, distance first and pan home after it. A pan that is already zero
    // still takes its 10 frames.
    const auto f = zoom_out_frames(c.pan, c.dist, c.box_min, c.box_max, c.zoom);
    ASSERT_EQ(f.size(), c.dist_steps + c.pan_steps);
    // The tolerance grows with the target, which reaches about 119.6 at angle 1.
    EXPECT_NEAR(f[c.dist_steps - 1].dist, c.target, 1e-3 * c.target);
    EXPECT_EQ(f[c.dist_steps - 1].pan[0], c.pan[0]);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(f.back().pan[k], 0.0, 1e-5);
  }
}

TEST(Cursor, ShapesAndSlots) {
  using C = CursorShape;
  const struct {
    int action;
    C shape;
  } shapes[] = {{0, C::left_ptr},   {1, C::zoom},       {22, C::zoom},      {2, C::question_arrow},
                {3, C::plus_i},     {4, C::fleur},      {5, C::crosshair},  {53, C::crosshair},
                {10, C::exchange},  {42, C::exchange},  {11, C::bond_break}, {18, C::plus_r},
                {29, C::plus_no},   {31, C::plus_c},    {32, C::plus_a},    {35, C::circle},
                {12, C::none},      {25, C::none},      {55, C::none},      {56, C::left_ptr},
                {100, C::left_ptr}, {-1, C::left_ptr}};
  // Actions outside the known ones, such as -1, 56 and 100, fall back to the arrow.
  for (const auto& s : shapes) EXPECT_EQ(cursor_shape(s.action), s.shape) << s.action;
  const struct {
    int mode, current, event, slot;
  } slots[] = {{-10, 7, 9, 0}, {-4, 7, 9, 4}, {0, 7, 9, 7}, {1, 7, 9, 7},
               {2, 7, 9, 9},   {2, 7, 100, 0}, {-60, 7, 9, 0}, {1, -3, 9, 0}};
  // Mode -4 names slot 4 directly, 0 and 1 keep the current slot and 2 takes the event's. Values
  // out of range, such as mode -60, event 100 or current -3, end in slot 0.
  for (const auto& s : slots)
    EXPECT_EQ(cursor_slot(s.mode, s.current, s.event), s.slot) << s.mode << " " << s.event;
}

TEST(LowerToolbar, MovesWhenTheWidthCrossesTheThreshold) {
  // The two widths lie on either side of the threshold between 1157 and 1158; growing past it
  // gives 1, shrinking below it 2, and staying on one side 0.
  EXPECT_EQ(lower_toolbar_move(1157, 1158), 1);
  EXPECT_EQ(lower_toolbar_move(1158, 1157), 2);
  EXPECT_EQ(lower_toolbar_move(1000, 1028), 0);
  EXPECT_EQ(lower_toolbar_move(1300, 1200), 0);
}

}  // namespace
}  // namespace orvane
