/*
 * Works out how far symmetry can shorten the integration over atomic grids. OrbSymChk tests
 * whether the orbitals are even or odd under the operations, SiteSymWt weights or drops a grid
 * point by the operations that keep its atom in place, and SetNoSym supplies the settings for a
 * run without symmetry. The routines share no state, only the operation codes.
 */
#include "properties/population/propsym.h"

#include <cmath>

namespace xal {

void OrbSymChk(int nbf, int norb, int nsym, const int* codes, const int* symfunpr,
               const double* C, double* w1, double* w2, int* chars, bool& pass) {
  pass = false;
  if (norb <= 0) {
    pass = true;
    return;
  }
  for (int i = 0; i < norb; ++i) {
    const double* c = C + std::ptrdiff_t(i) * nbf;
    double cc = 0.0;
    for (int f = 0; f < nbf; ++f) cc += c[f] * c[f];
    // A zero orbital stays zero, gives d = 0 and so fails the check.
    const double s = cc > 0.0 ? 1.0 / std::sqrt(cc) : 0.0;
    for (int f = 0; f < nbf; ++f) w1[f] = c[f] * s;
    for (int k = 0; k < nsym; ++k) {
      for (int f = 0; f < nbf; ++f) w2[f] = 0.0;
      for (int f = 0; f < nbf; ++f) {
        const int e = symfunpr[k + 7 * f];
        if (e > 0) w2[e - 1] = w1[f];
        else if (e < 0) w2[-e - 1] = -w1[f];
      }
      double d = 0.0;
      for (int f = 0; f < nbf; ++f) d += w1[f] * w2[f];
      // After an early return chars is only partly filled, so use it only when pass is true.
      int& ch = chars[i + std::ptrdiff_t(norb) * (codes[k] - 1)];
      if (std::abs(d - 1.0) < 1.0e-5) ch = 1;
      else if (std::abs(d + 1.0) < 1.0e-5) ch = -1;
      else return;
    }
  }
  pass = true;
}

namespace {

// Whether the element of code t holds the nucleus X, and the deciding
// coordinate product of the point p.
bool site_element(int t, const double* X, const double* p, double& decide) {
  const double x = X[0], y = X[1], z = X[2];
  switch (t) {
    case 1: decide = p[0]; return x == 0.0;
    case 2: decide = p[1]; return y == 0.0;
    case 3: decide = p[2]; return z == 0.0;
    case 4: decide = p[0]; return x == 0.0 && y == 0.0;
    case 5: decide = p[2]; return x == 0.0 && z == 0.0;
    case 6: decide = p[1]; return y == 0.0 && z == 0.0;
    case 7: decide = p[0] * p[1] * p[2]; return x == 0.0 && y == 0.0 && z == 0.0;
    default: return false;
  }
}

}  // namespace

void SiteSymWt(int natoms, int atom, const double* X, const double* p, int nsym, int ngener,
               const int* codes, const int* nupr, double& weight, int& count, int* list) {
  weight = 1.0;
  count = 0;
  // One scan over operations first..last; false when the point is dropped.
  auto scan = [&](int first, int last) {
    for (int k = first; k <= last; ++k) {
      if (nupr[(atom - 1) + std::ptrdiff_t(natoms) * (k - 1)] != atom) continue;
      const int t = codes[k - 1];
      double decide = 0.0;
      if (!site_element(t, X, p, decide)) continue;
      list[count++] = t;
      if (decide < 0.0) {
        weight = 0.0;
        return false;
      }
      // A point with decide = 0 keeps its weight, because its image also has 0 and is kept as
      // well.
      if (decide > 0.0) weight *= 2.0;
    }
    return true;
  };
  if (!scan(1, ngener)) return;
  if (weight > 1.0) return;
  if (!scan(ngener + 1, nsym)) return;
  if (count == 2 && list[0] >= 4 && list[0] <= 6 && list[1] >= 4 && list[1] <= 6 &&
      list[0] != list[1]) {
    // Two different twofold axes are replaced by the third: 4 and 5 give 15 - 4 - 5 = 6.
    list[0] = 15 - list[0] - list[1];
    count = 1;
  }
}

void SetNoSym(int natoms, int& nsym, int& ngener, int& nlist, int* list) {
  nsym = 0;
  ngener = 0;
  nlist = natoms;
  for (int i = 0; i < natoms; ++i) list[i] = i + 1;
}

}  // namespace xal
