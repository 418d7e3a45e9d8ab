/*
 * Sizes the sort bins from the available memory and prints the resulting plan.
 */
#include "mp2/gradient/gradsize.h"

#include <algorithm>
#include <string>

#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/units.h"

namespace xal {

GradBinPlan gradbin_plan(std::int64_t avail, int nidx, int npair, int errnum, std::string_view sorter) {
  // avail counts 8-byte words and an entry takes 10 bytes: 1000000 words over 500 indices give f =
  // 1600.
  const std::int64_t f = (8 * avail) / (10 * std::int64_t(nidx));
  if (f < 100)
    fatalerr(errnum, "MP2 Gradient", "<" + std::string(sorter) + "> Sort bin too small", f, npair);
  GradBinPlan p;
  // The minimum of 100 is tested before this cap, so a job with 10 pairs can still run with f =
  // 10.
  p.f = int(std::min<std::int64_t>(f, npair));
  // If all pairs fit, one record per index is enough. Otherwise 1000 pairs with f = 300 give 3 + 1
  // = 4 records per index.
  p.nbins = p.f == npair ? nidx : std::int64_t(nidx) * (npair / p.f + 1);
  p.npass = int(p.nbins / nidx);
  return p;
}

void gradbin_report(int unit, const GradBinPlan& plan, int nidx, bool reversed) {
  const std::string format =
      reversed ? "(' Memory requirements for reversed Binsort:'/' length of one bin:       ',I10,' bytes'/"
                 "' number of bins:          ',I10/' memory for bins:         ',I10,' bytes'/"
                 "' number of indexpairs:    ',I10)"
               : "(' Memory requirements for sort in MO basis:'/' length of one bin:       ',I10,' bytes'/"
                 "' number of bins:          ',I10/' memory for bins:         ',I10,' bytes'/"
                 "' number of index pairs:   ',I10)";
  io::write_lines(unit, fmt::ff(format, {10LL * plan.f, plan.nbins, 10LL * nidx * plan.f, nidx}));
}

}  // namespace xal
