#include "mp2/gradient/mp2gmat.h"

#include <algorithm>
#include <vector>

#include "framework/depot.h"
#include "framework/pool.h"
#include "integrals/fock/intfock.h"
#include "integrals/setup/twelopts.h"
#include "jobfiles/matstore.h"

namespace xal {

void mp2gmat(int ncf, int nocc, double thr, std::string_view d, std::string_view g) {
  const int ncs = getivalf("ncs");
  TwelOpts o;
  o.thresh = thr;
  o.task = 1;
  o.storage_flag = 0;
  o.closed = -1;
  o.nalpha = nocc;
  twelopts(o);
  std::vector<int> labels(std::size_t(std::max(o.maxlabels, 1)));
  matzero(g);
  IntFockArgs a;
  a.nsupbl = o.nblocks;
  a.nfock = 1;
  a.closed = true;
  a.ncf = ncf;
  a.inx = pool_ints(getivalf("ictr"), 12 * PoolWord(ncs)).data();
  a.thr = thr;
  a.dt = a.d = matview(d).data();
  a.f = matview(g).data();
  a.labels = labels.data();
  fockbld(a, 1);
}

}  // namespace xal
