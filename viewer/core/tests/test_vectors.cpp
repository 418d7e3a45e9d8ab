// Vector routines against closed forms, and the force-field type tables.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "viewer/core/fftypes.h"
#include "viewer/core/vectors.h"

namespace orvane {
namespace {

TEST(Vectors, BasicRoutines) {
  const double a[3] = {1, 2, 3}, b[3] = {4, 6, 3};
  double d[3], c[3];
  // The vector runs from the first point to the second, b - a = (3, 4, 0), whose length is the 5
  // checked below.
  get_vector(a, b, d);
  EXPECT_EQ(d[0], 3.0);
  EXPECT_EQ(d[1], 4.0);
  EXPECT_EQ(d[2], 0.0);
  EXPECT_DOUBLE_EQ(get_distance(a, b), 5.0);
  normalize_v(d);
  EXPECT_DOUBLE_EQ(d[0], 0.6);
  double z[3] = {0, 0, 0};
  // A zero vector must come back unchanged; dividing by its length would give NaN.
  normalize_v(z);
  EXPECT_EQ(z[0], 0.0);
  const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
  cross(x, y, c);
  EXPECT_EQ(c[2], 1.0);
  cross(a, b, c);  // (2*3-3*6, 3*4-1*3, 1*6-2*4)
  EXPECT_EQ(c[0], -12.0);
  EXPECT_EQ(c[1], 9.0);
  EXPECT_EQ(c[2], -2.0);
}

TEST(Vectors, AnglesTakeTheSignOfTheCrossProductSum) {
  const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, my[3] = {0, -1, 0};
  // x cross y is (0, 0, 1) with sum 1, giving +90 degrees in radians; x cross -y has sum -1 and
  // gives the negative angle.
  EXPECT_DOUBLE_EQ(vect_ang(x, y), std::acos(0.0));
  EXPECT_DOUBLE_EQ(vect_ang(x, my), -std::acos(0.0));
  const double o[3] = {0, 0, 0};
  // The first point is the apex, and the quarter turn from x to y is given as the remaining three
  // quarters. The constant is twice pi cut to twelve decimals; the full value differs by about
  // 1.6e-12, too much for this comparison.
  EXPECT_DOUBLE_EQ(get_angle_3p(o, x, y), 6.283185307178 - std::acos(0.0));
  EXPECT_DOUBLE_EQ(get_angle_3p(o, x, my), std::acos(0.0));
  // Equal directions give 0 rather than a full turn, and so does a point lying on the apex.
  EXPECT_EQ(get_angle_3p(o, x, x), 0.0);
  EXPECT_EQ(get_angle_3p(o, o, y), 0.0);
  // A bend is the unsigned angle in degrees; straight gives 180 within the
  // twelve-decimal pi.
  const double w[3] = {std::cos(2.0), std::sin(2.0), 0};
  EXPECT_NEAR(xal_bend(x, o, w), 2.0 * 180.0 / M_PI, 1e-8);
  // Exchanging the outer points must not change a bend.
  EXPECT_NEAR(xal_bend(w, o, x), 2.0 * 180.0 / M_PI, 1e-8);
  const double mx[3] = {-1, 0, 0};
  EXPECT_NEAR(xal_bend(x, o, mx), 180.0, 1e-8);
  // Out of plane: a on the normal of the plane b, c, d through d.
  const double b[3] = {0, 0, 0}, c[3] = {1, 0, 0}, dd[3] = {0, 1, 0}, up[3] = {0, 1, 1},
               down[3] = {0, 1, -1};
  // The two points lie one unit below and above the plane z = 0, and the result tells them apart:
  // 0 for the lower, -pi for the upper.
  EXPECT_NEAR(get_outp(down, b, c, dd), std::acos(1.0), 1e-12);
  EXPECT_NEAR(get_outp(up, b, c, dd), -M_PI, 1e-12);
  double n[3];
  get_normal_to_plane_3p(b, c, dd, n);
  // The order of the three points sets the side: taken this way round, the normal points along +z.
  EXPECT_EQ(n[2], 1.0);
}

TEST(Vectors, TorsionOfAChain) {
  // a-b-c-d with d turned by phi about the b-c axis (the x axis).
  const double a[3] = {0, 1, 0}, b[3] = {0, 0, 0}, c[3] = {1, 0, 0};
  for (double phi : {30.0, 60.0, 90.0, 150.0, -45.0, -120.0}) {
    const double r = phi * M_PI / 180.0;
    const double d[3] = {1, std::cos(r), std::sin(r)};
    // Only the size is compared with phi, so the test leaves open which sense of turning is
    // positive; the mirrored d below requires the two senses to have opposite signs.
    EXPECT_NEAR(std::fabs(xal_torsion(a, b, c, d)), std::fabs(phi), 1e-8) << phi;
    // Turning the other way changes only the sign.
    const double e[3] = {1, std::cos(r), -std::sin(r)};
    EXPECT_NEAR(xal_torsion(a, b, c, d), -xal_torsion(a, b, c, e), 1e-8) << phi;
  }
}

TEST(Vectors, RayTriangle) {
  const double A[3] = {0, 0, 0}, B[3] = {1, 0, 0}, C[3] = {0, 1, 0};
  const double dir[3] = {0, 0, -1};
  double t = 99, u = 99, v = 99;
  const double inside[3] = {0.25, 0.25, 2};
  EXPECT_EQ(intersect_triangle(inside, dir, A, B, C, &t, &u, &v), 1);
  // The hit lies at origin + t * dir, and u and v are the shares of the edges A to B and A to C,
  // here 0.25 each.
  EXPECT_DOUBLE_EQ(t, 2.0);
  EXPECT_DOUBLE_EQ(u, 0.25);
  EXPECT_DOUBLE_EQ(v, 0.25);
  const double behind[3] = {0.25, 0.25, -3};  // t of either sign
  EXPECT_EQ(intersect_triangle(behind, dir, A, B, C, &t, &u, &v), 1);
  // The line counts in both directions: -3 - (-3) = 0 reaches the plane backwards. A caller that
  // wants only hits ahead must test the sign of t.
  EXPECT_DOUBLE_EQ(t, -3.0);
  // u and v would each be below 1, but their sum, 1.5, puts the point beyond the edge from B to C.
  const double outside[3] = {0.75, 0.75, 2};
  EXPECT_EQ(intersect_triangle(outside, dir, A, B, C, &t, &u, &v), 0);
  const double along[3] = {1, 0, 0};  // parallel to the plane: determinant 0
  EXPECT_EQ(intersect_triangle(inside, along, A, B, C, &t, &u, &v), 0);
}

TEST(Vectors, BondShiftVectorLiesInTheScreenPlane) {
  const double right[3] = {1, 0, 0}, up[3] = {0, 1, 0};
  const double p1[3] = {0, 0, 0}, p2[3] = {2, 0, 5}, p3[3] = {0, 0, 4};
  double out[3];
  // On the screen the bond runs along (2, 0), its depth of 5 not counting, so the unit shift
  // across it is along y. Either sense will do, hence the fabs.
  find_bond_shift_vector(p1, p2, right, up, out);
  EXPECT_NEAR(out[0], 0.0, 1e-12);
  EXPECT_NEAR(std::fabs(out[1]), 1.0, 1e-12);
  EXPECT_NEAR(out[2], 0.0, 1e-12);
  find_bond_shift_vector(p1, p3, right, up, out);  // seen end-on
  // Seen end-on the bond has no screen direction, and the result must be exactly zero, not NaN
  // from a division by zero length.
  EXPECT_EQ(out[0], 0.0);
  EXPECT_EQ(out[1], 0.0);
  EXPECT_EQ(out[2], 0.0);
}

TEST(ForceFieldTypes, NamesAndDefaults) {
  const struct {
    const char* name;
    int sybyl, uff;
  } cases[] = {
      {"C.AR", 3, 0}, {"N", 5, 12}, {"O_3", 32, 16}, {"P_3", 32, 27},
      {"nothing", 32, 0}, {"", 32, 0}, {"OO", 32, 0}, {"C_R", 32, 9}, {"Du", 26, 0},
  };
  for (const auto& c : cases) {
    // A name without a sybyl type gives 32, while the uff lookup gives 0. A name may be known to
    // just one of them: C_R is 32 and 9.
    EXPECT_EQ(get_sybyl_type_num(c.name), c.sybyl) << c.name;
    EXPECT_EQ(get_uff_type_num(c.name), c.uff) << c.name;
  }
  EXPECT_STREQ(sybyl_config_name[32], "OO    unknown atom type");
  EXPECT_STREQ(uff_config_name[127], "Lr6");
  const struct {
    int z, sybyl, uff;
  } defaults[] = {{1, 13, 1}, {6, 1, 8}, {15, 12, 27}, {16, 10, 30}, {26, 0, 45},
                  {42, 0, 62}, {74, 0, 95}, {75, 0, 98}, {103, 0, 127}};
  for (const auto& d : defaults) {
    // The default tables start with hydrogen at index 0, so carbon, z = 6, is read from entry 5.
    // Elements such as z = 26 hold sybyl 0 here, not the 32 that an unknown name gives.
    EXPECT_EQ(sybyl_types[std::size_t(d.z - 1)], d.sybyl) << d.z;
    EXPECT_EQ(uff_types[std::size_t(d.z - 1)], d.uff) << d.z;
  }
}

}  // namespace
}  // namespace orvane
