/*
 * Packs the overlap into a triangle and has orbsymm list the guess orbitals, alpha first and then
 * beta if there are beta electrons. Nothing is done without symmetry. The energy arrays are
 * altered only while a spin is being listed.
 */
#include "scf/guessym.h"

#include <string>
#include <utility>

#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "molecule/orbsymm.h"

namespace xal {

namespace {

// Orbital listing of one spin with the energies of a swapped pair exchanged.
void list_spin(int nsym, int ncf, int nocc, int nvirt, int flag, const int* pair, double* e,
               const double* C, const double* packed, const double* images) {
  // Pair numbers are 1-based, and 0 stands for no swap, so both must be at least 1 before they are
  // used as indices. The same exchange after the listing restores the caller's energies.
  const bool swapped = pair[0] >= 1 && pair[1] >= 1;
  if (swapped) std::swap(e[pair[0] - 1], e[pair[1] - 1]);
  orbsymm(nsym, ncf, nocc, nvirt, C, packed, images, flag != 0 ? 1 : 0, e);
  if (swapped) std::swap(e[pair[0] - 1], e[pair[1] - 1]);
}

}  // namespace

void guessym(int ncf, int nalpha, int nbeta, int nvirt, int flag, const int* swap,
             const int* swab, double* ea, const double* ca, double* eb, const double* cb,
             const double* S, double* work) {
  const int nsym = ivalexf(key::nsym) ? getivalf(key::nsym) : 0;
  if (nsym == 0) return;
  const int iout = getivalf(key::iout);
  // Element (i, j) with i <= j goes to j(j+1)/2 + i, so (1, 2) is at 4.
  std::size_t k = 0;
  for (int j = 0; j < ncf; ++j)
    for (int i = 0; i <= j; ++i) work[k++] = S[std::size_t(i) + std::size_t(ncf) * std::size_t(j)];
  const double* images = bl(getivalf(key::SymFunPr));
  if (nbeta > 0) {
    io::write_line(iout, "");
    io::write_line(iout, "  ALPHA SPIN");
  }
  list_spin(nsym, ncf, nalpha, nvirt, flag, swap, ea, ca, work, images);
  if (nbeta > 0) {
    io::write_line(iout, "");
    io::write_line(iout, "  BETA SPIN");
    list_spin(nsym, ncf, nbeta, nvirt, flag, swab, eb, cb, work, images);
  }
}

}  // namespace xal
