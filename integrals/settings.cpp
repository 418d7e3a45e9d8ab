#include "integrals/settings.h"

#include "framework/depot.h"

namespace xal {

TwoDefs twodefs;
IntDefs intdefs_block;
IntThresholds intthr;
int twotask_nsym = 0;
double onethr = 0.0;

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
  setival("maxprice", twodefs.maxprice);
  setival("ncache", twodefs.ncache);
  setival("iroute", twodefs.iroute);
  setival("chec", 0);
  setival("iprn", twodefs.iprn);
  setival("istat", twodefs.istat);
  setival("gran", 20);
  setival("limxmem", twodefs.limxmem);
  setival("limblks", twodefs.limblks);
  setival("limpair", twodefs.limpair);
  setival("stab", 1);
}

void integral_settings_reset() {
  twodefs = TwoDefs{};
  intdefs_block = IntDefs{};
  intthr = IntThresholds{};
  twotask_nsym = 0;
  onethr = 0.0;
}

}  // namespace xal
