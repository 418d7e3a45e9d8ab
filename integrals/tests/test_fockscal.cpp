// Fock scaling after a build: off-diagonal thr/2 and diagonal thr
// (closed shell, interleaved matrices), thr and 2 thr (open shell), and
// the empty cases.
#include <gtest/gtest.h>

#include <vector>

#include "integrals/fock/fockscal.h"

namespace {

TEST(FockScaling, ClosedShellInterleaved) {
  // ncf 3, nfock 2: element (i, j) of matrix k holds 100 k + 10 i + j.
  const int ncf = 3, nfock = 2;
  std::vector<double> F;
  for (int i = 1; i <= ncf; ++i)
    for (int j = 1; j <= i; ++j)
      for (int k = 1; k <= nfock; ++k) F.push_back(100 * k + 10 * i + j);
  const double thr = 1e-3;
  xal::fockhalf(ncf, nfock, F.data(), thr);
  std::size_t p = 0;
  for (int i = 1; i <= ncf; ++i)
    for (int j = 1; j <= i; ++j)
      for (int k = 1; k <= nfock; ++k, ++p)
        EXPECT_DOUBLE_EQ(F[p], (100 * k + 10 * i + j) * (i == j ? thr : thr / 2)) << i << j << k;
}

TEST(FockScaling, OpenShellAndEdges) {
  std::vector<double> a = {1, 2, 3}, b = {4, 5, 6};
  xal::fockscalu(2, a.data(), b.data(), 0.5);
  EXPECT_EQ(a, (std::vector<double>{1.0, 1.0, 3.0}));
  EXPECT_EQ(b, (std::vector<double>{4.0, 2.5, 6.0}));
  std::vector<double> one = {3.0};
  xal::fockhalf(1, 1, one.data(), 0.25);
  EXPECT_EQ(one[0], 0.75);
  xal::fockhalf(0, 1, one.data(), 0.25);
  xal::fockhalf(1, 0, one.data(), 0.25);
  EXPECT_EQ(one[0], 0.75);
  std::vector<double> u = {3.0}, v = {5.0};
  xal::fockscalu(1, u.data(), v.data(), 0.25);
  EXPECT_EQ(u[0], 1.5);
  EXPECT_EQ(v[0], 2.5);
}

}  // namespace
