// Exchange-correlation Fock driver: the contribution of one grid atom to the
// Kohn-Sham Fock matrix, the exchange-correlation energy and the electron
// count, closed shell (DFTFockC) and open shell (DFTFockU).
//
// The task layer (slvdftfk, framework/slv.h) calls the driver once per grid
// atom with the atom number (from 1) and the pass flag: 1 at the first atom
// (the driver clears exc, nel and its pass sums, then sets the flag to 0),
// -1 at the last of two or more atoms (summary at print level 2 or more),
// else 0. The Fock matrices are only added to; the caller clears them.
//
// Matrices are packed lower triangles by rows (element (i, j), j <= i, at
// i(i-1)/2 + j - 1). Functional ids 1 to 3 are local, above 3 gradient-
// corrected; the weights come from XCFunSet (dft/xcfunset.h).
//
// Work area (pool words from position `work`, `nwork` available), P the
// batch size, R = P ncf: VAO R, IAO R, IEND P+1 (these two unused), full density P (open: and
// beta P), batch density P (open: and beta P), point list P, VMAX P; for a
// gradient-corrected functional also the AO gradients 3R, full gradient 3P
// (open 6P) and batch gradient 3P (open 6P). In all 2R+5P+1 (closed local),
// 5R+11P+1 (closed GGA), 2R+7P+1, 5R+19P+1 (open); at least 3 natoms words
// (the grid generator's scratch). Too few stop the job (memneed, tag
// "DFTFockC" or "DFTFockU").
//
// Files of the grid atom (names from AtomFileName, dft/gridfile.h):
// ".grid." written when the grid is made (mkgrid bit 0), read otherwise;
// with incr >= 1 the batch files ".pots." and ".dens." (dft/densf.h),
// record b the b-th batch of the atom.
#pragma once
#include "framework/pool.h"
#include "framework/slv_targets.h"

namespace xal {

struct DFTFockArgs {
  int ifun = 0;                     // functional id, 1..27
  int natoms = 0;                   // atoms of the grid set-up
  const double* xnuc = nullptr;     // coordinates (3, natoms), bohr
  const int* ian = nullptr;         // atomic numbers of the grid (0: no grid)
  int nsym = 0;                     // symmetry operations; above 0 the grid is reduced
  int ngener = 0;                   // generators among them (first in nsyo)
  const int* nsyo = nullptr;        // operation codes 1..7 (SymGrid)
  const int* nupr = nullptr;        // atom images (natoms, nsym), atoms from 1
  int iprint = 0;                   // print level
  int nrad = 0;                     // radial points (0 or less: by element)
  int lang = 0;                     // angular level (0: pruned by zones)
  int iradq = 0;                    // radial scheme (RadGrid)
  double factor = 1.0;              // grid-size factor
  int nbatch = 50;                  // batch size P
  const double* rdist = nullptr;    // grid tables of GridSetup (dft/becke.h)
  const double* aij = nullptr;
  const double* xleb = nullptr;
  const double* wleb = nullptr;
  double* xgrid = nullptr;          // grid points (3, n), room for kMaxGridPts
  double* wgrid = nullptr;          // grid weights, room for kMaxGridPts
  double thrsh = 1.0e-12;           // threshold
  int ncf = 0;                      // basis functions
  int ncs = 0;                      // shells
  const double* basdat = nullptr;   // primitive table, 13 reals a primitive
  const int* inx = nullptr;         // shell table, 12 integers a shell
  const double* prinorm = nullptr;  // primitive factors (PrimNorm)
  const double* expmin = nullptr;   // smallest exponent per shell (AtMinExp)
  const double* d = nullptr;        // density (open: alpha); incremental: its change
  const double* db = nullptr;       // beta density (open shell)
  const double* dmmax = nullptr;    // largest density element per function (not read)
  PoolWord nwork = 0;               // words available from `work`
  PoolWord work = 0;                // pool position (from 1) of the work area
  double* f = nullptr;              // Fock matrix (open: alpha), added to
  double* fb = nullptr;             // beta Fock matrix (open shell)
  double exc = 0.0;                 // exchange-correlation energy, added to
  double nel = 0.0;                 // integrated electron count, added to
  int mkgrid = 0;                   // bit 0 set: make (and write) the grid, else read it
  int incr = 0;                     // 0 off, 1 first cycle, 2 or more a later cycle
};

// Words of the work area for batches of nbatch points and ncf functions.
PoolWord dftfock_words(int ifun, bool closed, int ncf, int nbatch);

// Coordinates (3, n) and grid atomic numbers of the first n centres of the
// nuclear-data block: the element of each symbol (ghost centres keep
// theirs), 0 for a dummy or an unknown symbol. Nuclear charges, which
// pseudopotentials lower, are not used.
void dft_grid_atoms(int n, double* xnuc, int* ian);

// Clears the pass sums of both drivers (load-time state).
void dftfock_reset();

}  // namespace xal
