// The functions of an FTC shell written, on one grid row (dx, dy fixed), as
// polynomials in dz: component c = fy * sum_j a[c][j] dz^j, the x factors
// (fx, fx1 = fx dx, fx2 = fx dx^2, with the primitive's normalisation,
// coefficient and any scale) inside the a's. The loops of the plane kernels
// take the coefficients of a row once and run over z with one branch-free
// polynomial; the degree is a template parameter.
//
// Component order of the basis: p x, y, z; l s, x, y, z; d (2z^2 - x^2 -
// y^2)/(2 sqrt 3), (x^2 - y^2)/2, xy, xz, yz; d6 xx, yy, zz, xy, xz, yz; f
// y(4x^2 - y^2 - z^2), z(4x^2 - ...), x(4y^2 - ...), z(4y^2 - ...),
// x(4z^2 - ...), y(4z^2 - ...), 2 sqrt 10 xyz; f10 xxx, xxy, xxz, xyy, xyz,
// xzz, yyy, yyz, yzz, zzz.
#pragma once
#include <array>

namespace xal {

constexpr double kInvTwoSqrt3 = 0.2886751345948129;  // 1/(2 sqrt 3)
constexpr double kTwoSqrt10 = 6.324555320336759;     // 2 sqrt 10

// Components (1, 3, 4, 5, 6, 7, 10) and z degree (0 s, 1 p and l, 2 d and
// d6, 3 f and f10) of a type code 1..7; 0 and -1 outside.
constexpr int ftc_ncomp(int type) {
  constexpr int n[7] = {1, 3, 4, 5, 6, 7, 10};
  return type >= 1 && type <= 7 ? n[type - 1] : 0;
}
constexpr int ftc_zdegree(int type) {
  constexpr int d[7] = {0, 1, 1, 2, 2, 3, 3};
  return type >= 1 && type <= 7 ? d[type - 1] : -1;
}

// Coefficients a[c][j] of the components c = 0..n-1 at degrees j = 0..D
// of the type (the other entries are not read).
struct RowPoly {
  std::array<std::array<double, 4>, 10> a;
};

// The coefficients of every component of `type` (1..7) on the row at
// (x, y) relative to the centre; crat weights the s function of an l
// shell.
inline void ftc_row_poly(int type, double fx, double fx1, double fx2, double crat, double x,
                         double y, RowPoly& rp) {
  auto& a = rp.a;
  // Only the coefficients the type reads (its components, degrees 0..D).
  const int n = ftc_ncomp(type), d = ftc_zdegree(type);
  for (int c = 0; c < n; ++c)
    for (int j = 0; j <= d; ++j) a[std::size_t(c)][std::size_t(j)] = 0.0;
  switch (type) {
    case 1:
      a[0][0] = fx;
      break;
    case 2:
      a[0][0] = fx1;
      a[1][0] = y * fx;
      a[2][1] = fx;
      break;
    case 3:
      a[0][0] = crat * fx;
      a[1][0] = fx1;
      a[2][0] = y * fx;
      a[3][1] = fx;
      break;
    case 4: {
      const double r = x * x + y * y;
      a[0][0] = -r * fx * kInvTwoSqrt3;
      a[0][2] = 2.0 * fx * kInvTwoSqrt3;
      a[1][0] = (x * x - y * y) * fx * 0.5;
      a[2][0] = y * fx1;
      a[3][1] = fx1;
      a[4][1] = y * fx;
      break;
    }
    case 5:
      a[0][0] = fx2;
      a[1][0] = y * y * fx;
      a[2][2] = fx;
      a[3][0] = y * fx1;
      a[4][1] = fx1;
      a[5][1] = y * fx;
      break;
    case 6: {
      const double x2 = x * x, y2 = y * y;
      a[0][0] = y * (4.0 * x2 - y2) * fx;
      a[0][2] = -y * fx;
      a[1][1] = (4.0 * x2 - y2) * fx;
      a[1][3] = -fx;
      a[2][0] = x * (4.0 * y2 - x2) * fx;
      a[2][2] = -x * fx;
      a[3][1] = (4.0 * y2 - x2) * fx;
      a[3][3] = -fx;
      a[4][0] = -x * (x2 + y2) * fx;
      a[4][2] = 4.0 * x * fx;
      a[5][0] = -y * (x2 + y2) * fx;
      a[5][2] = 4.0 * y * fx;
      a[6][1] = kTwoSqrt10 * x * y * fx;
      break;
    }
    case 7: {
      const double x2 = x * x, y2 = y * y;
      a[0][0] = x2 * x * fx;
      a[1][0] = x2 * y * fx;
      a[2][1] = x2 * fx;
      a[3][0] = x * y2 * fx;
      a[4][1] = x * y * fx;
      a[5][2] = x * fx;
      a[6][0] = y2 * y * fx;
      a[7][1] = y2 * fx;
      a[8][2] = y * fx;
      a[9][3] = fx;
      break;
    }
    default:
      break;
  }
}

// sum_j b[j] z^j for j <= D.
template <int D>
inline double ftc_zpoly(const double* b, double z) {
  if constexpr (D == 0) return b[0];
  if constexpr (D == 1) return b[0] + z * b[1];
  if constexpr (D == 2) return b[0] + z * (b[1] + z * b[2]);
  if constexpr (D == 3) return b[0] + z * (b[1] + z * (b[2] + z * b[3]));
}

// Calls f.template operator()<D>() with the z degree of `type` (0..3).
template <class F>
inline void ftc_with_degree(int type, F&& f) {
  switch (ftc_zdegree(type)) {
    case 0: f.template operator()<0>(); break;
    case 1: f.template operator()<1>(); break;
    case 2: f.template operator()<2>(); break;
    default: f.template operator()<3>(); break;
  }
}


// The components as sums of monomials c x^a y^b z^g (at most three each),
// for the derivative kernels.
struct CompMono {
  double c;
  int a, b, g;
};
struct CompTerms {
  int n;
  CompMono m[3];
};
inline const CompTerms& ftc_comp_terms(int type, int comp) {
  constexpr double s12 = kInvTwoSqrt3;
  static constexpr CompTerms s[1] = {{1, {{1, 0, 0, 0}}}};
  static constexpr CompTerms p[3] = {{1, {{1, 1, 0, 0}}}, {1, {{1, 0, 1, 0}}}, {1, {{1, 0, 0, 1}}}};
  static constexpr CompTerms l[4] = {
      {1, {{1, 0, 0, 0}}}, {1, {{1, 1, 0, 0}}}, {1, {{1, 0, 1, 0}}}, {1, {{1, 0, 0, 1}}}};
  static constexpr CompTerms d[5] = {{3, {{2 * s12, 0, 0, 2}, {-s12, 2, 0, 0}, {-s12, 0, 2, 0}}},
                                     {2, {{0.5, 2, 0, 0}, {-0.5, 0, 2, 0}}},
                                     {1, {{1, 1, 1, 0}}},
                                     {1, {{1, 1, 0, 1}}},
                                     {1, {{1, 0, 1, 1}}}};
  static constexpr CompTerms d6[6] = {{1, {{1, 2, 0, 0}}}, {1, {{1, 0, 2, 0}}}, {1, {{1, 0, 0, 2}}},
                                      {1, {{1, 1, 1, 0}}}, {1, {{1, 1, 0, 1}}}, {1, {{1, 0, 1, 1}}}};
  static constexpr CompTerms f[7] = {{3, {{4, 2, 1, 0}, {-1, 0, 3, 0}, {-1, 0, 1, 2}}},
                                     {3, {{4, 2, 0, 1}, {-1, 0, 2, 1}, {-1, 0, 0, 3}}},
                                     {3, {{4, 1, 2, 0}, {-1, 3, 0, 0}, {-1, 1, 0, 2}}},
                                     {3, {{4, 0, 2, 1}, {-1, 2, 0, 1}, {-1, 0, 0, 3}}},
                                     {3, {{4, 1, 0, 2}, {-1, 3, 0, 0}, {-1, 1, 2, 0}}},
                                     {3, {{4, 0, 1, 2}, {-1, 2, 1, 0}, {-1, 0, 3, 0}}},
                                     {1, {{kTwoSqrt10, 1, 1, 1}}}};
  static constexpr CompTerms f10[10] = {
      {1, {{1, 3, 0, 0}}}, {1, {{1, 2, 1, 0}}}, {1, {{1, 2, 0, 1}}}, {1, {{1, 1, 2, 0}}},
      {1, {{1, 1, 1, 1}}}, {1, {{1, 1, 0, 2}}}, {1, {{1, 0, 3, 0}}}, {1, {{1, 0, 2, 1}}},
      {1, {{1, 0, 1, 2}}}, {1, {{1, 0, 0, 3}}}};
  static constexpr const CompTerms* t[7] = {s, p, l, d, d6, f, f10};
  return t[type - 1][comp - 1];
}

// The centre derivatives of sum_c w(c) P_c exp(-alpha r^2) on the row at
// (x, y) as polynomials in dz: q[d][j], d = x, y, z, j <= D + 1, each
// (2 alpha u_d P - dP/du_d) with the Gaussian factored out. The s function
// of an l shell is weighted by crat.
inline void ftc_row_dpoly(int type, const double* w, double crat, double x, double y,
                          double alpha, double (&q)[3][5]) {
  for (auto& r : q)
    for (double& v : r) v = 0.0;
  const double ta = 2.0 * alpha;
  const double xp[4] = {1, x, x * x, x * x * x}, yp[4] = {1, y, y * y, y * y * y};
  const int n = ftc_ncomp(type);
  for (int c = 1; c <= n; ++c) {
    double wc = w[c - 1];
    if (type == 3 && c == 1) wc *= crat;
    if (wc == 0.0) continue;
    const CompTerms& t = ftc_comp_terms(type, c);
    for (int k = 0; k < t.n; ++k) {
      const CompMono& m = t.m[k];
      const double v = wc * m.c * xp[m.a] * yp[m.b];  // the monomial's z coefficient
      // 2 alpha x P - dP/dx, 2 alpha y P - dP/dy, 2 alpha z P - dP/dz.
      q[0][m.g] += ta * x * v;
      if (m.a > 0) q[0][m.g] -= wc * m.c * m.a * xp[m.a - 1] * yp[m.b];
      q[1][m.g] += ta * y * v;
      if (m.b > 0) q[1][m.g] -= wc * m.c * m.b * xp[m.a] * yp[m.b - 1];
      q[2][m.g + 1] += ta * v;
      if (m.g > 0) q[2][m.g - 1] -= m.g * v;
    }
  }
}

}  // namespace xal
