#include "integrals/shlang.h"

#include <array>

namespace xal {

int shlang(const int* inx, int n) {
  // Angular codes of the shell-type codes 1..13.
  static constexpr std::array<int, 13> kCode = {1, 2, 3, 4, 4, 5, 5, 6, 7, 8, 6, 7, 8};
  if (n == 0) return 0;
  const int type = inx[12 * (n - 1) + 11];
  return type >= 1 && type <= 13 ? kCode[std::size_t(type - 1)] : 0;
}

}  // namespace xal
