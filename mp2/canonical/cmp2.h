// The canonical MP2 module of the "mp2" card: the closed-shell MP2
// correlation energy on the RHF orbitals of the job tape, with its
// opposite-spin, same-spin, singlet and triplet parts, SCS-MP2 and a
// user-scaled energy, and for a following MP2 gradient the .Tij and .Kov
// files.
#pragma once

namespace xal {

// Reads its card from the deck; writes $wavefunc and $energy to the
// control file. Stops through fatalerr on bad input or a missing record.
void cmp2();

// The integral threshold: 10^-t with the card's `thre` t, else
// min(xlow^2, 1e-10) from the smallest overlap eigenvalue xlow, raised to
// 1e-12 after the two warning lines when it falls below that.
double mp2_threshold(bool given, double t, double xlow, int iout);

// The SCS mode of the card's `scs s1 s2`: 2 with the user factors (and
// their line) when s1 > 0 is not 1.2 (within 1e-5), else 1 with 1.2 and
// 1/3 (" Conventional SCS-MP2" when s1 <= 0); then a value the user gave
// and mode 1 does not use is named on standard error and in the log
// (job_notice): both when s1 <= 0, s2 when it is not 1/3 (within 1e-5).
void mp2_scs(double s1, double s2, int iout, int& iscs, double& p1, double& p2);

}  // namespace xal
