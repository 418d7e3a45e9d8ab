// Exchange-correlation kernel of a grid batch: the first and second
// derivatives of the energy density f(ra, rb, gaa, gbb, gab) of the current
// functional (XCCoef, set by XCFunSet) at the points of a batch, for the
// response of the potential in the CPHF and the Hessian, and the point
// compaction that drops the points that cannot contribute.
//
// Arrays from 0: point k (0-based) has rho[k], gradient g[3k..3k+2], weight
// w[k]; every kernel array holds one value per point, unweighted. Closed
// shell: rho is the total density, g the alpha gradient (half the total);
// the kernel is evaluated at ra = rb = rho/2, gaa = gbb = gab = g.g. The
// Slater, VWN and VWN5 terms put the spin-summed d2f/dra2 + d2f/dradrb into
// `d2fRaRa` and nothing into `d2fRaRb`; the B97-family ids (24-27) fill
// `dfRa`, `dfGaa`, `d2fRaRa`, `d2fRaGaa`, `d2fGaaGaa` with the whole sums
// and leave the other seven 0. Open shell: full spin densities and
// gradients. Functional ids 1 to 3 touch only the first 2 (closed) or 5
// (open) arrays.
//
// A point with density (open shell: ra + rb) below thrsh gets zeros and
// adds nothing; the others add eps rho w to exc and rho w to nel, and
// edens[k] = eps rho when eflag is 1. In the open-shell Slater term a spin
// whose density is not above 1e-15 contributes nothing (its second
// derivative has no finite value), so one-spin systems stay finite.
#pragma once

namespace xal {

// The 12 closed-shell kernel arrays in their order.
struct KernArraysC {
  double *dfRa, *d2fRaRa, *d2fRaRb, *dfGaa, *dfGab, *d2fRaGaa, *d2fRaGbb, *d2fRaGab, *d2fGaaGaa,
      *d2fGaaGbb, *d2fGaaGab, *d2fGabGab;
};
// The 20 open-shell kernel arrays in their order.
struct KernArraysU {
  double *dfRa, *dfRb, *d2fRaRa, *d2fRbRb, *d2fRaRb, *dfGaa, *dfGbb, *dfGab, *d2fRaGaa, *d2fRaGbb,
      *d2fRaGab, *d2fRbGaa, *d2fRbGbb, *d2fRbGab, *d2fGaaGaa, *d2fGaaGbb, *d2fGaaGab, *d2fGbbGbb,
      *d2fGbbGab, *d2fGabGab;
};

void XCKernC(int ifun, int npts, double thrsh, const double* rho, const double* g,
             const double* w, const KernArraysC& k, double& exc, double& nel, double* edens,
             int eflag);
void XCKernU(int ifun, int npts, double thrsh, const double* rhoa, const double* rhob,
             const double* ga, const double* gb, const double* w, const KernArraysU& k,
             double& exc, double& nel, double* edens, int eflag);

// Keeps the points with |dfRa| > thr (open shell |dfRa| + |dfRb| > thr),
// copying their entries of the arrays (ids 1-3: the first 2 or 5) forward
// in place; map[0..nkept-1] receives their 1-based batch numbers.
void PtCompC(int ifun, int npts, double thr, const KernArraysC& k, int* map, int& nkept);
void PtCompU(int ifun, int npts, double thr, const KernArraysU& k, int* map, int& nkept);

}  // namespace xal
