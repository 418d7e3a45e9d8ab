// The two-electron thresholds of an SCF from the INTE card's values.
#pragma once

namespace xal {

// Initial and final two-electron thresholds from the lowest overlap
// eigenvalue smin (> 0) and the named values "ithr", "ith1": the final one
// is sharpened by tenths while final/smin > 1e-4 (warning lines), the
// initial one is max("ith1", "ithr") or 0.001 smin when that ratio exceeds
// 0.001. Prints " Integral thresholds are: ..." on `iout`.
void prthresh(double smin, double& thrini, double& thrfin, int iout);

}  // namespace xal
