// The program's uniform random-number generator.
//
// One generator for the whole run: the 64-bit Mersenne twister
// (std::mt19937_64, whose output sequence the C++ standard fixes, so a seed
// gives the same numbers on every platform). The driver seeds it at
// start-up (rndseed); a module that asks for reproducible numbers seeds it
// again with its own seed. Numbers lie in (0, 1]: never 0, so that log(u)
// is finite.
#pragma once
#include <cstdint>

namespace xal {

// Restarts the sequence from `seed`.
void ranseed(std::int64_t seed);
// The next number of the sequence: the top 53 bits of the generator's word
// w as 1 - w 2^-53, in (0, 1].
double ranuni();
// The load-time state (the sequence of seed 5489, the generator's default).
void random_reset();

}  // namespace xal
