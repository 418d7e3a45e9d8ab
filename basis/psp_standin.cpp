// STAND-IN until the pseudopotential readers land: no scratch files, a
// library file adds no potential, a potential in a basis block stops the job.
#include "basis/psp.h"

#include "framework/depot.h"
#include "framework/fatal.h"

namespace xal {

void WrPSP(int, int, int) {}

void Rpspinp(int, int, int, std::string_view, int, int&, int&, int&, int, int, int& iout) {
  iout = getivalf("iout");
  fatalerr(1, "rpspinp", "pseudopotential input is not available in this build");
}

void Rpsplib(int, int, int, std::string_view, int, int&, int&, int&, int, int, int& iout) {
  iout = getivalf("iout");
}

void PspFinish(int, int, int, int, int) {
  fatalerr(1, "basrea", "pseudopotentials are not available in this build");
}

}  // namespace xal
