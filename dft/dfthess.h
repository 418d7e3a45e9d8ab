// DFT Hessian drivers: the exchange-correlation second derivatives and
// derivative-Fock terms of one grid atom for one pass of atoms, closed shell
// (DFTHessC) and open shell (DFTHessU).
//
// The pass holds the atoms first..last (natcurr of them): mode 1 all N
// atoms, mode 2 the grid atom inside it, mode 3 outside (derivative-Fock
// terms of the pass atoms only, no Hessian, no electrons). Per call: the
// grid (MkAtGrid, SymGrid when nsym > 0), batches of NB points with
// AODer2 + AOSortD2 (ids 1-3) or AODer3 + AOSortD3, RhoPtC/U, DRhoPtC/U,
// XCKernC/U (energy densities with weight derivatives), PtCompC/U (thint),
// then the kernel: without weight derivatives XCHesNW(U) in modes 1 and 2,
// XCHesNWo(U) in mode 3 (dft/xchesnw.h); with them HessWT2 and the
// weight kernels XCHesWAll(U) (mode 1) or cwmphf(u) (mode 2), HessWT1 and
// cwmpf(u) (mode 3), reached through dfthess_kernels().
//
// With weight derivatives the running FdXC (mode 1; FdXCB too) and HesXC
// (modes 1 and 2) are saved to <scrf>.fda.NNN, .fdb.NNN, .hess.NNN
// (AtomFileName; unit 41, unformatted sequential: N records of 3 npair
// reals, one of 9 N^2) and zeroed, the grid atom's own terms are completed
// (TrInvFd, TrInvHes) and the saved values added back (the files read and
// deleted; HesSymAdd restores the upper block triangle). Every open, read,
// write and close is checked: error 13 "File IO routine <DFTHessC>" (or
// <DFTHessU>) naming the file.
//
// Call flag: 1 at the first call of a pass (statistics cleared, then 0), -1
// at the last (statistics printed at print level 1 or more), else 0. A pass
// outside 1..N atoms stops (fatal 1 "something is terrybly wrong"); too
// little work stops (memneed "DFTHessC" / "DFTHessU", dfthess_words).
#pragma once

#include "dft/xchesnw.h"
#include "framework/pool.h"

namespace xal {

struct DFTHessArgs {
  int ifun = 0;
  int natoms = 0;                   // N
  int first = 1, last = 1;          // the pass
  const double* xnuc = nullptr;     // coordinates (3, N)
  const int* ian = nullptr;         // atomic numbers
  int nsym = 0, ngener = 0;         // symmetry operations, generators
  const int* nsyo = nullptr;        // operation codes
  const int* nupr = nullptr;        // atom images (N, nsym)
  int iprint = 0;                   // print level ("printh")
  int nrad = 0, lang = 0, iradq = 0;  // grid options
  double factor = 1.0;
  int nbatch = 50;                  // NB
  const double* rmin = nullptr;     // GridSetup tables
  const double* aij = nullptr;
  const double* rdist = nullptr;
  const double* xleb = nullptr;
  const double* wleb = nullptr;
  double* xgrid = nullptr;          // grid points and weights (room for kMaxGridPts)
  double* wgrid = nullptr;
  double thrsh = 1.0e-12;
  int ncf = 0, ncs = 0;
  const double* basdat = nullptr;
  const int* inx = nullptr;
  const double* prinorm = nullptr;
  const double* expmin = nullptr;
  int wghtd = 0;                    // 1: with the weight derivatives
  const int* atmap = nullptr;       // BasAtMap
  const double* p = nullptr;        // density (open: alpha), packed
  const double* pb = nullptr;       // beta density
  const double* rowb = nullptr;     // row bounds
  PoolWord nwork = 0, work = 0;     // work area: words available, pool position
  double* fdxc = nullptr;           // FdXC (open: alpha) (3, natcurr, npair)
  double* fdxcb = nullptr;          // FdXCB
  double* hesxc = nullptr;          // HesXC (3N, 3N)
  double nel = 0.0;                 // electrons over the grid, added to in modes 1 and 2
};

PoolWord dfthess_words(int ifun, bool closed, int ncf, int nbatch, int natoms, int wghtd);

void DFTHessC(DFTHessArgs& a, int gridatom, int& flag);
void DFTHessU(DFTHessArgs& a, int gridatom, int& flag);

// One batch as the weight-derivative kernels take it: the batch, its
// kernel arrays and work (closed or open), the weight blocks of HessWT2 /
// HessWT1 and HessWT2's pair tables, the pass, the accumulators (hesxc
// null in mode 3) and the five timers (four in mode 3).
struct HesWeightBatch {
  const HesBatch* batch = nullptr;
  const KernArraysC* kc = nullptr;
  const KernArraysU* ku = nullptr;
  const HesWorkC* wc = nullptr;
  const HesWorkU* wu = nullptr;
  double* wtd1 = nullptr;           // (3, N, NB); the closed-shell local kernels scale it
  const double* wtd2 = nullptr;     // (3N, 3N, NB), not in mode 3
  double* pair1 = nullptr;          // HessWT2's first-derivative pair table (3 N N)
  double* pair2 = nullptr;          // and its second-derivative one (15 N N); both
                                    // the per-pair scratch of mode 2 (3N each)
  int natcurr = 0, gridatom = 0;
  double* fdxc = nullptr;
  double* fdxcb = nullptr;
  double* hesxc = nullptr;
  double* timers = nullptr;
};

// The weight-derivative kernels of the analytic Hessian (dft/xchesnw.cpp,
// dft/xchesnwu.cpp): the terms of the kernels without weight derivatives
// with the grid atom's functions held (its rows are completed by
// translational invariance), plus those of the quadrature weights. Mode 1
// XCHesWAll(U) (all atoms), mode 2 cwmphf(u) (the grid atom in the pass:
// its derivative-Fock component is minus the sum of the others, pair by
// pair), mode 3 cwmpf(u) (outside it: derivative-Fock terms only, WtD1
// alone). A grid atom on the wrong side of the pass stops (fatal 1, the
// kernel's name, "icntr is wrong", the grid atom and the pass's first
// atom). The closed-shell local kernels leave WtD1 scaled by dfRa.
void XCHesWAll(const HesWeightBatch& hb);
void XCHesWAllU(const HesWeightBatch& hb);
void cwmphf(const HesWeightBatch& hb);
void cwmphfu(const HesWeightBatch& hb);
void cwmpf(const HesWeightBatch& hb);
void cwmpfu(const HesWeightBatch& hb);

// The kernel table the drivers call through; tests may redirect it.
struct DFTHessKernels {
  void (*XCHesWAll)(const HesWeightBatch&);
  void (*XCHesWAllU)(const HesWeightBatch&);
  void (*cwmphf)(const HesWeightBatch&);
  void (*cwmphfu)(const HesWeightBatch&);
  void (*cwmpf)(const HesWeightBatch&);
  void (*cwmpfu)(const HesWeightBatch&);
};
DFTHessKernels& dfthess_kernels();

// Prints every atom's line of a pass's FdXC: atom, pair, three components.
void PrFdXC(const double* fdxc, int first, int last, int ncf);

// Clears both drivers' statistics and restores the kernels (load-time state).
void dfthess_reset();

}  // namespace xal
