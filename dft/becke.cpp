/*
 * Turns a geometry into pair tables once, then weighs single grid points by Becke's fuzzy cells.
 * GridSetup fills the reciprocal distances and size adjustments from the radii of GetAtRad;
 * BeckeWt reads them for each point, so GridSetup must run first, and again when the geometry
 * changes. BeckeWt gathers the atoms near the grid atom, pair_products multiplies up their cell
 * functions, and the weight is the grid atom's product over the sum of all products.
 */
#include "dft/becke.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "dft/lebedev.h"
#include "integrals/engine/listclones.h"
#include "integrals/engine/listvec.h"

namespace xal {

namespace {

constexpr double kBohrPerAng = 1.88972599;

// Angstrom, atomic numbers 1-96.
constexpr double kRadius[96] = {
    0.25, 0.20, 1.45, 1.05, 0.85, 0.70, 0.65, 0.60, 0.50, 0.45,  //
    1.80, 1.50, 1.25, 1.10, 1.00, 1.00, 1.00, 0.95, 2.20, 1.80,  //
    1.60, 1.40, 1.35, 1.40, 1.40, 1.40, 1.35, 1.35, 1.35, 1.35,  //
    1.30, 1.25, 1.15, 1.15, 1.15, 1.10, 2.35, 2.00, 1.80, 1.55,  //
    1.45, 1.45, 1.35, 1.30, 1.35, 1.40, 1.60, 1.55, 1.55, 1.45,  //
    1.45, 1.40, 1.40, 1.35, 2.60, 2.15, 1.95, 1.85, 1.85, 1.85,  //
    1.85, 1.85, 1.85, 1.80, 1.75, 1.75, 1.75, 1.75, 1.75, 1.75,  //
    1.75, 1.55, 1.45, 1.35, 1.35, 1.30, 1.35, 1.35, 1.35, 1.50,  //
    1.90, 1.60, 1.60, 1.90, 1.90, 1.90, 2.50, 2.15, 1.95, 1.80,  //
    1.80, 1.75, 1.75, 1.75, 1.75, 1.75};

// Size adjustment of the ordered pair (radius ri over radius rj).
double size_adjustment(double ri, double rj) {
  // Equal radii give 0; ri = 4 rj gives chi = 2, u = 1/3 and a = -0.375, and the swapped pair
  // +0.375. The larger atom thus gets the larger cell.
  const double chi = std::sqrt(ri / rj);
  const double u = (chi - 1.0) / (chi + 1.0);
  const double a = u / (u * u - 1.0);
  // Within 1/2 the shifted coordinate nu stays monotonic in mu from -1 to 1.
  if (std::abs(a) > 0.5) return a >= 0.0 ? 0.5 : -0.5;
  return a;
}

// The cell function of a double or of each lane of a Vec4.
#pragma GCC diagnostic ignored "-Wpsabi"
template <class T>
[[gnu::always_inline]] inline T cell(T x) {
  // Keeps -1, 0 and 1 fixed and is flat at both ends, so repeated use steepens the step between
  // two cells: 0.5 goes to 0.6875.
  return 0.5 * (3.0 * x - x * x * x);
}

// The cell function of every pair (B, C) = (list[i], list[j]), C earlier
// (tables at (B, C)), into prod: per B the cell values of its earlier
// partners first (a loop without a chain, vectorised), then the factors
// in j order, so each product takes its factors in the order of the pair
// loop. Built for AVX2 (no FMA: the same bits) and for any x86-64.
XAL_LIST_FORMS(void, pair_products,
               (int n, int natoms, const int* list, const double* dist, const double* rdist,
                const double* aij, double* prod),
               (n, natoms, list, dist, rdist, aij, prod)) {
  thread_local std::vector<double> fv;
  thread_local std::vector<long> col;
  // Both buffers belong to the thread and only grow, so a call allocates just when n exceeds the
  // largest this thread has seen.
  if (fv.size() < 3 * std::size_t(n)) fv.resize(3 * std::size_t(n)), col.resize(std::size_t(n));
  double* __restrict f = fv.data();
  double* __restrict rr = f + n;
  double* __restrict aa = rr + n;
  long* __restrict off = col.data();
  for (int j = 0; j < n; ++j) off[j] = static_cast<long>(list[j]) * natoms;
  for (int i = 1; i < n; ++i) {
    const double di = dist[i];
    const double* rd = rdist + list[i];
    const double* ad = aij + list[i];
    // Gathering the scattered table entries first lets the vector loop below read them side by
    // side.
    for (int j = 0; j < i; ++j) rr[j] = rd[off[j]], aa[j] = ad[off[j]];
    int j = 0;
    const Vec4 dv = {di, di, di, di};
    for (; j + 4 <= i; j += 4) {
      const Vec4 mu = (dv - at4(dist + j)) * at4(rr + j);
      const Vec4 nu = mu + at4(aa + j) * (1.0 - mu * mu);
      at4(f + j) = cell(cell(cell(nu)));
    }
    for (; j < i; ++j) {
      const double mu = (di - dist[j]) * rr[j];
      const double nu = mu + aa[j] * (1.0 - mu * mu);
      f[j] = cell(cell(cell(nu)));
    }
    double pi = prod[i];
    for (int j = 0; j < i; ++j) {
      // One value of f serves both atoms, since mu and the adjustment change sign with the order
      // of the pair. At nucleus i, mu = -1 and f = -1, so prod[i] is multiplied by 1 and prod[j]
      // by 0.
      pi *= 0.5 * (1.0 - f[j]);
      prod[j] *= 0.5 * (1.0 + f[j]);
    }
    prod[i] = pi;
  }
}

}  // namespace

double GetAtRad(int z) {
  if (z <= 0) return 0.0;
  return kRadius[(z > 96 ? 96 : z) - 1] * kBohrPerAng;
}

void GridSetup(int natoms, const double* xc, const int* ian, double* rmin, double* rdist,
               double* aij, double* xleb, double* wleb) {
  const auto at = [natoms](int a, int b) { return a + static_cast<long>(b) * natoms; };
  for (int a = 0; a < natoms; ++a) {
    const double ra = GetAtRad(ian[a]);
    rdist[at(a, a)] = 0.0;
    aij[at(a, a)] = 0.0;
    for (int b = 0; b < a; ++b) {
      const double rb = GetAtRad(ian[b]);
      if (ra > 0.0 && rb > 0.0) {
        aij[at(b, a)] = size_adjustment(rb, ra);
        aij[at(a, b)] = size_adjustment(ra, rb);
        const double dx = xc[3 * a] - xc[3 * b];
        const double dy = xc[3 * a + 1] - xc[3 * b + 1];
        const double dz = xc[3 * a + 2] - xc[3 * b + 2];
        rdist[at(a, b)] = rdist[at(b, a)] = 1.0 / std::sqrt(dx * dx + dy * dy + dz * dz);
      } else {
        aij[at(b, a)] = aij[at(a, b)] = 0.0;
        rdist[at(a, b)] = rdist[at(b, a)] = 0.0;
      }
    }
  }
  for (int a = 0; a < natoms; ++a) {
    double big = 0.0;
    for (int b = 0; b < natoms; ++b) big = std::max(big, rdist[at(b, a)]);
    // The largest reciprocal distance belongs to the nearest atom.
    rmin[a] = big > 0.0 ? 1.0 / big : 0.0;
  }
  LebGrids(wleb, xleb);
}

double BeckeWt(int iatom, double x, double y, double z, int natoms, const double* xc,
               const double* rdist, const double* aij, double* dist, double* prod, int* list) {
  if (natoms == 1) return 1.0;
  const int a = iatom - 1;
  const double* rda = rdist + static_cast<long>(a) * natoms;
  int n = 0;
  int self = 0;
  for (int b = 0; b < natoms; ++b) {
    // The grid atom needs its own exception because its reciprocal distance to itself is 0; the
    // same 0 drops atoms without a radius.
    if (b != a && !(rda[b] > kBeckeRdistMin)) continue;
    // The place in the compacted list, which falls below a once an earlier atom has been skipped.
    if (b == a) self = n;
    const double dx = x - xc[3 * b], dy = y - xc[3 * b + 1], dz = z - xc[3 * b + 2];
    list[n] = b;
    dist[n] = std::sqrt(dx * dx + dy * dy + dz * dz);
    prod[n] = 1.0;
    ++n;
  }
  if (n == 1) return 1.0;
  pair_products(n, natoms, list, dist, rdist, aij, prod);
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += prod[i];
  return prod[self] / sum;
}

}  // namespace xal
