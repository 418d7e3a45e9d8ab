// The screening estimate of first-order densities from the zeroth-order
// orbitals: for a function pair (f, l) the largest occupied coefficient on
// f times the largest virtual coefficient on l over the HOMO-LUMO gap, and
// its largest value over the functions of each shell pair.
#pragma once

namespace xal {

// C: ncf x ncf orbitals by columns (1..nocc occupied, the rest virtual),
// e: their energies; o, v: ncf; M: ncf x ncf by columns,
// M(f, l) = o(f) v(l) / gap. Without an occupied or a virtual orbital M
// is zero and no energy is read; a gap below 1e-8 in magnitude counts as
// 1e-8.
void den1est(int ncf, int nocc, const double* C, const double* e, double* o, double* v,
             double* M);
// S (ncs x ncs by columns, rows the occupied side) := the shell-pair
// maxima of M for the shells of inx; pool scratch given back.
void den1u(const int* inx, int ncs, int ncf, int nocc, const double* C, const double* e,
           double* S);

}  // namespace xal
