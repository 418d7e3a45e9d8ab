/*
 * Checks DenAbsSum's elementwise |a| + |b| against hand-worked sums, for lengths below one and in
 * place.
 */
#include "integrals/setup/denabs.h"

#include <gtest/gtest.h>

#include <vector>

namespace xal {
namespace {

TEST(DenAbsSum, SumsMagnitudesAndIgnoresEmptyLengths) {
  const std::vector<double> a{-1.5, 0.0, 2.0, -0.25};
  const std::vector<double> b{0.5, -3.0, -2.0, 0.25};
  // Prefilled so that adding to old contents would show: element 0 would be 11.0, not 2.0.
  std::vector<double> c(4, 9.0);
  DenAbsSum(4, a.data(), b.data(), c.data());
  EXPECT_EQ(c, (std::vector<double>{2.0, 3.0, 4.0, 0.5}));

  for (const int n : {0, -3}) {
    std::vector<double> untouched(4, 7.0);
    DenAbsSum(n, a.data(), b.data(), untouched.data());
    EXPECT_EQ(untouched, std::vector<double>(4, 7.0));
  }

  // The output aliases the first input here.
  std::vector<double> inplace = a;
  DenAbsSum(4, inplace.data(), b.data(), inplace.data());
  EXPECT_EQ(inplace, c);
}

}  // namespace
}  // namespace xal
