/*
 * Draws isosurfaces and a cutting plane of a value grid by marching cubes, sending primitives
 * straight to the SurfaceOut callbacks. walk_cubes gives each cube a case number from the corners
 * below the level, the case selects edges in the mc tables, and place turns each edge into a
 * normal and a vertex. marchingCube classifies by value, marchingCube_plane by signed distance to
 * the plane. Both pass the corner values and the interpolation through the one surface_state(), so
 * they must not overlap. With potential colouring the same vertices also feed a Pick, whose
 * nearest hit is stored in the grid after the walk.
 */
#include "viewer/surf/surface.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "viewer/core/vectors.h"
#include "viewer/surf/cubetables.h"

namespace orvane {

namespace {

constexpr int kOff[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                            {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};

// For an edge, the two fixed axes hold the corner's coordinate and the running axis 0.5 going up
// or -0.5 going down: edge (1, 2) is {1, 0.5, 0} and (2, 1) is {1, -0.5, 0}. Pairs that are not
// edges stay zero.
constexpr std::array<std::array<std::array<double, 3>, 8>, 8> make_templates() {
  std::array<std::array<std::array<double, 3>, 8>, 8> t{};
  for (int a = 0; a < 8; ++a)
    for (int b = 0; b < 8; ++b) {
      int differ = 0;
      for (int x = 0; x < 3; ++x) differ += kOff[a][x] != kOff[b][x];
      if (differ != 1) continue;
      for (int x = 0; x < 3; ++x)
        t[a][b][x] = kOff[a][x] == kOff[b][x] ? double(kOff[a][x]) : (kOff[b][x] > kOff[a][x] ? 0.5 : -0.5);
    }
  return t;
}
constexpr auto kTemplates = make_templates();

// Grid index of point (i, j, k); the axes are equal, point (i, j, k) at
// i + nz j + ny nz k.
inline int at(const ValueGrid& g, int i, int j, int k) {
  return i + g.points[2] * j + g.points[1] * g.points[2] * k;
}

// Bits 2 and 3 swap corners 2 and 3: corner 2 alone below gives 8. A value equal to the level
// counts as not below, so a crossed edge has one corner strictly below.
inline int case_of(const double v[8], double level) {
  // bit x + 2y + 4z for a corner below the level
  return (v[0] < level) | (v[1] < level) << 1 | (v[3] < level) << 2 | (v[2] < level) << 3 |
         (v[4] < level) << 4 | (v[5] < level) << 5 | (v[7] < level) << 6 | (v[6] < level) << 7;
}

inline void corners(const double* field, const ValueGrid& g, int i, int j, int k, double v[8]) {
  const int sy = g.points[2], sz = g.points[1] * g.points[2];
  const int p = at(g, i, j, k);
  v[0] = field[p];
  v[1] = field[p + 1];
  v[2] = field[p + 1 + sy];
  v[3] = field[p + sy];
  v[4] = field[p + sz];
  v[5] = field[p + 1 + sz];
  v[6] = field[p + 1 + sy + sz];
  v[7] = field[p + sy + sz];
}

// Downhill differences of the values at grid point (m[0], m[1], m[2]).
void downhill(const ValueGrid& g, const int m[3], double out[3]) {
  const double* v = g.values.data();
  const int stride[3] = {1, g.points[2], g.points[1] * g.points[2]};
  const int p = at(g, m[0], m[1], m[2]);
  for (int a = 0; a < 3; ++a) {
    const double h = g.spacing[a];
    const int s = stride[a];
    // Previous minus next, so the vector points to falling values: 5, 3, 1 at spacing 0.5 give 4
    // at the middle. One-sided differences at both ends keep the reads inside the grid.
    if (m[a] == 0)
      out[a] = (v[p] - v[p + s]) / h;
    else if (m[a] < g.cube_limit[a] - 1)
      out[a] = (v[p - s] - v[p + s]) / (2.0 * h);
    else
      out[a] = (v[p - s] - v[p]) / h;
  }
}

// The vertex of edge (a, b) a fraction t of the way from a to b.
void place(double x, double y, double z, double out[3], int a, int b, const ValueGrid& g, int i,
           int j, int k, int mode, const SurfaceOut& o, const double frac[3]) {
  // Only filled strips get a normal, sent ahead of its vertex. It is the mean of the gradients at
  // the edge's two ends, whatever the fraction along the edge.
  if (mode == kPrimTriangleStrip && o.normal) {
    const SurfaceState& st = surface_state();
    const int ma[3] = {i + kOff[a][0], j + kOff[a][1], k + kOff[a][2]};
    const int mb[3] = {i + kOff[b][0], j + kOff[b][1], k + kOff[b][2]};
    double ga[3], gb[3];
    downhill(g, ma, ga);
    downhill(g, mb, gb);
    double n[3] = {0.5 * (ga[0] + gb[0]), 0.5 * (ga[1] + gb[1]), 0.5 * (ga[2] + gb[2])};
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A flat field has no direction and a zero length would divide to NaN; the edge itself then
    // serves, already of unit length since its corners differ in one axis.
    if (len > 0.0) {
      // Around a negative lobe the values rise outwards, so the sign turns to keep the normal
      // pointing out.
      const double s = st.level <= 0.0 ? -len : len;
      n[0] /= s, n[1] /= s, n[2] /= s;
    } else {
      // from the at-or-above corner to the other
      const bool a_below = st.cube[a] < st.level;
      const int hi = a_below ? b : a, lo = a_below ? a : b;
      for (int x = 0; x < 3; ++x) n[x] = double(kOff[lo][x] - kOff[hi][x]);
    }
    o.normal(o.data, n[0], n[1], n[2]);
  }
  out[0] = x + frac[0] * g.spacing[0];
  out[1] = y + frac[1] * g.spacing[1];
  out[2] = z + frac[2] * g.spacing[2];
  o.vertex(o.data, out[0], out[1], out[2]);
}

void fractions(int a, int b, double t, double frac[3]) {
  for (int x = 0; x < 3; ++x) {
    // The exact comparisons hold because the table contains just 0, 1, 0.5 and -0.5. t counts from
    // a, so a falling axis takes 1 - t: edge (2, 1) at 0.25 gives y 0.75.
    const double e = mc::vertex[a][b][x];
    frac[x] = e == 0.5 ? t : (e == -0.5 ? 1.0 - t : e);
  }
}

// The pick ray against the strips of a walk: the nearest hit wins.
struct Pick {
  double pos[3][3] = {};  // the last three vertices, newest first
  double val[3] = {};
  int in_strip = 0;
  bool hit = false;
  // In multiples of the ray vector; hits at 10000 or beyond are ignored.
  double best = 10000.0;
  double tri[3][3] = {};
  double tri_val[3] = {};

  void add(const double p[3], double value, const SurfaceState& st) {
    for (int x = 0; x < 3; ++x) {
      pos[2][x] = pos[1][x];
      pos[1][x] = pos[0][x];
      pos[0][x] = p[x];
    }
    val[2] = val[1], val[1] = val[0], val[0] = value;
    // From the third vertex of a strip on, each one closes a triangle with the two before it; the
    // count keeps triangles from spanning two strips.
    if (++in_strip < 3) return;
    double t, u, v;
    if (intersect_triangle(st.my_point, st.ray, pos[0], pos[1], pos[2], &t, &u, &v) && t < best) {
      best = t;
      hit = true;
      for (int r = 0; r < 3; ++r) {
        for (int x = 0; x < 3; ++x) tri[r][x] = pos[r][x];
        tri_val[r] = val[r];
      }
    }
  }
  void store(ValueGrid& g, const SurfaceState& st) const {
    // Without a hit the grid's pick fields keep their earlier contents.
    if (!hit) return;
    g.pick_hit = 1;
    for (int x = 0; x < 3; ++x) {
      g.pick_point[x] = st.my_point[x] + best * st.ray[x];
      g.pick_edge1[x] = tri[0][x] - tri[1][x];
      g.pick_edge2[x] = tri[0][x] - tri[2][x];
    }
    g.pick_potential = (tri_val[0] + tri_val[1] + tri_val[2]) / 3.0;
  }
};

void colour(const SurfaceOut& o, double value, double min, double range, float alpha) {
  if (!o.color) return;
  double rgb[3];
  // set_color takes the range before the minimum, the reverse of the order here.
  set_color(nullptr, value, range, min, 0.0, rgb);
  o.color(o.data, rgb[0], rgb[1], rgb[2], alpha);
}

// The potential where the surface at `level` crosses edge (a, b) of a cube
// with values v and potentials p.
inline double crossing(const double v[8], const double p[8], int a, int b, double level) {
  // One corner is below the level and the other is not, so the divisor is positive. Values 0.02
  // and 0.06 with potentials 1 and 5 at level 0.03 give 2.
  const int lo = v[a] < level ? a : b, hi = lo == a ? b : a;
  return p[lo] + (p[hi] - p[lo]) * (level - v[lo]) / (v[hi] - v[lo]);
}

// Every cube of the walk (k outermost, i innermost, up to the cube limits)
// whose case classify(i, j, k) gives is neither 0 nor 255, with the world
// position of its corner 0.
template <class Classify, class Visit>
void walk_cubes(const ValueGrid& g, Classify classify, Visit visit) {
  for (int k = 0; k < g.cube_limit[2]; ++k) {
    const double z = g.origin[2] + k * g.spacing[2];
    for (int j = 0; j < g.cube_limit[1]; ++j) {
      const double y = g.origin[1] + j * g.spacing[1];
      for (int i = 0; i < g.cube_limit[0]; ++i) {
        // classify leaves the cube's corner values or distances in the caller's arrays and visit
        // reads them, so the two must run back to back for each cube.
        const int c = classify(i, j, k);
        if (c == 0 || c == 255) continue;
        visit(i, j, k, c, g.origin[0] + i * g.spacing[0], y, z);
      }
    }
  }
}

// The corner pairs of case c.
template <class Pair>
void for_each_pair(int c, Pair pair) {
  for (int q = mc::count[c]; q < mc::count[c + 1];) {
    // A negative entry separates strips and takes one place; a corner pair takes two.
    if (mc::corner[q] < 0) {
      ++q;
      continue;
    }
    pair(mc::corner[q], mc::corner[q + 1]);
    q += 2;
  }
}

// The strips of case c, one primitive each, vertex(a, b) per pair.
template <class Vertex>
void emit_strips(int c, int mode, const SurfaceOut& o, Pick& pick, Vertex vertex) {
  pick.in_strip = 0;
  o.begin(o.data, mode);
  for (int q = mc::count[c]; q < mc::count[c + 1];) {
    if (mc::corner[q] < 0) {
      o.end(o.data);
      o.begin(o.data, mode);
      pick.in_strip = 0;
      ++q;
      continue;
    }
    vertex(mc::corner[q], mc::corner[q + 1]);
    q += 2;
  }
  o.end(o.data);
}

}  // namespace

namespace mc {
const double vertex[8][8][3] = {
#define ORVANE_ROW(a)                                                                        \
  {{kTemplates[a][0][0], kTemplates[a][0][1], kTemplates[a][0][2]},                         \
   {kTemplates[a][1][0], kTemplates[a][1][1], kTemplates[a][1][2]},                         \
   {kTemplates[a][2][0], kTemplates[a][2][1], kTemplates[a][2][2]},                         \
   {kTemplates[a][3][0], kTemplates[a][3][1], kTemplates[a][3][2]},                         \
   {kTemplates[a][4][0], kTemplates[a][4][1], kTemplates[a][4][2]},                         \
   {kTemplates[a][5][0], kTemplates[a][5][1], kTemplates[a][5][2]},                         \
   {kTemplates[a][6][0], kTemplates[a][6][1], kTemplates[a][6][2]},                         \
   {kTemplates[a][7][0], kTemplates[a][7][1], kTemplates[a][7][2]}}
    ORVANE_ROW(0), ORVANE_ROW(1), ORVANE_ROW(2), ORVANE_ROW(3),
    ORVANE_ROW(4), ORVANE_ROW(5), ORVANE_ROW(6), ORVANE_ROW(7)
#undef ORVANE_ROW
};
}  // namespace mc

// Positions run from 0 to 6, so the scale ends at dark red; the black row is there for the i + 1
// read at position 6, where its weight is 0.
const double rainbow[8][3] = {{0, 0, 1}, {0, 1, 1},   {0, 1, 0},   {1, 1, 0},
                              {1, 0.5, 0}, {1, 0, 0}, {0.5, 0, 0}, {0, 0, 0}};

// Lives as long as the program: last_level and the potential range carry over from one
// marchingCube call to the next.
SurfaceState& surface_state() {
  static SurfaceState state;
  return state;
}

double scale_position(double value, double min, double range) {
  if (!(range != 0.0) || !std::isfinite(range)) return 3.0;
  const double t = 6.0 * (value - min) / range;
  // clamp would let NaN through, and converting it to int in set_color is undefined.
  if (std::isnan(t)) return 3.0;
  return std::clamp(t, 0.0, 6.0);
}

void set_color(const ValueGrid*, double value, double range, double min, double, double rgb[3]) {
  // Value 0.5 with min 0 and range 2 is position 1.5, halfway from cyan to green: (0, 1, 0.5).
  const double t = scale_position(value, min, range);
  const int i = std::min(int(std::floor(t)), 6);
  const double f = t - i;
  for (int c = 0; c < 3; ++c) rgb[c] = rainbow[i][c] + f * (rainbow[i + 1][c] - rainbow[i][c]);
}

void set_vertex(double x, double y, double z, double out[3], int a, int b, const ValueGrid& g,
                int i, int j, int k, int mode, const SurfaceOut& o) {
  // The caller must have stored level, interpol and this cube's corner values in the state.
  const SurfaceState& st = surface_state();
  double t = 0.5;
  if (st.interpol == kInterpLinear || st.interpol == kInterpLog) {
    double va = st.cube[a], vb = st.cube[b], l = st.level;
    // Logs place the crossing by ratio: 0.01 and 1 at level 0.1 give t 0.5, where linear gives
    // 0.09.
    if (st.interpol == kInterpLog) {
      if (va > 0.0) va = std::log(va);
      if (vb > 0.0) vb = std::log(vb);
      if (l > 0.0) l = std::log(l);
    }
    const double da = std::fabs(va - l), db = std::fabs(vb - l);
    t = da + db > 0.0 ? da / (da + db) : 0.5;
  }
  double frac[3];
  if (st.interpol == kInterpLinear || st.interpol == kInterpLog) {
    fractions(a, b, t, frac);
  } else {
    for (int c = 0; c < 3; ++c) frac[c] = std::fabs(mc::vertex[a][b][c]);
  }
  place(x, y, z, out, a, b, g, i, j, k, mode, o, frac);
}

double get_elepot_range(double* min, double* max, const ValueGrid& g, double level) {
  // When no cube is crossed these stay as they are and the returned span is -20000, so it must not
  // be taken for a real range.
  double lo = 10000.0, hi = -10000.0;
  double v[8], p[8];
  walk_cubes(
      g,
      [&](int i, int j, int k) {
        corners(g.values.data(), g, i, j, k, v);
        return case_of(v, level);
      },
      [&](int i, int j, int k, int c, double, double, double) {
        corners(g.potential.data(), g, i, j, k, p);
        for_each_pair(c, [&](int a, int b) {
          const double e = crossing(v, p, a, b, level);
          lo = std::min(lo, e);
          hi = std::max(hi, e);
        });
      });
  *min = lo;
  *max = hi;
  return hi - lo;
}

void marchingCube(ValueGrid& g, double level, int mode, const SurfaceOut& o, int interpol,
                  int pot_colour, float alpha) {
  SurfaceState& st = surface_state();
  st.level = level;
  st.interpol = interpol;
  // The range costs a whole extra walk, so it is kept in the state and redone only when the level
  // differs from the last call's or the grid's two range marks are equal.
  if (pot_colour && (level != st.last_level || g.range_mark[0] == g.range_mark[1])) {
    double lo, hi;
    st.range = get_elepot_range(&lo, &hi, g, level);
    st.range_min = lo;
  }
  Pick pick;
  double v[8], p[8] = {}, pos[3];
  walk_cubes(
      g,
      [&](int i, int j, int k) {
        corners(g.values.data(), g, i, j, k, v);
        return case_of(v, level);
      },
      [&](int i, int j, int k, int c, double x, double y, double z) {
        for (int q = 0; q < 8; ++q) st.cube[q] = v[q];
        if (pot_colour) corners(g.potential.data(), g, i, j, k, p);
        emit_strips(c, mode, o, pick, [&](int a, int b) {
          double e = 0.0;
          if (pot_colour) {
            e = crossing(v, p, a, b, level);
            colour(o, e, st.range_min, st.range, alpha);
          }
          set_vertex(x, y, z, pos, a, b, g, i, j, k, mode, o);
          if (pot_colour) pick.add(pos, e, st);
        });
      });
  pick.store(g, st);
  st.last_level = level;
}

void marchingCube_plane(ValueGrid& g, double nx, double ny, double nz, double d, int mode,
                        const SurfaceOut& o, int interpol, int pot_colour, float alpha) {
  SurfaceState& st = surface_state();
  st.interpol = interpol;
  g.range_mark[0] = g.pot_min;
  g.range_mark[1] = g.pot_max;
  const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
  // Also true for a NaN length, so a plane without a usable normal draws nothing.
  if (!(len > 0.0) || !std::isfinite(len)) return;
  double s[8], v[8], p[8] = {};
  // the case of a cube from its corners' signed distances to the plane
  auto classify = [&](int i, int j, int k) {
    for (int q = 0; q < 8; ++q) {
      const double px = g.origin[0] + (i + kOff[q][0]) * g.spacing[0];
      const double py = g.origin[1] + (j + kOff[q][1]) * g.spacing[1];
      const double pz = g.origin[2] + (k + kOff[q][2]) * g.spacing[2];
      // Normal (0, 0, 2) with d -4 is the plane z = 2; a corner at z = 3 gets distance 1.
      s[q] = (nx * px + ny * py + nz * pz + d) / len;
    }
    return case_of(s, 0.0);
  };
  auto value_of = [&](int a, int b) {
    // Each end is weighted by the other's distance: distances -1 and 3 with potentials 2 and 6
    // give 3. Grid values below take the plain mean.
    if (pot_colour)
      return (std::fabs(s[b]) * p[a] + std::fabs(s[a]) * p[b]) / (std::fabs(s[a]) + std::fabs(s[b]));
    return 0.5 * (v[a] + v[b]);
  };
  // the colour scale: the potential's range, or that of the values crossed
  double lo = g.pot_min, hi = g.pot_max;
  // The values' range needs its own walk before the first colour can be sent.
  if (!pot_colour) {
    lo = 1e300, hi = -1e300;
    walk_cubes(g, classify, [&](int i, int j, int k, int c, double, double, double) {
      corners(g.values.data(), g, i, j, k, v);
      for_each_pair(c, [&](int a, int b) {
        const double e = value_of(a, b);
        lo = std::min(lo, e), hi = std::max(hi, e);
      });
    });
  }
  Pick pick;
  double pos[3];
  walk_cubes(g, classify, [&](int i, int j, int k, int c, double x, double y, double z) {
    corners(g.values.data(), g, i, j, k, v);
    for (int q = 0; q < 8; ++q) st.cube[q] = v[q];
    if (pot_colour) corners(g.potential.data(), g, i, j, k, p);
    emit_strips(c, mode, o, pick, [&](int a, int b) {
      const double e = value_of(a, b);
      colour(o, e, lo, hi - lo, alpha);
      // Placed by distance to the plane rather than by the corner values, so set_vertex is not
      // used and the log mode acts as linear.
      const double t =
          interpol == kInterpNone ? 0.5 : std::fabs(s[a]) / (std::fabs(s[a]) + std::fabs(s[b]));
      double frac[3];
      fractions(a, b, t, frac);
      place(x, y, z, pos, a, b, g, i, j, k, mode, o, frac);
      if (pot_colour) pick.add(pos, e, st);
    });
  });
  pick.store(g, st);
}

SurfacePlan plan_surface(int sel, int style, int n_orbitals, double iso_level,
                         int potential_shown, int sur_plane) {
  SurfacePlan p;
  switch (style) {
    case 0: p.mode = kPrimLineLoop, p.lighting = 0; break;
    case 1: p.mode = kPrimPoints, p.lighting = 0; break;
    case 2: p.mode = kPrimTriangleStrip, p.lighting = 1, p.alpha = 0.55f; break;
    case 3: p.mode = kPrimTriangleStrip, p.lighting = 1; break;
    default: break;
  }
  const double a = p.alpha;
  const int pot = potential_shown ? 1 : 0;
  if (sel >= 0 && sel < n_orbitals) {
    p.walks[0] = {iso_level, {1, 0, 0, a}, 0};
    p.walks[1] = {-iso_level, {0, 0, 1, a}, 0};
    p.n_walks = 2;
  } else if (sel == kSelDensity) {
    p.walks[0] = {iso_level, {0.5, 0.5, 0.7, a}, pot};
    // The plane replaces the density surface; n_walks then keeps its default although walks[0] is
    // filled.
    if (sur_plane)
      p.plane = 1;
    else
      p.n_walks = 1;
  } else if (sel == kSelSpin) {
    p.walks[0] = {iso_level, {0.5, 0.7, 0.7, a}, pot};
    p.walks[1] = {-iso_level, {0.5, 0.2, 0.7, a}, pot};
    p.n_walks = 2;
  }
  return p;
}

double plane_offset(const ValueGrid& g, const float normal[3], double plane_level) {
  const double n[3] = {normal[0], normal[1], normal[2]};
  double L[3];
  for (int a = 0; a < 3; ++a) L[a] = g.points[a] * g.spacing[a];
  double E = std::sqrt(L[0] * L[0] + L[1] * L[1] + L[2] * L[2]);
  if (n[0] != 0.0 || n[1] != 0.0 || n[2] != 0.0) {
    double ang[3];
    for (int a = 0; a < 3; ++a) {
      const double axis[3] = {a == 0 ? 1.0 : 0.0, a == 1 ? 1.0 : 0.0, a == 2 ? 1.0 : 0.0};
      // the angle with the axis line: a normal along minus the axis is along it
      const double w = std::fabs(vect_ang(n, axis));
      ang[a] = std::min(w, M_PI - w);
    }
    // The nearest axis decides E, the length of the normal's line between that axis's two box
    // faces; a tie keeps the diagonal.
    for (int a = 0; a < 3; ++a) {
      const int b = (a + 1) % 3, c = (a + 2) % 3;
      if (ang[a] < ang[b] && ang[a] < ang[c]) E = L[a] / std::cos(ang[a]);
    }
  }
  // Level 0.5 gives 0; a box of 10 per axis with normal (0, 0, 1) gives 7.5 at level 1.
  return 1.5 * E * (plane_level - 0.5);
}

}  // namespace orvane
