// The NMR module: GIAO shielding tensors of a closed-shell Hartree-Fock or
// Kohn-Sham wave function ("nmr" and "mass" cards).
#pragma once

namespace xal {

// The module, called by the driver between a pool mark and its release.
void nmrshift();

// The zeroth-order arrays: MO coefficients (ncf^2), orbital energies (ncf)
// and the density area (3 ntri, the packed density first) from the tape-4
// records "evec_rhf", "eval_rhf", "den0_rhf"; positions under "lvec",
// "lval", "lden" and in the NMR array record.
void nmrzero();

// The memory test: the first free word f plus max(6 ntri, 7 ntri, 4 ncf^2
// + ncf + 15 ntri + 12) plus 100000 must stay below "lcore".
void Chshift();

}  // namespace xal
