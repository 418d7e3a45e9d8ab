// The builder's vector routines on the cases their definitions fix, and
// the torsions against an atan2 dihedral on random points.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "viewer/core/vectors.h"

namespace orvane {
namespace {

constexpr double O[3] = {0, 0, 0};

struct AngleCase {
  const char* what;
  double got;
  double want;
};

TEST(BuilderVectors, AnglesOfTheDefinitions) {
  const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, mx[3] = {-1, 0, 0}, x2[3] = {2, 0, 0};
  // The torsion axis runs along x from O to t3 and the first arm points to +y. Seen from t3 the
  // fourth points are (0, 1, 1), (0, -1, -1) and (0, -1, 0), so the angles are 45, 135 and 180
  // degrees.
  const double t1[3] = {0, 1, 0}, t3[3] = {1, 0, 0};
  const double d45[3] = {1, 1, 1}, d135[3] = {1, -1, -1}, d180[3] = {1, -1, 0};
  // The routines measure a full turn as 6.283185307178, about 1.6e-12 short of 2 pi. That exceeds
  // the tolerance of 1e-12, so the expected values must use the same constant; in degrees it makes
  // the straight bend 9.1e-11 short of 180.
  const AngleCase cases[] = {
      {"angle 3p x, y", get_angle_3p(O, x, y), 6.283185307178 - M_PI / 2.0},
      {"angle 3p y, x", get_angle_3p(O, y, x), M_PI / 2.0},
      {"angle 3p equal points", get_angle_3p(O, x, x), 0.0},
      {"angle 3p same ray", get_angle_3p(O, x, x2), 0.0},
      {"angle 3p opposite rays", get_angle_3p(O, x, mx), 6.283185307178 - M_PI},
      {"bend x-o-y", xal_bend(x, O, y), 90.0},
      {"bend y-o-x", xal_bend(y, O, x), 90.0},
      {"bend straight", xal_bend(x, O, mx), 179.9999999999091},
      {"torsion +45", xal_torsion(t1, O, t3, d45), 45.0},
      {"torsion -135", xal_torsion(t1, O, t3, d135), -135.0},
      // 180 and 5 pi / 4 in the twelve-decimal 2 pi of the definitions.
      {"torsion 180", xal_torsion(t1, O, t3, d180), (6.283185307178 - M_PI) * 57.29577951308232},
      {"get_torsion 5pi/4", get_torsion(t1, O, t3, d135), 6.283185307178 - 3.0 * M_PI / 4.0},
      {"vect_ang x, y", vect_ang(x, y), M_PI / 2.0},
      {"vect_ang y, x", vect_ang(y, x), -M_PI / 2.0},
      {"angle 4p", get_angle_4p(O, x, O, y), M_PI / 2.0},
      {"angle 4p coincident pair", get_angle_4p(O, O, O, y), 0.0},
  };
  for (const AngleCase& c : cases) EXPECT_NEAR(c.got, c.want, 1e-12) << c.what;
  // A zero vector has no direction. NaN compares false with everything, so this case can't sit in
  // the table.
  EXPECT_TRUE(std::isnan(vect_ang(O, x)));
}

TEST(BuilderVectors, NormalsAndPerpendiculars) {
  struct Case {
    const char* what;
    double p1[3], p2[3], p3[3], p4[3];
    double want[3];
  } cases[] = {
      {"parallel along x", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 1, 0}, {0, -1, 0}},
      {"parallel along z", {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 3}, {1, 0, 0}},
      {"crossing lines", {0, 0, 0}, {2, 0, 0}, {0, 0, 0}, {0, 3, 0}, {0, 0, 1}},
      {"coincident pair", {1, 1, 1}, {1, 1, 1}, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}},
  };
  // Parallel lines have a zero cross product; for them the result is a unit vector perpendicular
  // to the shared direction, as (0, -1, 0) for x. A pair of equal points gives the zero vector.
  for (const Case& c : cases) {
    double out[3];
    get_normal_to_plane_4p(c.p1, c.p2, c.p3, c.p4, out);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(out[k], c.want[k]) << c.what << " " << k;
  }
  const double z3[3] = {0, 0, 3};
  double p[3];
  get_perpendicular(z3, p);
  EXPECT_EQ(p[0], 3.0);
  EXPECT_EQ(p[1], 0.0);
  EXPECT_EQ(p[2], 0.0);
  // The comparison above also passes for +0.0; this pins the sign.
  EXPECT_TRUE(std::signbit(p[2]));
  // a.b is -2 + 2 = 0, while a.c is 2e-7, already too much to count as perpendicular.
  const double a[3] = {1, 2, 0}, b[3] = {-2, 1, 5}, c[3] = {-2, 1.0000001, 5};
  EXPECT_EQ(are_perpendicular(a, b), 1);
  EXPECT_EQ(are_perpendicular(a, c), 0);
  // The plane through three points with the middle one as vertex.
  const double q1[3] = {3, 0, 0}, q2[3] = {0, 5, 0};
  double n[3];
  get_plane_normal(q1, O, q2, n);
  EXPECT_DOUBLE_EQ(n[2], 1.0);
  const double pt[3] = {4, 4, -2.5};
  EXPECT_DOUBLE_EQ(plane_point_distance(n, pt, O), -2.5);
  // Projection: a scaled by the cosine of 60 degrees.
  const double u[3] = {2, 0, 0}, v[3] = {1, std::sqrt(3.0), 0};
  double pr[3];
  projection(u, v, pr);
  EXPECT_NEAR(pr[0], 1.0, 1e-15);
  double un[3];
  normalize_2p(u, v, un);
  EXPECT_NEAR(un[0] * un[0] + un[1] * un[1], 1.0, 1e-15);
  // Filled with 7 so that a write shows: the normal is set here, but left alone below, where the
  // vertex meets a point and the angle is 0.
  double an[3] = {7, 7, 7};
  EXPECT_NEAR(get_angle_3p_and_normal(O, u, v, an), 6.283185307178 - M_PI / 3.0, 1e-12);
  EXPECT_NEAR(an[2], 1.0, 1e-15);
  double untouched[3] = {7, 7, 7};
  EXPECT_EQ(get_angle_3p_and_normal(O, O, v, untouched), 0.0);
  EXPECT_EQ(untouched[0], 7.0);
}

