// The DFT step of the analytic Hessian: its memory plan of passes of atoms.
#pragma once
#include <utility>

#include "framework/pool.h"

namespace xal {

// The work block of the step from one pool word: coordinates (3A),
// atomic numbers (A, integers), the unique grid atoms (A, integers), the
// function-to-atom map (N, integers), the density row maxima (N), the grid
// tables of GridSetup (rmin A, rdist and aij A^2, the Lebedev table 4 x
// 1130), the atomic grid (kMaxGridPts points and weights), PrimNorm's
// factors (nsh), AtMinExp's exponents (N), the Hessian before the step
// ((3A)^2: kept in the pool, no file), the batch work area (W') and the
// pass buffers (3 k ntri, twice for an open shell).
struct HessDftBlock {
  double *xyz, *rowmax, *rmin, *rdist, *aij, *xleb, *wleb, *xgrid, *wgrid, *prinorm, *expmin;
  int *ian, *uniq, *atmap;
  double* saved;
  PoolWord batch = 0;
  long long nbatch = 0;
  double *fa, *fb;
};
// Rows before the batch area, and W': the closed- or open-shell batch work
// of the plan, never below what DFTHessC/U require, the symmetrisation
// scratch (27 A^2 + 72) or the record scratch (6 ntri).
long long hessdft_fixed_words(int natoms, int ncf, int nsh);
long long hessdft_batch_words(int idft, bool closed, int natoms, int ncf, int wghtd);
HessDftBlock hessdft_block(PoolWord base, int natoms, int ncf, int nsh, long long nbatch,
                           int natpass, bool closed);

// The quadrature of the step over the unique grid atoms in npass passes
// (HessDFTPassAtoms): DFTHessC/U per grid atom (grid options 0, 0, 0, 50
// points a batch, thrsh 1e-12), each pass's FdXC added to the records of
// units 61 (.fock1) and 71 (.fock1B); with symmetry the electrons times the
// group order, the records completed (FderSymAvg) and the Hessian's new
// part symmetrised (SymHesDFT) onto the saved one. Prints on iout at
// printh > 3 (the Hessian) and > 4 (the records), the time line on unit 6,
// the electrons at printh > 1. Block rows 1, 2 (xyz, ian) and 5 (row
// maxima) filled by the caller.
struct HessDftPassArgs {
  int idft = 0, natoms = 0, npass = 1, natpass = 0;
  int ncf = 0, ncs = 0;
  const double* basdat = nullptr;
  const int* inx = nullptr;
  bool closed = true;
  const double *da = nullptr, *db = nullptr;
  double* hess = nullptr;  // (3A, 3A)
  int wghtd = 1;
  int nsym = 0, ngener = 0;
  const int* nsyo = nullptr;    // operation codes
  const int* nupr = nullptr;    // atom images (A, nsym)
  const int* symfun = nullptr;  // function images (7, ncf)
  double factor = 1.0;
  int printh = 0;
};
void HessDFTPass(const HessDftPassArgs& a, const HessDftBlock& b);

// The step: with a functional in .control ($dft 1 or more; else nothing),
// the plan from .control and the named values (basis, densities, symmetry,
// "wghtd", "printh"), the block reserved from the first free pool word
// (too few of the nfree words: the allocation stop under "HESSDFT"), the
// passes (HessDFTMem), the coordinates, the density row maxima, then
// HessDFTPass into hess (3A, 3A); the block released.
void HessDFT(double* hess, long long nfree);

// Atoms per pass and number of passes from the free words of the pool and
// the plan's last word (both counted from the first free word): remaining
// = free - last - 1 words, each pass atom taking 3 ntri (open shell 6 ntri).
// All atoms fit: one pass of natoms. Less than one atom prints the four
// "Not enough memory in HessDFT!" lines and stops (fatal 3 "HESSDFT",
// "not enough memory").
void HessDFTMem(bool closed, long long freew, long long last, int natoms, long long ntri,
                int& npass, int& natpass);

// First and last atom (from 1) of pass p = 1..npass of natoms atoms: the
// first natoms mod npass passes one atom more than the others.
std::pair<int, int> HessDFTPassAtoms(int natoms, int npass, int p);

}  // namespace xal
