// Density-functional selection: the weights of the component functionals
// of the current functional, and the user-defined functional's deck line.
#pragma once

namespace xal {

// The current functional: 14 component weights and four Slater constants,
// 18 reals in this order. Written only by XCFunSet (and RdUserXC for it);
// read by the potential and the derivative kernels. Gradient-correction
// weights (b88, pw91x, optx, pbex) multiply the part beyond Slater
// exchange; the Slater term is weight `slater` times the constants.
struct XCCoefRec {
  double hf;      // fraction of exact exchange
  double slater;  // Slater (local) exchange
  double vwn;     // VWN correlation, random-phase-approximation fit
  double vwn5;    // VWN correlation, functional V
  double b88;     // Becke 1988 exchange gradient correction
  double p86l;    // Perdew 1986 correlation, local part (Perdew-Zunger 1981)
  double p86nl;   // Perdew 1986 correlation, gradient part
  double pw91x;   // PW91 exchange gradient correction
  double pw91l;   // PW91 correlation, local part (PW92)
  double pw91nl;  // PW91 correlation, gradient part
  double lyp;     // Lee-Yang-Parr correlation
  double optx;    // OPTX exchange gradient correction
  double pbex;    // PBE exchange gradient correction
  double pbec;    // PBE correlation, local and gradient part
  double sx;      // spin Slater energy constant  -(3/4)(6/pi)^(1/3)
  double sxv;     // spin Slater potential constant (4/3 sx)
  double cx;      // closed-shell Slater energy constant  -(3/4)(3/pi)^(1/3)
  double cxv;     // closed-shell Slater potential constant (4/3 cx)
};
static_assert(sizeof(XCCoefRec) == 18 * sizeof(double));

extern XCCoefRec XCCoef;

// Number of functional names (ids 1..27): 23 "user"; 24..27 the B97 family,
// whose kernels carry their own parameters.
constexpr int kNumFunctionals = 27;
constexpr int kUserFunctional = 23;
// Factor of the Slater constants for the OPTX-based ids 11..16 and 19.
constexpr double kOptxSlater = 1.05151;

// Fills XCCoef for functional id (1..27) and returns its exact-exchange
// fraction in xfac. Id 23 reads the "$user" line from the deck unit inp
// (RdUserXC) and prints the chosen weights on unit iout; ids 24..27 set only
// the fraction. An id outside 1..27 is fatal ("Setting DFT functional" 1).
void XCFunSet(int inp, int iout, int id, double& xfac);

// Reads the next record of unit inp as the "$user" line (80 columns, any
// case) and sets the weights named on it; fatal "scfmain" 13 when the line
// is no "$user" line, a value is missing or unreadable, or both VWN fits get
// a non-zero weight.
void RdUserXC(int inp);

// Load-time state of XCCoef (all zero).
void xccoef_reset();

}  // namespace xal
