// From threshold units to true values: the one scaling pass after a Fock
// build. Packed lower triangle by rows, element (i, j), j <= i, at
// i(i-1)/2 + j; nfock matrices interleaved, matrix index fastest.
#pragma once

namespace xal {

// F(k, ij) *= thr/2 off the diagonal, thr on it (closed shell).
void fockhalf(int ncf, int nfock, double* F, double thr);
// Fa, Fb *= thr off the diagonal, 2 thr on it (open shell).
void fockscalu(int ncf, double* Fa, double* Fb, double thr);

}  // namespace xal
