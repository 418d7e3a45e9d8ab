/*
 * Defines the two shared NMR records and restores their default values.
 */
#include "nmr/nmrrec.h"

namespace xal {

NmrOptions nmropts;
NmrArrays nmrarrays;

void nmr_records_reset() {
  nmropts = NmrOptions{};
  nmrarrays = NmrArrays{};
}

}  // namespace xal
