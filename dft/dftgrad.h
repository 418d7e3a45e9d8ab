// Exchange-correlation gradient drivers: the contribution of one grid atom's
// grid, closed shell (DFTGradC) and open shell (DFTGradU).
//
// GRADMAIN (dft/graddft.h) calls a driver once per symmetry-unique atom with
// the atom number (from 1) and the status word: 1 at the first atom (the
// driver clears the derivative matrices, K, G and nel, then sets the word
// to 0), -1 at the last of two or more (timing summary at print level 2
// or more), else left as the previous call left it.
//
// The grid is made in memory (MkAtGrid, then SymGrid when nsym > 0) and
// walked in batches of nbatch points: basis functions and derivatives
// (AOGrad and AOSortG, or AODer2 and AOSortD2 for a gradient-corrected
// functional), densities and their gradients (XCGradRhoC/U; the summary's
// density line takes both), potentials (XCPotC/U), the kept points
// (XCPotFC/U with thint = 0.1 sqrt(thrsh)), the batch's terms (XCGradC/U)
// into G (weight 0) or Q and, with weight 1, the weight terms (GradWT) into
// K; with weight 1 the call ends with AddWtG, which adds the completed atom
// into G.
//
// Work area (pool words from `work`, `nwork` available), B = nbatch,
// O = B ncf: values O, gradients 3O, function list O, point index B+1,
// densities B (open 2B), potentials B (2B), kept points B, energy
// densities B; gradient-corrected also second derivatives 6O, density
// gradients 3B (6B) and gradient potentials 3B (6B); with weight 1 the
// weight-derivative work 2N + 2N^2 after them. The grid maker's three
// vectors of N words lie at the start of the function list. Too few
// words stop the job (memneed, tag "DFTGradC" or "DFTGradU").
#pragma once
#include "framework/pool.h"

namespace xal {

struct DFTGradArgs {
  int ifun = 0;                     // functional id, 1..27
  int natoms = 0;                   // N
  const double* xnuc = nullptr;     // coordinates (3, N), bohr
  const int* ian = nullptr;         // atomic numbers of the grid
  int nsym = 0;                     // symmetry operations; above 0 the grid is reduced
  int ngener = 0;                   // generators among them
  const int* nsyo = nullptr;        // operation codes 1..7
  const int* nupr = nullptr;        // atom images (N, nsym)
  int iprint = 0;                   // print level ($print)
  int nrad = 0, lang = 0, iradq = 0;  // grid options (0: defaults)
  double factor = 1.0;              // grid-size factor ($factor)
  int nbatch = 50;                  // batch size
  const double* rmin = nullptr;     // GridSetup tables
  const double* aij = nullptr;
  const double* rdist = nullptr;
  const double* xleb = nullptr;
  const double* wleb = nullptr;
  double* xgrid = nullptr;          // grid points (3, kMaxGridPts)
  double* wgrid = nullptr;          // grid weights (kMaxGridPts)
  double thrsh = 1.0e-12;
  int ncf = 0, ncs = 0;
  const double* basdat = nullptr;   // primitive table
  const int* inx = nullptr;         // shell table
  const double* prinorm = nullptr;  // PrimNorm
  const double* expmin = nullptr;   // AtMinExp
  int weight = 0;                   // $weight
  const int* nfa = nullptr;         // functions per atom
  const double* d = nullptr;        // density (open: alpha), packed
  const double* db = nullptr;       // beta density (open shell)
  PoolWord nwork = 0;               // words available from `work`
  PoolWord work = 0;                // pool position of the scratch
  double* q = nullptr;              // grid atom's quadrature terms Q (3, N), weight 1
  double* wk = nullptr;             // weight-term accumulator K (3, N)
  double* g = nullptr;              // gradient contribution G (3, N)
  double nel = 0.0;                 // electrons over the grid, added to
};

// Scratch words for batches of nbatch points (weight 1: with the weight
// work), not counting the grid maker's vectors.
PoolWord dftgrad_words(int ifun, bool closed, int ncf, int nbatch, int natoms, int weight);

void DFTGradC(DFTGradArgs& a, int atom, int& flag);
void DFTGradU(DFTGradArgs& a, int atom, int& flag);

}  // namespace xal
