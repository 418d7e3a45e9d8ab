/*
 * Builds the pair lists for one fixed pair of shells by describing four list stretches to
 * pair_lists, and adds the CPU time spent to the running total kept in the caller's record and in
 * the store.
 */
#include "mp2/canonical/mp2blkset.h"

#include <array>
#include <string>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/timers.h"
#include "integrals/setup/pairlst2.h"
#include "integrals/setup/settings.h"

namespace xal {

PairList mp2blkset(const TaskPlan& plan, const int* inx, int icsh, int kcsh, int task, double thr,
                   Mp2Routes& r) {
  const double t0 = cpusecs();
  const std::array<int, 24> sets = getbas4();
  if (icsh < 1 || icsh > sets[2] || kcsh < 1 || kcsh > sets[14])
    fatalerr(1, "mp2blkset", "the fixed shells lie outside the shell lists", icsh, kcsh);
  std::array<ListStretch, 4> s;
  for (int n = 0; n < 4; ++n) {
    const int ncs = sets[std::size_t(6 * n + 2)];
    ListStretch& l = s[std::size_t(n)];
    l.list = pool_ints(getivalf("list_" + std::to_string(n + 1)), ncs).data();
    // Stretches 0 and 2 shrink to the single positions icsh and kcsh, while 1 and 3 run over their
    // whole lists.
    l.first = n == 0 ? icsh : n == 2 ? kcsh : 1;
    l.last = n == 0 ? icsh : n == 2 ? kcsh : ncs;
  }
  const PairList pl = pair_lists(plan, inx, task, thr, s);
  r.timeblks += cpusecs() - t0;
  setrval(key::timeblks, r.timeblks);
  return pl;
}

}  // namespace xal
