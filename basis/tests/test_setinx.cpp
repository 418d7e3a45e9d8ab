// Shell index table.
//  Setinx.*  the hand-made basis of tests/support/shelltables.h; the
//            running primitive totals
//  SortBAS2  the hand-made basis grouped by atom (permutation and function
//            map by hand); a grouped table is left as it is
#include <gtest/gtest.h>

#include <vector>

#include "basis/setinx.h"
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

TEST(SortBAS2, GroupsShellsByAtom) {
  std::vector<int> inx{xaltest::kHandInx.begin(), xaltest::kHandInx.end()};
  std::vector<int> copy(12 * 7), perm(7), fmap(19);
  xal::SortBAS2(7, copy.data(), perm.data(), fmap.data(), inx.data());
  EXPECT_EQ(copy, std::vector<int>(xaltest::kHandInx.begin(), xaltest::kHandInx.end()));
  EXPECT_EQ(perm, (std::vector<int>{1, 2, 3, 4, 6, 5, 7}));
  // Old functions 13 (s of atom 3) and 14-16 (p of atom 2) change places.
  std::vector<int> want(19);
  for (int j = 1; j <= 19; ++j) want[j - 1] = j;
  want[12] = 16;
  want[13] = 13, want[14] = 14, want[15] = 15;
  EXPECT_EQ(fmap, want);
  for (int k = 0; k < 7; ++k) {
    const int* e = inx.data() + 12 * k;
    const int* old = xaltest::kHandInx.data() + 12 * (perm[k] - 1);
    EXPECT_EQ(e[0], old[0]) << "primitive ranges stay";
    EXPECT_EQ(e[4], old[4]);
    EXPECT_EQ(e[1], old[1]);
    EXPECT_EQ(e[9] - e[10], old[9] - old[10]);
  }
  EXPECT_EQ(inx[12 * 4 + 10], 12);  // the p shell of atom 2 follows its s shell
  EXPECT_EQ(inx[12 * 4 + 9], 15);

  // Sorted again: nothing moves.
  std::vector<int> sorted = inx;
  xal::SortBAS2(7, copy.data(), perm.data(), fmap.data(), inx.data());
  EXPECT_EQ(inx, sorted);
  EXPECT_EQ(perm, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  for (int j = 1; j <= 19; ++j) EXPECT_EQ(fmap[j - 1], j);
}

}  // namespace
