// Packed upper triangle to a square matrix.
#include <gtest/gtest.h>

#include <vector>

#include "framework/unpktri.h"

namespace {

TEST(Unpktri, UpperTriangleAndZerosBelow) {
  // Element (i, j), i <= j, is 10 i + j.
  const int n = 4;
  std::vector<double> P;
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= j; ++i) P.push_back(10 * i + j);
  std::vector<double> S(n * n, -1.0);
  xal::unpktri(P.data(), S.data(), n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j)
      EXPECT_EQ(S[std::size_t(i - 1 + n * (j - 1))], i <= j ? 10.0 * i + j : 0.0) << i << "," << j;
}

}  // namespace
