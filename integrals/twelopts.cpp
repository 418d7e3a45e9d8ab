#include "integrals/twelopts.h"

#include "framework/depot.h"
#include "framework/fatal.h"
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
  getival("lcore", a.lcore);
  getival("nsym", a.nsym);
  getival("maxprice", a.maxprice);
  getival("ncache", a.ncache);
  getival("iroute", a.iroute);
  getival("chec", a.chec);
  getival("iprn", a.iprn);
  getival("istat", a.istat);
  // The integral code has no transformation for spherical i shells.
  if (ivalexf("ictr") && ivalexf("ncs"))
    refuse_spherical_i(pool_ints(getivalf("ictr"), 12 * PoolWord(getivalf("ncs"))).data(),
                       getivalf("ncs"), "twelopts");
  // TODO(integral engine): the integral-task set-up twoinits joins here with
  // the gathered settings, a.thresh, a copy of a.task and the pass-through
  // arguments; it fills a.mode, a.nblocks, a.result2 and a.result3. Until
  // then the request stops instead of returning untouched results.
  twoinits_not_built();
  slvtwel();
}

}  // namespace xal
