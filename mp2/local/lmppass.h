// The integral transformation pass of the local MP2: the integrals of the
// symmetry-unique shell pairs by the large-memory (BIG) or the small
// (smal) route, half-transformed to the strong pairs into the ".htr"
// stream.
#pragma once
#include <cstdint>
#include <string>

#include "mp2/local/lmphalf.h"
#include "mp2/local/newtransloc.h"

namespace xal {

struct LmpPassCounts {
  int retained = 0;           // shell pairs transformed
  double nints = 0.0;         // integrals of the large route
  std::int64_t maxind = 0, maxstore = 0;  // the large route's most records and values of one pair
};

// Opens the five ".htr" files on units 17-21 under the scratch prefix
// (printing the record lines) and returns the stream to fill.
LmpHtrStream lmp_open_htr(const std::string& prefix);

// Runs the pass on the set-up's tables; the stream's last record written.
// Switches the store's symmetry off (symoff). The large route's room
// below one word names the smal option and stops for memory (status 9)
// with the pool that gives the largest shell pair's integrals room. The
// CPU and elapsed times in the integral calls and outside them ("1st half
// transf.") go to the output at print level 2 and to the timing file
// (unit 91) when it is open.
LmpPassCounts lmp_integral_pass(const LmpSetup& L, LmpHtrStream& h);

// Closes the ".htr" files, deleting them.
void lmp_close_htr(const LmpHtrStream& h);

}  // namespace xal
