// The selection a pick leaves: pick names are atoms 0..n_atoms-1, then the
// bonds, then the NICS points (all 0-based).
#pragma once
#include "viewer/core/model.h"

namespace orvane {

// Applies the pick of name p, or no hit when hit is false.
void apply_pick(Model& m, bool hit, int p);

}  // namespace orvane
