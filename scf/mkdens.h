// Density from occupied orbitals, level-shift removal and the integral
// thresholds of an SCF.
#pragma once
#include <string_view>

namespace xal {

// dens := occu occu^T (times 2 when closed) over columns 1..nocc of the
// named coefficient matrix (through the view "occu"); nocc = 0 zeroes dens.
void mkdens(std::string_view coef, std::string_view dens, int nocc, bool closed);

// Adds value to the diagonal elements (i, i), i = 1..n, of any named matrix.
void diagadd(std::string_view name, int n, double value);

// Initial and final two-electron thresholds from the lowest overlap
// eigenvalue smin (> 0) and the named values "ithr", "ith1": the final one
// is sharpened by tenths while final/smin > 1e-4 (warning lines), the
// initial one is max("ith1", "ithr") or 0.001 smin when that ratio exceeds
// 0.001. Prints " Integral thresholds are: ..." on `iout`.
void prthresh(double smin, double& thrini, double& thrfin, int iout);

}  // namespace xal
