// The plane-wave (FTC) Coulomb matrix of one SCF pass: the smooth density
// of the non-sharp pairs on the grid, its potential by FFT, the pairs of
// the sharp functions with their partners from the sharp-grid file, the
// potential of their mixed density, the contraction of the total potential
// with the non-sharp pairs, optionally the far field, and the scaling back.
//
// Packed matrices: lower triangle by rows, (mu, nu) at max (max - 1)/2 +
// min, 1-based. Grids: npwx npwy npwz reals, z fastest, x slowest.
#pragma once
#include <span>
#include <string>

#include "framework/pool.h"
#include "ftc/ftcgrid.h"

namespace xal {

struct FtcCoulombArgs {
  const FtcGrid* grid = nullptr;   // the split and the sharp set-up
  std::span<const double> dens;    // packed density, read
  std::span<double> fock;          // packed Fock matrix, updated
  double fockfac = 1.0;            // factor of the incoming fock
  PoolWord imultipolecut = 1;      // the near-atom byte matrix (nomultipole 0)
  int nomultipole = 1;             // 0: add the far field
  int lsavepot = 0;                // lowest bit: write <scrf>.potS and .potM
};

// fock := fockfac fock with the off-diagonal elements halved, plus the
// Coulomb matrix J(dens) of every pair but the sharp-sharp ones (which the
// integral route takes). Reads "ncs", "ncf", "nsh", "ibas", "ictr", "inuc"
// ("na" for the far field), "scrf"; writes "cfftw" = 1/(npwxe npwye npwze).
// The grids and work are released before it returns. Fatal: a sharp-grid
// file of other boxes (its header), a short or missing record.
void ftc_coulomb(FtcCoulombArgs& a);
// The pool words ftc_coulomb takes on the set-up g at its peak (the basis
// of the store as ftc_coulomb reads it).
PoolWord ftc_coulomb_words(const FtcGrid& g);

// The grid potentials (potential / cfftw): <scrf>.potS or .potM, a record of
// npwx, npwy, npwz then one of the values; written beside and renamed
// over. The reader stops (routine word ftc_readpot) on a missing file or
// another grid.
void ftc_writepot(const char* which, const FtcGrid& g, std::span<const double> grid);
void ftc_readpot(const char* which, const FtcGrid& g, std::span<double> grid);

}  // namespace xal
