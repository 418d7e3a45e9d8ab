#include <gtest/gtest.h>

#include <cmath>

#include "viewer/calc/projection.h"

namespace orvane {
namespace {

// gluPerspective's matrix in closed form.
void perspective(double fovy, double aspect, double n, double f, double* m) {
  const double c = 1.0 / std::tan(fovy * M_PI / 360.0);
  for (int i = 0; i < 16; ++i) m[i] = 0.0;
  m[0] = c / aspect;
  m[5] = c;
  m[10] = (f + n) / (n - f);
  m[11] = -1.0;
  m[14] = 2.0 * f * n / (n - f);
}

// x of a clip-space point over w: the normalised device coordinate.
double ndc_x(const double* m, double x, double y, double z) {
  const double cx = m[0] * x + m[4] * y + m[8] * z + m[12];
  const double cw = m[3] * x + m[7] * y + m[11] * z + m[15];
  return cx / cw;
}

TEST(Projection, ZeroJitterIsPerspective) {
  for (double fovy : {10.0, 45.0, 90.0}) {
    double a[16], b[16];
    jittered_perspective(fovy, 878.0 / 500.0, 1.0, 500.0, 0.0, 0.0, 878, 500, a);
    perspective(fovy, 878.0 / 500.0, 1.0, 500.0, b);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], 1e-12 * (1 + std::fabs(b[i]))) << i;
  }
}

TEST(Projection, OnePixelJitterMovesImageOnePixel) {
  const int w = 400, h = 300;
  double a[16], b[16];
  jittered_perspective(45.0, double(w) / h, 1.0, 500.0, 0.0, 0.0, w, h, a);
  jittered_perspective(45.0, double(w) / h, 1.0, 500.0, 1.0, 0.0, w, h, b);
  for (double z : {-2.0, -30.0}) {
    const double shift = (ndc_x(b, 0.5, 0.2, z) - ndc_x(a, 0.5, 0.2, z)) * w / 2.0;
    EXPECT_NEAR(shift, 1.0, 1e-9) << z;  // one pixel toward +x
  }
}

TEST(Projection, StereoEyes) {
  const float fovy = 45.0f, aspect = 1.5f, focus = 30.0f;
  double centre[16], b[16];
  stereo_persp(fovy, aspect, 1.0f, 500.0f, focus, 0.0f, centre);
  perspective(fovy, aspect, 1.0, 500.0, b);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(centre[i], b[i], 2e-6 * (1 + std::fabs(b[i]))) << i;

  double left[16], right[16];
  stereo_persp(fovy, aspect, 1.0f, 500.0f, focus, -0.08f, left);
  stereo_persp(fovy, aspect, 1.0f, 500.0f, focus, 0.08f, right);
  // mirror images about the view axis: (x, y, z) -> (-x, y, z) swaps the eyes
  for (double x : {-1.0, 0.3, 2.0}) {
    EXPECT_NEAR(ndc_x(left, x, 0.1, -10.0), -ndc_x(right, -x, 0.1, -10.0), 1e-6);
  }
  // both eyes see a point of the focal plane on the axis at the centre
  EXPECT_NEAR(ndc_x(left, 0.0, 0.0, -focus), 0.0, 1e-6);
  EXPECT_NEAR(ndc_x(right, 0.0, 0.0, -focus), 0.0, 1e-6);
}

TEST(Projection, JitteredStereoAndFrustumZ) {
  double a[16], b[16];
  stereo_persp(45.0f, 1.0f, 1.0f, 500.0f, 30.0f, 0.08f, a);
  stereo_jittered_persp(45.0f, 1.0f, 1.0f, 500.0f, 30.0f, 0.08f, 0.0, 0.0, 300, 300, b);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], 1e-12) << i;
  stereo_jittered_persp(45.0f, 1.0f, 1.0f, 500.0f, 30.0f, 0.08f, 1.0, 0.0, 300, 300, b);
  const double shift = (ndc_x(b, 0.2, 0.0, -5.0) - ndc_x(a, 0.2, 0.0, -5.0)) * 300 / 2.0;
  EXPECT_NEAR(shift, 1.0, 1e-6);
  // a window of half size 2 at depth 4 is the window 0.5 at the near plane 1
  double z[16], f[16];
  frustum_z(-2, 2, -2, 2, 1, 100, 4, z);
  frustum_matrix(-0.5, 0.5, -0.5, 0.5, 1, 100, f);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(z[i], f[i], 1e-9) << i;
}

}  // namespace
}  // namespace orvane
