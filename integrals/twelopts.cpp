#include "integrals/twelopts.h"

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/slv.h"

namespace xal {

namespace {
// Stand-in for the integral-task set-up.
[[noreturn]] void twoinits_not_built() {
  fatalerr(1, "twoinits", "twoinits is not available in this build");
}
}  // namespace

void twelopts(TwelOpts& a) {
  getival(key::lcore, a.lcore);
  getival(key::nsym, a.nsym);
  getival(key::maxprice, a.maxprice);
  getival(key::ncache, a.ncache);
  getival(key::iroute, a.iroute);
  getival(key::chec, a.chec);
  getival(key::iprn, a.iprn);
  getival(key::istat, a.istat);
  // TODO(integral engine): the integral-task set-up twoinits joins here with
  // the gathered settings, a.thresh, a copy of a.task and the pass-through
  // arguments; it fills a.mode, a.nblocks, a.result2 and a.result3. Until
  // then the request stops instead of returning untouched results.
  twoinits_not_built();
  slvtwel();
}

}  // namespace xal
