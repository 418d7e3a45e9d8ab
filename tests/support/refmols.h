// Small molecules of the two-electron integral tests in the shell layout of
// blockfix.h (ShellSpec: type, centre, exponents, coefficient rows), shells
// in the integral code's order (by type). Exponents and coefficients from
// Debian's psi4-data basis files, as read there (no renormalisation: the
// references take the same table coefficients). Centres in bohr.
#pragma once
#include <array>
#include <vector>

#include "tests/support/blockfix.h"

namespace xaltest {

struct Molecule {
  std::vector<std::array<double, 3>> centres;
  std::vector<ShellSpec> shells;
};

// Formaldehyde, 6-31G* (psi4-data 6-31gs.gbs): s shells, then the sp
// shells, then the Cartesian d of C and O.
Molecule formaldehyde_631gs();

// Water, cc-pVDZ (psi4-data cc-pvdz.gbs) with spherical d: oxygen's two
// contractions of its eight s primitives as two shells, or with general
// as one shell of two contractions; general also gives each hydrogen's p
// shell (one primitive) four contractions (1, 0.5, -0.25, 2), a made-up
// four-part shell.
Molecule water_ccpvdz(bool general = false);

}  // namespace xaltest
