// The projector onto the space orthogonal to the occupied orbitals and the
// projected overlap and Fock matrices of the local MP2 domains.
#pragma once
#include <vector>

namespace xal {

// Square ncf x ncf matrices by columns; floc is ncorr x ncorr.
struct LmpProjection {
  std::vector<double> proj;  // P = 1 - D S / 2 (the unit matrix with redu)
  std::vector<double> ovl;   // P^T S P (S with redu)
  std::vector<double> fck;   // P^T F P (F with redu)
  std::vector<double> sds;   // S D S (redu only)
  std::vector<double> floc;  // occu^T F occu
};

// From the overlap S, Fock matrix F and closed-shell density D (square)
// and the correlated orbitals occu (ncf x ncorr).
LmpProjection lmp_projection(int ncf, int ncorr, const double* S, const double* F, const double* D, const double* occu,
                             bool redu);

// Reads "s matrix" (tape 1), "fock_rhf" and "den0_rhf" (tape 4), forms the
// projection and defines the named matrices "ovl", "fck", "proj", "floc"
// and, with redu, "sds" that the domain steps and the iterations read.
void lmpproj(int ncf, int ncorr, const double* occu, bool redu);

}  // namespace xal
