// The numerical polarizability: the "nump" card, the finite-field loop with
// its checkpoint .polchk, the difference formulas, the symmetry shortcut and
// the report.
//
// Conventions: nat atoms (of .sym), natc centres (of .coord); fields in
// atomic units; alpha(3, 3) by columns; dipole derivatives D(3nat, 3) and
// polarizability derivatives P(3nat, 6) (XX, XY, YY, XZ, YZ, ZZ) by columns.
// The force slots T1..T12 and G0 hold the values of .grad negated (the
// energy gradient); the formulas use g = -T.
#pragma once
#include <span>
#include <string>

namespace xal {

// Reads the card: `isumscf` 1, `ith1` := `ithr` on later passes of a job
// that is not semi-empirical, $print and $pol (field, type 0/1/2) into
// .control. A field strength of 0 or below stops (fatal "FREQUENCY
// module").
void numpcard(int inp);

// One pass of the loop (nfree pool words from work, "POLNUM"): stores this
// pass's dipole (and gradient), puts the next field in force, or after the
// last forms alpha and the derivatives, writes .deriv when a derivative
// was asked for, restores .control and the field, and returns done.
void POLNUM(int nfree, double* work, bool& done);

// The arrays and state of one call of the pass sequence.
struct PolFieldData {
  int nat = 0, ntrans = 1, iprint = 0;
  double F = 0.005;
  bool symok = false, dipd = false, pold = false;
  bool rebase = false;  // run the base field once more before +X (see PolNumPass)
  std::span<const std::string> symbols;
  double* dipole = nullptr;     // current dipole (3), may be mapped
  double* Dtab = nullptr;       // 6 dipoles (18)
  double* G0 = nullptr;         // 3 nat
  double* grad = nullptr;       // current slot values (3 nat), may be mapped
  double* Ttab = nullptr;       // 12 x 3 nat
  double* scratch = nullptr;    // 3 nat
  const double* ops = nullptr;  // 9 per operation
  const int* images = nullptr;  // nat per operation
  int counter = 0;
  double A[3] = {0, 0, 0}, B[3] = {0, 0, 0};  // field in force, base field
  double* alpha = nullptr;      // 9
  double* Pder = nullptr;       // 18 nat
  double* Dder = nullptr;       // 9 nat
};

void PolFieldStep(PolFieldData& d, bool& finished);
// The field in force from the named values (0 when `field` is not 1).
void GetFIELD(double* v);
// Puts v in force: $field, `field` 1, `fieldX`..`fieldZ`, the external-
// field record (1.1, 0.0, v).
void SetFIELD(const double* v);
// The shortcut for the negative field of axis code 1..6 (x, y, z, x+y,
// x+z, y+z): with a diagonal operation reversing the field, maps the
// current dipole (codes 1..3) and slot values onto those of the negative
// field and adds 1 to the counter; skipped true then.
void PolSymSkip(PolFieldData& d, int axis, bool& skipped);
void GradImage(const double* R, const int* img, int nat, double* scratch, double* g);
void PolDipFD(PolFieldData& d);
void PolDerFD(PolFieldData& d);

// The polarizability tensor line pair: the titles XX XY YY XZ YZ ZZ and
// the six values (F12.6) of alpha (column order).
void print_alpha(int unit, const double* alpha);
// Reports: the dipole and polarizability derivative tables.
void PrDipDer(int unit, int nat, std::span<const std::string> symbols, const double* D);
void PrPolDer(int unit, int nat, std::span<const std::string> symbols, const double* P);

}  // namespace xal
