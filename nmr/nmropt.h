// The NMR card: the options of one NMR step into the option record
// (nmrrec.h), the threshold words, the integral block limits and the
// named values; the banner and the echo.
#pragma once

#include <string>

namespace xal {

// Reads the card from the deck unit (its first word, "nmr" or "mass", is
// skipped) for the wave function of functional id idft (0 Hartree-Fock).
// Values that make a run meaningless are refused before anything is
// recorded: thr1, thr2 (each value) and thre below 1, iter and rese below
// 1, trsl outside 0..3, gaug outside 0..na. Stores thr1 and thr2 also in
// FORCOPT, "nogiao", "thr1", "thr2", "thr3", "thres", "xlvsh", "ncphf",
// "malk", "reset" (at most 30), "maxit", "noacc" and, with "vcd ", "vcd".
void nmropt(int idft);

// Appends to the atom list (count n, 1-based atom numbers) every atom of
// nuclear charge z (word 1 of the 5 reals per atom of xnuc), in atom order;
// an atom already in the list is not appended again.
void nmratz(double z, const double* xnuc, int na, int& n, int* list);

// The banner and the method block of the options in force.
void nmrbanner(int iout);

}  // namespace xal
