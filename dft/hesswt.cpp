/*
 * Differentiates the partition weights of grid points with respect to the atoms other than the one
 * that carries the grid. For each kept point HessWT2 gets T and U from becke_pairs, lets NuDer2
 * fill the pair tables d1 and d2, puts dZ/dR_i on the diagonal of d1 with ZDer1, and takes second
 * derivatives of Z from ZDerAA and ZDerAB. It combines them by differentiating ln w = ln P_A - ln
 * Z + const. The steps depend on this order, as later ones read the tables left by earlier ones.
 * HessWT1 leaves its derivatives to becke_dlnw.
 */
#include "dft/hesswt.h"

#include <cmath>
#include <cstddef>

#include "dft/gradwt.h"

namespace xal {

namespace {

// Packed position of (k, l) in xx, xy, yy, xz, yz, zz.
constexpr int kPack[3][3] = {{0, 1, 3}, {1, 2, 4}, {3, 4, 5}};

// Column-major position with 0-based atoms: for natoms = 3, (1, 2) is at 1 + 3 * 2 = 7, so tab1
// points at element 21 and tab2 at element 105.
inline std::size_t pair(int natoms, int i, int j) { return std::size_t(i) + std::size_t(natoms) * std::size_t(j); }
inline const double* tab1(const double* d1, int n, int i, int j) { return d1 + 3 * pair(n, i, j); }
inline const double* tab2(const double* d2, int n, int i, int j) { return d2 + 15 * pair(n, i, j); }

}  // namespace

// Chain rule on nu = mu + aij (1 - mu^2), where mu = (|R_i - r| - |R_j - r|) cij and cij is the
// inverse distance of the two atoms. The point r is held fixed. Both distances to r are divisors,
// so r may not coincide with either atom.
void NuDer2(const double* r, const double* rj, const double* ri, double cij, double aij,
            double muij, double* d1, double* d2) {
  double u[3], v[3], e[3];
  for (int k = 0; k < 3; ++k) {
    u[k] = ri[k] - r[k];
    v[k] = rj[k] - r[k];
    e[k] = ri[k] - rj[k];
  }
  const double di = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  const double dj = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  const double c = cij, c3 = c * c * c, c5 = c3 * c * c, dr = di - dj;
  double mi[3], mj[3];
  for (int k = 0; k < 3; ++k) {
    mi[k] = c * u[k] / di - c3 * dr * e[k];
    mj[k] = -c * v[k] / dj + c3 * dr * e[k];
  }
  // dnu/dmu, with a2 the negated second derivative: aij = 0.1 and mu = 0.5 give t = 0.9 and a2 =
  // 0.2.
  const double t = 1.0 - 2.0 * aij * muij, a2 = 2.0 * aij;
  for (int k = 0; k < 3; ++k) d1[k] = t * mi[k];
  for (int k = 0; k < 3; ++k)
    for (int l = 0; l <= k; ++l) {
      const double dd = k == l ? 1.0 : 0.0;
      const double ii = dd * (c / di - c3 * dr) - c * u[k] * u[l] / (di * di * di) -
                        c3 * (u[k] * e[l] + e[k] * u[l]) / di + 3.0 * c5 * dr * e[k] * e[l];
      d2[kPack[k][l]] = t * ii - a2 * mi[k] * mi[l];
    }
  for (int k = 0; k < 3; ++k)
    for (int l = 0; l < 3; ++l) {
      const double dd = k == l ? 1.0 : 0.0;
      const double ji = c3 * e[k] * u[l] / di + c3 * v[k] * e[l] / dj + dd * c3 * dr -
                        3.0 * c5 * dr * e[k] * e[l];
      d2[6 + 3 * k + l] = t * ji - a2 * mj[k] * mi[l];
    }
}

// R_i enters Z through P_i and through one factor in each other P_m. Since nu_mi = -nu_im, entry
// (i, m) of d1 serves both, the second with a minus sign. Entry (i, i) is not read, so out may be
// that very entry, as in HessWT2.
void ZDer1(const double* cellp, const double* tt, const double* d1, double* out, int i, int natoms) {
  const int ii = i - 1;
  out[0] = out[1] = out[2] = 0.0;
  for (int m = 0; m < natoms; ++m) {
    if (m == ii) continue;
    const double f = cellp[ii] * tt[pair(natoms, ii, m)] - cellp[m] * tt[pair(natoms, m, ii)];
    const double* d = tab1(d1, natoms, ii, m);
    for (int c = 0; c < 3; ++c) out[c] += f * d[c];
  }
}

// The second derivative of the product P_i is P_i times l l^T plus the second derivatives of the
// logarithms of its factors, l being the gradient of ln P_i. The -T_im^2 takes off the squares
// that l l^T brings in.
void ZDerAA(const double* cellp, const double* tt, const double* uu, const double* d1,
            const double* d2, double* out, int i, int natoms) {
  const int ii = i - 1;
  double h[6] = {}, l[3] = {};
  for (int m = 0; m < natoms; ++m) {
    if (m == ii) continue;
    const double tim = tt[pair(natoms, ii, m)], uim = uu[pair(natoms, ii, m)];
    const double* a = tab1(d1, natoms, ii, m);
    const double* b = tab2(d2, natoms, ii, m);
    for (int c = 0; c < 3; ++c) l[c] += tim * a[c];
    // P_i: T_im d2nu + (U_im - T_im^2) dnu dnu^T; P_m: -T_mi d2nu + U_mi dnu dnu^T.
    const double tmi = tt[pair(natoms, m, ii)], umi = uu[pair(natoms, m, ii)];
    for (int k = 0; k < 3; ++k)
      for (int q = 0; q <= k; ++q) {
        const int p = kPack[k][q];
        h[p] += cellp[ii] * (tim * b[p] + (uim - tim * tim) * a[k] * a[q]) +
                cellp[m] * (-tmi * b[p] + umi * a[k] * a[q]);
      }
  }
  // Needs the finished l, hence a second loop after the sum over m.
  for (int k = 0; k < 3; ++k)
    for (int q = 0; q <= k; ++q) h[kPack[k][q]] += cellp[ii] * l[k] * l[q];
  for (int p = 0; p < 6; ++p) out[p] = h[p];
}

// Among the factors of P_i only the one for the pair (i, j) depends on R_j. The R_j gradient of
// its logarithm is -tij dj, which gives the two minus signs; the l term couples it with the R_i
// gradient of ln P_i.
void ZDerABk(const double* cellp, const double* tt, const double* uu, const double* d1,
             const double* d2, double* out, int i, int j, int natoms) {
  const int ii = i - 1, jj = j - 1;
  const double tij = tt[pair(natoms, ii, jj)], uij = uu[pair(natoms, ii, jj)];
  double l[3] = {};
  for (int m = 0; m < natoms; ++m) {
    if (m == ii) continue;
    const double* a = tab1(d1, natoms, ii, m);
    for (int c = 0; c < 3; ++c) l[c] += tt[pair(natoms, ii, m)] * a[c];
  }
  const double* di = tab1(d1, natoms, ii, jj);  // d nu_ij / d R_i
  const double* dj = tab1(d1, natoms, jj, ii);  // d nu_ji / d R_j = -d nu_ij / d R_j
  const double* m2 = tab2(d2, natoms, ii, jj);
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) {
      const double mix = m2[6 + 3 * b + a];  // d2 nu_ij / d R_j,b d R_i,a
      out[a + 3 * b] = cellp[ii] * (tij * mix - (uij - tij * tij) * di[a] * dj[b] - l[a] * tij * dj[b]);
    }
}

