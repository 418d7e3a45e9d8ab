// Surface walks and plane sections through recording callbacks, on fields
// with closed forms; the grid geometry, and the methyl radical's spin
// density closed inside its grid.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <tuple>
#include <vector>

#include "viewer/surf/gridvalues.h"
#include "viewer/surf/orbwin.h"
#include "viewer/surf/surface.h"
#include "viewer/surf/tests/surfcase.h"

namespace orvane {
namespace {

// One run from begin to end. The lists run in parallel where a walk sends that attribute; n stays
// empty for a walk without normals.
struct Prim {
  int mode;
  std::vector<std::array<double, 3>> v, n;
  std::vector<std::array<double, 4>> c;
};

// Turns the callbacks of a walk into data that can be checked afterwards. Runs add up over several
// walks into the same recorder, so a test that compares walks uses one recorder for each.
struct Recorder {
  std::vector<Prim> prims;
  bool open = false;
  SurfaceOut out() {
    SurfaceOut o;
    // The callbacks find the recorder through this pointer, so it must stay alive and in place
    // until the walk returns.
    o.data = this;
    o.begin = [](void* d, int mode) {
      auto* r = static_cast<Recorder*>(d);
      // Runs must not nest: a begin inside an open run, or an end without one, fails the test.
      EXPECT_FALSE(r->open);
      r->open = true;
      r->prims.push_back({mode, {}, {}, {}});
    };
    o.end = [](void* d) {
      auto* r = static_cast<Recorder*>(d);
      EXPECT_TRUE(r->open);
      r->open = false;
    };
    o.vertex = [](void* d, double x, double y, double z) {
      // Goes to the newest run, so a begin must have come first; back() on an empty list is
      // undefined.
      static_cast<Recorder*>(d)->prims.back().v.push_back({x, y, z});
    };
    o.normal = [](void* d, double x, double y, double z) {
      static_cast<Recorder*>(d)->prims.back().n.push_back({x, y, z});
    };
    o.color = [](void* d, double r, double g, double b, double a) {
      static_cast<Recorder*>(d)->prims.back().c.push_back({r, g, b, a});
    };
    return o;
  }
  std::size_t vertices() const {
    std::size_t n = 0;
    for (const Prim& p : prims) n += p.v.size();
    return n;
  }
};

// A grid of n points per axis over [lo, hi]^3 with values and potentials
// from closed forms.
std::unique_ptr<ValueGrid> make_grid(int n, double lo, double hi,
                                     const std::function<double(double, double, double)>& f,
                                     const std::function<double(double, double, double)>& pot =
                                         nullptr) {
  auto g = std::make_unique<ValueGrid>();
  // The room is the same for every n, so n cubed must not exceed kGridRoom.
  EXPECT_TRUE(g->values.allocate(kGridRoom));
  EXPECT_TRUE(g->potential.allocate(kGridRoom));
  for (int a = 0; a < 3; ++a) {
    g->origin[a] = lo;
    g->points[a] = n;
    g->cube_limit[a] = n - 1;
    // n points bound n - 1 cells, so the first point lies on lo and the last on hi: 50 points over
    // -1 to 1 are 2/49 apart. n must be at least 2, or this divides by zero.
    g->spacing[a] = (hi - lo) / (n - 1);
  }
  // Starting far outside any value lets the first point set both ends. Without a potential both
  // end at 0.
  double pmin = 1e300, pmax = -1e300;
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        const double x = lo + i * g->spacing[0], y = lo + j * g->spacing[1],
                     z = lo + k * g->spacing[2];
        // x runs fastest, then y, then z: with n = 30 the point (1, 2, 3) is entry 1 + 60 + 2700 =
        // 2761.
        const int p = i + n * j + n * n * k;
        g->values[std::size_t(p)] = f(x, y, z);
        const double q = pot ? pot(x, y, z) : 0.0;
        g->potential[std::size_t(p)] = q;
        pmin = std::min(pmin, q), pmax = std::max(pmax, q);
      }
  g->pot_min = pmin;
  g->pot_max = pmax;
  return g;
}

using Key = std::tuple<long long, long long, long long>;
// Neighbouring cubes work out a shared vertex separately, and the last bits may differ. Rounding
// to 1e-8 makes such points equal and gives them an order for use in a map.
Key key(const std::array<double, 3>& p) {
  return {std::llround(p[0] * 1e8), std::llround(p[1] * 1e8), std::llround(p[2] * 1e8)};
}

struct Tri {
  std::array<double, 3> p[3];
};
// A strip of v vertices holds v - 2 triangles. Every second one has its first two corners swapped
// to keep one winding: vertices 0 to 3 give (0, 1, 2) and (2, 1, 3). The test i + 2 < size also
// holds for strips shorter than three, where size - 2 would wrap around.
std::vector<Tri> strip_triangles(const Recorder& r) {
  std::vector<Tri> out;
  for (const Prim& pr : r.prims)
    for (std::size_t i = 0; i + 2 < pr.v.size(); ++i)
      out.push_back(i % 2 == 0 ? Tri{{pr.v[i], pr.v[i + 1], pr.v[i + 2]}}
                               : Tri{{pr.v[i + 1], pr.v[i], pr.v[i + 2]}});
  return out;
}

std::array<double, 3> cross(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
std::array<double, 3> sub(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
double norm(const std::array<double, 3>& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

constexpr double kR2 = 0.74, kLevel = 0.25;  // the sphere r = 0.7
const double kRadius = std::sqrt(kR2 - kLevel);
// Falls from 0.74 at the centre to 0.25 at r = 0.7, so the at-or-above side of the level is the
// inside of the sphere.
double ball(double x, double y, double z) { return kR2 - (x * x + y * y + z * z); }

TEST(SurfaceWalk, SphereIsClosedRoundAndFacesOutward) {
  auto g = make_grid(50, -1.0, 1.0, ball);
  Recorder r;
  marchingCube(*g, kLevel, kPrimTriangleStrip, r.out(), kInterpLinear, 0, 1.0f);
  ASSERT_FALSE(r.prims.empty());
  const double h = g->spacing[0];
  std::size_t outward = 0, normals = 0;
  for (const Prim& p : r.prims) {
    EXPECT_EQ(p.mode, kPrimTriangleStrip);
    ASSERT_EQ(p.n.size(), p.v.size());
    for (std::size_t i = 0; i < p.v.size(); ++i) {
      // Linear interpolation of a quadratic is off by at most h * h / 4 in value. Divided by the
      // slope of about 1.4 at the surface that is some 0.007 h for h = 2/49, within the bound of
      // 0.02 h.
      EXPECT_NEAR(norm(p.v[i]), kRadius, 0.02 * h);
      EXPECT_NEAR(norm(p.n[i]), 1.0, 1e-12);
      // The sphere is centred on the origin, so the position itself is the outward direction and
      // the sign of this product tells which way the normal points.
      const double d = (p.v[i][0] * p.n[i][0] + p.v[i][1] * p.n[i][1] + p.v[i][2] * p.n[i][2]) /
                       norm(p.v[i]);
      ++normals;
      if (d > 0.0) ++outward;
    }
  }
  EXPECT_GE(double(outward), 0.99 * double(normals));

  const auto tris = strip_triangles(r);
  std::map<std::pair<Key, Key>, int> sides;
  double area = 0.0;
  std::size_t facing_out = 0;
  for (const Tri& t : tris) {
    const auto n = cross(sub(t.p[1], t.p[0]), sub(t.p[2], t.p[0]));
    // The cross product of two sides has twice the triangle's area as its length.
    area += 0.5 * norm(n);
    const std::array<double, 3> c = {(t.p[0][0] + t.p[1][0] + t.p[2][0]) / 3,
                                     (t.p[0][1] + t.p[1][1] + t.p[2][1]) / 3,
                                     (t.p[0][2] + t.p[1][2] + t.p[2][2]) / 3};
    // counter-clockwise seen from the at-or-above side, the inside here
    if (n[0] * c[0] + n[1] * c[1] + n[2] * c[2] < 0.0) ++facing_out;
    for (int e = 0; e < 3; ++e) {
      Key a = key(t.p[e]), b = key(t.p[(e + 1) % 3]);
      // Two triangles run along a shared side in opposite directions; ordering the ends gives both
      // the same map entry.
      if (b < a) std::swap(a, b);
      ++sides[{a, b}];
    }
  }
  // A count of 1 would be a hole's rim, and more than 2 a place where sheets meet.
  for (const auto& [side, n] : sides) ASSERT_EQ(n, 2);
  EXPECT_NEAR(area, 4.0 * M_PI * kRadius * kRadius, 0.02 * 4.0 * M_PI * kRadius * kRadius);
  EXPECT_GE(double(facing_out), 0.99 * double(tris.size()));
}

TEST(SurfaceWalk, OneSidedGridEmitsNothingAndKeepsTheLevel) {
  // With the constant 1.0 the first two levels leave every corner above and 2.5 leaves every
  // corner below, so both one-sided cases are covered.
  for (double level : {0.5, -0.5, 2.5}) {
    auto g = make_grid(10, -1.0, 1.0, [](double, double, double) { return 1.0; });
    Recorder r;
    marchingCube(*g, level, kPrimTriangleStrip, r.out(), kInterpLinear, 0, 1.0f);
    EXPECT_TRUE(r.prims.empty());
    // The level is recorded even when no cube is crossed.
    EXPECT_EQ(surface_state().last_level, level);
  }
}

// A single cube (two points per axis) with corner values v in corner order.
std::unique_ptr<ValueGrid> one_cube(const std::array<double, 8>& v) {
  // Corners go round the lower face and then round the upper one, which is not the order of the
  // grid: corner 2 at (1, 1, 0) is entry 3 and corner 3 at (0, 1, 0) is entry 2.
  static constexpr int kOff[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                     {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  // Origin 0 and spacing 1 make a vertex coordinate equal to the fraction along its edge.
  // Potential and its range stay 0 whatever the corner values are.
  auto g = make_grid(2, 0.0, 1.0, [](double, double, double) { return 0.0; });
  for (int c = 0; c < 8; ++c)
    g->values[std::size_t(kOff[c][0] + 2 * kOff[c][1] + 4 * kOff[c][2])] = v[std::size_t(c)];
  return g;
}

TEST(SurfaceWalk, CornerAtTheLevelCountsAsAbove) {
  // corner 0 below; corner 1 exactly at the level: case 1, the vertex on 0-1 at corner 1
  auto g = one_cube({0.2, 0.5, 1, 1, 1, 1, 1, 1});
  Recorder r;
  marchingCube(*g, 0.5, kPrimTriangleStrip, r.out(), kInterpLinear, 0, 1.0f);
  ASSERT_EQ(r.prims.size(), 1u);
  // Three vertices show that only corner 0 is cut off; with corner 1 counted as below too, the cut
  // would have four.
  ASSERT_EQ(r.prims[0].v.size(), 3u);
  EXPECT_DOUBLE_EQ(r.prims[0].v[0][0], 1.0);
  EXPECT_DOUBLE_EQ(r.prims[0].v[0][1], 0.0);
  EXPECT_DOUBLE_EQ(r.prims[0].v[0][2], 0.0);
  // no interpolation: the middle of the edge
  Recorder m;
  marchingCube(*g, 0.5, kPrimTriangleStrip, m.out(), kInterpNone, 0, 1.0f);
  EXPECT_DOUBLE_EQ(m.prims[0].v[0][0], 0.5);
}

TEST(SurfaceWalk, LogModeInterpolatesTheLogarithms) {
  // corner 0 at 0.01, corner 1 at 1: level 0.1 lies half way in logs
  auto g = one_cube({0.01, 1, 1, 1, 1, 1, 1, 1});
  Recorder r;
  marchingCube(*g, 0.1, kPrimPoints, r.out(), kInterpLog, 0, 1.0f);
  ASSERT_EQ(r.prims.size(), 1u);
  // In logarithms to base 10 the edge runs from -2 to 0 and the level is -1, hence one half.
  EXPECT_NEAR(r.prims[0].v[0][0], 0.5, 1e-12);
  Recorder lin;
  marchingCube(*g, 0.1, kPrimPoints, lin.out(), kInterpLinear, 0, 1.0f);
  // On the plain values the fraction is (0.1 - 0.01) / (1 - 0.01), about 0.09, so the two modes
  // cannot be mistaken for each other.
  EXPECT_NEAR(lin.prims[0].v[0][0], 0.09 / 0.99, 1e-12);
}

TEST(SurfaceWalk, WireAndPointsFollowTheStripsWithoutNormals) {
  auto g = make_grid(12, -1.0, 1.0, ball);
  Recorder strips;
  marchingCube(*g, kLevel, kPrimTriangleStrip, strips.out(), kInterpLinear, 0, 1.0f);
  for (int mode : {kPrimLineLoop, kPrimPoints}) {
    Recorder r;
    marchingCube(*g, kLevel, mode, r.out(), kInterpLinear, 0, 1.0f);
    ASSERT_EQ(r.prims.size(), strips.prims.size());
    for (std::size_t p = 0; p < r.prims.size(); ++p) {
      EXPECT_EQ(r.prims[p].mode, mode);
      EXPECT_TRUE(r.prims[p].n.empty());
      // Compared exactly, not within a tolerance: the mode may change how a run is drawn but not
      // its vertices or their order.
      EXPECT_EQ(r.prims[p].v, strips.prims[p].v);
    }
  }
}

TEST(SurfaceWalk, PotentialRangeOnASphere) {
  auto g = make_grid(50, -1.0, 1.0, ball, [](double x, double, double) { return x; });
  double lo, hi;
  // The potential is x, so over the surface it runs from -0.7 to 0.7. The tolerance allows for
  // vertices that do not fall right on the poles.
  const double w = get_elepot_range(&lo, &hi, *g, kLevel);
  EXPECT_NEAR(lo, -kRadius, 5e-3 * kRadius);
  EXPECT_NEAR(hi, kRadius, 5e-3 * kRadius);
  EXPECT_DOUBLE_EQ(w, hi - lo);
  // nothing crossed
  EXPECT_LT(get_elepot_range(&lo, &hi, *g, 5.0), 0.0);
  // Level 5 is above the highest value, 0.74, so the start values remain. Low above high makes the
  // returned width negative, which tells a caller that nothing was crossed.
  EXPECT_EQ(lo, 10000.0);
  EXPECT_EQ(hi, -10000.0);
}

// The colours of the first strip's vertices of a potential-coloured walk.
std::vector<std::array<double, 4>> walk_colours(ValueGrid& g) {
  Recorder r;
  marchingCube(g, kLevel, kPrimTriangleStrip, r.out(), kInterpLinear, 1, 0.5f);
  std::vector<std::array<double, 4>> c;
  // Colours are joined in the order of emission, so two walks over the same surface can be
  // compared entry by entry.
  for (const Prim& p : r.prims) c.insert(c.end(), p.c.begin(), p.c.end());
  return c;
}

TEST(SurfaceWalk, CachedRangeIsReusedUnlessMarked) {
  auto g = make_grid(20, -1.0, 1.0, ball, [](double x, double, double) { return x; });
  // The surface state outlives a walk and is shared by the tests. A level other than kLevel keeps
  // the first walk from taking over a range left by an earlier test.
  surface_state().last_level = -1.0;
  const auto first = walk_colours(*g);
  ASSERT_FALSE(first.empty());
  for (const auto& c : first) EXPECT_EQ(c[3], 0.5);
  // the potential doubles; with the range marked valid the old range stays
  for (std::size_t p = 0; p < std::size_t(20 * 20 * 20); ++p) g->potential[p] *= 2.0;
  // Two different ends mark the range as valid. Their numbers are not taken as the scale: the
  // range kept is the one from the first walk, about 1.4 and not 2.
  g->range_mark[0] = -1.0, g->range_mark[1] = 1.0;
  const auto kept = walk_colours(*g);
  EXPECT_NE(kept, first);  // the doubled values clamp at the ends of the old scale
  const double old_range = surface_state().range;
  // Equal ends mean no valid range, so the next walk has to find it again.
  g->range_mark[0] = g->range_mark[1] = 0.0;
  const auto fresh = walk_colours(*g);
  EXPECT_NEAR(surface_state().range, 2.0 * old_range, 1e-9);
  ASSERT_EQ(fresh.size(), first.size());
  // Potential and range have both doubled, so each vertex keeps its place on the scale and with it
  // its colour.
  for (std::size_t i = 0; i < fresh.size(); ++i)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(fresh[i][c], first[i][c], 1e-9);
}

TEST(SurfaceWalk, NearestPickAlongTheRayWins) {
  struct Case {
    double from[3], dir[3], z;
  };
  // Both rays run along the same line and cross the sphere twice, from opposite ends, so taking
  // the first or the last hit of the walk would fail one of the two cases.
  for (const Case& c : {Case{{0.05, 0.02, -5}, {0, 0, 1}, -kRadius},
                        Case{{0.05, 0.02, 5}, {0, 0, -1}, kRadius}}) {
    auto g = make_grid(30, -1.0, 1.0, ball, [](double, double, double z) { return z; });
    SurfaceState& st = surface_state();
    // The ray must be set before the walk, which looks for the hit while it emits and leaves the
    // result in the grid.
    for (int a = 0; a < 3; ++a) st.my_point[a] = c.from[a], st.ray[a] = c.dir[a];
    Recorder r;
    marchingCube(*g, kLevel, kPrimTriangleStrip, r.out(), kInterpLinear, 1, 1.0f);
    ASSERT_EQ(g->pick_hit, 1);
    // At x = 0.05, y = 0.02 the sphere is at z = 0.698 and not 0.7, which the tolerance covers.
    // The potential is z, so it has to match the same number.
    EXPECT_NEAR(g->pick_point[2], c.z, 0.01);
    EXPECT_NEAR(g->pick_potential, c.z, 0.01);
    EXPECT_NEAR(g->pick_point[0], 0.05, 1e-12);
  }
  // a ray that misses leaves the pick alone
  auto g = make_grid(30, -1.0, 1.0, ball, [](double, double, double z) { return z; });
  SurfaceState& st = surface_state();
  // The ray runs along z at x = y = 3, outside the grid. The grid is new, so its pick must still
  // read 0.
  st.my_point[0] = 3, st.my_point[1] = 3, st.my_point[2] = -5;
  st.ray[0] = st.ray[1] = 0, st.ray[2] = 1;
  Recorder r;
  marchingCube(*g, kLevel, kPrimTriangleStrip, r.out(), kInterpLinear, 1, 1.0f);
  EXPECT_EQ(g->pick_hit, 0);
}

TEST(SurfaceWalk, ColourScale) {
  struct Case {
    double value, range, min;
    std::array<double, 3> rgb;
  };
  // The place on the scale is (value - min) / range, held within 0 to 1: 4.5 of 6 is 0.75. A zero
  // range would divide by zero and gets the middle colour instead.
  for (const Case& c : {Case{0.0, 6.0, 0.0, {0, 0, 1}},     // the minimum: blue
                        Case{6.0, 6.0, 0.0, {0.5, 0, 0}},   // the maximum: dark red
                        Case{4.5, 6.0, 0.0, {1, 0.25, 0}},  // half way from orange to red
                        Case{9.0, 6.0, 0.0, {0.5, 0, 0}},   // above: clamped
                        Case{-3.0, 6.0, 0.0, {0, 0, 1}},    // below: clamped
                        Case{1.0, 0.0, 1.0, {1, 1, 0}}}) {  // zero range: the middle
    double rgb[3];
    set_color(nullptr, c.value, c.range, c.min, 0.0, rgb);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(rgb[k], c.rgb[std::size_t(k)], 1e-12) << c.value;
  }
}

TEST(SurfaceWalk, WalksOfEachSelection) {
  struct Case {
    int sel, walks;
    double first_rgb[3];
    int plane;
  };
  // With 5 orbitals the valid indices are 0 to 4. Orbitals and spin density have lobes of both
  // signs and need a walk at each of +0.04 and -0.04; the electron density needs one.
  for (const Case& c : {Case{0, 2, {1, 0, 0}, 0}, Case{4, 2, {1, 0, 0}, 0},
                        Case{5, 0, {0, 0, 0}, 0},  // n_orbitals 5: out of range
                        Case{kSelDensity, 1, {0.5, 0.5, 0.7}, 0},
                        Case{kSelSpin, 2, {0.5, 0.7, 0.7}, 0}, Case{-4, 0, {0, 0, 0}, 0}}) {
    const SurfacePlan p = plan_surface(c.sel, 3, 5, 0.04, 1, 0);
    EXPECT_EQ(p.n_walks, c.walks) << c.sel;
    // Without walks there is no first entry to compare.
    if (c.walks == 0) continue;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(p.walks[0].rgba[k], c.first_rgb[k]) << c.sel;
    EXPECT_EQ(p.walks[0].level, 0.04);
    if (c.walks == 2) EXPECT_EQ(p.walks[1].level, -0.04);
    // Potential colouring is asked for in every case, but an orbital keeps the colours that tell
    // its signs apart.
    EXPECT_EQ(p.walks[0].pot_colour, c.sel < 0 ? 1 : 0);
  }
  // A section takes the place of the surface walks, so the plan holds none.
  const SurfacePlan plane = plan_surface(kSelDensity, 2, 5, 0.04, 0, 1);
  EXPECT_EQ(plane.plane, 1);
  EXPECT_EQ(plane.n_walks, 0);
  struct Style {
    int style, mode, lighting;
    float alpha;
  };
  // Only the strip styles are lit, and style 2 is the translucent one. An unknown style such as 7
  // falls back to lines and gives -1 for the lighting.
  for (const Style& s : {Style{0, kPrimLineLoop, 0, 1.0f}, Style{1, kPrimPoints, 0, 1.0f},
                         Style{2, kPrimTriangleStrip, 1, 0.55f},
                         Style{3, kPrimTriangleStrip, 1, 1.0f}, Style{7, kPrimLineLoop, -1, 1.0f}}) {
    const SurfacePlan p = plan_surface(0, s.style, 5, 0.04, 0, 0);
    EXPECT_EQ(p.mode, s.mode);
    EXPECT_EQ(p.lighting, s.lighting);
    EXPECT_EQ(p.alpha, s.alpha);
    // The walk's colour is held in double; going back to float compares 0.55 at the precision of
    // alpha.
    EXPECT_EQ(float(p.walks[1].rgba[3]), s.alpha);
  }
}

TEST(PlaneSection, OffsetAlongTheSlider) {
  auto g = make_grid(30, -2.0, 2.0, ball);  // L = 30 spacing per axis
  // The extent is counted as points times spacing, 30 * 4/29 = 4.138, a little more than the 4
  // between the outer points.
  const double L = 30 * g->spacing[0];
  struct Case {
    float n[3];
    double level, d;
  };
  // The slider's middle is offset 0 and its ends are 0.75 of the extent along the normal. Neither
  // length nor sign of the normal matters: (0, 0, -3) gives the same as (0, 0, 1). A tilt
  // lengthens the extent by 1 / cos: 0.2 to 1 gives 0.765 L.
  for (const Case& c : {Case{{0, 0, 1}, 0.5, 0.0}, Case{{0, 0, 1}, 1.0, 0.75 * L},
                        Case{{0, 0, 1}, 0.0, -0.75 * L}, Case{{0, 0, -3}, 1.0, 0.75 * L},
                        Case{{2, 0, 0}, 1.0, 0.75 * L},
                        Case{{1, 1, 0}, 1.0, 0.75 * std::sqrt(3.0) * L},   // a tie: the diagonal
                        Case{{0, 0, 0}, 1.0, 0.75 * std::sqrt(3.0) * L},   // no angles
                        Case{{0.2f, 0, -1}, 1.0, 0.75 * L / std::cos(std::atan(0.2f))}}) {
    EXPECT_NEAR(plane_offset(*g, c.n, c.level), c.d, 1e-6 * L) << c.n[0] << " " << c.n[2];
  }
}

TEST(PlaneSection, MissedPlaneEmitsNothingAndMarksTheRange) {
  auto g = make_grid(10, -1.0, 1.0, ball, [](double x, double, double) { return x; });
  Recorder r;
  // The plane is a x + b y + c z + d = 0, here z = 5, well above the grid's top at 1.
  marchingCube_plane(*g, 0, 0, 1, -5.0, kPrimTriangleStrip, r.out(), kInterpLinear, 1, 1.0f);
  EXPECT_TRUE(r.prims.empty());
  // The mark takes the range of the whole grid, even though no cube was cut.
  EXPECT_EQ(g->range_mark[0], g->pot_min);
  EXPECT_EQ(g->range_mark[1], g->pot_max);
  EXPECT_NE(g->range_mark[0], g->range_mark[1]);
  // a normal of zero length: nothing either
  marchingCube_plane(*g, 0, 0, 0, 0.0, kPrimTriangleStrip, r.out(), kInterpLinear, 0, 1.0f);
  // The recorder is the one from the first call, so this also shows that neither call emitted
  // anything.
  EXPECT_TRUE(r.prims.empty());
}

TEST(PlaneSection, VerticesLieOnThePlaneAndTakeTheMeanOfTheirEdge) {
  // v = 4 x y + z on the unit cube; the plane x = 0.25 crosses the four x edges,
  // whose means 2y + z (0 .. 3) colour them over the range they cross
  auto g = one_cube({0, 0, 4, 0, 1, 1, 5, 1});
  for (int interp : {kInterpLinear, kInterpNone}) {
    Recorder r;
    // 2 x - 0.5 = 0 is the plane x = 0.25; the normal need not have length 1.
    marchingCube_plane(*g, 2.0, 0, 0, -0.5, kPrimLineLoop, r.out(), interp, 0, 0.5f);
    ASSERT_EQ(r.prims.size(), 1u);
    ASSERT_EQ(r.prims[0].v.size(), 4u);
    for (std::size_t q = 0; q < 4; ++q) {
      const auto& v = r.prims[0].v[q];
      // Without interpolation the vertex sits at the middle of its edge, off the plane.
      EXPECT_NEAR(v[0], interp == kInterpNone ? 0.5 : 0.25, 1e-12);
      // Each cut edge runs along x, so y and z alone give its mean, for both modes: 0, 1, 2 and 3
      // at the four edges.
      const double mean = 2 * v[1] + v[2];
      double rgb[3];
      set_color(nullptr, mean, 3.0, 0.0, 0.0, rgb);
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(r.prims[0].c[q][std::size_t(c)], rgb[c], 1e-12);
      EXPECT_EQ(r.prims[0].c[q][3], 0.5);
    }
  }
}

TEST(PlaneSection, PotentialColoursAndPick) {
  auto g = make_grid(20, -1.0, 1.0, ball, [](double, double y, double) { return y; });
  SurfaceState& st = surface_state();
  // The ray meets the plane z = 0.1 at (0.1, 0.3, 0.1), where the potential, which is y, is 0.3.
  st.my_point[0] = 0.1, st.my_point[1] = 0.3, st.my_point[2] = -5;
  st.ray[0] = st.ray[1] = 0, st.ray[2] = 1;
  Recorder r;
  marchingCube_plane(*g, 0, 0, 1, -0.1, kPrimTriangleStrip, r.out(), kInterpLinear, 1, 1.0f);
  ASSERT_FALSE(r.prims.empty());
  for (const Prim& p : r.prims)
    for (std::size_t q = 0; q < p.v.size(); ++q) {
      EXPECT_NEAR(p.v[q][2], 0.1, 1e-12);
      double rgb[3];
      // The scale is that of the whole grid, -1 to 1, and not of the section: y = 0.3 lies at 0.65
      // of it.
      set_color(nullptr, p.v[q][1], g->pot_max - g->pot_min, g->pot_min, 0.0, rgb);
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(p.c[q][std::size_t(c)], rgb[c], 1e-9);
    }
  ASSERT_EQ(g->pick_hit, 1);
  EXPECT_NEAR(g->pick_point[2], 0.1, 1e-12);
  // The potential is allowed to be off by one grid spacing, while the point's height above must be
  // exact.
  EXPECT_NEAR(g->pick_potential, 0.3, g->spacing[1]);
}

TEST(GridGeometry, CrossSectionSliderCutsTheCells) {
  Model m;
  m.props = std::make_unique<PropBlock>();
  m.props->disp = std::make_unique<DispBlock>();
  m.props->disp->mo_grid = std::make_unique<ValueGrid>();
  ValueGrid& box = *m.props->disp->mo_grid;
  // The sides are 6, 7 and 8.8, all different, so a mix-up of axes would show in the spacing.
  box.box_min[0] = box.box_min[1] = box.box_min[2] = -3.0;
  box.box_max[0] = 3.0, box.box_max[1] = 4.0, box.box_max[2] = 5.8;
  DispBlock& d = *m.props->disp;
  d.mo_grid_points = 30;
  d.mo_grid_scale[0] = 0.5f;
  set_grid_geometry(m);
  const ValueGrid& g = *d.mo_grid;
  // Half of 29 cells, rounded down, is 14. Only the number of cells walked along x shrinks; points
  // and spacing still describe the full grid.
  EXPECT_EQ(g.cube_limit[0], 14);
  EXPECT_EQ(g.cube_limit[1], 29);
  EXPECT_EQ(g.points[2], 30);
  EXPECT_DOUBLE_EQ(g.spacing[2], 8.8 / 29.0);
  EXPECT_DOUBLE_EQ(g.origin[1], -3.0);
}

struct QuietProgress : GridProgress {
  int update(const char*) override { return 0; }
};

// Each side of a triangle list shared by exactly two triangles: a surface
// without holes.
bool closed(const Recorder& r) {
  // Counts sides as the sphere test does, with ordered ends so that both triangles of a side meet
  // in one entry.
  std::map<std::pair<Key, Key>, int> sides;
  for (const Tri& t : strip_triangles(r))
    for (int e = 0; e < 3; ++e) {
      Key a = key(t.p[e]), b = key(t.p[(e + 1) % 3]);
      if (b < a) std::swap(a, b);
      ++sides[{a, b}];
    }
  for (const auto& [side, n] : sides)
    if (n != 2) return false;
  // No triangles at all would pass the loop, so an empty surface counts as not closed.
  return !sides.empty();
}

// The methyl radical (UHF/6-31G*, planar, tools/make_orvane_ch3.py): its
// spin density at the default level, +0.000608 and -0.000608, on the
// default grid of 30 points. The p lobes stand 4 bohr and more out of the
// plane: every value on the grid's faces lies inside the level, and both
// surfaces close.
TEST(GridGeometry, MethylSpinDensityClosesInsideTheGrid) {
  auto m = test::read_fixture("ch3_uhf_631gs.xlr");
  ASSERT_TRUE(m && m->props->disp->mo_grid);
  DispBlock& d = *m->props->disp;
  // Points and selection go in first, then the geometry is set, and only then are the values
  // computed on it.
  d.mo_grid_points = 30;
  d.orb_grid_sel = kSelSpin;
  set_grid_geometry(*m);
  QuietProgress progress;
  // 30 steps for the basis stage and 30 for the values.
  progress.total = 60;
  std::ostringstream out, err;
  ASSERT_GT(calcmos(*m, progress, out, err), 0) << err.str();
  ValueGrid& g = *d.mo_grid;
  const double level = iso_from_slider(0.5, kSelSpin);
  const int n = g.points[0];
  double edge = 0.0, inside = 0.0;
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        // The absolute value covers both signs, so one bound serves the surfaces at +level and
        // -level.
        const double v = std::fabs(g.values[std::size_t(i + n * j + n * n * k)]);
        inside = std::max(inside, v);
        if (i == 0 || j == 0 || k == 0 || i == n - 1 || j == n - 1 || k == n - 1)
          edge = std::max(edge, v);
      }
  // A face value at or beyond the level would let the surface run out of the grid and leave an
  // open rim there.
  EXPECT_LT(edge, level);
  // Guards against a grid of near-zero values, which would meet the bound at the faces without
  // having any surface inside.
  EXPECT_GT(inside, 10.0 * level);
  for (double l : {level, -level}) {
    Recorder r;
    marchingCube(g, l, kPrimTriangleStrip, r.out(), kInterpLinear, 0, 1.0f);
    EXPECT_TRUE(closed(r)) << "level " << l;
  }
}

}  // namespace
}  // namespace orvane
