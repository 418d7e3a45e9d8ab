// The orbitals of the properties at the nuclei from the basis: values and
// gradients of the basis functions at one point (AOVal or AOGrad, screened
// by AOSortV or AOSortG), the orbitals through DPhiPt.
#pragma once
#include <vector>

#include "properties/population/nucprop.h"

namespace xal {

class NucBasisOrbitals final : public NucOrbitals {
 public:
  // cut: -ln t for the primitives; thr: the basis-function value screen.
  // work: 4 nbf reals (values, then gradients).
  NucBasisOrbitals(const NucMolecule& mol, const NucBasis& bas, double cut, double thr,
                   const double* Ca, int na, const double* Cb, int nb, double* work);
  void at_point(const double* p, Need need) override;
  double values(int s, double* psi) override;
  void gradients(int s, double* g) override;

 private:
  const NucMolecule& mol_;
  const NucBasis& bas_;
  double cut_, thr_;
  const double* C_[2];
  int norb_[2];
  double* vao_;
  double* grad_;
  std::vector<int> iend_, iao_;
  double vmax_ = 0.0;
};

}  // namespace xal
