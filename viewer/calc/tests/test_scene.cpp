#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "viewer/calc/scene.h"
#include "viewer/core/config.h"
#include "viewer/core/elements.h"

namespace orvane {
namespace {

TEST(Scene, AtomRadiiPerStyle) {
  const int C = 5, H = 0;
  const double rc = conf().config_radius[C];
  struct Case {
    int style, element;
    double r;
  };
  const Case cases[] = {
      {0, C, rc},           {4, C, 0.52917706 * rc},   {1, C, 0.15 * kBohrPerAngstrom},
      {2, C, 0.3 * kBohrPerAngstrom}, {2, H, 0.6 * 0.3 * kBohrPerAngstrom},
      {2, kElementOO, 0.6 * 0.3 * kBohrPerAngstrom}, {3, H, 0.3 * kBohrPerAngstrom},
      {5, H, 0.6 * 0.3 * kBohrPerAngstrom}, {6, C, 0.08 * kBohrPerAngstrom},
      {7, H, 0.08 * kBohrPerAngstrom}, {8, C, 0.1 * kBohrPerAngstrom},
      {8, H, 0.06 * kBohrPerAngstrom}, {9, C, 0.08 * kBohrPerAngstrom}, {12, C, 1.0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(style_atom_radius(c.style, c.element), c.r, 1e-9)
        << "style " << c.style << " element " << c.element;
}

TEST(Scene, AtomRadiusIndexRange) {
  const std::vector<std::int32_t> el = {7, 0, 0, 6};
  EXPECT_NEAR(get_atom_radius(2, el, 1, 3), 0.6 * 0.566917999053, 1e-12);
  EXPECT_EQ(get_atom_radius(2, el, -1, 3), 0.0);
  EXPECT_EQ(get_atom_radius(2, el, 3, 3), 0.0);  // the count itself is out of range
}

TEST(Scene, BondCylinders) {
  // triple bond in Ball&Stick: three cylinders of 0.165 spaced 0.4
  const BondDrawing t = bond_drawing(2, 2);
  EXPECT_EQ(t.n, 3);
  EXPECT_NEAR(style_bond_radius(2) * t.radius_factor, 0.165, 1e-12);
  EXPECT_EQ(style_bond_spacing(2), 0.4);
  EXPECT_EQ(t.first_offset * style_bond_spacing(2), -0.4);
  EXPECT_NEAR(style_bond_radius(8) * bond_drawing(8, 2).radius_factor, 0.65 * 0.07558907, 1e-12);
  EXPECT_EQ(bond_drawing(5, 2).radius_factor, 1.0);
  // aromatic in Ball&StickII: solid and dashed, at -0.14 and +0.14
  const BondDrawing a = bond_drawing(5, 4);
  EXPECT_EQ(a.n, 2);
  EXPECT_EQ(a.kind[0], BondLine::solid);
  EXPECT_EQ(a.kind[1], BondLine::dash10);
  EXPECT_NEAR(a.first_offset * style_bond_spacing(5), -0.14, 1e-12);
  struct Code {
    int code, n;
    BondLine first, last;
  };
  const Code codes[] = {{0, 1, BondLine::solid, BondLine::solid},
                        {1, 2, BondLine::solid, BondLine::solid},
                        {3, 1, BondLine::dash5, BondLine::dash5},
                        {5, 3, BondLine::solid, BondLine::dash10},
                        {6, 1, BondLine::dash30, BondLine::dash30},
                        {7, 1, BondLine::solid, BondLine::solid},
                        {-2, 1, BondLine::dotted, BondLine::dotted},
                        {42, 1, BondLine::solid, BondLine::solid}};
  for (const Code& c : codes) {
    const BondDrawing d = bond_drawing(2, c.code);
    EXPECT_EQ(d.n, c.n) << c.code;
    EXPECT_EQ(d.kind[0], c.first) << c.code;
    EXPECT_EQ(d.kind[d.n - 1], c.last) << c.code;
  }
  for (int s : {0, 4, 9}) EXPECT_EQ(style_bond_radius(s), 0.0) << s;
  for (int s : {1, 6}) EXPECT_LT(style_bond_radius(s), 0.0) << s;
}

TEST(Scene, DetailByDistance) {
  EXPECT_EQ(lod_segments(26, 10.0), 26);
  EXPECT_EQ(lod_segments(26, 25.0), 26);
  EXPECT_EQ(lod_segments(26, 60.0), 12);  // 26 - 0.6 * 23 = 12.2
  EXPECT_EQ(lod_segments(26, 100.0), 3);
  EXPECT_EQ(lod_segments(26, 250.0), 3);
  EXPECT_EQ(lod_segments(13, 50.0), 8);   // 13 - 5 = 8
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

TEST(Scene, ZoomOutDistance) {
  const double lo[3] = {-3.6, -2.0, -50.0}, hi[3] = {3.6, 8.0, 50.0};  // z is not looked at
  EXPECT_NEAR(zoom_out_distance(lo, hi, 45), 25.0, 1e-12);  // 8 cot 22 + 5 = 24.80
  const double big[3] = {20, 0, 0};
  EXPECT_NEAR(zoom_out_distance(lo, big, 45), 20.0 / std::tan(22.0 * M_PI / 180) + 5, 1e-9);
  EXPECT_NEAR(zoom_out_distance(lo, big, 1), 20.0 / std::tan(0.5 * M_PI / 180) + 5, 1e-6);
  EXPECT_TRUE(std::isfinite(zoom_out_distance(lo, big, 0)));
}

TEST(Scene, NearestHit) {
  // three records: name 4 at depth 900, names 7, 8 at depth 100, name 2 at 100
  const std::vector<std::uint32_t> buf = {1, 900, 950, 4, 2, 100, 200, 7, 8, 1, 100, 120, 2};
  EXPECT_EQ(nearest_hit(buf, 3), 7);
  EXPECT_EQ(nearest_hit(buf, 1), 4);
  EXPECT_EQ(nearest_hit(buf, 0), -1);
  const std::vector<std::uint32_t> deep = {1, 0xF0000000u, 0xF0000001u, 3, 1, 0x7FFFFFFFu, 0, 5};
  EXPECT_EQ(nearest_hit(deep, 2), 5);  // depths compare unsigned
}

}  // namespace
}  // namespace orvane
