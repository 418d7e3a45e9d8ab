#include "integrals/settings.h"

#include "framework/depot.h"
#include "framework/keys.h"

namespace xal {

TwoDefs twodefs;
IntDefs intdefs_block;
IntThresholds intthr;
int twotask_nsym = 0;

void intthres(double thr) {
  constexpr double kPi = 3.141592653589793;
  intthr.thresh = thr;
  intthr.rthresh = 1.0 / thr;
  intthr.r8thresh = 8.0 / thr;
  intthr.thrsq = thr * thr * kPi / 256.0;
}

void integral_defaults() {
  intthres(1.0e-10);
  twodefs = TwoDefs{};
  setival(key::maxprice, twodefs.maxprice);
  setival(key::ncache, twodefs.ncache);
  setival(key::iroute, twodefs.iroute);
  setival(key::chec, 0);
  setival(key::iprn, twodefs.iprn);
  setival(key::istat, twodefs.istat);
  setival(key::gran, 20);
  setival(key::limxmem, twodefs.limxmem);
  setival(key::limblks, twodefs.limblks);
  setival(key::limpair, twodefs.limpair);
  setival(key::stab, 1);
}

void integral_settings_reset() {
  twodefs = TwoDefs{};
  intdefs_block = IntDefs{};
  intthr = IntThresholds{};
  twotask_nsym = 0;
}

}  // namespace xal
