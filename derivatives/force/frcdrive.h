// The FORCE module (card "forc"): Cartesian forces on the nuclei for the
// wave function of the preceding SCF or MP2 step, written to .grad (forces,
// -dE/dR in hartree/bohr, of the real atoms) and reported.
//
// Named values written: "nprint", "thr1", "thr2", "lforc1" (one-electron
// terms), "lforc2" (two-electron terms), "lforc3" (nuclear terms, then the
// total), "ldensi" (closed-shell or alpha density), "ldensB" (beta). The
// force arrays hold 3 reals per centre of the nuclear table (dummy centres
// included); .control gets "$print" and, for DFT, "$weight".
#pragma once
#include <string_view>

namespace xal {

// The module entry (the deck stands on the card).
void FrcDrive();

// Banner by wave-function kind, the card's options into FORCOPT and the
// store, the integral block limits (800000, 0, 100 or "limi"), the option
// block. wght: 1 when "wght" was given.
void RdForcOpt(std::string_view wavefunc, double xlow, int& wght);

// The geometry input's external field and field gradient on "iout".
void PrExtFld();

// The SCF and DFT road: basis segmentation, the two-electron pass, the
// plane-wave part, the sum into .grad, the basis restored, the exchange-
// correlation part. ictr: the shell table position (restored on return).
void FrcTerms(int idft, int natoms, int nreal, bool rhf, int& ictr);

// Calls of FrcDrive since the program started back to 0 (tests).
void frcdrive_reset();

}  // namespace xal
