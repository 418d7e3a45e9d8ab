/*
 * Adds the weight-derivative part of the exchange-correlation gradient, one grid point at a time.
 * GradWT selects the points and forms the factor e_xc w; becke_dlnw then has becke_pairs fill the
 * pair tables for that point and combines them with the vectors of NuDer1. The tables are work
 * space overwritten for the next point, and a negative distance in them marks an atom that later
 * loops must skip. The output array is only added to, so its starting content stays in the result.
 */
#include "dft/gradwt.h"

#include <cmath>

#include "dft/becke.h"

namespace xal {

namespace {

inline double p3(double x) { return 1.5 * x - 0.5 * x * x * x; }

}  // namespace

void NuDer1(const double* r, const double* rx, const double* rb, double cxb, double axb,
            double muxb, double* h) {
  const double d[3] = {r[0] - rb[0], r[1] - rb[1], r[2] - rb[2]};
  const double dist = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // Minus d nu / d mu. R_B enters mu_XB = cXB (|r - R_X| - |r - R_B|) both through the point's
  // distance and through the inverse atom distance cXB, hence the two terms of h.
  const double t = -(1.0 - 2.0 * axb * muxb);
  const double c2mu = cxb * cxb * muxb;
  for (int c = 0; c < 3; ++c) h[c] = t * (cxb * d[c] / dist + c2mu * (rx[c] - rb[c]));
}

double becke_pairs(const double* r, int iatom, int natoms, const double* xc, const double* aij,
                   const double* rdist, double* dist, int ds, double* cellp, double* tt,
                   double* mu, double* uu) {
  const int a = iatom - 1;
  const double* rda = rdist + static_cast<long>(a) * natoms;
  for (int i = 0; i < natoms; ++i) {
    if (i != a && !(rda[i] > kBeckeRdistMin)) {
      dist[i * ds] = -1.0;
      cellp[i] = 0.0;
      continue;
    }
    const double dx = r[0] - xc[3 * i], dy = r[1] - xc[3 * i + 1], dz = r[2] - xc[3 * i + 2];
    dist[i * ds] = std::sqrt(dx * dx + dy * dy + dz * dz);
    cellp[i] = 1.0;
  }
  for (int i = 0; i < natoms; ++i) {
    const double di = dist[i * ds];
    for (int j = 0; j < natoms; ++j) {
      if (j == i) continue;
      const long ij = i + static_cast<long>(j) * natoms;
      const double dj = dist[j * ds];
      // mu stays unset for such a pair, so a reader must test the distances first, as becke_dlnw
      // does.
      if (di < 0.0 || dj < 0.0) {
        tt[ij] = 0.0;
        if (uu) uu[ij] = 0.0;
        continue;
      }
      const double m = (di - dj) * rdist[ij];
      const double nu = m + aij[ij] * (1.0 - m * m);
      const double q1 = p3(nu), q2 = p3(q1);
      // Halfway between two atoms with aij = 0, m = nu = 0 gives s = 0.5, both cell functions 0.5,
      // Z = 1 and T = -1.6875 / 0.5 = -3.375.
      const double s = 0.5 * (1.0 - p3(q2));
      if (mu) mu[ij] = m;
      cellp[i] *= s;
      const double a1 = 1.0 - nu * nu, b1 = 1.0 - q1 * q1, c1 = 1.0 - q2 * q2;
      if (s < 1.0e-14) {
        tt[ij] = 0.0;
        if (uu) uu[ij] = 0.0;
        continue;
      }
      tt[ij] = -1.6875 * c1 * b1 * a1 / s;
      if (uu)
        uu[ij] = (3.375 * nu * c1 * b1 + 5.0625 * q1 * c1 * a1 * a1 + 7.59375 * q2 * b1 * b1 * a1 * a1) / s;
    }
  }
  double z = 0.0;
  for (int i = 0; i < natoms; ++i) z += cellp[i];
  return z;
}

void becke_dlnw(const double* r, int iatom, int natoms, const double* xc, const double* aij,
                const double* rdist, double* dist, double* cellp, double* tt, double* mu, double f,
                double* out) {
  const int a = iatom - 1;
  const auto at = [natoms](int i, int j) { return i + static_cast<long>(j) * natoms; };
  double h[3];
  const double z = becke_pairs(r, iatom, natoms, xc, aij, rdist, dist, 1, cellp, tt, mu, nullptr);
  const double wz = z >= 1.0e-14 ? 1.0 / z : 0.0;
  const double pa = cellp[a];
  for (int b = 0; b < natoms; ++b) {
    if (b == a || dist[b] < 0.0) continue;
    double* kb = out + 3 * b;
    const double* rb = xc + 3 * b;
    // R_B moves P_a through nu_ab and P_b through nu_ba, taken as -nu_ab, so aij must be
    // antisymmetric. At the midpoint of two atoms this is -f (0.5 (-3.375) + 0.5 (-3.375)) = 3.375
    // f.
    const double d = -f * ((1.0 - pa * wz) * tt[at(a, b)] + cellp[b] * tt[at(b, a)] * wz);
    NuDer1(r, xc + 3 * a, rb, rdist[at(a, b)], aij[at(a, b)], mu[at(a, b)], h);
    for (int c = 0; c < 3; ++c) kb[c] += d * h[c];
    for (int cc = 0; cc < natoms; ++cc) {
      if (cc == a || cc == b || dist[cc] < 0.0) continue;
      // A pair without the grid atom changes only Z, not P_a, so it enters through 1/Z alone and
      // drops out when wz is 0.
      const double d2 = -f * wz * (cellp[b] * tt[at(b, cc)] - cellp[cc] * tt[at(cc, b)]);
      NuDer1(r, xc + 3 * cc, rb, rdist[at(cc, b)], aij[at(cc, b)], mu[at(cc, b)], h);
      for (int c = 0; c < 3; ++c) kb[c] += d2 * h[c];
    }
  }
}

void GradWT(int nkept, const double* xgrid, const double* w, const int* keep, int iatom,
            const double* edens, int natoms, const double* xc, const double* aij,
            const double* rdist, double* dist, double* cellp, double* tt, double* mu, double* K) {
  for (int k = 0; k < nkept; ++k) {
    const int p = keep[k] - 1;
    const double f = edens[p] * w[p];
    if (std::abs(f) < 1.0e-14) continue;
    becke_dlnw(xgrid + 3 * static_cast<long>(p), iatom, natoms, xc, aij, rdist, dist, cellp, tt,
               mu, f, K);
  }
}

}  // namespace xal
