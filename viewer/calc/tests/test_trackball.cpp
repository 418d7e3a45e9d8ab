#include <gtest/gtest.h>

#include <cmath>

#include "viewer/calc/trackball.h"

namespace orvane {
namespace {

TEST(Trackball, ZeroDragIsIdentity) {
  float q[4] = {9, 9, 9, 9};
  trackball(q, 0.25f, -0.5f, 0.25f, -0.5f);
  EXPECT_EQ(q[0], 0.0f);
  EXPECT_EQ(q[1], 0.0f);
  EXPECT_EQ(q[2], 0.0f);
  EXPECT_EQ(q[3], 1.0f);
}

// Rotation angle and axis of the quaternion against the ball points by hand.
TEST(Trackball, DragsOnSphereAndSheet) {
  struct Case {
    float x1, y1, x2, y2;
    double z1, z2;  // heights of the two points on the ball
  };
  const double sheet = 0.18 / 0.5;
  const Case cases[] = {
      {0.0f, 0.0f, 0.3f, 0.0f, 0.6, std::sqrt(0.27)},
      {0.0f, 0.0f, 0.0f, 0.5f, 0.6, sheet},
      {-0.1f, 0.2f, 0.2f, -0.1f, std::sqrt(0.36 - 0.05), std::sqrt(0.36 - 0.05)},
      {-0.9f, 0.0f, 0.9f, 0.0f, 0.2, 0.2},  // |P1 - P2| > 0.6: half turn
  };
  for (const Case& c : cases) {
    float q[4];
    trackball(q, c.x1, c.y1, c.x2, c.y2);
    const double p1[3] = {c.x1, c.y1, c.z1}, p2[3] = {c.x2, c.y2, c.z2};
    const double d = std::sqrt((p1[0] - p2[0]) * (p1[0] - p2[0]) +
                               (p1[1] - p2[1]) * (p1[1] - p2[1]) +
                               (p1[2] - p2[2]) * (p1[2] - p2[2]));
    const double t = std::min(1.0, d / 0.6);
    const double phi = 2.0 * std::asin(t);
    EXPECT_NEAR(q[3], std::cos(phi / 2), 2e-6) << c.x1 << " " << c.x2;
    // axis = P2 x P1, normalised
    double a[3] = {p2[1] * p1[2] - p2[2] * p1[1], p2[2] * p1[0] - p2[0] * p1[2],
                   p2[0] * p1[1] - p2[1] * p1[0]};
    const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(q[k], a[k] / la * std::sin(phi / 2), 2e-6);
  }
}

TEST(Trackball, BoundaryUsesSheet) {
  // At d = r / sqrt 2 both formulas give 0.42426; a drag along x from there
  // outwards and inwards keeps the rotation axis in the y-z plane.
  float q[4];
  trackball(q, 0.42426408557066797f, 0.0f, 0.42426408557066797f, 0.0f);
  EXPECT_EQ(q[3], 1.0f);
  trackball(q, 0.0f, 0.0f, 0.42426408557066797f, 0.0f);
  EXPECT_NEAR(q[0], 0.0f, 1e-7);
}

TEST(Trackball, RotationMatrices) {
  float m[16];
  const float id[4] = {0, 0, 0, 1};
  build_rotmatrix(m, id);
  float r[16];
  reset_rotmatrix(r);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], r[i]) << i;
  // quarter turn about z: column-major layout of the published matrix
  const float s = std::sin(0.25f * float(M_PI)), c = std::cos(0.25f * float(M_PI));
  const float qz[4] = {0, 0, s, c};
  build_rotmatrix(m, qz);
  const float expect[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], expect[i], 1e-6) << i;
}

TEST(Trackball, ProductAndRenormalisation) {
  // Two quarter turns about z make a half turn.
  const float s = std::sin(0.25f * float(M_PI)), c = std::cos(0.25f * float(M_PI));
  const float qz[4] = {0, 0, s, c};
  float o[4] = {0, 0, 0, 1};
  // bring the process-wide counter to 0 with unit quaternions (unchanged)
  while (quat_add_count() != 0) add_quats(o, o, o);
  add_quats(qz, qz, o);
  EXPECT_NEAR(o[2], 1.0f, 1e-6);
  EXPECT_NEAR(o[3], 0.0f, 1e-6);
  // 97 further products of a non-unit quaternion with 1: no division yet
  const float one[4] = {0, 0, 0, 1};
  float g[4] = {0, 0, 0, 2};
  for (int i = 2; i < 98; ++i) add_quats(one, g, g);
  EXPECT_EQ(quat_add_count(), 97);
  EXPECT_FLOAT_EQ(g[3], 2.0f);
  // the 98th divides by the squared length (4), not the length
  add_quats(one, g, g);
  EXPECT_EQ(quat_add_count(), 0);
  EXPECT_FLOAT_EQ(g[3], 0.5f);
}

}  // namespace
}  // namespace orvane
