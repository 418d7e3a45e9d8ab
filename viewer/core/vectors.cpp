/*
 * Computes distances, normals, angles and a ray hit from points held by the caller. Most routines
 * form edges with get_vector, combine them with dot and cross, and clamp a cosine before taking
 * its arc. determinant gives the angles their sense of rotation, relative to the fixed direction
 * (1, 1, 1); xal_bend and xal_torsion fold that sense away again. No state is kept, so calls may
 * come in any order.
 */
#include "viewer/core/vectors.h"

#include <cmath>

namespace orvane {

namespace {
// Rounding can push a cosine slightly past 1, where acos would return a non-number.
double clamp_cos(double c) {
  if (c < -1.0) c = -1.0;
  if (c > 1.0) c = 1.0;
  return c;
}
bool same_point(const double* a, const double* b) {
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}
// Unit normals of the planes (p1, p2, p3) and (p2, p3, p4) of a torsion.
void torsion_normals(const double* p1, const double* p2, const double* p3, const double* p4,
                     double* m1, double* m2) {
  double a[3], b[3];
  get_vector(p1, p2, a);
  get_vector(p1, p3, b);
  cross(a, b, m1);
  normalize_v(m1);
  // The second plane shares the edge p2->p3 with the first. Three points in line leave a zero
  // normal, as normalize_v does not touch it.
  get_vector(p2, p3, a);
  get_vector(p2, p4, b);
  cross(a, b, m2);
  normalize_v(m2);
}
}  // namespace

void get_vector(const double* a, const double* b, double* out) {
  out[0] = b[0] - a[0];
  out[1] = b[1] - a[1];
  out[2] = b[2] - a[2];
}

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void cross(const double* a, const double* b, double* out) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

double magnitude(const double* a) { return std::sqrt(dot(a, a)); }

double get_distance(const double* a, const double* b) {
  double d[3];
  get_vector(a, b, d);
  return magnitude(d);
}

void normalize_v(double* v) {
  const double len = magnitude(v);
  // Callers rely on the zero vector coming through unchanged: get_normal_to_plane_4p tests for it
  // to detect parallel lines.
  if (len == 0.0) return;
  v[0] /= len;
  v[1] /= len;
  v[2] /= len;
}

double determinant(const double* a, const double* b) {
  double c[3];
  cross(a, b, c);
  return c[0] + c[1] + c[2];
}

double vect_ang(const double* a, const double* b) {
  const double c = clamp_cos(dot(a, b) / (magnitude(a) * magnitude(b)));
  // From the x axis to the y axis the determinant is 1 and the result pi/2; with the arguments
  // swapped it is -pi/2.
  return determinant(a, b) >= 0.0 ? std::acos(c) : -std::acos(c);
}

double get_angle_3p(const double* o, const double* a, const double* b) {
  if (same_point(o, a) || same_point(a, b) || same_point(o, b)) return 0.0;
  double u[3], v[3];
  get_vector(o, a, u);
  normalize_v(u);
  get_vector(o, b, v);
  normalize_v(v);
  const double c = clamp_cos(dot(u, v));
  // Edges in the same direction have determinant 0 and would otherwise get 2 pi from the last
  // line.
  if (c == 1.0) return 0.0;
  // The sense is the reverse of vect_ang: edges along x then y give 3 pi/2, along y then x pi/2.
  // Opposite edges have determinant 0 and take the second branch, giving about pi.
  return determinant(u, v) < 0.0 ? std::acos(c) : kTwoPi - std::acos(c);
}

void get_normal_to_plane_3p(const double* a, const double* b, const double* c, double* out) {
  double u[3], v[3];
  get_vector(a, b, u);
  get_vector(a, c, v);
  cross(u, v, out);
  normalize_v(out);
}

double get_outp(const double* a, const double* b, const double* c, const double* d) {
  double n[3], w[3];
  get_normal_to_plane_3p(b, c, d, n);
  get_vector(a, d, w);
  normalize_v(w);
  const double x = clamp_cos(dot(n, w));
  // With a in the plane of b, c and d the cosine is 0 and the result pi/2. A negative cosine gives
  // the negated arc, so -0.5 returns -120 degrees in radians.
  return x >= 0.0 ? std::acos(x) : -std::acos(x);
}

double xal_bend(const double* a, const double* b, const double* c) {
  double t = get_angle_3p(b, a, c);
  if (t > kPi) t = kTwoPi - t;
  return t * kRadToDeg;
}

double xal_torsion(const double* a, const double* b, const double* c, const double* d) {
  double m1[3], m2[3];
  torsion_normals(a, b, c, d, m1, m2);
  const double origin[3] = {0.0, 0.0, 0.0};
  double t = get_angle_3p(origin, m2, m1);
  // Folds the full-turn angle to its size alone, 270 degrees becoming 90; the sign is worked out
  // separately below.
  if (t > kPi) t = kTwoPi - t;
  double m[3], bc[3];
  // The sign tells whether the turn from m1 to m2 runs along b->c or against it. With a = (1,0,0),
  // b = (0,0,0), c = (0,0,1) and d = (0,1,1), m1 is (0,1,0) and m2 is (-1,0,0); their cross
  // product is (0,0,1), so the result is +90.
  cross(m1, m2, m);
  get_vector(b, c, bc);
  return dot(m, bc) >= 0.0 ? t * kRadToDeg : -t * kRadToDeg;
}

// Solves orig + t * dir = v0 + u * e1 + v * e2 for t, u and v, and leaves at the first value that
// rules out a hit.
int intersect_triangle(const double* orig, const double* dir, const double* v0, const double* v1,
                       const double* v2, double* t, double* u, double* v) {
  double e1[3], e2[3], pv[3], tv[3], qv[3];
  get_vector(v0, v1, e1);
  get_vector(v0, v2, e2);
  cross(dir, e2, pv);
  const double det = dot(e1, pv);
  // The ray runs nearly parallel to the plane, or the triangle has almost no area. This exit comes
  // before u, v or t is written.
  if (det > -1e-7 && det < 1e-7) return 0;
  const double inv = 1.0 / det;
  get_vector(v0, orig, tv);
  *u = dot(tv, pv) * inv;
  if (*u < 0.0 || *u > 1.0) return 0;
  cross(tv, e1, qv);
  *v = dot(dir, qv) * inv;
  // The sum must be tested too: u = 0.7 and v = 0.5 are each in range, but the point lies beyond
  // the edge v1-v2.
  if (*v < 0.0 || *u + *v > 1.0) return 0;
  *t = dot(e2, qv) * inv;
  return 1;
}

void find_bond_shift_vector(const double* p1, const double* p2, const double* right,
                            const double* up, double* out) {
  double b[3];
  get_vector(p1, p2, b);
  const double lb = magnitude(b), lr = magnitude(right), lu = magnitude(up);
  double s[3] = {0.0, 0.0, 0.0};
  if (lb > 0.0 && lr > 0.0 && lu > 0.0) {
    const double cr = dot(right, b) / (lr * lb), cu = dot(up, b) / (lu * lb);
    // Adds up the bond's shares along right and up; this is its drawn direction when the two are
    // perpendicular and equally long. A bond along right = (1,0,0) with up = (0,1,0) ends with the
    // shift (0,-1,0).
    for (int k = 0; k < 3; ++k) s[k] = right[k] * cr + up[k] * cu;
  }
  normalize_v(s);
  double c[3];
  cross(right, up, c);
  normalize_v(c);
  cross(s, c, out);
  normalize_v(out);
}

void normalize_2p(const double* p, const double* q, double* out) {
  get_vector(p, q, out);
  const double len = magnitude(out);
  out[0] /= len;
  out[1] /= len;
  out[2] /= len;
}

int are_perpendicular(const double* a, const double* b) { return dot(a, b) == 0.0 ? 1 : 0; }

void get_perpendicular(const double* a, double* out) {
  out[0] = a[1];
  out[1] = -a[0];
  out[2] = 0.0;
  // Both parts vanish when a lies along z: (0, 0, 2) then gives (2, 0, 0). A zero vector still
  // gives zero.
  if (std::sqrt(out[0] * out[0] + out[1] * out[1]) == 0.0) {
    out[0] = a[2];
    out[1] = 0.0;
    out[2] = -a[0];
  }
}

void get_normal_to_plane_4p(const double* p1, const double* p2, const double* p3,
                            const double* p4, double* out) {
  double a[3], b[3];
  get_vector(p1, p2, a);
  get_vector(p3, p4, b);
  cross(a, b, out);
  normalize_v(out);
  if (out[0] == 0.0 && out[1] == 0.0 && out[2] == 0.0) {
    get_perpendicular(a, out);
    normalize_v(out);
  }
}

namespace {
// Unit(Unit(a - o) x Unit(b - o)).
void unit_edges_normal(const double* o, const double* a, const double* b, double* out) {
  double u[3], v[3];
  get_vector(o, a, u);
  normalize_v(u);
  get_vector(o, b, v);
  normalize_v(v);
  cross(u, v, out);
  normalize_v(out);
}
}  // namespace

void get_plane_normal(const double* p1, const double* p0, const double* p2, double* out) {
  unit_edges_normal(p0, p1, p2, out);
}

// A true distance only for a unit normal n; positive when p lies on the side of q that n points
// to.
double plane_point_distance(const double* n, const double* p, const double* q) {
  double d[3];
  get_vector(q, p, d);
  return dot(n, d);
}

void projection(const double* a, const double* b, double* out) {
  const double s = dot(a, b) / (magnitude(a) * magnitude(b));
  out[0] = a[0] * s;
  out[1] = a[1] * s;
  out[2] = a[2] * s;
}

double get_angle_3p_and_normal(const double* o, const double* a, const double* b, double* out) {
  if (same_point(o, a) || same_point(a, b) || same_point(o, b)) return 0.0;
  unit_edges_normal(o, a, b, out);
  return get_angle_3p(o, a, b);
}

double get_angle_4p(const double* p1, const double* p2, const double* p3, const double* p4) {
  if (same_point(p1, p2) || same_point(p3, p4)) return 0.0;
  double a[3], b[3];
  get_vector(p1, p2, a);
  get_vector(p3, p4, b);
  return std::acos(clamp_cos(dot(a, b) / (magnitude(a) * magnitude(b))));
}

// Because the sense is tied to a fixed direction in space, turning the whole arrangement can
// change the result from t to 2 pi - t; xal_torsion takes its sign from the middle bond instead.
double get_torsion(const double* p1, const double* p2, const double* p3, const double* p4) {
  double m1[3], m2[3];
  torsion_normals(p1, p2, p3, p4, m1, m2);
  const double origin[3] = {0.0, 0.0, 0.0};
  return get_angle_3p(origin, m2, m1);
}

void get_plane_rect_corners(const double* c, const double* p1, const double* p2, double* out1,
                            double* out2, double* out3, double* out4) {
  double v[3], n[3], w[3];
  unit_edges_normal(p1, c, p2, n);
  get_vector(p1, p2, v);
  normalize_v(v);
  // w lies in the plane, at right angles to v. With c, p1 and p2 in line the normal is zero, so w
  // is too, and out2 and out3 both fall on c.
  cross(v, n, w);
  normalize_v(w);
  for (int k = 0; k < 3; ++k) {
    out1[k] = c[k] + 8.0 * v[k];
    out2[k] = c[k] + 8.0 * w[k];
    out3[k] = c[k] - 8.0 * w[k];
    out4[k] = c[k] - 8.0 * v[k];
  }
}

// Compares each pair once and stops at the first close one; fewer than two points give 0.
int coord_overlap(const double* const* points, int n, double threshold) {
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      if (get_distance(points[i], points[j]) < threshold) return 1;
  return 0;
}

}  // namespace orvane
