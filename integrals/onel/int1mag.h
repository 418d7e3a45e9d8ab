// Shifted one-electron blocks of one primitive pair for the magnetic and
// derivative integrals: the caller assembles operators from them.
//
// Angular codes, component order, pref and block layout as in onepair.h.
// Shifts are added to the powers of every bra (sa) or ket (sb) component;
// an element with a negative shifted power is 0. Several blocks follow one
// another, block k at out[(k-1)*na*nb], na, nb the component counts.
// The tables are the caller's work record (onepair.h, rysnuc.h); no
// allocation.
#pragma once

#include "integrals/onel/onepair.h"
#include "integrals/onel/rysnuc.h"

namespace xal {

// Four blocks with the operator powers g and the ket shift sb: bra shifts
// (1,0,0), (0,1,0), (0,0,1), (0,0,0) (block 1 is <x-Ax> and so on); sa is
// (0,0,0) on return. The two doubles after b are not read.
void int1ghA(OneElWork& w, int La, int Lb, double a, double b, double, double, double pref,
             const double* A, const double* B, int* sa, int* sb, const int* g, double* out);

// Six blocks, no bra shift, ket shifts (0,1,-1), (0,-1,1), (-1,0,1),
// (1,0,-1), (1,-1,0), (-1,1,0) (the terms of the angular momentum about the
// ket centre); sa is (0,0,0) and sb the last row on return.
void int1ghB(OneElWork& w, int La, int Lb, double a, double b, double, double, double pref,
             const double* A, const double* B, int* sa, int* sb, const int* g, double* out);

// Six blocks, no bra shift, ket shifts (-1,0,0), (1,0,0), (0,-1,0),
// (0,1,0), (0,0,-1), (0,0,1) (the lowered and raised terms of the
// gradient); sa is (0,0,0) and sb the last row on return.
void int1ghC(OneElWork& w, int La, int Lb, double a, double b, double, double, double pref,
             const double* A, const double* B, int* sa, int* sb, const int* g, double* out);

// One block of the potential 1/|r - C| with the bra shift sa and the ket
// shift sb (entries -1..2, bra plus ket at most 2 per direction), from the
// roots and weights that the caller left in w.roots for X = (a+b)|P - C|^2
// (its tables are w.tab):
// exact with floor((la + lb + t)/2) + 1 roots, t the sum of all six shift
// entries (so floor((la + lb + 4)/2) roots cover t <= 2). Shifts outside
// their limits stop the job ("rys1dint" 2). The int after sb is not read.
void int1rys(RysNucWork& w, int La, int Lb, double a, double b, double pref, double Ax, double Ay,
             double Az, double Bx, double By, double Bz, double Cx, double Cy, double Cz,
             const int* sa, const int* sb, int, double* out);

}  // namespace xal
