// The two-electron matrix of a density for the MP2 gradient, and the
// solvent's part of it after a COSMO SCF.
#pragma once

#include <memory>
#include <span>
#include <string_view>

namespace xal {

class CosmoResponse;

// The named matrix g (symmetric, ncf) := G(D) = J(D) - K(D)/2 of the
// symmetric named matrix d, integral-direct at threshold thr (the integral
// task set up anew for the Fock build, nothing stored), symmetrised over
// the point group when "nsym" > 0. nocc is handed to the set-up. What the
// build takes from the pool stays taken: the caller holds a mark. While an
// Mp2Solvent lives, G(D) also holds the solvent's response to D.
void mp2gmat(int ncf, int nocc, double thr, std::string_view d, std::string_view g);

// The solvent of a COSMO SCF in the MP2 gradient, for the life of the
// object (the gradient body): the Fock matrix of the SCF holds the COSMO
// operator of the SCF density, so every G(D) of mp2gmat (the Z vector, its
// right-hand side, the relaxation terms) takes the solvent's response
// -f sum_i q_i(D) V(i) (q(D) the charges of D without the nuclei, averaged
// over the point group when "nsym" > 0, as the SCF averages its operator),
// and add_forces adds the derivative of the COSMO operator traced with the
// MP2 density. Without COSMO ("cosmo" 0 or absent) it does nothing. Built
// on the current basis tables ("ibas", "ictr", "ncs": those of the
// gradient, after the segmentation of the sp shells).
class Mp2Solvent {
 public:
  Mp2Solvent();
  ~Mp2Solvent();
  Mp2Solvent(const Mp2Solvent&) = delete;
  Mp2Solvent& operator=(const Mp2Solvent&) = delete;
  bool on() const { return bool(r_); }
  // force (3 natoms, forces) += the COSMO terms of the MP2 density P
  // (relaxed, without the SCF density) with the SCF density D (both
  // packed): the derivative along P of the COSMO forces of (D, q(D)), i.e.
  // (F(D + P, q + q(P)) - F(D - P, q - q(P))) / 2 with q the SCF charges
  // (exact: the forces are quadratic in the density and the charges).
  void add_forces(std::span<const double> P, std::span<const double> D, std::span<double> force,
                  int natoms) const;

 private:
  std::unique_ptr<CosmoResponse> r_;
};

}  // namespace xal