void ZDerAB(const double* cellp, const double* tt, const double* uu, const double* d1,
            const double* d2, double* out, int i, int j, int natoms) {
  const int ii = i - 1, jj = j - 1;
  for (int p = 0; p < 9; ++p) out[p] = 0.0;
  // A third atom k has one factor for i and one for j. Both gradients are read from the reversed
  // pairs, and the two sign changes cancel.
  for (int k = 0; k < natoms; ++k) {
    if (k == ii || k == jj) continue;
    const double f = cellp[k] * tt[pair(natoms, k, ii)] * tt[pair(natoms, k, jj)];
    if (f == 0.0) continue;
    const double* a = tab1(d1, natoms, ii, k);
    const double* b = tab1(d1, natoms, jj, k);
    for (int x = 0; x < 3; ++x)
      for (int y = 0; y < 3; ++y) out[3 * x + y] += f * a[x] * b[y];
  }
  double pij[9], pji[9];
  ZDerABk(cellp, tt, uu, d1, d2, pij, i, j, natoms);
  ZDerABk(cellp, tt, uu, d1, d2, pji, j, i, natoms);
  // pji has the direction of R_j first, so it is added transposed.
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 3; ++y) out[3 * x + y] += pij[x + 3 * y] + pji[y + 3 * x];
}

void HessWT1(int nk, const double* xgrid, const double* w, const int* keep, int iatom, int natoms,
             const double* xc, const double* aij, const double* rdist, double* dist, double* cellp,
             double* tt, double* mu, double* wtd1) {
  for (int q = 0; q < nk; ++q) {
    const int v = keep[q] - 1;
    if (std::abs(w[v]) < 1.0e-14) continue;
    becke_dlnw(xgrid + 3 * std::ptrdiff_t(v), iatom, natoms, xc, aij, rdist, dist, cellp, tt, mu,
               w[v], wtd1 + 3 * std::ptrdiff_t(natoms) * v);
  }
}

