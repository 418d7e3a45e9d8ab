// The converged SCF's matrices for the Hessian: overlap (tape 1), density,
// Fock matrix, orbitals and orbital energies (tape 4, "..._rhf" or the
// alpha "...a_uhf" and beta "...b_uhf" records) into the pool arrays of
// "lsmat", "ldensi", "lfock0", "lvec", "lval" (and "ldensB", "lfock0B",
// "lvecB", "lvalB" for an open shell), and the energy-weighted density
// into "ldewsi": closed 2 sum_k<=nalpha C C e, open the alpha sum over
// nalpha plus the beta sum over nbeta.
#pragma once

namespace xal {

void read_dfeig(bool closed, int ncf, int nalpha, int nbeta);

}  // namespace xal
