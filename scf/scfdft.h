// The Kohn-Sham pieces shared by the closed- and open-shell SCF drivers:
// the DFT set-up, the exchange-correlation build of one pass and its print
// block.
//
// Matrices are packed symmetric ncf x ncf, ncf(ncf+1)/2 reals (as the
// drivers' named matrices). Atom numbers in the grid-atom list are 1-based.
#pragma once
#include <vector>

#include "framework/pool.h"

namespace xal {

// Screening threshold of the exchange-correlation build (thint 1e-7,
// exponent cut-off 27.631).
constexpr double kScfXcThresh = 1.0e-12;

struct ScfDft {
  int nfun = 0;           // functional number, 1..27
  double xfac = 0.0;      // exact-exchange fraction
  bool closed = true;     // DFTFockC, else DFTFockU
  int iprint = 0;         // print level
  int lrad = 0, lang = 0;  // radial and angular grid settings
  double grid = 1.25;     // grid factor of the card
  double factor = 0.0;    // grid factor of the last build
  int nbat = 50;          // batch size
  int mgrid = -1;         // grid renewal: -1 make the grids, 0 read them
  int natoms = 0;         // real atoms
  std::vector<double> xnuc;   // (3, natoms), bohr
  std::vector<int> ian;       // grid atomic numbers
  std::vector<int> atoms;     // grid atoms of the build (symmetry-unique)
  int nsym = 0, ngener = 0;   // symmetry used by the grid
  PoolWord extra = 0;         // work words recorded by DFTMem
  std::vector<double> rowmax;  // screening row maxima, ncf
};

// Set-up (inside the caller's DFT mark): the real atoms' coordinates and
// grid atomic numbers, the symmetry-unique atoms ("SymNuPr1" when "nsym"
// > 0), DFTMem for task 0 (closed) or 1 (open) with the grid sizes 400 and
// 434; x.extra = the work words it recorded.
void scf_dft_setup(ScfDft& x, int ncf);

// One exchange-correlation build at threshold tnow (full grid factor when
// tnow <= tfin, else 0.6 of it) from the screening densities s (open
// shell: sa, sb) with incremental state `semi` (1, 2 incremental, else
// off). V (open: Va, Vb) is zeroed and receives Vxc; with molecular
// symmetry it is symmetrised and exc, nel are scaled to the whole grid.
// work, nwork: the caller's work area (pool words). Resets x.mgrid.
void scf_dft_build(ScfDft& x, int ncf, double tnow, double tfin, int semi, const double* sa,
                   const double* sb, double* Va, double* Vb, PoolWord work, PoolWord nwork,
                   double& exc, double& nel);

// Incremental Vxc: semi 2 adds the previous matrix, semi 1 becomes 2; both
// then keep V in old (open shell also Vb in oldb). Other states leave the
// matrices alone.
void scf_dft_semi(int& semi, long long ntri, double* V, double* old, double* Vb = nullptr,
                  double* oldb = nullptr);

// Deletes the grid files of every real atom (with semi the batch files).
void scf_dft_files_delete(const ScfDft& x, bool semi);

// The print-level-2 block after a build.
void scf_dft_block(int iout, double nel, double exc);

}  // namespace xal
