// Infrared intensity, Raman activity and rotational strength of one mode.
#include <cstddef>

#include "framework/depot.h"
#include "vibrations/vibrations.h"

namespace xal {

namespace {
double dotn(int n, const double* a, const double* b) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += a[i] * b[i];
  return s;
}
}  // namespace

// D holds three columns of length n, one per dipole component, and dmu receives the projection of
// each on the mode. For dmu = (0.1, 0, 0.2) the squares sum to 0.05 and the intensity is 48.756.
void IRInt(int n, const double* v, const double* D, double* dmu, double& intensity) {
  for (int c = 0; c < 3; ++c) dmu[c] = dotn(n, v, D + std::size_t(c) * n);
  intensity = 975.12 * (dmu[0] * dmu[0] + dmu[1] * dmu[1] + dmu[2] * dmu[2]);
}

void RamanInt(int n, const double* v, const double* P, double& activity, double& depol) {
  double a[6];  // xx, xy, yy, xz, yz, zz
  for (int q = 0; q < 6; ++q) a[q] = dotn(n, v, P + std::size_t(q) * n);
  const double xx = a[0], xy = a[1], yy = a[2], xz = a[3], yz = a[4], zz = a[5];
  // Activity and depolarisation use two rotational invariants, the mean and the squared anisotropy
  // g2. Equal diagonal terms with no off-diagonal ones give g2 = 0, hence depol 0.
  const double mean = (xx + yy + zz) / 3.0;
  const double g2 = 0.5 * ((xx - yy) * (xx - yy) + (xx - zz) * (xx - zz) + (yy - zz) * (yy - zz) +
                           6.0 * (xy * xy + xz * xz + yz * yz));
  activity = 0.078415936 * (45.0 * mean * mean + 7.0 * g2);
  const double den = 45.0 * mean * mean + 4.0 * g2;
  // The threshold avoids dividing by a vanishing denominator for a Raman-silent mode. With mean =
  // 0 the ratio reaches its upper limit, 3/4.
  depol = den > 1e-5 ? 3.0 * g2 / den : 0.0;
}

// The strength keeps its sign, since it sums products of two different projections, not squares.
void RotStr(int n, const double* v, const double* D, const double* A, double& strength) {
  const double hbar = physconst[2], c = physconst[3], me = physconst[5], amu = physconst[6];
  const double G = hbar * hbar * hbar * 1e59 / (c * amu * me);
  double s = 0.0;
  for (int k = 0; k < 3; ++k)
    s += dotn(n, v, D + std::size_t(k) * n) * dotn(n, v, A + std::size_t(k) * n);
  strength = G * s;
}

}  // namespace xal
