// The program's uniform generator (ranseed, ranuni):
//   StandardSequence  the 10000th draw of the default seed is the value the
//                     C++ standard fixes for mt19937_64 (9981545732273789042)
//   RangeAndRepeat    (0, 1] over a long run with a mean near 1/2; a seed
//                     repeats its numbers; the reset restores the default
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "framework/random.h"

namespace {

TEST(Random, StandardSequence) {
  xal::random_reset();
  double u = 0.0;
  for (int k = 0; k < 10000; ++k) u = xal::ranuni();
  const std::uint64_t w = 9981545732273789042ull;  // [rand.predef] of the C++ standard
  EXPECT_EQ(u, 1.0 - double(w >> 11) / 9007199254740992.0);
}

TEST(Random, RangeAndRepeat) {
  xal::ranseed(17);
  std::vector<double> first;
  double sum = 0.0, lo = 2.0, hi = -1.0;
  const int n = 200000;
  for (int k = 0; k < n; ++k) {
    const double u = xal::ranuni();
    if (k < 5) first.push_back(u);
    sum += u;
    lo = std::min(lo, u);
    hi = std::max(hi, u);
  }
  EXPECT_GT(lo, 0.0);
  EXPECT_LE(hi, 1.0);
  EXPECT_NEAR(sum / n, 0.5, 5.0 / std::sqrt(12.0 * n));  // five standard errors
  xal::ranseed(17);
  for (double v : first) EXPECT_EQ(xal::ranuni(), v);
  xal::ranseed(18);
  EXPECT_NE(xal::ranuni(), first[0]);
  xal::random_reset();
  const double a = xal::ranuni();
  xal::ranseed(5489);  // the generator's default seed
  EXPECT_EQ(xal::ranuni(), a);
}

}  // namespace
