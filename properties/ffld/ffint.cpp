// Neighbour lists, the output unit and the coincident-atom stop.
#include "properties/ffld/ffint.h"

#include <string>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"

namespace xal::ffld {

namespace {
constexpr double kMinSeparation = 1e-4;  // angstrom: closer atoms have no defined terms
}

Neighbours neighbours(int n, std::span<const int> iconn) {
  Neighbours nb;
  nb.first.assign(std::size_t(n) + 1, 0);
  for (int a = 0; a < n; ++a) {
    const int* col = iconn.data() + at(n, 0, a);
    for (int k = 0; k < n; ++k)
      if (col[k] != 0 && k != a) nb.nbr.push_back(k);
    nb.first[std::size_t(a) + 1] = int(nb.nbr.size());
  }
  return nb;
}

int out_unit() { return getivalf(key::iout); }

void check_apart(int a, int b, double d) {
  if (d >= kMinSeparation) return;
  fatalerr(6, "Force Field module",
           "Atoms " + std::to_string(a + 1) + " and " + std::to_string(b + 1) +
               " are closer than 0.0001 Angstrom: no force-field terms are defined");
}

}  // namespace xal::ffld
