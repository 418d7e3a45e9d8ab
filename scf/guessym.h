// Symmetry listing of the guess orbitals.
#pragma once

namespace xal {

// Lists the nalpha (and nbeta) occupied and nvirt virtual orbitals by
// irreducible representation (orbsymm) when the molecule has symmetry
// ("nsym" > 0). flag -1: symmetries and energies, 0: symmetries only. The
// energies of a swapped pair are exchanged for the listing and restored.
// S: the job-basis overlap (ncf x ncf); work: ncf(ncf+1)/2 reals.
void guessym(int ncf, int nalpha, int nbeta, int nvirt, int flag, const int* swap,
             const int* swab, double* ea, const double* ca, double* eb, const double* cb,
             const double* S, double* work);

}  // namespace xal
