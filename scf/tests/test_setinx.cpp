// Shell index table.
//  Setinx.*  the hand-made basis of tests/support/shelltables.h; the
//            running primitive totals
#include <gtest/gtest.h>

#include <vector>

#include "scf/setinx.h"
#include "tests/support/shelltables.h"

namespace {

TEST(Setinx, TableOfAHandMadeBasis) {
  std::vector<int> shells{xaltest::kHandShells.begin(), xaltest::kHandShells.end()};
  std::vector<int> inx(12 * 7, -1);
  xal::setinx(4, 7, shells.data(), inx.data());
  EXPECT_EQ(inx, std::vector<int>(xaltest::kHandInx.begin(), xaltest::kHandInx.end()));
  // The primitive counts become running totals.
  const int totals[7] = {3, 5, 6, 8, 10, 11, 12};
  for (int s = 0; s < 7; ++s) EXPECT_EQ(shells[4 * s + 1], totals[s]) << "shell " << s + 1;
}

}  // namespace
