// The shell-pair blocking of the MP2 integral routes: for the fixed i
// shell icsh and k shell kcsh, the bra pairs (icsh, j) for the shells j of
// the task's second shell list and the ket pairs (kcsh, l) of its fourth,
// cut into pair blocks, and their super-blocks, over which the pair-list
// driver (integrals/engine/calcint2l.h) runs.
#pragma once

#include "integrals/setup/pairlist.h"

namespace xal {

struct TaskPlan;

// What the MP2 integral routes keep across their calls: the CPU seconds of
// the blocking (also in the store as "timeblks") and the running total of
// the X dumps. The caller owns one, made anew for each job.
struct Mp2Routes {
  double timeblks = 0.0;
  double sum_tot = 0.0;
};

// The pair lists of (icsh, kcsh) for task code `task` (the routes pass 5)
// and the threshold thr of the routes' calls (pairs of Schwarz value at
// least thr^2 kept):
// lists 1 and 3 at the single positions icsh and kcsh, lists 2 and 4 whole
// (the store's "list_n" and "ncs_n" of the four index bases), each cut into
// shell blocks, paired, sorted and listed (integrals/setup/pairlst2.h:
// pair_lists). Every array is reserved in the pool inside the caller's
// mark and lives until the caller releases it. Returns the record: the
// super-block count nsuper and the label length maxsize that any batch of
// them needs. The CPU seconds are added to r.timeblks, stored as
// "timeblks". A fixed shell outside its list stops (fatal 1, "mp2blkset").
PairList mp2blkset(const TaskPlan& plan, const int* inx, int icsh, int kcsh, int task, double thr,
                   Mp2Routes& r);

}  // namespace xal
