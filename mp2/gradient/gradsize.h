// The bin sizes of the two sorts of the MP2 gradient.
#pragma once

#include <cstdint>
#include <string_view>

namespace xal {

struct GradBinPlan {
  int f = 0;                // entries per bin record
  std::int64_t nbins = 0;   // bin records reserved on the file
  int npass = 0;            // records per bin
};

// From avail free pool words for nidx bins of npair occupied pairs: f =
// (8 avail) / (10 nidx) (64-bit), which below 100 stops (fatal errnum,
// "MP2 Gradient", "<`sorter`> Sort bin too small", f and npair); then f =
// min(f, npair), nbins = nidx when f = npair, else nidx (npair / f + 1),
// npass = nbins / nidx.
GradBinPlan gradbin_plan(std::int64_t avail, int nidx, int npair, int errnum, std::string_view sorter);

// The block " Memory requirements for sort in MO basis:" (reversed = false)
// or " Memory requirements for reversed Binsort:" on the unit.
void gradbin_report(int unit, const GradBinPlan& plan, int nidx, bool reversed);

}  // namespace xal
