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

// A TaskJob with a molecule laid out as the basis module leaves it and an
// MP2 integral task (twoinitm, task code 5, symmetry off) over it.
class MoleculeTask : public TaskJob {
 public:
  Molecule mol;
  std::vector<int> inx;       // the shell table
  int ncs = 0, ncf = 0;
  std::vector<int> shell_of;  // the shell (1-based) of each function (0-based)

  void lay_out(const Molecule& m);
  // Word w (1-based) of shell s of the table.
  int word(int s, int w) const { return inx[std::size_t(12 * (s - 1) + w - 1)]; }
  // The task (the store's "lcore", "nsym" 0, "iroute" route).
  void task(int route, double thr, int lcore = 400000);
  // Every (ab|cd) of the basis from libint2 (ref_basis_eri), ncf^4 values.
  std::vector<double> reference() const;
};

// Water, cc-pVDZ (psi4-data cc-pvdz.gbs) with spherical d: oxygen's two
// contractions of its eight s primitives as two shells, or with general
// as one shell of two contractions; general also gives each hydrogen's p
// shell (one primitive) four contractions (1, 0.5, -0.25, 2), a made-up
// four-part shell.
Molecule water_ccpvdz(bool general = false);

}  // namespace xaltest