TEST(BuilderVectors, PlaneCornersOverlapAndTriangle) {
  const double c[3] = {1, 1, 0}, p1[3] = {0, 0, 0}, p2[3] = {5, 0, 0};
  double o1[3], o2[3], o3[3], o4[3];
  get_plane_rect_corners(c, p1, p2, o1, o2, o3, o4);
  // Each corner is 8 from the centre (1, 1, 0) along x or y; o1 and o4 face each other, as do o2
  // and o3.
  const double want[4][3] = {{9, 1, 0}, {1, 9, 0}, {1, -7, 0}, {-7, 1, 0}};
  const double* got[4] = {o1, o2, o3, o4};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[i][k], want[i][k], 1e-14) << i << " " << k;

  // Points exactly 0.3 apart don't overlap, while 0.29999 does. A count of 0 finds nothing,
  // whatever the array holds.
  const double a[3] = {0, 0, 0}, b[3] = {0.3, 0, 0}, d[3] = {0, 0.29999, 0};
  const double* two[2] = {a, b};
  const double* three[3] = {a, b, d};
  EXPECT_EQ(coord_overlap(two, 2, 0.3), 0);
  EXPECT_EQ(coord_overlap(three, 3, 0.3), 1);
  EXPECT_EQ(coord_overlap(two, 0, 0.3), 0);

  const double orig[3] = {0.2, 0.2, 5}, down[3] = {0, 0, -1}, up[3] = {0, 0, 1};
  const double v0[3] = {0, 0, 0}, v1[3] = {1, 0, 0}, v2[3] = {0, 1, 0};
  double t = 0, u = 0, v = 0;
  ASSERT_EQ(intersect_triangle(orig, down, v0, v1, v2, &t, &u, &v), 1);
  EXPECT_NEAR(t, 5.0, 1e-15);
  EXPECT_NEAR(u, 0.2, 1e-15);
  EXPECT_NEAR(v, 0.2, 1e-15);
  // A triangle behind the origin still counts as hit, with t = -5; a caller wanting only hits
  // ahead must check the sign of t.
  ASSERT_EQ(intersect_triangle(orig, up, v0, v1, v2, &t, &u, &v), 1);
  EXPECT_NEAR(t, -5.0, 1e-15);
}

// The signed dihedral by atan2 of the textbook formula.
double atan2_dihedral(const double* p1, const double* p2, const double* p3, const double* p4) {
  double b1[3], b2[3], b3[3], n1[3], n2[3], m[3];
  get_vector(p1, p2, b1);
  get_vector(p2, p3, b2);
  get_vector(p3, p4, b3);
  cross(b1, b2, n1);
  cross(b2, b3, n2);
  // A copy, so that b2 keeps its length. With the axis at unit length both atan2 arguments carry
  // the same factor |n1||n2|. For the points of the "torsion +45" case they are -1 and 1, giving
  // -45 where xal_torsion gives +45.
  double u2[3] = {b2[0], b2[1], b2[2]};
  normalize_v(u2);
  cross(n1, u2, m);
  return std::atan2(dot(m, n2), dot(n1, n2)) * 180.0 / M_PI;
}

TEST(BuilderVectors, TorsionsAgainstAtan2OnRandomPoints) {
  std::mt19937 gen(20261230);
  std::uniform_real_distribution<double> r(-3.0, 3.0);
  for (int trial = 0; trial < 200; ++trial) {
    double p[4][3];
    for (auto& q : p)
      for (double& x : q) x = r(gen);
    const double ref = atan2_dihedral(p[0], p[1], p[2], p[3]);
    // xal_torsion follows the other sign convention (clockwise positive).
    EXPECT_NEAR(xal_torsion(p[0], p[1], p[2], p[3]), -ref, 1e-6) << trial;
    // get_torsion is the magnitude, or 2 pi minus it, by the (1, 1, 1) rule.
    const double g = get_torsion(p[0], p[1], p[2], p[3]) * 180.0 / M_PI;
    // In the -135 case of the table the magnitude is 135 and get_torsion gives 225.
    const double mag = std::fabs(ref);
    EXPECT_TRUE(std::fabs(g - mag) < 1e-6 || std::fabs(g - (360.0 - mag)) < 1e-6) << trial;
  }
}

}  // namespace
}  // namespace orvane
