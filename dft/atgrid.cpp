/*
 * Builds the quadrature points and weights around one nucleus. MkAtGrid settles the number of
 * shells, has RadGrid fill radii and radial weights and, when no fixed angular level is given,
 * takes pruning zones from AngZones. It then walks the shells outwards, and BeckeWt gives each
 * point its share of the molecule. The walk stops at the first shell beyond the cutoff, so RadGrid
 * must deliver ascending radii.
 */
#include "dft/atgrid.h"

#include <array>
#include <cmath>
#include <numbers>

#include "dft/becke.h"
#include "dft/lebedev.h"
#include "framework/fatal.h"

namespace xal {

namespace {

constexpr double kFourPi = 4.0 * std::numbers::pi;

// Row factor of the automatic radial count.
double row_factor(int z) {
  if (z <= 2) return 0.6;
  if (z <= 10) return 1.0;
  if (z <= 18) return 1.4;
  if (z <= 36) return 1.8;
  return 2.4;
}

}  // namespace

void RadGrid(int n, int scheme, int z, double& rad, double* r, double* w) {
  if (n <= 0) return;
  const double m = n + 1.0;
  switch (scheme) {
    case 0:
      for (int i = 1; i <= n; ++i) {
        const double di = i;
        const double mi = m - di;
        r[i - 1] = rad * di * di / (mi * mi);
        // The factors after r*r are dr/di of the map above; with n = 1 the one point lies at r =
        // rad, with weight 16 pi rad^3.
        w[i - 1] = kFourPi * r[i - 1] * r[i - 1] * 2.0 * rad * di * m / (mi * mi * mi);
      }
      return;
    case 1: {
      if (z >= 3) rad *= 0.5;
      const double h = std::numbers::pi / m;
      for (int i = 1; i <= n; ++i) {
        // Counting the angle down from pi makes x, and so r, rise with i, the order MkAtGrid's
        // cutoff needs.
        const double t = h * (m - i);
        const double x = std::cos(t);
        const double s = std::sin(t);
        r[i - 1] = rad * (1.0 + x) / (1.0 - x);
        const double q = r[i - 1] / (1.0 - x);
        w[i - 1] = kFourPi * h * s * s / std::sqrt(1.0 - x * x) * 2.0 * rad * q * q;
      }
      return;
    }
    case 2:
      for (int i = 1; i <= n; ++i) {
        // i <= n < m keeps x below 1, so the logarithm and the division stay finite.
        const double x = i / m;
        const double x3 = x * x * x;
        r[i - 1] = -5.0 * std::log(1.0 - x3);
        w[i - 1] = kFourPi * r[i - 1] * r[i - 1] * 15.0 * x * x / ((1.0 - x3) * m);
      }
      return;
    default:
      fatalerr(1, "RadGrid", "Unknown radial grid scheme", scheme);
  }
}

void AngZones(int z, double rad, double f, double& r1, double& r2, double& r3, int& k) {
  struct Row {
    double r1, r2, r3;
    int k;
  };
  Row row;
  // A bound of 100 radii lies past the cutoff of 20 in MkAtGrid, so that zone reaches to the last
  // shell kept.
  if (f > 1.0)
    row = z >= 3 ? Row{0.175, 0.625, 100.0, 1} : Row{0.25, 0.75, 100.0, 0};
  else if (f == 1.0)
    row = z >= 3 ? Row{0.25, 1.0, 7.5, 0} : Row{0.5, 1.0, 7.5, -1};
  else if (z >= 19)
    row = Row{0.25, 0.75, 5.0, -1};
  else
    row = z >= 3 ? Row{0.35, 100.0, 0.35, 0} : Row{0.7, 100.0, 0.7, -1};
  r1 = row.r1 * rad;
  r2 = row.r2 * rad;
  r3 = row.r3 * rad;
  k = row.k;
}

void MkAtGrid(int natoms, const double* xc, const int* ian, int iatom, int nrad, int& lang,
              double f, int scheme, const double* rdist, const double* aij, const double* xleb,
              const double* wleb, double* dist, double* prod, int* list, int& npoints,
              double* xgrid, double* wgrid) {
  npoints = 0;
  if (!(f >= 0.0)) fatalerr(1, "MkAtGrid", "Negative grid factor for atom", iatom);
  if (lang < 0) fatalerr(2, "MkAtGrid", "Negative angular grid level for atom", iatom, lang);
  if (lang > 7) lang = 7;
  const int z = ian[iatom - 1];
  const double rad = GetAtRad(z);
  if (rad <= 0.0) return;

  int n = nrad;
  if (n <= 0) {
    const double c = (f * 50.0) * row_factor(z);
    // Compared as a double before the cast: z = 40 with f = 5 gives 600 and is held at 400; z = 6
    // with f = 1 gives 50.
    n = c > kMaxRad ? kMaxRad : static_cast<int>(c);
  }
  if (n > kMaxRad) n = kMaxRad;

  std::array<double, kMaxRad> r, w;
  // RadGrid may halve its argument, while the zones and the cutoff need the full radius.
  double rcopy = rad;
  RadGrid(n, scheme, z, rcopy, r.data(), w.data());
  double r1 = 0, r2 = 0, r3 = 0;
  int k = 0;
  if (lang == 0) AngZones(z, rad, f, r1, r2, r3, k);

  const double cut = 20.0 * rad;
  const double* c = xc + 3 * (iatom - 1);
  for (int i = 0; i < n; ++i) {
    if (r[i] > cut) break;
    int level = lang;
    if (level == 0) {
      // With k = -1 the zones carry levels 1, 3 and 5, then 3 again outside r3.
      if (r[i] < r1)
        level = k + 2;
      else if (r[i] < r2)
        level = k + 4;
      else if (r[i] <= r3)
        level = k + 6;
      else
        level = k + 4;
    }
    for (int j = kLebStart[level - 1]; j < kLebStart[level]; ++j) {
      double* p = xgrid + 3 * static_cast<long>(npoints);
      p[0] = c[0] + r[i] * xleb[3 * j];
      p[1] = c[1] + r[i] * xleb[3 * j + 1];
      p[2] = c[2] + r[i] * xleb[3 * j + 2];
      const double pw =
          BeckeWt(iatom, p[0], p[1], p[2], natoms, xc, rdist, aij, dist, prod, list);
      wgrid[npoints] = wleb[j] * w[i] * pw;
      ++npoints;
    }
  }
}

}  // namespace xal
