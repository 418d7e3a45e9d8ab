// Exchange-correlation part of the nuclear gradient of a Kohn-Sham job.
//
// The FORCE module calls GRADDFT after the other terms are in <job>.grad,
// with the free words of the work pool and the first of them. GRADDFT reads
// the sizes from .control ($dft, $natoms, $ndummy, $multiplicity, $nalpha,
// $nbeta, $weight) and .basis ($nbasis, $nshell, $nprim), plans one block
// of F + S words (sizes below), reserves it and calls GRADMAIN, which reads
// $factor and $print, the geometry (.coord), the basis (.basis, normalised,
// put in the standard order and grouped by atom) and the orbitals (tape 4:
// "evec_rhf", or "evea_uhf" and "eveb_uhf"), forms the densities, lets
// DFTGradC/U (dft/dftgrad.h) integrate the grid of every symmetry-unique
// atom, assembles the contribution G (the derivative of Exc) and writes
// .grad = old value - G. A functional id below 1 returns at once.
//
// $weight 0: the grids stay fixed; the drivers add every batch's terms
// into G. $weight 1: each grid atom's grid moves with it (weight
// derivatives); each call completes its atom into G. With symmetry the
// collected contributions of the unique atoms' reduced grids then get their
// images: G(:, s(B)) += R_s G(:, B) over every operation s (no division by
// the group order; the density is totally symmetric).
//
// Block: F = N(2N + 17) + 14 nprim + 12 nshell + 2 ncf^2 + ntri + ncf +
// 4 * 173600 + 4520 (open shell + 2 ncf^2 + ntri), ntri = ncf(ncf+1)/2;
// driver scratch S = max((ncf + 4 or 6) 50, N(N + 2)) + 1 + (nalpha +
// 4 ncf) 50, + 6 ncf 50 + 3 nalpha + 300 (gradient-corrected), + 300 +
// 50 nbeta (open shell, gradient-corrected), + 2N + 2N^2 (weight 1).
// The density product of densrhf/densuhf takes ncf^2 further words above
// the block. Too few words stop the job (errstopi, "GRADDFT").
#pragma once
#include <string_view>

#include "framework/pool.h"

namespace xal {

void GRADDFT(long long nfree, double* work);

// What the DFT derivative steps read of .control (unit 1, under the
// routine word when it cannot be opened): $dft, and when it is 1 or more
// the real atoms ($natoms less the two $ndummy counts), $multiplicity,
// $nalpha, $nbeta and, when extra names one, that key's value (real for
// "$factor", else integer) into *value. Closed: $nbeta 0, multiplicity 1.
struct DftControlKeys {
  int ifun = 0, natoms = 0, mult = 1, nalpha = 0, nbeta = 0;
  bool closed = true;
};
DftControlKeys dft_control_keys(const char* routine, std::string_view extra = {},
                                double* value = nullptr);

// What GRADDFT reads from .control and .basis, and its block.
struct GradDftJob {
  int ifun = 0, natoms = 0, mult = 1, nalpha = 0, nbeta = 0, weight = 0;
  int ncf = 0, nshell = 0, nprim = 0;
  bool closed = true;
  long long block = 0, scratch = 0;  // F + S, and S
};
GradDftJob graddft_job();
// The work of GRADDFT on the block from pool word `at` (F + S words, zeroed)
// whose driver scratch has nscratch words (S); stops (memneed "GRADMAIN")
// when that is less than ncf + 13 nshell (or N + 4 nshell, the basis
// reader's tables).
void GRADMAIN(const GradDftJob& z, long long nscratch, PoolWord at);

// The planned block and driver scratch in words.
struct GradDftSizes {
  long long f = 0, s = 0;
};
GradDftSizes graddft_sizes(int ifun, bool closed, int natoms, int ncf, int nshell, int nprim,
                           int nalpha, int nbeta, int weight);

}  // namespace xal
