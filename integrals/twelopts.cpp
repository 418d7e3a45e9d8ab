#include "integrals/twelopts.h"

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv.h"
#include "integrals/inton.h"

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
  // The integral code has no transformation for spherical i shells.
  if (ivalexf(key::ictr) && ivalexf(key::ncs))
    refuse_spherical_i(pool_ints(getivalf(key::ictr), 12 * PoolWord(getivalf(key::ncs))).data(),
                       getivalf(key::ncs), "twelopts");
  // TODO(integral engine): the integral-task set-up twoinits joins here with
  // the gathered settings, a.thresh, a copy of a.task and the pass-through
  // arguments; it fills a.mode, a.nblocks, a.result2 and a.result3. Until
  // then the request stops instead of returning untouched results.
  twoinits_not_built();
  slvtwel();
}

}  // namespace xal
