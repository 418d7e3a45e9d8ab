#include "integrals/setup/twelopts.h"

#include <algorithm>

#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv.h"
#include "integrals/onel/inton.h"
#include "integrals/setup/twotask.h"

namespace xal {

double twelopts_threshold(const TwelOpts& a) {
  if (a.thresh_final > 0.0 && (a.thresh <= 0.0 || a.thresh_final < a.thresh)) return a.thresh_final;
  return a.thresh;
}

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
  // Pairs the Schwarz blocking drops are gone for the whole task: set up
  // with the tightest threshold the caller will use.
  const int task = a.task;
  const TaskResult r = twoinits(a.lcore, a.nsym, a.maxprice, a.ncache, a.iroute, a.chec, a.iprn,
                                twelopts_threshold(a), a.istat, task, a.storage_flag);
  a.mode = r.intmode;
  a.nblocks = r.nblocks;
  a.maxbuf = r.maxbuf;
  a.maxlabels = r.maxlabels;
  slvtwel();
}

}  // namespace xal
