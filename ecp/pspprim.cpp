// Pseudopotential integrals of one primitive pair over one centre.
#include "ecp/pspprim.h"

#include <algorithm>
#include <cmath>

#include "ecp/angular.h"
#include "ecp/radial.h"
#include "ecp/sumar.h"

namespace xal {

namespace {

// Compared with lengths in length and in the axis test, but with squared components when phi is
// chosen, where a component below 1e-6 counts as zero.
constexpr double kTiny = 1e-12;
// Pairs with E0 above this bound (exp(-E0) < 4e-44) are still computed when
// their own estimates pass, with exp(-E0) taken into the Q-functions.
constexpr double kE0Direct = 100.0;

// Harmonics of v up to L: kind 1 (on the z axis, zonal values only) or 2.
int harmonics(const double v[3], double len, int L, double* Y, YrlegWork& w) {
  // len must not be zero; the callers test for that first.
  const double theta = std::acos(v[2] / len);
  if (std::sqrt(v[0] * v[0] + v[1] * v[1]) < kTiny) {
    std::fill(Y, Y + (L + 1) * (L + 1), 0.0);
    yzonal(L, theta, Y);
    return 1;
  }
  double phi;
  if (v[0] * v[0] < kTiny)
    phi = v[1] > 0.0 ? 1.570796326794897 : 4.71238898038469;
  else if (v[1] * v[1] < kTiny)
    phi = v[0] > 0.0 ? 0.0 : M_PI;
  else {
    // atan covers only -pi/2 to pi/2, so the quadrant is restored to give phi in 0 to 2 pi: (1,
    // -1) gives -pi/4 + 2 pi, (-1, -1) gives pi/4 + pi.
    phi = std::atan(v[1] / v[0]);
    if (v[0] > 0.0 && v[1] < 0.0) phi += 2.0 * M_PI;
    if (v[0] < 0.0) phi += M_PI;
  }
  yrleg(L, theta, phi, Y, w);
  return 2;
}

double length(const double v[3]) {
  const double r = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // An exact zero lets callers test with == 0.0.
  return r < kTiny ? 0.0 : r;
}

}  // namespace

void pspprim(double alpha_a, double ca, double alpha_b, double cb, const PspCentre& c,
             const double dA[3], const double dB[3], int la, int lb, int Lt, double* Y1,
             double* Y2, const double* F, double* radwork, double E0, double t, double* T,
             bool& flag, PspWork& w) {
  const double lnt = std::log(t);
  const double p = alpha_a + alpha_b;
  const int lab = la + lb;
  // Local part.
  if (c.nloc > 0 && !(c.nloc == 1 && c.d[0] == 0.0)) {
    double k[3];
    for (int x = 0; x < 3; ++x) k[x] = -2.0 * (alpha_a * dA[x] + alpha_b * dB[x]);
    const double kl = length(k);
    const double k2 = kl * kl / 4.0;
    bool pass = false;
    // The peak of exp(k r - (p + zeta) r^2 - E0) is compared with t in logarithms; coefficients
    // and r-powers do not enter. For k = 4, p + zeta = 2 and E0 = 20 the estimate is 2 - 20 = -18,
    // which passes t = 1e-10 (ln t = -23.03). One passing term sends all local terms to DomRad1.
    for (int i = 0; i < c.nloc && !pass; ++i) pass = k2 / (p + c.zeta[i]) - E0 > lnt;
    if (pass) {
      flag = true;
      // Beyond E0 = 100 exp(-E0) goes into the Q-functions instead of P1.
      const bool far = E0 > kE0Direct;
      const double P1 = far ? 2.256758334191025 * ca * cb : std::exp(-E0) * 2.256758334191025 * ca * cb;
      DomRad1(lab, c.nr, kl, p, c.zeta, c.d, c.nloc, P1, E0, lnt, lab, radwork, far ? E0 : 0.0);
      if (kl == 0.0) {
        Sumar0(radwork, F, la, lb, Lt, T);
      } else {
        const int kind = harmonics(k, kl, lab, Y1, w.ylm);
        Sumar1(radwork, Y1, F, la, lb, kind == 2, Lt, T, w);
      }
    }
  }
  if (c.Lsl < 0) return;
  // Semi-local part.
  double kA[3], kB[3];
  for (int x = 0; x < 3; ++x) {
    kA[x] = -2.0 * alpha_a * dA[x];
    kB[x] = -2.0 * alpha_b * dB[x];
  }
  const double kAl = length(kA), kBl = length(kB);
  // Y1 can be overwritten, as the local part has finished with it. Kind 0 means the shell sits on
  // the centre, and its harmonics are left unset.
  const int kindA = kAl == 0.0 ? 0 : harmonics(kA, kAl, la + c.Lsl, Y1, w.ylm);
  const int kindB = kBl == 0.0 ? 0 : harmonics(kB, kBl, lb + c.Lsl, Y2, w.ylm);
  const double P2 = 28.35926161448825 * ca * cb;
  // Each quotient equals alpha |d|^2, so E2 matches E0 except where length rounded a vector to
  // zero.
  const double E2 = kAl * kAl / (4.0 * alpha_a) + kBl * kBl / (4.0 * alpha_b);
  const double K2 = (kAl + kBl) * (kAl + kBl) / 4.0;
  int s = c.nloc;
  for (int l = 0; l <= c.Lsl; ++l) {
    const int nt = c.nterm[l];
    const int nmax = std::max(la, lb) + l;
    bool pass = false;
    for (int i = s; i < s + nt && !pass; ++i) pass = K2 / (p + c.zeta[i]) - E2 > lnt;
    if (pass) {
      flag = true;
      DomRad2(la, lb, l, c.nr + s, kAl, kBl, alpha_a, alpha_b, c.zeta + s, c.d + s, nt, lab, nmax,
              P2, lnt, radwork, w.radial);
      Sumar2(radwork, Y1, kindA, Y2, kindB, F, l, la, lb, lab, nmax, Lt, T, w);
    }
    // Advances for skipped projectors too, or the next one would read the wrong radial terms.
    s += nt;
  }
}

}  // namespace xal
