// build_a_gridfunction, the diffuse-pair kernels ftc_pairdens and
// ftc_pairpot, and the sharp-pair kernel make_gridfunctions_dpf. Each row
// takes the z-polynomial coefficients of its components once (comppoly.h);
// the z loops run over the contiguous index with no branch.
#include "ftc/gridfun.h"

#include <cstddef>

#include "framework/fatal.h"
#include "ftc/comppoly.h"

namespace xal {

namespace {

constexpr const char* kFunctions = " FTC: Can only handle S, P, D and F functions";
constexpr const char* kShells = " FTC: Can handle only S, P, D and F Shells";

void check_type(int type, const char* routine, const char* msg) {
  if (type < 1 || type > 7) fatalerr(1, routine, msg);
}

// Calls row(k, y, at) for the rows of a rectangle: k from 0, y the row's
// displacement from the centre, at the plane offset of its first point;
// the z displacements of the points are z0 + m h.
struct Frame {
  double h, dx, y0, z0;
  int nz;
};
Frame frame(const FtcPrim& p, const FtcRect& r) {
  const double h = 1.0 / r.griddens;
  return {h, r.xpl - p.cx, r.yorg + (r.iy1 - 1) * h - p.cy, r.zorg + (r.iz1 - 1) * h - p.cz,
          r.iz2 - r.iz1 + 1};
}
template <class Row>
void for_each_row(const Frame& f, const FtcRect& r, Row&& row) {
  for (int iy = r.iy1; iy <= r.iy2; ++iy) {
    const int k = iy - r.iy1;
    row(k, f.y0 + k * f.h, std::ptrdiff_t(iy - 1) * r.npwz + (r.iz1 - 1));
  }
}

// The set-up every pair kernel shares: the type check, n results cleared
// (vint, when given), then body.template operator()<D>(frame, n, rp) for
// the z degree of the type, unless the rectangle has no rows.
template <class Body>
void pair_kernel(const FtcPrim& p, const FtcRect& r, const char* routine, const char* msg,
                 double* vint, Body&& body) {
  check_type(p.itype, routine, msg);
  const int n = ftc_ncomp(p.itype);
  if (vint)
    for (int c = 0; c < n; ++c) vint[c] = 0.0;
  if (r.iy2 < r.iy1) return;
  const Frame f = frame(p, r);
  RowPoly rp;
  ftc_with_degree(p.itype, [&]<int D>() { body.template operator()<D>(f, n, rp); });
}

// The z moments out[j] = sum_m v(m) z_m^j, j <= D, of one row, z_m = z0 +
// m h; v(m) may also update the point (each m is visited once). The
// sums are reordered for vector lanes.
template <int D, class V>
void row_moments(int nz, double z0, double h, V&& v, double* out) {
  double m0 = 0.0, m1 = 0.0, m2 = 0.0, m3 = 0.0;
#pragma omp simd reduction(+ : m0, m1, m2, m3)
  for (int m = 0; m < nz; ++m) {
    const double z = z0 + m * h;
    const double w = v(m, z);
    m0 += w;
    if constexpr (D >= 1) m1 += w * z;
    if constexpr (D >= 2) m2 += w * z * z;
    if constexpr (D >= 3) m3 += w * z * z * z;
  }
  out[0] = m0, out[1] = m1, out[2] = m2, out[3] = m3;
}

// b = fy sum_c w(c) a[c] over the n components.
template <int D>
void combine(const RowPoly& rp, int n, const double* w, double fy, double* b) {
  for (int j = 0; j <= D; ++j) {
    double s = 0.0;
    for (int c = 0; c < n; ++c) s += w[c] * rp.a[std::size_t(c)][std::size_t(j)];
    b[j] = fy * s;
  }
}

// vint(c) += fy sum_j a[c][j] m[j].
template <int D>
void spread(const RowPoly& rp, int n, const double* m, double fy, double* vint) {
  for (int c = 0; c < n; ++c) {
    double s = 0.0;
    for (int j = 0; j <= D; ++j) s += rp.a[std::size_t(c)][std::size_t(j)] * m[j];
    vint[c] += fy * s;
  }
}

}  // namespace

void build_a_gridfunction(const FtcPrim& p, int icomp, const FtcRect& r, const double* fy,
                          const double* fz, double* gfpl) {
  const int type = p.itype;
  if (type < 1 || type > 7 || (type > 1 && (icomp < 1 || icomp > ftc_ncomp(type))))
    fatalerr(1, "build_a_gridfunction", kFunctions);
  if (r.iy2 < r.iy1) return;
  const int c = type == 1 ? 0 : icomp - 1;
  const Frame f = frame(p, r);
  RowPoly rp;
  ftc_with_degree(type, [&]<int D>() {
    double b[4] = {};
    for_each_row(f, r, [&](int k, double y, std::ptrdiff_t at) {
      ftc_row_poly(type, p.fx, p.fx1, p.fx2, 1.0, f.dx, y, rp);
      for (int j = 0; j <= D; ++j) b[j] = fy[k] * rp.a[std::size_t(c)][std::size_t(j)];
      double* row = gfpl + at;
      for (int m = 0; m < f.nz; ++m) row[m] = ftc_zpoly<D>(b, f.z0 + m * f.h) * fz[m];
    });
  });
}

namespace {
// rho += [gf] fz sum_c dcoef(c) phi_c over the rectangle; without gf (null)
// the plain weighted functions.
void add_weighted(const FtcPrim& p, const FtcRect& r, const double* fy, const double* fz, double* rhopl,
                  const double* gfpl, const double* dcoef, const char* routine, const char* msg) {
  pair_kernel(p, r, routine, msg, nullptr, [&]<int D>(const Frame& f, int n, RowPoly& rp) {
    double b[4] = {};
    for_each_row(f, r, [&](int k, double y, std::ptrdiff_t at) {
      ftc_row_poly(p.itype, p.fx, p.fx1, p.fx2, p.crat, f.dx, y, rp);
      combine<D>(rp, n, dcoef, fy[k], b);
      double* rho = rhopl + at;
      if (gfpl) {
        const double* gf = gfpl + at;
#pragma omp simd
        for (int m = 0; m < f.nz; ++m) rho[m] += gf[m] * fz[m] * ftc_zpoly<D>(b, f.z0 + m * f.h);
      } else {
#pragma omp simd
        for (int m = 0; m < f.nz; ++m) rho[m] += fz[m] * ftc_zpoly<D>(b, f.z0 + m * f.h);
      }
    });
  });
}
}  // namespace

void ftc_pairdens(const FtcPrim& p, const FtcRect& r, const double* fy, const double* fz,
                  double* rhopl, const double* gfpl, const double* dcoef) {
  add_weighted(p, r, fy, fz, rhopl, gfpl, dcoef, "ftc_pairdens", kShells);
}

void make_gridfunction_for_derivatives(const FtcPrim& p, const FtcRect& r, const double* fy,
                                       const double* fz, double* w, const double* a) {
  add_weighted(p, r, fy, fz, w, nullptr, a, "make_gridfunction_for_derivatives", kFunctions);
}

namespace {
// The derivative rows: out(iy, m, d, value) for the three directions of
// every point, value = fx fy fz q_d(z) with the row polynomials of the
// weights w (crat for the s function of an l shell).
template <class Out>
void derivative_rows(const FtcPrim& p, const FtcRect& r, const double* fy, const double* fz, double alpha,
                     const double* w, double crat, Out&& out) {
  if (r.iy2 < r.iy1) return;
  const Frame f = frame(p, r);
  const int deg = ftc_zdegree(p.itype) + 1;
  double q[3][5];
  for_each_row(f, r, [&](int k, double y, std::ptrdiff_t at) {
    ftc_row_dpoly(p.itype, w, crat, f.dx, y, alpha, q);
    const double g = p.fx * fy[k];
    for (auto& qd : q)
      for (double& v : qd) v *= g;
    for (int m = 0; m < f.nz; ++m) {
      const double z = f.z0 + m * f.h;
      double v[3];
      for (int d = 0; d < 3; ++d) {
        double s = q[d][deg];
        for (int j = deg - 1; j >= 0; --j) s = s * z + q[d][j];
        v[d] = s * fz[m];
      }
      out(at + m, v);
    }
  });
}
}  // namespace

void make_gridfunction_derivatives(const FtcPrim& p, int icomp, const FtcRect& r, const double* fy,
                                   const double* fz, double alpha, double* dg, int ncol) {
  const int type = p.itype;
  if (type < 1 || type > 7 || (type > 1 && (icomp < 1 || icomp > ftc_ncomp(type))))
    fatalerr(1, "make_gridfunction_derivatives", kFunctions);
  double w[10] = {};
  w[type == 1 ? 0 : icomp - 1] = 1.0;
  const std::ptrdiff_t block = std::ptrdiff_t(r.npwz) * ncol;
  derivative_rows(p, r, fy, fz, alpha, w, 1.0, [&](std::ptrdiff_t at, const double* v) {
    dg[at] = v[0];
    dg[at + block] = v[1];
    dg[at + 2 * block] = v[2];
  });
}

void make_gridfunction_derivatives_together(const FtcPrim& p, const FtcRect& r, const double* fy,
                                            const double* fz, double alpha, double* gd,
                                            const double* dwt) {
  check_type(p.itype, "make_gridfunction_derivatives_together", kFunctions);
  derivative_rows(p, r, fy, fz, alpha, dwt, p.crat, [&](std::ptrdiff_t at, const double* v) {
    double* o = gd + 3 * at;
    o[0] += v[0];
    o[1] += v[1];
    o[2] += v[2];
  });
}

void ftc_pairpot(const FtcPrim& p, const FtcRect& r, const double* fy, const double* fz,
                 const double* gfpl, const double* potpl, double* vint) {
  pair_kernel(p, r, "ftc_pairpot", kShells, vint, [&]<int D>(const Frame& f, int n, RowPoly& rp) {
    for_each_row(f, r, [&](int k, double y, std::ptrdiff_t at) {
      const double* gf = gfpl + at;
      const double* pot = potpl + at;
      // The row's z moments of the weight gf pot fz.
      double mo[4];
      row_moments<D>(f.nz, f.z0, f.h, [&](int m, double) { return gf[m] * pot[m] * fz[m]; }, mo);
      ftc_row_poly(p.itype, p.fx, p.fx1, p.fx2, p.crat, f.dx, y, rp);
      spread<D>(rp, n, mo, fy[k], vint);
    });
  });
}

void make_gridfunctions_dpf(const FtcPrim& p, const FtcRect& r, const double* fy, const double* fz,
                            double* rhopl, const int* sgrec, int nzr, int iz0, const double* potpl,
                            const double* dcoef, double* vint) {
  pair_kernel(p, r, "make_gridfunctions_dpf", kFunctions, vint,
              [&]<int D>(const Frame& f, int n, RowPoly& rp) {
    double b[4] = {};
    for_each_row(f, r, [&](int k, double y, std::ptrdiff_t at) {
      ftc_row_poly(p.itype, p.fx, p.fx1, p.fx2, p.crat, f.dx, y, rp);
      combine<D>(rp, n, dcoef, fy[k], b);
      double* rho = rhopl + at;
      const double* pot = potpl + at;
      const int* q = sgrec + std::ptrdiff_t(r.iy1 - 1 + k) * nzr + (r.iz1 - iz0 - 1);
      // One pass: the density of the pair and the moments of pot q fz.
      double mo[4];
      row_moments<D>(
          f.nz, f.z0, f.h,
          [&](int m, double z) {
            const double w = fz[m] * double(q[m]);
            rho[m] += w * ftc_zpoly<D>(b, z);
            return pot[m] * w;
          },
          mo);
      spread<D>(rp, n, mo, fy[k], vint);
    });
  });
}

}  // namespace xal
