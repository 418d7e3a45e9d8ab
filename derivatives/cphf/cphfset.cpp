/*
 * Gathers the solver settings from the named values and stops the job if an iteration count is out
 * of range, so the loops can rely on at least one iteration and one slot.
 */
#include "derivatives/cphf/cphfset.h"

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"

namespace xal {

CphfSettings cphf_settings(bool field) {
  CphfSettings s;
  s.thres = getrvalf(key::thres);
  s.maxit = getivalf(key::maxit);
  s.noacc = getivalf(key::noacc);
  s.reset = getivalf(key::reset);
  s.xlvsh = getrvalf(key::xlvsh);
  // The field case leaves delta and scree at their defaults of 0.
  if (field) {
    s.thrfinal = getrvalf(key::thr2);
    s.thrloose = getrvalf(key::thr3);
  } else {
    s.thrfinal = getrvalf(key::thref1);
    s.thrloose = getrvalf(key::thref2);
    s.delta = getivalf(key::delta);
    s.scree = getivalf(key::scree);
  }
  if (s.maxit < 1)
    fatalerr(1, "CPHF", "the CPHF iteration limit maxit must be at least 1", s.maxit);
  if (s.reset < 1 || s.reset > 30)
    fatalerr(1, "CPHF", "the CPHF restart length reset must lie in 1..30", s.reset);
  return s;
}

}  // namespace xal
