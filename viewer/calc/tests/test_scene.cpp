#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "molfix.h"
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

// Boxes (bohr) as the reader makes them: 0.6 of the extent (at least 6)
// added on each side of the atoms.
struct BoxCase {
  const char* what;
  double lo[3], hi[3];
};
const BoxCase kBoxes[] = {
    {"one atom at the origin", {-3.6, -3.6, -3.6}, {3.6, 3.6, 3.6}},
    {"flat molecule at the origin", {-16.0, -14.0, -3.6}, {16.0, 14.0, 3.6}},
    {"caffeine moved by (25, 30, 15) A", {31.2, 42.7, 24.7}, {63.2, 70.7, 31.9}},
    {"alkane 420 A along x", {-474.0, -7.2, -6.6}, {1264.0, 8.4, 6.6}},
    {"water box 0 to 43 A", {-48.5, -48.5, -48.5}, {129.7, 129.7, 129.7}},
    {"rod along the view axis", {-5.0, -5.0, -400.0}, {5.0, 5.0, 400.0}},
};

// Every corner of the box lies in front of the eye, between the clipping
// planes and inside a 45 degree view of any width to height ratio >= 1
// (gluPerspective's closed form: y_ndc = y cot(22.5 deg) / -z).
TEST(ViewFit, EveryCornerOfTheBoxIsInView) {
  const double cot = 1.0 / std::tan(22.5 * M_PI / 180.0);
  for (const BoxCase& c : kBoxes) {
    const ViewFit f = fit_view_to_box(c.lo, c.hi, 45);
    const double far = far_clip(500.0, f.dist, f.centre, c.lo, c.hi);
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(f.centre[k], 0.5 * (c.lo[k] + c.hi[k])) << c.what;
    for (int corner = 0; corner < 8; ++corner) {
      double e[3];
      for (int k = 0; k < 3; ++k) e[k] = ((corner >> k) & 1 ? c.hi[k] : c.lo[k]) - f.centre[k];
      const double depth = f.dist - e[2];  // the eye looks down -z from dist
      EXPECT_GT(depth, 1.0) << c.what << " corner " << corner;
      EXPECT_LT(depth, far) << c.what << " corner " << corner;
      EXPECT_LE(std::fabs(e[0]) * cot / depth, 1.0) << c.what << " corner " << corner;
      EXPECT_LE(std::fabs(e[1]) * cot / depth, 1.0) << c.what << " corner " << corner;
    }
  }
}

// A box about the origin no deeper than 5 bohr keeps the camera distance of
// the builder's fit; a displaced box gets the distance of the same box
// about the origin.
TEST(ViewFit, SmallMoleculesKeepTheirDistance) {
  for (const BoxCase& c : {kBoxes[0], kBoxes[1]})
    EXPECT_DOUBLE_EQ(fit_view_to_box(c.lo, c.hi, 45).dist, zoom_out_distance(c.lo, c.hi, 45))
        << c.what;
  const BoxCase& moved = kBoxes[2];
  double lo[3], hi[3];
  for (int k = 0; k < 3; ++k) {
    const double mid = 0.5 * (moved.lo[k] + moved.hi[k]);
    lo[k] = moved.lo[k] - mid;
    hi[k] = moved.hi[k] - mid;
  }
  EXPECT_DOUBLE_EQ(fit_view_to_box(moved.lo, moved.hi, 45).dist, zoom_out_distance(lo, hi, 45));
  EXPECT_EQ(far_clip(500.0, 25.0, fit_view_to_box(lo, hi, 45).centre, lo, hi), 500.0);
}

// EXP2 fog leaves exp(-(density z)^2) of a colour at eye distance z. At its
// fitted distance every molecule keeps what a small one keeps at 25 bohr
// with density 0.01 (exp(-0.0625)), where the unscaled density leaves a
// 10,000-atom box (fit near 300 bohr) almost nothing.
TEST(ViewFit, FogRelativeToTheFittedDistance) {
  const double small = std::exp(-std::pow(0.01 * 25.0, 2));
  for (const BoxCase& c : kBoxes) {
    const ViewFit f = fit_view_to_box(c.lo, c.hi, 45);
    const double rho = fitted_fog_density(0.01, f.dist);
    EXPECT_NEAR(std::exp(-std::pow(rho * f.dist, 2)), small, 1e-12) << c.what;
  }
  EXPECT_DOUBLE_EQ(fitted_fog_density(0.01, 25.0), 0.01);
  EXPECT_DOUBLE_EQ(fitted_fog_density(0.3, 10.0), 0.3);  // never above the setting
  EXPECT_EQ(fitted_fog_density(0.0, 400.0), 0.0);
}

// The fitted box is the reader's box for molecules up to 25 bohr across; a
// larger one keeps a margin of 15 bohr instead of 0.6 of its extent.
TEST(ViewFit, BoxOfTheAtoms) {
  struct Case {
    const char* what;
    std::unique_ptr<Model> m;
  };
  Case cases[] = {
      {"one atom", test::make_model({{0, 1.0, 2.0, 3.0}})},
      {"caffeine-sized", test::make_model({{5, -7.0, -6.0, 0.0}, {5, 8.0, 6.5, 0.5}})},
      {"25 bohr", test::make_model({{5, 0.0, 0.0, 0.0}, {5, 25.0, 0.0, 0.0}})},
      {"chain of 790 bohr", test::make_model({{5, 0.0, 0.0, 0.0}, {5, 790.0, 1.0, 0.0}})},
  };
  for (Case& c : cases) {
    double lo[3], hi[3];
    fit_box(*c.m, lo, hi);
    viewer_box(*c.m);
    for (int k = 0; k < 3; ++k) {
      const double extent = c.m->box_max[k] - c.m->box_min[k];
      if (extent <= 2.2 * 25.0 + 1e-9) {
        EXPECT_DOUBLE_EQ(lo[k], c.m->box_min[k]) << c.what << " axis " << k;
        EXPECT_DOUBLE_EQ(hi[k], c.m->box_max[k]) << c.what << " axis " << k;
      } else {
        EXPECT_DOUBLE_EQ(hi[k] - lo[k], extent / 2.2 + 2.0 * kFitMargin) << c.what;
        EXPECT_DOUBLE_EQ(lo[k] + hi[k], c.m->box_min[k] + c.m->box_max[k]) << c.what;
      }
    }
  }
}

TEST(ViewFit, ZoomDragScalesWithTheFit) {
  struct Case {
    double dist, dy, fit, want;
  };
  const Case cases[] = {
      {25, 0.5, 25, 45},      // 40 bohr per area height
      {25, -1.0, 25, 5},      // not nearer than 5
      {100, 1.0, 25, 120},    // nor further than 120
      {250, 0.5, 250, 450},   // fitted from 250: ten times the step
      {250, 10.0, 250, 1200}, // and the limit
      {250, -1.0, 250, 5},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(zoom_drag_distance(c.dist, c.dy, c.fit), c.want)
        << c.dist << " " << c.dy << " " << c.fit;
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
