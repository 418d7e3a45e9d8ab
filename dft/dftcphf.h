// DFT CPHF drivers: the exchange-correlation part of the first-order Fock
// matrices of nuclear displacements, one grid atom per call, closed shell
// (DFTCphfC) and open shell (DFTCphfU).
//
// The CPHF solvers call a driver for every real atom of each iteration,
// with the new-grid flag (bit 0) set in the first iteration: the atom's
// grid is then made (MkAtGrid, all points, no symmetry reduction) and
// written to <scrf>.grid.NNN (AtomFileName), and read back later (RdGRID,
// a missing file stops the job). The batches (at least one, an atom without
// points making one empty batch) go through AOVal + AOSortV (ids 1-3) or
// AOGrad + AOSortG, RhoPtC/U, DRhoPtC/U, XCKernC/U (no energy densities),
// PtCompC/U with thint = 0.1 sqrt(thrsh) and CphfXCC/U, which add into F1;
// F1 is never cleared here. The first-call marker 1 is set to 0; print
// level 2 or more writes the threshold line.
//
// Work area (pool words from `work`, `nwork` available), NB the batch size,
// np = 3 npass: closed 2 ncf NB + 6 NB + np + 1 (ids 1-3) or 5 ncf NB +
// 19 NB + 9 np + 1; open 2 ncf NB + 10 NB + 4 np + 1 or 5 ncf NB + 31 NB +
// 19 np + 1; at least 3 nat words (the grid maker's scratch). Fewer stop
// the job (memneed, tag "DFTCphfC" or "DFTCphfU").
//
// Perturbation-column matrices and the density bound as in dft/cphfxc.h;
// densities packed lower triangles by rows.
#pragma once
#include "framework/pool.h"

namespace xal {

struct DFTCphfArgs {
  int ifun = 0;                     // functional id
  int nat = 0;                      // real atoms (the grid's)
  int npass = 0, nact = 0;          // atoms of the pass, active ones first
  const double* xbas = nullptr;     // coordinates (3, .) of the basis centres
  const double* xnuc = nullptr;     // coordinates (3, nat) of the real atoms
  const int* ian = nullptr;         // their atomic numbers
  int iprint = 0;                   // print level
  int nrad = 0, lang = 0, iradq = 0;  // grid options
  double factor = 1.0;              // grid-size factor
  int nbatch = 50;                  // NB
  const double* aij = nullptr;      // GridSetup tables
  const double* rdist = nullptr;
  const double* rmin = nullptr;
  const double* xleb = nullptr;
  const double* wleb = nullptr;
  double* xgrid = nullptr;          // grid points (3, maxpts)
  double* wgrid = nullptr;          // grid weights (maxpts)
  int maxpts = 0;                   // their room
  double thrsh = 1.0e-12;
  int ncf = 0, ncs = 0;
  const double* basdat = nullptr;
  const int* inx = nullptr;
  const double* prinorm = nullptr;
  const double* expmin = nullptr;
  const double* p = nullptr;        // P (open: P alpha)
  const double* pb = nullptr;       // P beta
  const double* d1 = nullptr;       // D1 (open: D1 alpha), (3, npass, ntri)
  const double* d1b = nullptr;      // D1 beta
  const double* dhat = nullptr;     // bound of |D1| per basis function
  PoolWord nwork = 0, work = 0;     // work area: words available, pool position
  double* f1 = nullptr;             // F1 (open: F1 alpha), added to
  double* f1b = nullptr;            // F1 beta
  int newgrid = 0;                  // bit 0: make and write the grid, else read it
};

// Words of the work area (without the grid maker's 3 nat).
PoolWord dftcphf_words(int ifun, bool closed, int ncf, int nbatch, int npass);

void DFTCphfC(DFTCphfArgs& a, int atom, int& flag);
void DFTCphfU(DFTCphfArgs& a, int atom, int& flag);

}  // namespace xal
