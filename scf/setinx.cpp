/*
 * Builds the shell table in order, each shell's offsets continuing from the previous one's.
 */
#include "scf/setinx.h"

#include "framework/shelltypes.h"

namespace xal {

void setinx(int n, int ncs, int* shells, int* inx) {
  for (int w = 0; w < 12 * ncs; ++w) inx[w] = 0;
  // Counts 3, 1, 2 become 3, 4, 6; a second call would sum them again.
  for (int s = 1; s < ncs; ++s) shells[4 * s + 1] += shells[4 * (s - 1) + 1];
  for (int s = 0; s < ncs; ++s) {
    const int* sh = shells + 4 * s;
    int* e = inx + 12 * s;
    const int type = sh[0];
    e[0] = s > 0 ? shells[4 * (s - 1) + 1] : 0;
    e[1] = sh[2];
    e[2] = shell_functions(type);
    e[3] = sh[3];
    e[4] = sh[1];
    e[10] = s > 0 ? inx[12 * (s - 1) + 9] : 0;
    // Five functions, e[3] = 1, e[10] = 9: last is 19.
    e[9] = e[10] + (e[3] + 1) * e[2];
    e[11] = type;
  }
}

}  // namespace xal
