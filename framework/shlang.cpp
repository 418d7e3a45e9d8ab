/*
 * Maps shell types to angular codes blind to spherical or Cartesian form: d and d6 both give 4.
 */
#include "framework/shlang.h"

#include "framework/shelltypes.h"

namespace xal {

int angcode(int type) {
  if (type < 1 || type > kShellTypes) return 0;
  if (type == kShellSP) return 3;
  const int l = kShellL[std::size_t(type - 1)];
  return l <= 1 ? l + 1 : l + 2;
}

int shlang(const int* inx, int n) { return n == 0 ? 0 : angcode(inx[12 * (n - 1) + 11]); }

}  // namespace xal
