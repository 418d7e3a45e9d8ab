// The program's uniform random-number generator.
#include "framework/random.h"

#include <random>

namespace xal {

namespace {
std::mt19937_64 g_engine;
}  // namespace

void ranseed(std::int64_t seed) { g_engine.seed(static_cast<std::uint64_t>(seed)); }

double ranuni() {
  constexpr double kScale = 1.0 / 9007199254740992.0;  // 2^-53
  // The shift leaves 0 to 2^53 - 1, each exact in a double, so results run from 1 down to 2^-53.
  return 1.0 - double(g_engine() >> 11) * kScale;
}

void random_reset() { g_engine.seed(std::mt19937_64::default_seed); }

}  // namespace xal
