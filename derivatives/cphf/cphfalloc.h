// The label array of the CPHF two-electron builds.
#pragma once

namespace xal {

// nsuper2 := the super-block count nbl2(nbl2+1)/2 of the current integral
// task; reserves its label array (the task's largest, twelcom.maxsize
// 32-bit integers; at least one) as one pool request and returns its
// position in lbl.
void cphfalloc(int& nsuper2, int& lbl);

}  // namespace xal
