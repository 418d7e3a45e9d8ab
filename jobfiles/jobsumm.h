// End-of-job summary on the log (unit 8), from <job>.control, <job>.coord
// and <job>.basis; changes no file.
#pragma once

namespace xal {

// code -2: charge and multiplicity, wave function (and XC functional),
//          basis set; keeps the $wavefunc value for the later calls.
// code -1: the energy, then " *** WARNING  SCF DID NOT CONVERGE ***".
// code  0: the energy, then dipole (debye) and <S**2> (not after MP2).
// code >0: the converged geometry (angstrom), then dipole and <S**2>.
// code kSummCycleLimit: the same for the last geometry of an optimisation
//          that reached its cycle limit, under its own heading.
inline constexpr int kSummCycleLimit = -3;
// Returns at once when there is no control file. Lines whose keys a job
// did not write ($wavefunc, $basis, $energy) are left out.
void JobSumm(int code);

// Forgets the kept $wavefunc value (a new run of the program; tests).
void jobsumm_reset();

}  // namespace xal
