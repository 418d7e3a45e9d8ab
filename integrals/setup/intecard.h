// The "inte" card: integral thresholds, print level, blocking limits,
// route, stability mode and cache factor.
#pragma once

namespace xal {

// Reads the card (its own line and continuation lines) from unit inp and
// records the values: named reals "ithr" (thre x: 10^-x) and "ith1" (thre
// x y with y > 5: 10^-y); named integers "onel", "iprn" (0 when "prin" is
// absent), "iroute", "stab", "ncache"; the package's limits and route in
// twelcom; then onethr from "ithr".
// With `thre` it sets "ithrcard" 1 (the basis card sets it 0).
void intecard(int inp);

// The largest `thre` the card accepts: 10^-20 is the tightest threshold.
constexpr double kInteThreMax = 20.0;

}  // namespace xal
