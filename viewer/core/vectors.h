// Vector routines on points of three doubles (x, y, z). Angles in radians
// except xal_bend and xal_torsion (degrees). 2 pi and pi are the
// twelve-decimal values below, so a straight bend gives 179.9999999999091.
// Results go to a caller's triple; cross's result must not alias an input.
#pragma once

namespace orvane {

inline constexpr double kTwoPi = 6.283185307178;
inline constexpr double kPi = 3.141592653589;
inline constexpr double kRadToDeg = 57.29577951308232;

void get_vector(const double* a, const double* b, double* out);  // out = b - a
double dot(const double* a, const double* b);
void cross(const double* a, const double* b, double* out);  // out = a x b
double magnitude(const double* a);
double get_distance(const double* a, const double* b);
void normalize_v(double* v);  // a vector of length 0 stays as it is
// (1, 1, 1) . (a x b): the orientation test of the angle routines.
double determinant(const double* a, const double* b);
// Signed angle between a and b in (-pi, pi]; a zero vector gives a non-number.
double vect_ang(const double* a, const double* b);
// Angle at vertex o between o->a and o->b in [0, 2 pi), oriented by (1, 1, 1).
double get_angle_3p(const double* o, const double* a, const double* b);
// Unit normal of (b - a) x (c - a); collinear points give zero.
void get_normal_to_plane_3p(const double* a, const double* b, const double* c, double* out);
// Angle between the normal of the plane b, c, d and the direction a -> d.
double get_outp(const double* a, const double* b, const double* c, const double* d);
// Bend a-b-c at b in degrees, 0..180.
double xal_bend(const double* a, const double* b, const double* c);
// Signed dihedral a-b-c-d in degrees, (-180, 180].
double xal_torsion(const double* a, const double* b, const double* c, const double* d);
// Ray-triangle test without back-face culling (determinant band 1e-7).
// 1 when origin + t * dir meets the triangle; u, v written as they are
// tested, t only on a hit (of either sign).
int intersect_triangle(const double* orig, const double* dir, const double* v0, const double* v1,
                       const double* v2, double* t, double* u, double* v);
// Unit vector in the screen plane perpendicular to the bond p1-p2 as drawn;
// zero for a bond seen end-on.
void find_bond_shift_vector(const double* p1, const double* p2, const double* right,
                            const double* up, double* out);

// The rest of the builder's set. A zero-length vector stays as it is in
// Unit(); tests of coincident points and of zero are exact.
void normalize_2p(const double* p, const double* q, double* out);  // (q - p) / |q - p|, no guard
int are_perpendicular(const double* a, const double* b);  // 1 when a . b is exactly 0
// (a.y, -a.x, 0), or (a.z, 0, -a.x) when that has length 0; not normalised.
void get_perpendicular(const double* a, double* out);
// Unit normal to the lines p1->p2 and p3->p4; for parallel lines a unit
// perpendicular of p1->p2 (zero when p1 = p2).
void get_normal_to_plane_4p(const double* p1, const double* p2, const double* p3,
                            const double* p4, double* out);
// Unit(Unit(p1 - p0) x Unit(p2 - p0)), p0 the common vertex.
void get_plane_normal(const double* p1, const double* p0, const double* p2, double* out);
double plane_point_distance(const double* n, const double* p, const double* q);  // n . (p - q)
// a scaled by the cosine of the angle between a and b; no guard.
void projection(const double* a, const double* b, double* out);
// get_angle_3p and the unit normal of the two edges (zero when parallel);
// `out` untouched when two points coincide.
double get_angle_3p_and_normal(const double* o, const double* a, const double* b, double* out);
// Angle between the directions p1->p2 and p3->p4 in [0, pi]; 0 for a
// coincident pair.
double get_angle_4p(const double* p1, const double* p2, const double* p3, const double* p4);
// Torsion in [0, 2 pi) oriented by (1, 1, 1): 2 pi minus the signed
// dihedral for about half of all arrangements.
double get_torsion(const double* p1, const double* p2, const double* p3, const double* p4);
// Ends of two perpendicular half-axes of length 8 in the plane c, p1, p2:
// c + 8 V, c + 8 W, c - 8 W, c - 8 V with V along p1->p2.
void get_plane_rect_corners(const double* c, const double* p1, const double* p2, double* out1,
                            double* out2, double* out3, double* out4);
// 1 when two of the n points lie strictly closer than `threshold`.
int coord_overlap(const double* const* points, int n, double threshold);

}  // namespace orvane
