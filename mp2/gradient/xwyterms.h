// The X, W and Y terms of the MP2 gradient: one pass over the occupied
// pairs of .Tij and .Kov, then the AO matrices. With T the pair matrix,
// Tt = alpha T^T - beta T, K1 and K2 of .Kov, Cv = "virt", Co = "occa",
// Ca = "occu", E = "evir", S = "ovla", F = "fock", A = "Aik" (the second
// term of each sum for i > j only):
//   Tsum1 = sum T Tt + T^T Tt^T, Tsum2 = sum T E Tt + T^T E Tt^T,
//   Tsum4 = sum (e_i + e_j)(T Tt + T^T Tt^T), B1 = sum Tt K1 + Tt^T K2,
//   X = Cv Tsum1 Cv^T, W = 2 Cv (Tsum2 - Tsum4) Cv^T - 4 Cv B1 Co^T,
//   Y = -4 S Cv B1, its active columns ("Yp") plus -4 F Ca A,
//   DDT = 2 X - 2 Ca A Ca^T.
#pragma once

namespace xal {

// The named matrices "Tij", "Ttilda" (nvirt x nvirt), "Kvo" (nvirt x
// nocc), "B1" (zeroed), "tvir", "eocc", "evir", "virt", "occa", "occu",
// "ovla", "fock", "Aik" and the results "X", "W", "W1", "W2", "Y", "Yp",
// "DDT" exist. tij and kov: the units of .Tij and .Kov; thresh: the
// value-code unit.
void xwyterms(int ncf, int nact, int nvirt, int tij, int kov, int iprint, double thresh, int nocc);

}  // namespace xal
