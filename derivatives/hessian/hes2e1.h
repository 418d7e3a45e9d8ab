// The two-electron part G(D0,g1) of the derivative Fock matrices of every
// atom, into the records of ".fock1" (unit 61; open shell alpha) and
// ".fock1B" (unit 71), in passes of atoms sized by the free pool.
#pragma once

namespace xal {

// idft: functional number (0 Hartree-Fock); xccoef: the functional's
// coefficients, the first the exact-exchange weight (may be null for
// Hartree-Fock); ictr: pool position of the shell table. Reads "thref1",
// "incore", "ldensi" ("ldensB"), "natunq", "listunq", "listrea", "nsym"
// and the symmetry tables; record 1 of ".screen" (unit 69) is the second
// half of the screening maxima. The unique-atom passes (closed-shell
// Hartree-Fock, when they save a pass) are completed by FderSymGen, the
// all-atom passes with symmetry by FderSymAvg; with a functional the
// symmetry step is left to the exchange-correlation step. The package's
// thresholds and cache size are put back.
void hess2e1(int idft, const double* xccoef, bool closed, int ictr);

// The module's timing line on "iout": "Master CPU time for " what, the CPU
// and elapsed minutes since cpu0, wall0 (F8.2) and " min".
void hess_time_line(const char* what, double cpu0, double wall0);

}  // namespace xal
