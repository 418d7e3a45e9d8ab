// Geometric kernels of the two force fields' energy routines: 3-vectors,
// clamped cosines and the derivatives of a bend cosine, a torsion cosine
// and a plane-axis cosine with respect to the atoms. Internal to
// properties/ffld/. Positions are xyz + 3 * atom (0-based atoms).
#pragma once
#include <cmath>
#include <span>

#include "properties/ffld/ffint.h"

namespace xal::ffld {

struct Vec3 {
  double x, y, z;
};
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator*(double s, const Vec3& a) { return {s * a.x, s * a.y, s * a.z}; }
inline double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline Vec3 pos(const double* xyz, int a) { return {xyz[3 * a], xyz[3 * a + 1], xyz[3 * a + 2]}; }
inline void add_grad(double* g, int a, double s, const Vec3& v) {
  g[3 * a] += s * v.x;
  g[3 * a + 1] += s * v.y;
  g[3 * a + 2] += s * v.z;
}

// A cosine clamped to [-1, 1].
inline double clamp1(double c) { return c > 1.0 ? 1.0 : (c < -1.0 ? -1.0 : c); }

// g += f * d(cos theta)/dr for the bend a-b-c (apex b), cos theta = u.v /
// (|u| |v|) with u = r_a - r_b, v = r_c - r_b, given |u|, |v| and cos theta.
inline void bend_cos_grad(const double* xyz, int a, int b, int c, double ru, double rv,
                          double cs, double f, double* g) {
  const Vec3 rb = pos(xyz, b);
  const Vec3 u = pos(xyz, a) - rb, v = pos(xyz, c) - rb;
  const Vec3 ga = (1.0 / (ru * rv)) * v - (cs / (ru * ru)) * u;
  const Vec3 gc = (1.0 / (ru * rv)) * u - (cs / (rv * rv)) * v;
  add_grad(g, a, f, ga);
  add_grad(g, c, f, gc);
  add_grad(g, b, -f, ga + gc);
}

// g += f * d(cos phi)/dr for the torsion a-b-c-d, cos phi = P.Q / (|P| |Q|)
// with P = b2 x b1, Q = b3 x b2 (b1 = r_b - r_a, b2 = r_c - r_b,
// b3 = r_d - r_c), given P, Q, |P|, |Q| and cos phi.
inline void torsion_cos_grad(const double* xyz, int a, int b, int c, int d, const Vec3& P,
                             const Vec3& Q, double rp, double rq, double cs, double f, double* g) {
  const Vec3 b1 = pos(xyz, b) - pos(xyz, a);
  const Vec3 b2 = pos(xyz, c) - pos(xyz, b);
  const Vec3 b3 = pos(xyz, d) - pos(xyz, c);
  const Vec3 gp = (1.0 / (rp * rq)) * Q - (cs / (rp * rp)) * P;  // d cos / dP
  const Vec3 gq = (1.0 / (rp * rq)) * P - (cs / (rq * rq)) * Q;  // d cos / dQ
  const Vec3 d1 = cross(gp, b2);                  // d cos / d b1
  const Vec3 d2 = cross(b1, gp) + cross(gq, b3);  // d cos / d b2
  const Vec3 d3 = cross(b2, gq);                  // d cos / d b3
  add_grad(g, a, -f, d1);
  add_grad(g, b, f, d1 - d2);
  add_grad(g, c, f, d2 - d3);
  add_grad(g, d, f, d3);
}

// The pair loop of both energy routines: fills dist (both halves, zero
// diagonal) and, for each pair i > j (0-based, by i, then j) not beyond the
// cut-off whose kpar is nonzero, calls term(i, j, r, r^2, kpar), which adds
// the pair's energy to the caller's sums and returns (dE/dR) / R; with
// Grad atom i then gains that times r_i - r_j and atom j loses it.
template <bool Grad, class Term>
void pair_terms(int n, double cutoff, const double* xyz, std::span<double> dist,
                std::span<const double> kpar, double* g, Term term) {
  for (int i = 0; i < n; ++i) dist[at(n, i, i)] = 0.0;
  for (int i = 1; i < n; ++i) {
    const double* ri = xyz + 3 * i;
    for (int j = 0; j < i; ++j) {
      const double* rj = xyz + 3 * j;
      const double ex = ri[0] - rj[0], ey = ri[1] - rj[1], ez = ri[2] - rj[2];
      const double r2 = ex * ex + ey * ey + ez * ez;
      const double r = std::sqrt(r2);
      dist[at(n, i, j)] = dist[at(n, j, i)] = r;
      if (r > cutoff) continue;
      const double k = kpar[at(n, i, j)];
      if (k == 0.0) continue;
      const double gs = term(i, j, r, r2, k);
      if constexpr (Grad) {
        g[3 * i] += gs * ex, g[3 * i + 1] += gs * ey, g[3 * i + 2] += gs * ez;
        g[3 * j] -= gs * ex, g[3 * j + 1] -= gs * ey, g[3 * j + 2] -= gs * ez;
      }
    }
  }
}

}  // namespace xal::ffld
