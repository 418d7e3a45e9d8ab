// The two-electron and exchange-correlation part of the first-order Fock
// matrices of an NMR step, added to record 1 of .fock1.
#pragma once

namespace xal {

// From the module record (twelcom, modrec), the NMR options, FORCOPT.thr2
// and the store ("incore", "malk", "nmo", "lden", "nsym", "ngener",
// "nsyo", "SymFunPr"): the GIAO integral task (code 2), the matrices of
// giao2e (scaled by the threshold, symmetrised by symfock1 under
// symmetry) added to record 1 of unit 61, the timing line. With "malk" on
// the zeroed Malkin matrix (nvirt x nocc) stays reserved, its position as
// "imalk" (0 when off). Without GIAO only the Malkin matrix is reserved.
// idft: functional id (0 Hartree-Fock), cx its exact-exchange fraction.
// The package's threshold constants and cache factor are put back on
// every return. With a functional the exchange-correlation part (giaoxc)
// is added before the symmetrisation, with its timing line.
void giao2drv(int idft, double cx, const int* inx);

}  // namespace xal
