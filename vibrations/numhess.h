// The numerical Hessian: the "numh" card, the loop driver with its
// checkpoint .hesschk, and the central differences of the gradients with
// the symmetry shortcut and completion.
//
// Conventions: N atoms (of .sym), Nc centres (of .coord); coordinate
// j = 3(A-1) + ic of atom A (1-based) and direction ic (1 x, 2 y, 3 z);
// H(3N, 3N) by columns with element (j, i) = (g_up(i) - g_down(i)) / 2h in
// row j; D(3N, 3) by columns, row j the derivative of the dipole.
#pragma once
#include "integrals/onel/symimg.h"  // loop_symmetry
#include <span>
#include <string>

namespace xal {

// Reads the card (deck unit inp): `isumscf` 1, `ith1` := `ithr` on later
// passes of a job that is not semi-empirical, "file" copied to .hss,
// $print and $fdstep into .control. "fdst" 0 stops (fatal "FREQUENCY
// module").
void numhcard(int inp);

// One pass of the loop: takes this pass's gradient, sets up the next
// displaced geometry in .coord, or, after the last one, writes .hess,
// .deriv, restores .coord and the reference results of .control, writes
// $hessqual 1 and returns done. nfree pool words from work ("HESSNUM").
void HESSNUM(int nfree, double* work, bool& done);

// State and arrays of one call of the step routine.
struct NumHessData {
  int N = 0, ntrans = 1, iprint = 0;
  int k = 1, ic = 1, s = 1;      // list position (from 1), direction, sign
  int nlist = 0;
  const int* list = nullptr;     // atom numbers 1..N
  const int* done = nullptr;     // N flags: 1 for listed atoms
  const double* ref = nullptr;   // reference coordinates (3N)
  double* disp = nullptr;        // displaced coordinates (3N), out
  std::span<const std::string> symbols;
  const double* grad = nullptr;  // energy gradient of this pass (3N)
  double* gup = nullptr;         // step-up gradient (3N)
  double energy = 0.0;
  const double* dipole = nullptr;
  bool havedip = false;
  double* H = nullptr;           // 9N^2
  double* D = nullptr;           // 9N
  double* work = nullptr;        // 2 x 9N^2 + 9N^2 (the copy) + 6N
  const double* ops = nullptr;   // 9 per operation
  const int* images = nullptr;   // N per operation
  bool symok = false;            // $sym_threshold > 0
  double h = 0.02;
  bool diatomic_z = false;       // two atoms on z: the two-pass shortcut
};

// First pass (first true) sets up the first step up; a later pass takes
// the gradient (and dipole) of the displaced geometry, forms a Hessian row
// after each step down, skips a step down that an operation maps from the
// step up, and after the last coordinate completes the Hessian.
void NumHessStep(NumHessData& d, bool first, bool& finished);

// Fills gdown (and dipdown) from the step-up gradient (and dipole) when an
// operation carries the step-up position of atom A (reference pos, 0.005
// added to coordinate ic) onto its step-down position; found true then.
void StepDownSym(int N, int ntrans, int ic, const double* pos, const int* images,
                 const double* ops, bool havedip, const double* gup, double* gdown,
                 const double* dipup, double* dipdown, bool& found);

}  // namespace xal
