/*
 * Drives a first-order Fock build through callbacks: stored integrals go to the core or disk
 * callback, computed batches to the batch callback, and the plan's integral mode decides which of
 * them run. All callbacks add to the caller's matrices, so the stored part comes first, while its
 * rescaling can still cover everything summed so far. The storage words in twelcom are shared
 * state that the pass itself resets.
 */
#include "integrals/fock/fock1pass.h"

#include <string>

#include "framework/fatal.h"
#include "framework/timers.h"
#include "integrals/engine/blkstate.h"
#include "integrals/engine/sbwalk.h"
#include "integrals/fock/fockcore.h"
#include "integrals/fock/intstore.h"
#include "integrals/fock/storewalk.h"
#include "integrals/setup/intbook.h"
#include "integrals/setup/intplan.h"
#include "integrals/setup/settings.h"

namespace xal {

bool fock1_pass(const Fock1Pass& p, const Fock1Sources& s, double& t1) {
  TwelCom& r = twelcom;
  const TaskPlan& plan = *p.plan;
  intreset(*p.stats, "fock");
  const double denmax = denmax_of(p.DM, plan.ncs);
  if (plan.intmode == "full-direct") {
    r.newden = r.storpass = r.laststored = 0;
  } else {
    if (r.newden == 0)
      fatalerr(1, p.routine,
               std::string("internal error: the stored integrals were not admitted to ") +
                   p.routine + " (new-density word not raised before the build)");
    // Lowered before any value is read, so one raising admits one build.
    r.newden = 0;
    const double thrS = r.thrsto;
    bool ended = false;
    if (storcom.incint != 0)
      s.core(thrS);
    else
      ended = !for_each_disk_group(denmax, nullptr, [&](DiskGroup& g) { s.disk(g, thrS); });
    if (!ended && plan.intmode == "non -direct") {
      t1 = cpusecs();
      return true;
    }
  }
  // t1 stays unset on this path, so the caller must not use it after a false return.
  if (p.first < 0) return false;
  t1 = cpusecs();
  BlockState st(plan, *p.stats);
  st.scrwd = p.scrwd;
  st.denmax = denmax;
  const int b0 = p.first == 0 ? 1 : p.first;
  // The range is inclusive: first = 5 with count = 3 computes super-blocks 5 to 7.
  const int b1 = p.first == 0 ? p.nsblk : p.first + p.count - 1;
  BatchWalk w("fock", p.thrC, p.inx, p.DM, p.labels, b0, b1);
  if (plan.intmode != "full-direct") w.want = [&](int q, int b) { return recompute(plan, q, b); };
  for_each_batch(st, w, s.batch);
  return true;
}

}  // namespace xal
