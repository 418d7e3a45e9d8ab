// The FREQUENCY module: the "freq" (and "intc") card and the harmonic
// analysis of the job's Hessian with intensities, symmetry labels and
// thermochemistry.
#pragma once
#include <string>
#include <vector>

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

// The modes of the analysis, for a caller that wants the numbers as well
// as the tables: m modes (projected translations and rotations dropped),
// wavenumbers in cm-1 (negative for imaginary), IR intensities (km/mol,
// 0 without dipole derivatives), Raman activities (0 without
// polarizability derivatives), symmetry labels, and each mode's Cartesian
// displacements (3N, normalised) at modes[k * 3N].
struct FreqModes {
  int natoms = 0, nmodes = 0;
  bool has_ir = false, has_raman = false;
  std::vector<double> wavenumber, ir, raman, modes;
  std::vector<std::string> labels;
};
// FREQ, also handing its modes to `out`.
void freq_modes(int nfree, double* work, FreqModes& out);
// Pool words FREQ needs for N atoms and NT symmetry operations.
long long freq_work_words(int N, int NT);

}  // namespace xal
