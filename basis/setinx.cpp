/*
 * Builds the shell index table from the reader's short records and can then group it by atom. Both
 * routines number functions consecutively in table order, so each shell starts where the one
 * before it ends.
 */
#include "basis/setinx.h"

#include <algorithm>

#include "framework/fatal.h"
#include "framework/shelltypes.h"

namespace xal {

void setinx(int n, int ncs, int* shells, int* inx) {
  for (int w = 0; w < 12 * ncs; ++w) inx[w] = 0;
  // Counts 3, 1, 2 become 3, 4, 6, so the third shell gets e[0] = 4 and e[4] = 6.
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
    e[9] = e[10] + (e[3] + 1) * e[2];
    e[11] = type;
  }
}

void SortBAS2(int ncs, int* inx0, int* perm, int* fmap, int* inx) {
  std::copy_n(inx, 12 * ncs, inx0);
  for (int k = 0; k < ncs; ++k) perm[k] = k + 1;
  auto renumber = [&] {
    int last = 0;
    for (int s = 0; s < ncs; ++s) {
      int* e = inx + 12 * s;
      e[10] = last;
      e[9] = last + (e[3] + 1) * e[2];
      last = e[9];
    }
  };
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int s = 0; s + 1 < ncs; ++s) {
      int* a = inx + 12 * s;
      int* b = a + 12;
      // The strict comparison also ends the passes: exchanging equal atoms would go on forever.
      if (a[1] > b[1]) {
        std::swap_ranges(a, a + 12, b);
        std::swap(perm[s], perm[s + 1]);
        swapped = true;
      }
    }
    renumber();
  }
  for (int k = 0; k < ncs; ++k) {
    const int* old = inx0 + 12 * (perm[k] - 1);
    const int* now = inx + 12 * k;
    if (old[9] - old[10] != now[9] - now[10])
      fatalerr(1, "Call from <SortBAS2>", "Shell Size Wrong When Reordering Per Atom");
    // An old shell with functions 5 to 7 that now comes first gives fmap[4..6] = 1, 2, 3.
    for (int f = 1; f <= old[9] - old[10]; ++f) fmap[old[10] + f - 1] = now[10] + f;
  }
}

}  // namespace xal
