/*
 * Numbers strong and weak pairs by counting along the row-wise pair walk, and hands the domains of
 * unique pairs on to their images. lmpairlst repeats the walk of lmpairnum, so both must see the
 * same notstrong table, and ndnum must be filled first.
 */
#include "mp2/local/lmpairs.h"

#include <algorithm>
#include <utility>

namespace xal {

void lmpairnum(std::span<const std::int8_t> notstrong, int n, std::span<std::int16_t> ndnum) {
  const std::size_t nn = std::size_t(n);
  std::size_t p = 0;
  std::int16_t t = 0;
  for (std::size_t i = 0; i < nn; ++i)
    for (std::size_t j = 0; j <= i; ++j) {
      if (notstrong[i + j * nn] != 0) continue;
      // With n = 3 and only (2,1) not strong, the strong pairs (1,1), (2,2), (3,1), (3,2), (3,3)
      // get 0, 0, 1, 2, 0.
      ndnum[p++] = i == j ? std::int16_t(0) : ++t;
    }
}

void lmpairmat(int n, std::span<const int> pclass, std::span<std::int16_t> weaknum) {
  const std::size_t nn = std::size_t(n);
  std::size_t p = 0;
  std::int16_t w = 0;
  for (std::size_t i = 0; i < nn; ++i)
    for (std::size_t j = 0; j <= i; ++j, ++p) {
      const std::int16_t v = pclass[p] == 0 ? ++w : std::int16_t(0);
      weaknum[i + j * nn] = weaknum[j + i * nn] = v;
    }
}

void lmpairlst(std::span<const int> pairmult, std::span<std::int16_t> ndlst, std::span<std::int16_t> ndsiz, int n,
               int ld, std::span<const std::int8_t> notstrong, std::span<const std::int16_t> ndnum) {
  const std::size_t nn = std::size_t(n), l = std::size_t(ld);
  std::size_t p = 0, t = 0;
  for (std::size_t i = 0; i < nn; ++i)
    for (std::size_t j = 0; j <= i; ++j) {
      if (notstrong[i + j * nn] != 0) continue;
      ++p;
      if (i == j) continue;
      ++t;
      const int u = pairmult[2 * (p - 1)];
      if (u >= 0) continue;
      // The unique pair must be off-diagonal: a diagonal one has ndnum 0, and d - 1 would wrap
      // around.
      const std::size_t d = std::size_t(ndnum[std::size_t(-u - 1)]);
      ndsiz[t - 1] = ndsiz[d - 1];
      std::copy_n(ndlst.begin() + std::ptrdiff_t((d - 1) * l), std::size_t(ndsiz[d - 1]),
                  ndlst.begin() + std::ptrdiff_t((t - 1) * l));
    }
}

void sortshort(std::span<std::int16_t> list) {
  if (list.size() < 2) return;
  bool swapped = true;
  while (swapped) {
    swapped = false;
    // The strict comparison leaves equal entries in place; swapping them would keep the passes
    // going forever.
    for (std::size_t k = 0; k + 1 < list.size(); ++k)
      if (list[k] > list[k + 1]) {
        std::swap(list[k], list[k + 1]);
        swapped = true;
      }
  }
}

}  // namespace xal
