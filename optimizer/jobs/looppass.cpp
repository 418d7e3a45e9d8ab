// What the passes of the loop job types share.
#include "optimizer/jobs/looppass.h"

#include <algorithm>
#include <string>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/jobstat.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "jobfiles/fileio.h"
#include "jobfiles/symfile.h"

namespace xal {

LoopSymmetry read_loop_symmetry(int N, int ntrans) {
  LoopSymmetry s;
  // At least one operation is held, so a count of 0 or less still gives arrays with room for the
  // identity.
  const int nt = std::max(ntrans, 1);
  s.ops.assign(9 * std::size_t(nt), 0.0);
  s.R.assign(9, 0.0);
  s.images.assign(std::size_t(N) * std::size_t(nt), 0);
  s.unique.assign(std::size_t(N), 0);
  // Elements 0, 4 and 8 are the diagonal of the first operation; with the images a + 1 below, the
  // identity is in place before the file is read.
  for (int k = 0; k < 3; ++k) s.ops[std::size_t(4 * k)] = 1.0;
  for (int a = 0; a < N; ++a) s.images[std::size_t(a)] = a + 1;
  int n = N, f = 0;
  s.ntrans = nt;
  RdSYM(ntrans > 1, n, s.R.data(), s.group, s.ntrans, f, s.nuniq, s.unique, s.ops, s.images);
  // Puts the count back to the one ops and images were sized for, whatever the read left in it.
  s.ntrans = nt;
  return s;
}

void loop_memory_status(std::string_view title, long long needed) {
  int nreq = 0, nmark = 0;
  PoolWord lastw = 0, avail = 0, highw = 0, basem1 = 0;
  memstat(nreq, nmark, lastw, avail, highw, basem1);
  // Of the six figures from memstat only the high-water mark and the free words are printed;
  // needed is the caller's own number, and nothing is reserved here.
  const int u = getivalf(key::iout);
  io::write_line(u, "");
  io::write_line(u, " " + std::string(title) + " memory status:");
  io::write_line(u, fmt::ff("(' memory needed=',I9,' high water=',I9,' total available memory=',I9)",
                            {needed, highw, avail}));
}

void need_zmat_geometry(std::string_view module, int num, std::string_view card) {
  // Returns at once unless the loop lacks the card. The message says .coord is kept, so the call
  // has to come before the pass touches that file.
  if (!loop_without_zmat_geometry(card)) return;
  const std::string coord = jfio::job_file(".coord");
  fatalerr(num, module,
           "The " + std::string(card) + " loop in z-matrix coordinates holds no geom=zmat card (without lines, "
           "first in the loop) to rebuild " + coord + " from the " + jfio::job_file(".zmat") + " each pass writes; " +
           coord + " is kept");
}

}  // namespace xal
