/*
 * Gives orbital values and gradients at one point from the basis functions that survive a size
 * screen. at_point fills and compacts the buffers, and values and gradients then read them, so it
 * must come first and be repeated for each new point; gradients also needs it called with
 * Need::Gradients.
 */
#include "properties/population/nucorb.h"

#include <algorithm>

#include "dft/aosort.h"
#include "dft/aoval.h"
#include "dft/rhofock.h"

namespace xal {

// The molecule, basis, coefficients and work are borrowed and must outlive the object.
NucBasisOrbitals::NucBasisOrbitals(const NucMolecule& mol, const NucBasis& bas, double cut,
                                   double thr, const double* Ca, int na, const double* Cb, int nb,
                                   double* work)
    : mol_(mol),
      bas_(bas),
      cut_(cut),
      thr_(thr),
      C_{Ca, Cb},
      norb_{na, nb},
      vao_(work),
      grad_(work + bas.nbf),
      iend_(2, 0),
      iao_(std::size_t(std::max(bas.nbf, 1))) {}

void NucBasisOrbitals::at_point(const double* p, Need need) {
  const int nbf = bas_.nbf;
  std::fill(vao_, vao_ + nbf, 0.0);
  if (need == Need::Gradients) {
    std::fill(grad_, grad_ + 3 * std::ptrdiff_t(nbf), 0.0);
    AOGrad(1, bas_.ncs, nbf, p, mol_.xyz, bas_.prinorm, bas_.basdat, bas_.inx, cut_,
           bas_.expmin, vao_, grad_);
    AOSortG(1, nbf, thr_, vao_, grad_, iend_.data(), iao_.data(), vao_, grad_, &vmax_);
  } else {
    AOVal(1, bas_.ncs, nbf, p, mol_.xyz, bas_.prinorm, bas_.basdat, bas_.inx, cut_, bas_.expmin,
          vao_);
    // Sorts in place. The delta-function method passes a zero threshold, so that small values are
    // not screened out.
    AOSortV(1, nbf, need == Need::Delta ? 0.0 : thr_, vao_, iend_.data(), iao_.data(), vao_, &vmax_);
  }
}

double NucBasisOrbitals::values(int s, double* psi) {
  double rho = 0.0;
  DPhiPt(1, bas_.nbf, iend_.data(), norb_[s], C_[s], vao_, iao_.data(), psi, &rho);
  return rho;
}

void NucBasisOrbitals::gradients(int s, double* g) {
  const int norb = norb_[s];
  const double* C = C_[s];
  std::fill(g, g + 3 * std::ptrdiff_t(norb), 0.0);
  for (int e = iend_[0]; e < iend_[1]; ++e) {
    // iao_ holds 1-based function numbers, hence the -1. The gradient is stored as xyz triples per
    // surviving function, while g collects three separate blocks of norb.
    const double* c = C + std::ptrdiff_t(norb) * (iao_[std::size_t(e)] - 1);
    const double gx = grad_[3 * e], gy = grad_[3 * e + 1], gz = grad_[3 * e + 2];
    for (int k = 0; k < norb; ++k) {
      g[k] += c[k] * gx;
      g[norb + k] += c[k] * gy;
      g[2 * norb + k] += c[k] * gz;
    }
  }
}

}  // namespace xal
