// shlang: the angular code of every shell-type code, and of shell 0.
#include <gtest/gtest.h>

#include <vector>

#include "framework/shlang.h"

namespace {

TEST(Shlang, CodeOfEveryType) {
  // Types s p l d d6 f f10 g15 h21 i28 g h i.
  const int want[13] = {1, 2, 3, 4, 4, 5, 5, 6, 7, 8, 6, 7, 8};
  std::vector<int> inx(12 * 13, 0);
  for (int t = 1; t <= 13; ++t) inx[12 * std::size_t(t - 1) + 11] = t;
  for (int n = 1; n <= 13; ++n) EXPECT_EQ(xal::shlang(inx.data(), n), want[n - 1]) << n;
  EXPECT_EQ(xal::shlang(inx.data(), 0), 0);
}

}  // namespace
