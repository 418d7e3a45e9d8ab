// The screening estimate of the first-order densities for the two-electron
// part of the first-order Fock matrices.
#pragma once

namespace xal {

// Record 1 of unit 69 (.screen) := den1u of the orbitals at the store's
// "lvec" and "lval" (ncf x ncf, ncf), with nocc from "nocc_rhf" on tape 4:
// ncs^2 doubles by columns for the shells of inx. Also sets the orbital
// positions of the NMR array record; pool scratch given back.
void nmrscreen(const int* inx);

}  // namespace xal
