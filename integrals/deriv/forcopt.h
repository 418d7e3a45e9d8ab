// FORCOPT: the settings record of the derivative modules. The FORC card
// reader fills it for a force run, the option readers of the Hessian, NMR
// and polarizability modules for theirs; the one-electron and
// pseudopotential derivative integrals read thr1 at every call. It sits
// below all of these folders.
#pragma once

namespace xal {

struct ForcOpt {
  double thr1 = 1e-11;  // primitive-pair screening of the attraction derivatives
  double thr2 = 1e-10;  // two-electron integral threshold
  int ncache = 1;       // cache factor of the integral package
  int nprint = 1;       // print level
};
extern ForcOpt FORCOPT;

// FORCOPT back to its load-time values (the FORC card defaults).
void forcopt_reset();

}  // namespace xal
