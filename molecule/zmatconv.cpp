// Z-matrix to Cartesian coordinates, Z-matrix printout, dummy removal.
// Tables by columns, entry (i, c) 1-based at (c-1)*N + (i-1).
#include "molecule/zmatconv.h"

#include <cmath>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/geomutil.h"
#include "framework/textutil.h"
#include "framework/units.h"

namespace xal {
namespace {

void error_line(std::string_view text) {
  errstop_text(getiv("iout"), "\n  " + std::string(text));
}

// Centre i at distance r from A, angle theta i-A-B, torsion phi i-A-B-C.
void place_dihedral(const double* xa_, const double* xb_, const double* xc_, double r, double theta,
                    double phi, int ia, int ib, double* out) {
  double xb = xb_[0] - xa_[0], yb = xb_[1] - xa_[1], zb = xb_[2] - xa_[2];
  const double bb = xb * xb + yb * yb + zb * zb;
  if (bb < 1e-16) {
    error_line("***ERROR*** Atoms " + fmt::I(ib, 6) + " and " + fmt::I(ia, 6) + " Are Coincident!");
    errstop(9);
  }
  const double rho = 1.0 / std::sqrt(bb);
  double xa = xc_[0] - xa_[0], ya = xc_[1] - xa_[1], za = xc_[2] - xa_[2];
  // With A-B nearly along z the frame is built with x and z exchanged.
  const bool swapped = std::sqrt(xb * xb + yb * yb) < 0.1;
  if (swapped) {
    double t = xa;
    xa = za;
    za = -t;
    t = xb;
    xb = zb;
    zb = -t;
  }
  const double sxy = std::sqrt(xb * xb + yb * yb);
  const double cost = xb / sxy, sint = yb / sxy;
  const double xa1 = xa * cost + ya * sint;
  const double ya1 = ya * cost - xa * sint;
  const double sinp = zb * rho;
  const double cosp = std::sqrt(std::fabs(1.0 - sinp * sinp));
  const double za1 = za * cosp - xa1 * sinp;
  const double syz = std::sqrt(ya1 * ya1 + za1 * za1);
  double cosk = 1.0, sink = 0.0;
  if (syz > 1e-4) {
    cosk = ya1 / syz;
    sink = za1 / syz;
  }
  const double xd = r * std::cos(theta);
  const double yd = r * std::sin(theta) * std::cos(phi);
  const double zd = -r * std::sin(theta) * std::sin(phi);
  const double yd1 = yd * cosk - zd * sink;
  const double zd1 = zd * cosk + yd * sink;
  const double xd1 = xd * cosp - zd1 * sinp;
  double zd2 = zd1 * cosp + xd * sinp;
  double xd2 = xd1 * cost - yd1 * sint;
  const double yd2 = yd1 * cost + xd1 * sint;
  if (swapped) {
    const double t = xd2;
    xd2 = -zd2;
    zd2 = t;
  }
  out[0] = xa_[0] + xd2;
  out[1] = xa_[1] + yd2;
  out[2] = xa_[2] + zd2;
}

// Unit vectors from A towards B and C (zero when the squared length is at most 1e-4).
void frame_vectors(const double* xa, const double* xb, const double* xc, double* u1, double* u2) {
  bool ok = false;
  for (int k = 0; k < 3; ++k) {
    u1[k] = xb[k] - xa[k];
    u2[k] = xc[k] - xa[k];
  }
  vnormd(u1, 3, ok, 1e-4);
  vnormd(u2, 3, ok, 1e-4);
}

}  // namespace

void zmatcart(int natoms, std::span<const double> zval, std::span<const int> iz, double* xyz) {
  const int n = natoms;
  const std::size_t nn = std::size_t(n);
  auto IZ = [&](int i, int c) { return iz[std::size_t(c - 1) * nn + std::size_t(i - 1)]; };
  auto ZV = [&](int i, int c) { return zval[std::size_t(c - 1) * nn + std::size_t(i - 1)]; };
  auto X = [&](int i) { return xyz + 3 * (i - 1); };
  for (int k = 0; k < 3 * n; ++k) xyz[k] = 0.0;
  if (n >= 2) X(2)[2] = ZV(2, 1);
  if (n >= 3) {
    const double r = ZV(3, 1), th = ZV(3, 2);
    X(3)[0] = r * std::sin(th);
    X(3)[2] = IZ(3, 1) == 1 ? r * std::cos(th) : ZV(2, 1) - r * std::cos(th);
  }
  for (int i = 4; i <= n; ++i) {
    const int a = IZ(i, 1), b = IZ(i, 2), c = IZ(i, 3);
    if (a < 1 || a >= i || b < 1 || b >= i || c < 1 || c >= i) {
      error_line("***ERROR*** Z-Matrix Line " + fmt::I(i, 3) + " refers to a" +
                 " not yet defined centre");
      errstop(9);
    }
    const double r = ZV(i, 1);
    const int kind = IZ(i, 4);
    if (kind == 0) {
      place_dihedral(X(a), X(b), X(c), r, ZV(i, 2), ZV(i, 3), a, b, X(i));
      continue;
    }
    double u1[3], u2[3], u3[3], e[3];
    frame_vectors(X(a), X(b), X(c), u1, u2);
    vcrossn(u1, u2, u3);
    if (kind == 1) {
      // Two bond angles alpha (to B) and beta (to C).
      const double ca = std::cos(ZV(i, 2)), cb = std::cos(ZV(i, 3));
      const double cc = vdot(3, u1, u2);
      const double ss = 1.0 - cc * cc;
      if (ss < 1e-12) {  // B, A and C on one line: no frame for the two angles
        error_line("***ERROR*** Bend Pair References on one Line at atom " + fmt::I(a, 6));
        errstop(9);
      }
      const double t = (ca - cc * cb) / ss;
      const double u = (cb - cc * ca) / ss;
      const double w = 1.0 - t * t - u * u - 2.0 * t * u * cc;
      double v = 0.0;
      if (w >= 0.0) {
        v = std::sqrt(w);
      } else if (-w >= 1e-4) {
        // Reported, not a stop: the output only.
        io::write_lines(getiv("iout"), "\n  ***ERROR*** Bad Bend Pair at atom " + fmt::I(a, 6));
        v = -std::sqrt(-w);
      }
      for (int k = 0; k < 3; ++k) e[k] = t * u1[k] + u * u2[k] + v * u3[k];
    } else {
      // Bond angle alpha and the angle beta of the bond out of the plane A, B, C.
      double u2p[3];
      vcrossn(u1, u3, u2p);
      const double ca = std::cos(ZV(i, 2));
      const double cb = std::cos(ZV(i, 3)), sb = std::sin(ZV(i, 3));
      const double t = std::fabs(cb) >= 1e-8 ? ca / cb : 2.0;
      if (std::fabs(t) <= 1.0) {
        const double s = std::sqrt(1.0 - t * t);
        for (int k = 0; k < 3; ++k) e[k] = cb * (t * u1[k] + s * u2p[k]) + sb * u3[k];
      } else {
        // cos(beta) at or below |cos(alpha)|: only the limit cos(alpha) = cos(beta) exists.
        const double w = cb * cb - ca * ca;
        if (w < -1e-12) {
          error_line("***ERROR*** Bad Out-of-Plane Angle at atom " + fmt::I(a, 6));
          errstop(9);
        }
        for (int k = 0; k < 3; ++k) e[k] = ca * u1[k] + sb * u3[k];
      }
    }
    for (int k = 0; k < 3; ++k) X(i)[k] = X(a)[k] + r * e[k];
  }
}

void PrnZMAT(int unit, int natoms, std::span<const std::string> zsym, std::span<const double> zval,
             std::span<const int> iz) {
  const std::size_t nn = std::size_t(natoms);
  io::write_line(unit, "");
  io::write_line(unit, std::string(10, ' ') + " Z-Matrix  (Angstroms and Degrees)");
  io::write_line(unit, "");
  static constexpr int kDec[3] = {6, 4, 4};
  for (int i = 1; i <= natoms; ++i) {
    std::string rec = "  " + fmt::I(i, 3) + "  " + pad(zsym[std::size_t(i - 1)], 8);
    for (int c = 1; c <= std::min(i - 1, 3); ++c) {
      const std::size_t at = std::size_t(c - 1) * nn + std::size_t(i - 1);
      rec += " " + fmt::I(iz[at], 4) + " " + fmt::F(zval[at], 10, kDec[c - 1]);
    }
    io::write_line(unit, rec);
  }
}

void dropdum(int natoms, std::span<const std::string> labels, const double* xyz, int& nreal,
             std::span<std::string> labels2, double* xyz2) {
  nreal = 0;
  for (int i = 0; i < natoms; ++i) {
    const std::string l = pad(labels[std::size_t(i)], 2);
    const bool dummy = (l[0] == 'x' && l[1] != 'e') || l == "du" || l == "Du" || l[0] == 'q';
    if (dummy) continue;
    labels2[std::size_t(nreal)] = labels[std::size_t(i)];  // moves only towards the front
    for (int k = 0; k < 3; ++k) xyz2[3 * nreal + k] = xyz[3 * i + k];
    ++nreal;
  }
}

}  // namespace xal
