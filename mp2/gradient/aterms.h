// The A-terms of the MP2 gradient: the amplitudes of .Tij sorted into bins
// by virtual pair (a, b), a >= b, then read back one virtual pair at a time
// into Aik(i, k) = sum over a, b, j of Tbar_ab(j, i) Tab_ab(j, k), with
// Tab_ab(i, j) = T_ij(a, b) and Tbar = alpha Tab - beta Tab^T.
#pragma once

namespace xal {

// Fills the named matrix "Aik" (nact x nact, defined and zeroed by the
// caller) from .Tij on unit tij (records of nvirt^2 values, one per
// occupied pair i >= j, 1-based) through .bins on unit bins (open with
// records of 10 f bytes, npass records per bin). thresh: the value-code
// unit. Pair bins need f >= 1 and npass >= ceiling(npair / f).
void ATerms(int nact, int nvirt, int tij, int bins, int iprint, int f, int npass, double thresh);

// The sort alone; returns the number of bin records written.
long long tijsort(int nact, int nvirt, int tij, int bins, int f, int npass);
// The read-back and the sums into "Aik", with the named matrices "Tab" and
// "Tbar" (defined by the caller, nact x nact).
void aikbuild(int nact, int nvirt, int npass, int bins, int f, double thresh, int iprint);

}  // namespace xal
