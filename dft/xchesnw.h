// Exchange-correlation Hessian kernels without quadrature-weight
// derivatives: for the kept points of one batch of one grid atom, the
// second derivatives of Exc with respect to the nuclear coordinates (grid
// fixed, basis functions moving with their atoms, density matrix fixed)
// into HesXC, and the derivatives of the exchange-correlation potential
// matrix into FdXC for the atoms of the current pass.
//
// XCHesNW (closed) and XCHesNWU (open) serve pass modes 1 and 2 (the grid
// atom in the pass); XCHesNWo and XCHesNWoU mode 3 (outside it), which add
// only the derivative-Fock terms of the pass atoms. Ids 1-3 take the local
// branch, the others the gradient-corrected one; the screens are the
// kernels' own, every one compared with thrsh.
//
// Layouts (atoms from 1): HesXC (3N, 3N) by columns, row 3(A-1)+a, column
// 3(B-1)+b, only blocks B >= A added; FdXC (3, natcurr, npair), element
// (a, A - s1 + 1, mu(mu-1)/2 + nu). Batch arrays as in dft/rhofock.h with
// second derivatives (6 per entry: xx, xy, yy, xz, yz, zz) and, for the
// gradient-corrected branch of modes 1 and 2, third derivatives (10:
// xxx, xxy, xyy, yyy, xxz, xyz, yyz, xzz, yzz, zzz); pbound[g-1] the
// largest value or derivative at batch point g; rowb[mu-1] the largest
// |P(mu, nu)| of the row (open shell: of both spins); the density gradients
// 3 per batch point (closed: the alpha gradient, half the total; open: the
// full spin gradients); the kernel arrays (dft/xckern.h) compacted to the
// kept points keep[0..nk-1] (1-based batch points).
//
// Work arrays (overwritten for every kept point): closed RhoD1 (3, N),
// RhoD2 (3N, 3N), GrhoD1 (3, 3, N) index (j, a, A), GrhoD2 (9N, 3N) row
// j + 3(a-1) + 9(A-1), GamD1 (3, N), GamD2 (3N, 3N), VrhoD1 (3, N),
// VgrhoD1 (3, 3, N); open the same per spin, GamD1/GamD2/VgamD1 per
// invariant (aa, bb, ab). Mode 3 has no RhoD2, GrhoD2, GamD2.
//
// Timers (CPU seconds, added to): density derivatives, gradient
// invariant, coefficients, quadrature Fock, quadrature Hessian (mode 3: the
// first four).
#pragma once

#include "dft/xckern.h"

namespace xal {

// One batch of kept points with their basis-function lists.
struct HesBatch {
  int ifun = 0, nk = 0, ncf = 0;
  const int* ipt = nullptr;        // list ends (batch points + 1)
  int natoms = 0, s1 = 1, s2 = 1;  // N and the pass's first and last atom
  const int* atmap = nullptr;      // atom of each basis function (BasAtMap)
  double thrsh = 1.0e-12;
  const double* p = nullptr;       // P (open: P alpha), packed
  const double* pb = nullptr;      // P beta
  const double* rowb = nullptr;    // row bounds
  const double* ga = nullptr;      // density gradient (open: alpha)
  const double* gb = nullptr;      // beta density gradient
  const double* w = nullptr;       // weights by batch point
  const double *val = nullptr, *grd = nullptr, *der2 = nullptr, *der3 = nullptr;
  const int* idx = nullptr;        // basis-function number of each entry
  const double* pbound = nullptr;  // point bounds by batch point
  const int* keep = nullptr;       // batch point of each kept point
};

struct HesWorkC {
  double *rhod1, *rhod2, *grhod1, *grhod2, *gamd1, *gamd2, *vrhod1, *vgrhod1;
};
struct HesWorkU {
  double *rhod1a, *rhod1b, *rhod2a, *rhod2b, *grhod1a, *grhod1b, *grhod2a, *grhod2b;
  double *gamd1aa, *gamd1bb, *gamd1ab, *gamd2aa, *gamd2bb, *gamd2ab;
  double *vrhod1a, *vrhod1b, *vgrhod1a, *vgrhod1b, *vgamd1aa, *vgamd1bb, *vgamd1ab;
};

void XCHesNW(const HesBatch& b, const KernArraysC& k, const HesWorkC& wk, int gridatom,
             double* fdxc, double* hesxc, double* timers);
void XCHesNWo(const HesBatch& b, const KernArraysC& k, const HesWorkC& wk, int gridatom,
              double* fdxc, double* timers);
void XCHesNWU(const HesBatch& b, const KernArraysU& k, const HesWorkU& wk, int gridatom,
              double* fdxc, double* fdxcb, double* hesxc, double* timers);
void XCHesNWoU(const HesBatch& b, const KernArraysU& k, const HesWorkU& wk, int gridatom,
               double* fdxc, double* fdxcb, double* timers);

}  // namespace xal
