// Placeholder for the SCF Fock build until the integral package has it.
#include "framework/fatal.h"

namespace xal {

void fockbld(int, double, int, int, bool, int, double*, const int*, double, int, double*, double*,
             double*, double*, double*, int*, int) {
  fatalerr(1, "SCF Module", "the SCF Fock build (fockbld) is not available in this build");
}

}  // namespace xal
