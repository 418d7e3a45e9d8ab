// The water molecule of the deck tests, in bohr.
#pragma once
#include "inpmaker/geometry.h"
#include "viewer/core/elements.h"

namespace inpmaker::testing {

inline Geometry water() {
  Geometry g;
  const double b = orvane::kBohrPerAngstrom;
  g.xyz = {{0, 0, 0}, {0, 0.757 * b, 0.586 * b}, {0, -0.757 * b, 0.586 * b}};
  g.symbols = {"o", "h", "h"};
  return g;
}

}  // namespace inpmaker::testing
