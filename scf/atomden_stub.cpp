// Stand-in for the atomic-density guess until it is built.
#include "framework/fatal.h"
#include "scf/atomden.h"

namespace xal {

void ATOM_Den(int, int, int, int, int, int, std::span<std::string>, int, double*, int&) {
  fatalerr(1, "GUESS module", "The atomic-density guess (GUESS=ATOM) is not available in this build");
}

}  // namespace xal
