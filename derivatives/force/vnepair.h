// Nuclear-attraction derivative integrals over a pair of contracted shells
// and the electron-nuclear attraction term of the forces.
#pragma once

#include "integrals/onel/rysnuc.h"

namespace xal {

// Largest result array of VnePair: 3 x 28 x 28.
constexpr int kVnePairMax = 3 * 28 * 28;

// The caller's work record of VnePair and vneprder: the Rys record and
// tables, the root tables of the five power sets of one primitive pair
// (plain, bra raised, bra lowered, ket raised, ket lowered; all three
// directions shifted at once), and one primitive pair's results.
constexpr int kVneSets = 5;
struct VnePairWork {
  RysNucWork rys;
  double rt[kVneSets][3][kRysTabRoots * kRysTabPow * kRysTabPow];
  double xa[kVnePairMax], xb[kVnePairMax];
};

// VnePair: for contraction ig of shell ish (a) and jg of shell jsh (b)
// (shells 1-based, contractions 0-based) and a unit point charge at C, the
// derivatives of (a|1/|r - C||b) with respect to the centre A of shell a
// (dA) and B of shell b (dB); the derivative by C is -(dA + dB). Layout as
// Int1Pair: blocks x, y, z of na nb values, ket function fastest. dA and dB
// must hold 3 ca cb reals (Cartesian counts); entries after the 3 na nb
// results are scratch. Z only screens: a primitive pair is skipped when
// Pab |Z| max(sqrt(alpha), sqrt(beta)) is below FORCOPT.thr1 (Pab the pair
// factor of d1shell.h), so Z = 0 gives zeros. Rys quadrature in the
// caller's work record w. A spherical i shell stops the job ("VnePair").
void VnePair(VnePairWork& w, int ish, int jsh, int ig, int jg, const double* basdat, double* dA,
             double* dB, const int* inx, const double* C, double Z);

// One primitive pair, without coefficients: angular codes, exponents, pair
// factor Pab, centres A, B and the charge position C; XA and XB receive 3
// ca cb values each (blocks x, y, z, ket component fastest).
void vneprder(VnePairWork& w, int codeA, int codeB, double alpha, double beta, double Pab,
              const double* A, const double* B, double* XA, double* XB, const double* C);

// VneForce adds the electron-nuclear attraction forces -dE/dR, E = -sum_C
// Z_C sum D(mu, nu) (mu|1/|r - C||nu), to F (3 reals an atom, x, y, z):
// the basis-function terms on the shells' atoms and the charge term on C.
// Visits the centres 1..na of nuclei (5 reals a centre: Z, x, y, z, one
// more); D is the total density, packed lower triangle ((I, J), I >= J, at
// I(I-1)/2 + J, 1-based). Shells with word 4 below 0 are skipped and add no
// functions. ncf and ntri are array sizes only.
void VneForce(int na, const int* inx, const double* basdat, const double* nuclei, int ncs, int ncf,
              int ntri, const double* D, double* F);

// The part of VneForce of one point charge Z at C whose nucleus is atom
// `atom` (1-based): the terms on the shells' atoms and on `atom`. w, dA, dB:
// VnePair's work record and two arrays of kVnePairMax reals. With fc, the
// term on the charge's own position goes to those three reals instead.
void VneCentreForce(VnePairWork& w, const int* inx, const double* basdat, int ncs,
                    const double* D, const double* C, double Z, int atom, double* F, double* dA,
                    double* dB, double* fc = nullptr);

}  // namespace xal
