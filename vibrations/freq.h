// The FREQUENCY module: the "freq" (and "intc") card and the harmonic
// analysis of the job's Hessian with intensities, symmetry labels and
// thermochemistry.
#pragma once

namespace xal {

// Reads the card (deck unit inp, stepped back onto the card): prints the
// banner, checks the ranges (fatal 3..8 "FREQUENCY module") and writes
// $temp, $tend, $tstep, $pres, $pend, $pstep, $lowF and $print into
// .control. A card beginning "intc" is read as "freq". A pressure of 0 is
// refused like a negative one (error 6).
void freqcard(int inp);

// The analysis: nfree pool words from work on (the "FREQ" memory stop).
// Reads .sym, .control, .coord, .hess (fatal 1 "No <hess> file found"),
// and .deriv and .aat when present; writes only the output and the log.
void FREQ(int nfree, double* work);

}  // namespace xal