void HessWT2(int nk, const double* xgrid, const double* w, const int* keep, int iatom, int natoms,
             const double* xc, const double* aij, const double* rdist, double* cellp, double* tt,
             double* uu, double* d1, double* d2, const double* f, double* wtd1, double* wtd2) {
  const int n = natoms, n3 = 3 * n, a = iatom - 1;
  for (int q = 0; q < nk; ++q) {
    const int v = keep[q] - 1;
    const double wv = w[v];
    // A skipped point keeps whatever wtd1 and wtd2 held for it.
    if (std::abs(wv) < 1.0e-14) continue;
    const double* r = xgrid + 3 * std::ptrdiff_t(v);
    // Distances on the diagonal of T, dZ/dR_i on the diagonal of the table.
    const double z = becke_pairs(r, iatom, n, xc, aij, rdist, tt, n + 1, cellp, tt, nullptr, uu);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        if (i == j) continue;
        double* t1 = d1 + 3 * pair(n, i, j);
        double* t2 = d2 + 15 * pair(n, i, j);
        // A negative distance entry takes the atom out: its pairs get zero derivatives, written
        // explicitly because the tables may still hold the previous point's values.
        if (tt[pair(n, i, i)] < 0.0 || tt[pair(n, j, j)] < 0.0) {
          for (int k = 0; k < 3; ++k) t1[k] = 0.0;
          for (int k = 0; k < 15; ++k) t2[k] = 0.0;
          continue;
        }
        const double c = rdist[pair(n, i, j)];
        const double mu = (tt[pair(n, i, i)] - tt[pair(n, j, j)]) * c;
        NuDer2(r, xc + 3 * j, xc + 3 * i, c, aij[pair(n, i, j)], mu, t1, t2);
      }
    // With Z under 1e-14 the normalisation terms drop out instead of being divided by almost
    // nothing.
    const double wz = z >= 1.0e-14 ? 1.0 / z : 0.0;
    for (int i = 0; i < n; ++i) ZDer1(cellp, tt, d1, d1 + 3 * pair(n, i, i), i + 1, n);
    double* g = wtd1 + 3 * std::ptrdiff_t(n) * v;
    for (int i = 0; i < n; ++i) {
      if (i == a) continue;
      const double* dia = tab1(d1, n, i, a);
      const double tai = tt[pair(n, a, i)];
      const double* zi = d1 + 3 * pair(n, i, i);
      for (int c = 0; c < 3; ++c) g[3 * i + c] = wv * (-tai * dia[c] - wz * zi[c]);
    }
    const double fw = f[v] * wv;
    // Widened before multiplying: 200 atoms take 360000 elements a point, so the offset at v =
    // 6000 is beyond a 32-bit int.
    double* h = wtd2 + std::ptrdiff_t(n3) * n3 * v;
    for (int i = 0; i < n; ++i) {
      if (i == a) continue;
      const double* gi = g + 3 * i;
      const double* zi = d1 + 3 * pair(n, i, i);
      for (int j = i; j < n; ++j) {
        if (j == a) continue;
        const double* gj = g + 3 * j;
        const double* zj = d1 + 3 * pair(n, j, j);
        // lnp stays zero for i != j, because each factor of P_A involves just one atom besides A.
        double zij[9], lnp[9] = {};
        if (i == j) {
          double zp[6];
          ZDerAA(cellp, tt, uu, d1, d2, zp, i + 1, n);
          const double tai = tt[pair(n, a, i)], uai = uu[pair(n, a, i)];
          const double* dia = tab1(d1, n, i, a);
          const double* bia = tab2(d2, n, i, a);
          for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 3; ++y) {
              zij[3 * x + y] = zp[kPack[x][y]];
              lnp[3 * x + y] = -tai * bia[kPack[x][y]] + (uai - tai * tai) * dia[x] * dia[y];
            }
        } else {
          ZDerAB(cellp, tt, uu, d1, d2, zij, i + 1, j + 1, n);
        }
        // d2w = w (dln w dln w^T + d2 ln P_A - Z_ij / Z + Z_i Z_j / Z^2); gi and gj already
        // contain wv, hence the division by its square.
        for (int x = 0; x < 3; ++x)
          for (int y = 0; y < 3; ++y)
            h[std::size_t(3 * i + x) + std::size_t(n3) * std::size_t(3 * j + y)] =
                fw * (gi[x] * gj[y] / (wv * wv) + lnp[3 * x + y] - wz * zij[3 * x + y] +
                      wz * wz * zi[x] * zj[y]);
      }
    }
  }
}

}  // namespace xal
