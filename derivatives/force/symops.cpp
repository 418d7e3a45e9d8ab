/*
 * Turns symmetry operation codes into axis signs, in a caller's array or the shared OpSigns, and
 * expands the shell table into per-function atoms.
 */
#include "derivatives/force/symops.h"

#include "framework/fatal.h"
#include "integrals/onel/symovl.h"

namespace xal {

OpSignsRec OpSigns;

void op_sign_triples(int nsym, const int* codes, int* triples) {
  for (int o = 0; o < nsym; ++o)
    symop_signs(codes[o], triples[3 * o], triples[3 * o + 1], triples[3 * o + 2]);
}

void SetSymOps(int nsym, const int* codes) {
  for (int o = 0; o < nsym && o < 7; ++o)
    symop_signs(codes[o], OpSigns.x[o], OpSigns.y[o], OpSigns.z[o]);
}

void get_center(int ncs, int ncf, const int* inx, int* list) {
  int n = 0;
  for (int s = 0; s < ncs; ++s) {
    const int* w = inx + 12 * s;
    if (w[3] < 0) continue;
    const int cnt = (w[3] + 1) * w[2];
    // Counting continues past ncf without writing, so the fatal call below receives the table's
    // full count.
    for (int k = 0; k < cnt; ++k, ++n)
      if (n < ncf) list[n] = w[1];
  }
  if (n != ncf) fatalerr(1, "get_center", "icff .ne. ncf", n, ncf);
}

void opsigns_reset() { OpSigns = OpSignsRec{}; }

}  // namespace xal
